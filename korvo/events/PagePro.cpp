// The page properties sheet and its two pages.
#include "korvo/events/PagePro.h"

#include "korvo/screens/OnePage.h"
#include "korvo/tools/ResString.h"
#include "lang/Resource.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

// Runs a property sheet of one or two tabs whose whole state lives in the sheet object; both tabs
// hold only a reference to it, and the page itself is read but not written. The command handlers
// change a sheet member and then call Display, which brings the controls back in line with the
// members, so refused or clamped input is replaced by the value in force. Number fields are read
// when they lose the focus, the name on each notification. After Cancel the members still hold the
// edits, so the caller must use them only after IDOK.
static_assert(IDD_PAGE_GENERAL == 3019 && IDD_PAGE_TEMPLATE == 3020 && IDS_PAGE_PROPERTIES == 30398);

namespace
{
// The sheet, its tab control and its first page are this much narrower than the pages' own
// templates make them, which leaves the pages' right margin out.
constexpr int kNarrower = 40;

CString NumberText(long long value)
{
    CString text;
    text.Format("%lld", value);
    return text;
}

// At most `count` characters of UTF-8 text, never splitting one.
CString FirstCharacters(const CString& text, int count)
{
    const std::string bytes = text.Str();
    std::size_t end = 0;
    // Each pass takes one lead byte and then the continuation bytes (10xxxxxx) behind it. With a
    // count of 2, "aéb" (61 C3 A9 62) stops at end = 3 and gives "aé".
    for (int taken = 0; end < bytes.size() && taken < count; ++taken)
    {
        ++end;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
    }
    return CString(bytes.substr(0, end).c_str());
}

// Sets a field's text only when it differs, so that a field being typed in keeps its caret.
void ShowText(CWnd& page, int id, const CString& text)
{
    CString shown;
    page.GetDlgItemText(id, shown);
    if (shown != text)
        page.SetDlgItemText(id, text);
}

void EnableControl(CWnd& page, int id, BOOL enable)
{
    if (CWnd* control = page.GetDlgItem(id))
        control->EnableWindow(enable);
}

// A typed size or template number: clamped into its range; not a number leaves the value.
template <typename T> void TakeClamped(CWnd& page, int id, T& value, long long low, long long high)
{
    CString text;
    page.GetDlgItemText(id, text);
    long long typed = 0;
    // The clamp works on 64 bits before the cast, so narrowing cannot change the number. A width
    // of 20000 becomes 16000 and 0 becomes 1, while "12a" leaves the value alone.
    if (ParseTypedInteger(text, typed))
        value = static_cast<T>(std::clamp(typed, low, high));
}
} // namespace

// The value is written only on success, so callers may keep their old number there on FALSE.
BOOL ParseTypedInteger(const char* text, long long& value)
{
    if (!text)
        return FALSE;
    while (*text == ' ' || *text == '\t')
        ++text;
    // Empty or blank text must not count as 0, so it is refused here.
    if (!*text)
        return FALSE;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE)
        return FALSE;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything but blanks behind the digits refuses the whole text: "12 3" stops at the 3.
    if (*end)
        return FALSE;
    value = parsed;
    return TRUE;
}

// ---- The sheet ----

CPagePro::CPagePro(COnePage* page, CWnd* parent, const char* name, LONG number, int width, int height,
                   LONG valueCount, LONG templateNumber, BYTE flags, COLORREF colour)
    : CPropertySheet(static_cast<UINT>(IDS_PAGE_PROPERTIES), parent), m_pPage(page),
      m_strName(name ? name : ""), m_nNumber(number), m_nWidth(width), m_nHeight(height),
      m_nValueCount(valueCount), m_nTemplateNumber(templateNumber), m_nFlags(flags), m_crBack(colour),
      m_general(*this), m_templatePage(*this)
{
    // The value edits work on this copy, so cancelling the sheet leaves the page's own m_params as
    // they were.
    if (page)
        m_values.Copy(page->m_params);
    EnableStackedTabs(FALSE);
    AddPage(&m_general);
}

