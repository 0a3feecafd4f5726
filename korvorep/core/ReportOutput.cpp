// The output pages of an evaluation.
#include "korvorep/core/ReportOutput.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/OneReport.h"

#include <algorithm>

// Holds the pages of an evaluation and the settings its paging starts from. The output owns its
// pages and each page owns its items and growth records, so deleting the output releases the whole
// tree. TakeReport copies the settings and then builds fresh pages through ReplacePages.
COutputPage::~COutputPage()
{
    for (CKisRect* item : m_items)
        delete item;
    for (CObject* record : m_growth)
        delete record;
}

CReportOutput::~CReportOutput()
{
    for (COutputPage* page : m_pages)
        delete page;
}

void CReportOutput::TakeReport(const COneReport& report)
{
    // At least 1, so the division below cannot be by zero and one page exists. A bottom of 3000
    // with 3 sheets gives 1000 per sheet.
    const LONG sheets = std::max<LONG>(report.m_nPageCount, 1);
    m_rectPage = report.m_rectPage;
    m_rectPage.bottom /= sheets;
    m_nSheets = m_nSheetsAtStart = sheets;
    m_nOption = report.m_nOption;
    m_nOption2 = report.m_nOption2;
    m_nEndExtension = report.m_wEndExtension;
    m_nBodyItems = report.m_nBodyItems;
    m_nZoom = report.m_nZoom;
    m_nFrame = report.m_nOption2;
    m_nHeaderHeight = report.m_nHeaderHeight;
    m_nFooterHeight = report.m_nFooterHeight;
    ReplacePages(static_cast<int>(sheets));
}

// Pointers to earlier pages or their items are invalid after this call.
void CReportOutput::ReplacePages(int count)
{
    for (COutputPage* page : m_pages)
        delete page;
    m_pages.clear();
    for (int i = 0; i < count; ++i)
        m_pages.push_back(new COutputPage);
}
