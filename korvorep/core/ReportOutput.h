// The output of an evaluation: the pages a command-line run prints and previews. The layout
// view makes an empty output when its window is made in run mode and deletes it with the
// window; the evaluation engine fills it: the page settings of the report, and one output page
// per printed page with its output items (text cells, copies of static items and of trend
// graphs) and the growth records of its paging.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/base/Types.h"

#include <vector>

class CKisRect;
class COneReport;

class COutputPage : public CObject
{
public:
    COutputPage() = default;
    // Deletes the items of both lists.
    ~COutputPage() override;
    COutputPage(const COutputPage&) = delete;
    COutputPage& operator=(const COutputPage&) = delete;

    // Owned, in drawing order.
    std::vector<CKisRect*> m_items;
    // Owned: what the paging keeps per page (its growth records).
    std::vector<CObject*> m_growth;
};

class CReportOutput
{
public:
    CReportOutput() = default;
    ~CReportOutput();
    CReportOutput(const CReportOutput&) = delete;
    CReportOutput& operator=(const CReportOutput&) = delete;

    // The settings of the report: its page with the bottom divided by the sheet count, its sheets,
    // options, frame and bands; and `sheets` empty pages.
    void TakeReport(const COneReport& report);
    // The pages replaced by `count` empty ones.
    void ReplacePages(int count);

    // The page rectangle scaled for the printer (set when printing starts).
    RECT m_rectPrinted{0, 0, 0, 0};
    // The report's page rectangle with its bottom divided by the sheet count: one sheet.
    RECT m_rectPage{0, 0, 0, 0};
    LONG m_nSheets = 1;
    LONG m_nSheetsAtStart = 1;
    // The report's own settings the paging reads.
    LONG m_nOption = 1;
    LONG m_nOption2 = 1;
    LONG m_nEndExtension = 0;
    LONG m_nBodyItems = 0;
    LONG m_nZoom = 1;
    LONG m_nFrame = 0;
    std::vector<COutputPage*> m_pages; // owned
    LONG m_nHeaderHeight = 0;
    LONG m_nFooterHeight = 0;
};