BOOL CPagePro::OnInitDialog()
{
    // The base class must run first, because the window, tab control and active page resized below
    // exist only after it.
    const BOOL result = CPropertySheet::OnInitDialog();
    CRect rect;
    GetWindowRect(&rect);
    SetWindowPos(nullptr, 0, 0, rect.Width() - kNarrower, rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
    for (CWnd* part : {static_cast<CWnd*>(GetTabControl()), static_cast<CWnd*>(GetActivePage())})
    {
        if (!part || !part->m_hWnd)
            continue;
        // GetWindowRect gives screen coordinates, while MoveWindow on a child expects the parent's
        // client coordinates, hence the conversion in between.
        part->GetWindowRect(&rect);
        ScreenToClient(&rect);
        part->MoveWindow(rect.left, rect.top, rect.Width() - kNarrower, rect.Height());
    }
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(CResString(IDS_MESSAGE_CANCEL));
    for (int id : {ID_APPLY_NOW, IDHELP})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(SW_HIDE);
    // The template page joins only after the resizing above, which touches just the page active at
    // that time.
    if (m_nFlags & kTemplateBit)
        AddPage(&m_templatePage);
    return result;
}

BOOL CPagePro::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // BN_CLICKED is 0, so the IDOK and IDCANCEL commands that Enter and Escape produce pass this
    // test as well. The sheet ends with the button's id as its result, without the base class's
    // own OK handling.
    if ((id == IDOK || id == IDCANCEL) && HIWORD(wParam) == BN_CLICKED)
    {
        EndDialog(id);
        return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

void CPagePro::ShowTemplatePage(BOOL show)
{
    if (show)
    {
        AddPage(&m_templatePage);
        SetActivePage(&m_templatePage);
    }
    else
    {
        // The page object is a member of the sheet, so removing it destroys neither the object nor
        // m_values, and the same object is added again if the box is ticked later.
        RemovePage(&m_templatePage);
    }
}

// ---- General page ----

CPageProPage::CPageProPage(CPagePro& sheet) : CPropertyPage(IDD_PAGE_GENERAL), m_sheet(sheet) {}

BOOL CPageProPage::OnSetActive()
{
    // Until Display has filled the name field its notifications are ignored; otherwise the still
    // empty field would overwrite m_strName.
    m_bShown = FALSE;
    SendDlgItemMessage(IDC_PAGE_NAME, EM_LIMITTEXT, CPagePro::kMaxNameLength);
    Display();
    return CPropertyPage::OnSetActive();
}

void CPageProPage::Display()
{
    CPagePro& s = m_sheet;
    // Display also corrects the members, and it does so before the window test, so the rule holds
    // even while this page has no window.
    if (!(s.m_nFlags & CPagePro::kTemplateBit))
    {
        s.m_nValueCount = 0;
        s.m_nTemplateNumber = 0;
        s.m_nFlags = 0;
    }
    if (!m_hWnd)
        return;
    ShowText(*this, IDC_PAGE_NAME, s.m_strName);
    ShowText(*this, IDC_PAGE_WIDTH, NumberText(s.m_nWidth));
    ShowText(*this, IDC_PAGE_HEIGHT, NumberText(s.m_nHeight));
    ShowText(*this, IDC_PAGE_NUMBER, NumberText(s.m_nNumber));
    CheckDlgButton(IDC_PAGE_IS_TEMPLATE, (s.m_nFlags & CPagePro::kTemplateBit) ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessage(IDC_PAGE_NUMBER, EM_SETREADONLY, FALSE);
    // With no page, or a page without items, there is nothing to measure.
    EnableControl(*this, IDC_PAGE_FIT_SIZE, s.m_pPage && s.m_pPage->GetItemCount() > 0);
    m_bShown = TRUE;
}

BOOL CPageProPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CPagePro& s = m_sheet;
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    switch (id)
    {
    case IDC_PAGE_NAME: {
        // The field's own making notifies too, before it shows the name.
        if (!m_bShown)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_PAGE_NAME, text);
        s.m_strName = FirstCharacters(text, CPagePro::kMaxNameLength);
        return TRUE;
    }
    case IDC_PAGE_WIDTH:
    case IDC_PAGE_HEIGHT:
        // The size waits until the focus leaves the field. Taken at each keystroke, a 0 typed
        // first would be turned into 1 while the user is still typing.
        if (code != EN_KILLFOCUS)
            return TRUE;
        // Both members are int, so the conditional yields a reference to the chosen one and
        // TakeClamped writes straight into it.
        TakeClamped(*this, id, id == IDC_PAGE_WIDTH ? s.m_nWidth : s.m_nHeight, CPagePro::kMinSize,
                    CPagePro::kMaxSize);
        break;
    case IDC_PAGE_NUMBER: {
        if (code != EN_KILLFOCUS)
            return TRUE;
        // Unlike the sizes, the number is not clamped: 3000000000 is refused, and Display puts the
        // old number back into the field.
        CString text;
        GetDlgItemText(IDC_PAGE_NUMBER, text);
        long long typed = 0;
        // A number the page cannot hold is no number.
        if (ParseTypedInteger(text, typed) && typed >= INT32_MIN && typed <= INT32_MAX)
            s.m_nNumber = static_cast<LONG>(typed);
        break;
    }
    case IDC_PAGE_IS_TEMPLATE:
        if (code != BN_CLICKED)
            return TRUE;
        // The flag is the truth and the check box follows it in Display. It must change before
        // ShowTemplatePage, whose argument is read from it.
        s.m_nFlags ^= CPagePro::kTemplateBit;
        s.ShowTemplatePage((s.m_nFlags & CPagePro::kTemplateBit) != 0);
        break;
    case IDC_PAGE_FIT_SIZE:
        if (code != BN_CLICKED)
            return TRUE;
        FitSize();
        break;
    case IDC_PAGE_COLOUR:
        if (code != BN_CLICKED)
            return TRUE;
        ChooseColour();
        break;
    default:
        return CPropertyPage::OnCommand(wParam, lParam);
    }
    // Cases that leave the switch by break may have changed a member, so the controls are written
    // anew; the early returns skip this.
    Display();
    return TRUE;
}

// The size becomes the furthest right and bottom edge of the items, at least 1 and at most
// kMaxSize. Items ending at 300 and 20000 give a width of 16000; left and top edges play no part.
void CPageProPage::FitSize()
{
    CPagePro& s = m_sheet;
    if (!s.m_pPage)
        return;
    BeginWaitCursor();
    s.m_nWidth = 1;
    s.m_nHeight = 1;
    for (int i = 0; i < s.m_pPage->GetItemCount(); ++i)
    {
        const RECT* rect = s.m_pPage->GetItem(i)->GetRect();
        s.m_nWidth = std::max<int>(s.m_nWidth, std::min<LONG>(rect->right, CPagePro::kMaxSize));
        s.m_nHeight = std::max<int>(s.m_nHeight, std::min<LONG>(rect->bottom, CPagePro::kMaxSize));
    }
    EndWaitCursor();
}

void CPageProPage::ChooseColour()
{
    CColorDialog dialog(m_sheet.m_crBack, CC_FULLOPEN, this);
    if (dialog.DoModal() == IDOK)
        m_sheet.m_crBack = dialog.GetColor();
}

// ---- Template page ----

CPageProTemplate::CPageProTemplate(CPagePro& sheet)
    : CPropertyPage(IDD_PAGE_TEMPLATE), m_strNewValue(CResString(IDS_VARIABLE_NUMBERED)), m_sheet(sheet)
{}

// Fills the list from m_values. From then on row i must stay value i, since adding, deleting and
// renaming use one index for both.
BOOL CPageProTemplate::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_PAGE_VALUES)))
    {
        CRect client;
        list->GetClientRect(&client);
        list->InsertColumn(0, "Value", LVCFMT_LEFT, std::max(40, client.Width() - 4));
        for (int i = 0; i < m_sheet.m_values.GetSize(); ++i)
            list->InsertItem(i, m_sheet.m_values[i]);
    }
    return TRUE;
}

