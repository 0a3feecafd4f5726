// CPagePro: the page properties sheet, over one existing page or a page about to be made. Its
// general page edits name, number, size and background colour; its template page, present
// only while the page is a template page, edits the template values and options. Every input
// goes into the sheet's members at once, so the caller reads them after OK, together with the
// renames and additions and deletions of template values in the order they were made.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"

#include <vector>

class COnePage;
class CPagePro;

class CPageProPage : public CPropertyPage
{
public:
    explicit CPageProPage(CPagePro& sheet);

    // The members into the controls; a page that is no template page loses its template
    // values' count, its template number and every option.
    void Display();

protected:
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FitSize();
    void ChooseColour();
    CPagePro& m_sheet;
    BOOL m_bShown = FALSE;
};

class CPageProTemplate : public CPropertyPage
{
public:
    explicit CPageProTemplate(CPagePro& sheet);

    void Display();
    // A value's label edit ended: with text, the value is renamed (null: cancelled).
    void EndLabelEdit(int index, const char* text);

    CString m_strNewValue; // the text of an added value

protected:
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void AddValue();
    void DeleteValue();
    CPagePro& m_sheet;
};

class CPagePro : public CPropertySheet
{
public:
    static constexpr int kMaxNameLength = 63; // characters
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 16000;
    static constexpr int kMaxValues = 1000;
    static constexpr LONG kMaxTemplateNumber = 1000;
    // The mode byte: the template page bit, then the five template options.
    static constexpr BYTE kTemplateBit = 0x01;
    static constexpr BYTE kOptionBit1 = 0x02;
    static constexpr BYTE kOptionBit5 = 0x20;

    // A page given: its template values become the sheet's.
    CPagePro(COnePage* page, CWnd* parent, const char* name, LONG number, int width, int height,
             LONG valueCount, LONG templateNumber, BYTE flags, COLORREF colour);

    COnePage* m_pPage; // not owned; null for a new page
    CString m_strName;
    LONG m_nNumber;
    int m_nWidth;
    int m_nHeight;
    LONG m_nValueCount;
    LONG m_nTemplateNumber;
    BYTE m_nFlags;
    COLORREF m_crBack;
    CStringArray m_values;
    // For each rename the old and then the new text.
    CStringArray m_valueRenames;
    // For each deleted value its index, for each added value -1.
    std::vector<LONG> m_valueChanges;

    CPageProPage m_general;
    CPageProTemplate m_templatePage;

    // The template page joins the sheet and is shown, or leaves it.
    void ShowTemplatePage(BOOL show);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// A typed number: the whole text (spaces around it allowed) as a signed integer; FALSE when it
// is none or lies outside 64 bits.
BOOL ParseTypedInteger(const char* text, long long& value);
