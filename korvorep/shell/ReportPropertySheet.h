// The properties of one report: the general page (name, pages, bands, options), the SQL head
// and foot statements, and the report's own archive table settings on the two table pages of
// the archive database sheet while the report does not use the document's.
#pragma once

#include "korvorep/core/ArchiveSettings.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "korvorep/shell/ArchDbsOptionSheet.h"

#include "platform/base/String.h"
#include "platform/ui/PropertySheet.h"

#include <vector>

// ---- the rules of the general page

// A length in screen pixels as the unit's text (0 millimetres, 1 inches, 2 points), "%.2f".
CString FormatUnitLength(LONG pixels, int resolution, LONG unit);
// One number of the unit into pixels (rounded); FALSE when the text is not one number.
BOOL ParseUnitLength(const char* text, int resolution, LONG unit, LONG& pixels);
// A band height typed for a page: at least 0, at most the page less the other band.
LONG ClampBandHeight(LONG pixels, LONG pageHeight, LONG otherBand);
// A page count typed: a whole number from 1 to the highest.
BOOL ParsePageCount(const char* text, LONG highest, LONG& count);
// An end extension typed: a whole number below 31.
BOOL ParseEndExtension(const char* text, WORD& seconds);
// The highest page count of a page: the largest coordinate over the page height (a height below
// 1 counts as 1).
LONG HighestPageCount(LONG pageHeight);

// ---- the statements of the SQL page

// The report's statements while the page edits them; the head and foot orders stay 0, 1, 2, ...
// without gaps.
class SQLHeadFootList
{
public:
    std::vector<CSQLHeadFoot> m_entries;

    int Add(const char* name);
    // Removes the entry; the later ones of its lists move up one place.
    void Remove(int index);
    void SetInList(int index, BOOL head, BOOL in);
    // Exchanges the entry's place with its neighbour above (-1) or below (+1) in the list.
    void Move(int index, BOOL head, int direction);
    BOOL CanMoveUp(int index, BOOL head) const;
    BOOL CanMoveDown(int index, BOOL head) const;
    int Count(BOOL head) const;
    // The entries of a list in their order.
    std::vector<int> Ordered(BOOL head) const;

private:
    LONG& Place(int index, BOOL head)
    {
        return head ? m_entries[index].m_nHeadOrder : m_entries[index].m_nFootOrder;
    }
    LONG Place(int index, BOOL head) const
    {
        return head ? m_entries[index].m_nHeadOrder : m_entries[index].m_nFootOrder;
    }
};

class CReportGeneralPage : public CPropertyPage
{
public:
    CReportGeneralPage();

    CString m_strName;
    LONG m_nPageCount = 1;
    LONG m_nHighestPageCount = 1;
    LONG m_nOption = 1;
    LONG m_nOption2 = 1;
    WORD m_wEndExtension = 0;
    LONG m_useDocumentSettings = 1;
    LONG m_nPageWidth = 0;
    LONG m_nPageHeight = 0;
    LONG m_nHeaderHeight = 0;
    LONG m_nFooterHeight = 0;
    LONG m_nUnit = 0;
    int m_ppiX = 96;
    int m_ppiY = 96;

    void Show();

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CSQLHeadFootPage : public CPropertyPage
{
public:
    CSQLHeadFootPage();

    SQLHeadFootList m_list;
    int m_selected = -1;

    void Fill();
    void Select(int index);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void EnableControls();
};

class CKorvolibDoc;

class CReportPropertySheet : public CPropertySheet
{
public:
    // The report's values; `documentSettings` are what the table pages take when the report's
    // own settings are switched on.
    CReportPropertySheet(CWnd* parent, const CString& name, LONG pageCount, LONG highestPageCount,
                         LONG option, LONG option2, LONG pageWidth, LONG pageHeight, LONG headerHeight,
                         LONG footerHeight, LONG unit, WORD endExtension, LONG useDocumentSettings,
                         const ArchiveSettings& ownSettings, const ArchiveSettings& documentSettings);

    // The switch of the general page changed: the table pages follow it.
    void UseDocumentSettings(BOOL use);
    BOOL HasTablePages() const;

    CReportGeneralPage m_general;
    CSQLHeadFootPage m_sql;
    CArchTablesPage m_tables;
    CArchTableFormatPage m_format;
    ArchiveSettings m_settings;
    ArchiveSettings m_documentSettings;
};