BOOL CPageProTemplate::OnSetActive()
{
    Display();
    return CPropertyPage::OnSetActive();
}

void CPageProTemplate::Display()
{
    CPagePro& s = m_sheet;
    // Option 1 rules out option 5: its bit is cleared here and its box disabled below, whichever
    // of the two was clicked.
    if (s.m_nFlags & CPagePro::kOptionBit1)
        s.m_nFlags &= static_cast<BYTE>(~CPagePro::kOptionBit5);
    if (!m_hWnd)
        return;
    ShowText(*this, IDC_PAGE_TEMPLATE_NUMBER, NumberText(s.m_nTemplateNumber));
    // Bit n belongs to option box n, so bit 5 (0x20) is kOptionBit5; bit 0 is the template bit and
    // has no box here.
    for (int bit = 1; bit <= 5; ++bit)
        CheckDlgButton(IDC_PAGE_OPTION_1 + bit - 1, (s.m_nFlags & (1 << bit)) ? BST_CHECKED : BST_UNCHECKED);
    EnableControl(*this, IDC_PAGE_OPTION_5, !(s.m_nFlags & CPagePro::kOptionBit1));
    EnableControl(*this, IDC_PAGE_VALUE_DELETE, s.m_values.GetSize() > 0);
    EnableControl(*this, IDC_PAGE_VALUE_ADD, s.m_values.GetSize() < CPagePro::kMaxValues);
}

BOOL CPageProTemplate::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CPagePro& s = m_sheet;
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // This field is handled before the click test below, which would pass its EN_KILLFOCUS on to
    // the base class.
    if (id == IDC_PAGE_TEMPLATE_NUMBER)
    {
        if (code == EN_KILLFOCUS)
        {
            TakeClamped(*this, id, s.m_nTemplateNumber, 0, CPagePro::kMaxTemplateNumber);
            Display();
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CPropertyPage::OnCommand(wParam, lParam);
    // An option click flips bit id - IDC_PAGE_OPTION_1 + 1: the first option flips 0x02 and the
    // fifth 0x20, so the template bit is never touched here.
    if (id == IDC_PAGE_VALUE_ADD)
        AddValue();
    else if (id == IDC_PAGE_VALUE_DELETE)
        DeleteValue();
    else if (id >= IDC_PAGE_OPTION_1 && id <= IDC_PAGE_OPTION_5)
        s.m_nFlags ^= static_cast<BYTE>(1 << (id - IDC_PAGE_OPTION_1 + 1));
    else
        return CPropertyPage::OnCommand(wParam, lParam);
    Display();
    return TRUE;
}

BOOL CPageProTemplate::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_PAGE_VALUES)
    {
        if (header->code == LVN_BEGINLABELEDIT)
        {
            *result = 0; // a value may always be renamed
            return TRUE;
        }
        if (header->code == LVN_ENDLABELEDIT)
        {
            const auto* info = reinterpret_cast<const NMLVDISPINFO*>(lParam);
            // Null text means the edit was cancelled. The result set below tells the list whether
            // to keep the typed label.
            EndLabelEdit(info->item.iItem, info->item.pszText);
            *result = info->item.pszText != nullptr;
            return TRUE;
        }
    }
    return CPropertyPage::OnNotify(wParam, lParam, result);
}

void CPageProTemplate::AddValue()
{
    CPagePro& s = m_sheet;
    if (s.m_values.GetSize() >= CPagePro::kMaxValues)
        return;
    const int index = s.m_values.Add(m_strNewValue);
    ++s.m_nValueCount;
    // Additions and deletions share one log, because each logged index counts only in the list as
    // it stood at that moment.
    s.m_valueChanges.push_back(-1);
    if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_PAGE_VALUES)))
    {
        list->InsertItem(index, m_strNewValue);
        // EditLabel needs the list to have the focus. The text typed there arrives through
        // EndLabelEdit and is logged as a rename of the default text.
        list->SetFocus();
        list->EditLabel(index);
    }
}

void CPageProTemplate::DeleteValue()
{
    CPagePro& s = m_sheet;
    auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_PAGE_VALUES));
    const int index = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (index < 0 || index >= s.m_values.GetSize())
        return;
    --s.m_nValueCount;
    s.m_values.RemoveAt(index);
    list->DeleteItem(index);
    // The index is the one at the time of deletion: removing row 2 twice logs 2, 2 although the
    // second value began as row 3, so the log must be replayed in order.
    s.m_valueChanges.push_back(index);
    // When the last row went, the new last row is selected, so Delete can be pressed again: of 3
    // values, deleting index 2 leaves 2 and selects row 1.
    if (index == s.m_values.GetSize() && index > 0)
    {
        list->SetItemState(index - 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list->SetFocus();
    }
}

void CPageProTemplate::EndLabelEdit(int index, const char* text)
{
    CPagePro& s = m_sheet;
    if (!text || index < 0 || index >= s.m_values.GetSize())
        return;
    // A copy is needed, since SetAt below replaces the stored text and the log wants the old one.
    const CString old = s.m_values[index];
    if (old == text)
        return;
    // Old and new text go in as a pair, so the log's length stays even; unchanged text has
    // returned above.
    s.m_valueRenames.Add(old);
    s.m_valueRenames.Add(text);
    s.m_values.SetAt(index, text);
    if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_PAGE_VALUES)))
        list->SetItemText(index, 0, text);
}
