// The report property sheet: the general page, the SQL head and foot statements and the
// report's own archive table settings.
#include "korvorep/shell/ReportPropertySheet.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
// The longest report name in characters, applied twice: as the limit of the edit control and again
// when the typed text is taken over.
constexpr int kNameLimit = 63;

// Units per inch, since a resolution counts pixels per inch. A unit other than 1 and 2 counts as
// millimetres. Both length conversions use this factor, so what one writes the other reads in the
// same unit.
double UnitFactor(LONG unit)
{
    switch (unit)
    {
    case 1:
        return 1.0;
    case 2:
        return 72.0;
    default:
        return 25.4;
    }
}

// Reads through a const page, so it can only fetch the control's text and never changes the page.
CString ReadText(const CWnd& page, int id)
{
    CString text;
    page.GetDlgItemText(id, text);
    return text;
}
} // namespace

// ---- rules

CString FormatUnitLength(LONG pixels, int resolution, LONG unit)
{
    CString text;
    // Pixels over resolution gives inches, and the factor turns them into the unit. 794 pixels at
    // 96 per inch become "210.08" millimetres, "8.27" inches or "595.50" points. The cast comes
    // before the division, as whole numbers would cut 794 / 96 down to 8.
    text.Format("%.2f", static_cast<double>(pixels) / (resolution > 0 ? resolution : 96) * UnitFactor(unit));
    return text;
}

BOOL ParseUnitLength(const char* text, int resolution, LONG unit, LONG& pixels)
{
    if (!text)
        return FALSE;
    char* end = nullptr;
    // strtod reports a range error only by setting errno and never clears it, so an older error
    // would otherwise refuse a good number.
    errno = 0;
    const double number = std::strtod(text, &end);
    // An equal end means no number was found, as with an empty text. strtod also accepts "inf" and
    // "nan", which the finite test turns away. On every refusal pixels keeps its old value.
    if (end == text || errno != 0 || !std::isfinite(number))
        return FALSE;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return FALSE;
    // The half added here and the floor below round to the nearest pixel: 10 millimetres at 96 per
    // inch give 37.80 + 0.5 = 38.30, hence 38. Shown again that is "10.05", which reads back as
    // 38, so leaving the field repeatedly does not make the length creep.
    const double value = (resolution > 0 ? resolution : 96) * number / UnitFactor(unit) + 0.5;
    // The limits are tested while the value is still a double, because casting a double outside
    // the range of LONG is undefined behaviour.
    pixels = value >= LONG_MAX   ? LONG_MAX
             : value <= LONG_MIN ? LONG_MIN
                                 : static_cast<LONG>(std::floor(value));
    return TRUE;
}

LONG ClampBandHeight(LONG pixels, LONG pageHeight, LONG otherBand)
{
    // The other band keeps its height and only the typed one gives way: on a page of 1000 with
    // another band of 300, a typed 900 becomes 700. When the other band alone exceeds the page,
    // the room is 0 rather than negative, which std::clamp needs for a valid range.
    const LONG room = std::max<LONG>(0, pageHeight - otherBand);
    return std::clamp<LONG>(pixels, 0, room);
}

BOOL ParsePageCount(const char* text, LONG highest, LONG& count)
{
    if (!text || !*text)
        return FALSE;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Anything after the digits refuses the text, a trailing blank included. A text without digits
    // fails here too, since strtol then leaves end at its first character. count is written only
    // on success, so callers may pass the live value and ignore the result.
    if (*end != '\0' || errno != 0 || value < 1 || value > highest)
        return FALSE;
    count = static_cast<LONG>(value);
    return TRUE;
}

BOOL ParseEndExtension(const char* text, WORD& seconds)
{
    // The first character has to be a digit because strtoul accepts blanks and a sign, and turns a
    // negative number into a huge unsigned one instead of failing.
    if (!text || *text < '0' || *text > '9')
        return FALSE;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || errno != 0 || value >= 31)
        return FALSE;
    seconds = static_cast<WORD>(value);
    return TRUE;
}

LONG HighestPageCount(LONG pageHeight)
{
    // Keeps page count times page height within a signed 32-bit coordinate: a height of 1000
    // allows 2147483 pages. The lower bound of 1 also avoids a division by zero.
    return 2147483647 / std::max<LONG>(1, pageHeight);
}

// ---- statements

int SQLHeadFootList::Add(const char* name)
{
    CSQLHeadFoot entry;
    entry.m_strName = name;
    m_entries.push_back(entry);
    // The new entry is always the last, so the indices of the existing entries stay valid.
    return static_cast<int>(m_entries.size()) - 1;
}

void SQLHeadFootList::Remove(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    // The entry leaves both lists before it is erased, because SetInList closes the gap its place
    // leaves behind. Erasing first would lose the place and leave holes in the orders. Afterwards
    // every later entry has an index one lower, so indices held elsewhere need renewing.
    SetInList(index, TRUE, FALSE);
    SetInList(index, FALSE, FALSE);
    m_entries.erase(m_entries.begin() + index);
}

void SQLHeadFootList::SetInList(int index, BOOL head, BOOL in)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    // A place below 0 means the entry is not in that list. Joining appends: with places 0 and 1
    // taken, Count gives 2. Asking for the state the entry already has changes nothing.
    const LONG place = Place(index, head);
    if (in && place < 0)
        Place(index, head) = Count(head);
    else if (!in && place >= 0)
    {
        // Closes the gap: taking out the first of the places 0, 1, 2 turns the other two into 0
        // and 1.
        for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
        {
            if (Place(i, head) > place)
                --Place(i, head);
        }
        Place(index, head) = -1;
    }
}

void SQLHeadFootList::Move(int index, BOOL head, int direction)
{
    // Refuses a move past either end, an index out of range and an entry outside the list.
    // direction has to be -1 or 1, as it is added to the place as it stands.
    if (direction < 0 ? !CanMoveUp(index, head) : !CanMoveDown(index, head))
        return;
    const LONG place = Place(index, head);
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
    {
        // The neighbour is found by its place, not by its index, since entries are stored in a
        // different order than the lists show. With A 0, B 1, C 2, moving C up gives B place 2 and
        // then C place 1.
        if (Place(i, head) == place + direction)
        {
            Place(i, head) = place;
            break;
        }
    }
    Place(index, head) = place + direction;
}

BOOL SQLHeadFootList::CanMoveUp(int index, BOOL head) const
{
    return index >= 0 && index < static_cast<int>(m_entries.size()) && Place(index, head) >= 1;
}

BOOL SQLHeadFootList::CanMoveDown(int index, BOOL head) const
{
    // The last place is Count - 1 because places run without gaps. An entry outside the list is
    // refused by the test for 0.
    return index >= 0 && index < static_cast<int>(m_entries.size()) && Place(index, head) >= 0 &&
           Place(index, head) < Count(head) - 1;
}

int SQLHeadFootList::Count(BOOL head) const
{
    int count = 0;
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
        count += Place(i, head) >= 0 ? 1 : 0;
    return count;
}

std::vector<int> SQLHeadFootList::Ordered(BOOL head) const
{
    std::vector<int> ordered;
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
    {
        if (Place(i, head) < 0)
            continue;
        // Before the first line of a greater place.
        auto at = ordered.begin();
        // An insertion sort over entry indices. Places 2, 0, 1 of the entries 0, 1, 2 build up as
        // {0}, {1, 0} and {1, 2, 0}. Passing equal places as well keeps entries with the same
        // place in storage order.
        while (at != ordered.end() && Place(*at, head) <= Place(i, head))
            ++at;
        ordered.insert(at, i);
    }
    return ordered;
}

// ---- general page

CReportGeneralPage::CReportGeneralPage() : CPropertyPage(IDD_REP_REPORT_GENERAL) {}

BOOL CReportGeneralPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    {
        // A client DC without a window covers the screen. The inner block releases it as soon as
        // both resolutions are read. They have to be set before Show, which converts every length
        // with them.
        CClientDC screen(nullptr);
        m_ppiX = screen.GetDeviceCaps(LOGPIXELSX);
        m_ppiY = screen.GetDeviceCaps(LOGPIXELSY);
    }
    if (m_ppiX <= 0)
        m_ppiX = 96;
    if (m_ppiY <= 0)
        m_ppiY = 96;
    if (auto* name = static_cast<CEdit*>(GetDlgItem(IDC_REP_GEN_NAME)))
        name->LimitText(kNameLimit);
    Show();
    return TRUE;
}

void CReportGeneralPage::Show()
{
    // The members may be set before the window exists; OnInitDialog calls Show again once the
    // controls are there.
    if (!GetSafeHwnd())
        return;
    SetDlgItemText(IDC_REP_GEN_NAME, m_strName);
    CString number;
    number.Format("%ld", static_cast<long>(m_nPageCount));
    SetDlgItemText(IDC_REP_GEN_PAGES, number);
    number.Format("%u", static_cast<unsigned>(m_wEndExtension));
    SetDlgItemText(IDC_REP_GEN_END_EXTENSION, number);
    CheckDlgButton(IDC_REP_GEN_OPTION, m_nOption ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_GEN_OPTION2, m_nOption2 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_GEN_USE_DOCUMENT, m_useDocumentSettings ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_GEN_WIDTH, FormatUnitLength(m_nPageWidth, m_ppiX, m_nUnit));
    SetDlgItemText(IDC_REP_GEN_HEIGHT, FormatUnitLength(m_nPageHeight, m_ppiY, m_nUnit));
    // Band heights are vertical lengths: both convert with the vertical resolution.
    SetDlgItemText(IDC_REP_GEN_HEADER, FormatUnitLength(m_nHeaderHeight, m_ppiY, m_nUnit));
    SetDlgItemText(IDC_REP_GEN_FOOTER, FormatUnitLength(m_nFooterHeight, m_ppiY, m_nUnit));
}

BOOL CReportGeneralPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // OK and Cancel end the whole sheet, not just this page, with the button's id as the result.
    if (id == IDOK || id == IDCANCEL)
    {
        if (auto* sheet = static_cast<CPropertySheet*>(GetParent()))
            sheet->EndDialog(id);
        return TRUE;
    }
    if (code == EN_KILLFOCUS)
    {
        // Typed values reach the members when their field loses the focus, not with each
        // keystroke.
        const CString text = ReadText(*this, id);
        LONG pixels = 0;
        switch (id)
        {
        case IDC_REP_GEN_NAME:
            m_strName = text.GetLength() > kNameLimit ? text.Left(kNameLimit) : text;
            break;
        case IDC_REP_GEN_PAGES:
            // The result can be ignored: a refused text leaves the count as it was, and Show below
            // puts the old number back into the field.
            ParsePageCount(text, m_nHighestPageCount, m_nPageCount);
            break;
        case IDC_REP_GEN_END_EXTENSION:
            ParseEndExtension(text, m_wEndExtension);
            break;
        case IDC_REP_GEN_HEADER:
            // Each band is limited by the other's current height, so header and footer never
            // overlap through typing.
            if (ParseUnitLength(text, m_ppiY, m_nUnit, pixels))
                m_nHeaderHeight = ClampBandHeight(pixels, m_nPageHeight, m_nFooterHeight);
            break;
        case IDC_REP_GEN_FOOTER:
            if (ParseUnitLength(text, m_ppiY, m_nUnit, pixels))
                m_nFooterHeight = ClampBandHeight(pixels, m_nPageHeight, m_nHeaderHeight);
            break;
        default:
            return CPropertyPage::OnCommand(wParam, lParam);
        }
        // Writes the members back, so the field shows what was really taken: a refused text is
        // replaced by the old value, and an accepted length appears clamped and rounded to whole
        // pixels.
        Show();
        return TRUE;
    }
    if (code == BN_CLICKED)
    {
        switch (id)
        {
        case IDC_REP_GEN_OPTION:
            m_nOption = m_nOption ? 0 : 1;
            break;
        case IDC_REP_GEN_OPTION2:
            m_nOption2 = m_nOption2 ? 0 : 1;
            break;
        case IDC_REP_GEN_USE_DOCUMENT:
            m_useDocumentSettings = m_useDocumentSettings ? 0 : 1;
            // The sheet adds or removes its table pages at once. Under a parent of another type
            // the cast gives null and only the member changes.
            if (auto* sheet = dynamic_cast<CReportPropertySheet*>(GetParent()))
                sheet->UseDocumentSettings(m_useDocumentSettings);
            break;
        default:
            return CPropertyPage::OnCommand(wParam, lParam);
        }
        Show();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- SQL page

CSQLHeadFootPage::CSQLHeadFootPage() : CPropertyPage(IDD_REP_SQL_HEAD_FOOT) {}

BOOL CSQLHeadFootPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    Fill();
    Select(m_list.m_entries.empty() ? -1 : 0);
    return TRUE;
}

// Rebuilds the combo box and both lists from m_list. Resetting them drops their selection, so
// callers follow up with Select.
void CSQLHeadFootPage::Fill()
{
    if (!GetSafeHwnd())
        return;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_REP_SQL_CHOOSE)))
    {
        combo->ResetContent();
        for (const CSQLHeadFoot& entry : m_list.m_entries)
            combo->AddString(entry.m_strName);
    }
    for (const BOOL head : {TRUE, FALSE})
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(head ? IDC_REP_SQL_HEAD_LIST : IDC_REP_SQL_FOOT_LIST));
        if (!list)
            continue;
        list->ResetContent();
        for (int index : m_list.Ordered(head))
        {
            const int line = list->AddString(m_list.m_entries[index].m_strName);
            // A line holds only the entry's name and its number is a place, so the entry's index
            // travels as item data. OnCommand reads it back when a line is chosen.
            list->SetItemData(line, static_cast<DWORD_PTR>(index));
        }
    }
}

void CSQLHeadFootPage::Select(int index)
{
    // An index out of range becomes -1, meaning nothing selected, so m_selected can be used as an
    // index whenever it is not negative.
    m_selected = index >= 0 && index < static_cast<int>(m_list.m_entries.size()) ? index : -1;
    if (!GetSafeHwnd())
        return;
    const CSQLHeadFoot* entry = m_selected >= 0 ? &m_list.m_entries[m_selected] : nullptr;
    SetDlgItemText(IDC_REP_SQL_NAME, entry ? entry->m_strName : CString());
    SetDlgItemText(IDC_REP_SQL_TEXT, entry ? entry->m_strStatement : CString());
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_REP_SQL_CHOOSE)))
        combo->SetCurSel(m_selected);
    CheckDlgButton(IDC_REP_SQL_IN_HEAD, entry && entry->m_nHeadOrder >= 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_SQL_IN_FOOT, entry && entry->m_nFootOrder >= 0 ? BST_CHECKED : BST_UNCHECKED);
    // The place serves directly as the line number, which works because Fill adds the lines in
    // order and places have no gaps. A place of -1 clears the selection in that list.
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_SQL_HEAD_LIST)))
        list->SetCurSel(entry ? entry->m_nHeadOrder : -1);
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_REP_SQL_FOOT_LIST)))
        list->SetCurSel(entry ? entry->m_nFootOrder : -1);
    EnableControls();
}

void CSQLHeadFootPage::EnableControls()
{
    const BOOL selected = m_selected >= 0;
    // Without a selected entry there is nothing to edit. The button for a new statement is not
    // among these, so it stays usable when the list is empty.
    for (int id : {IDC_REP_SQL_NAME, IDC_REP_SQL_TEXT, IDC_REP_SQL_IN_HEAD, IDC_REP_SQL_IN_FOOT,
                   IDC_REP_SQL_HEAD_LIST, IDC_REP_SQL_FOOT_LIST, IDC_REP_SQL_DELETE, IDC_REP_SQL_CHOOSE})
    {
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(selected);
    }
    // Passing -1 is fine here, as both tests refuse it and the four buttons are then disabled.
    const std::pair<int, BOOL> moves[] = {{IDC_REP_SQL_HEAD_UP, m_list.CanMoveUp(m_selected, TRUE)},
                                          {IDC_REP_SQL_HEAD_DOWN, m_list.CanMoveDown(m_selected, TRUE)},
                                          {IDC_REP_SQL_FOOT_UP, m_list.CanMoveUp(m_selected, FALSE)},
                                          {IDC_REP_SQL_FOOT_DOWN, m_list.CanMoveDown(m_selected, FALSE)}};
    for (const auto& [id, enabled] : moves)
    {
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(enabled);
    }
}

BOOL CSQLHeadFootPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // Branches that change the list fall through to the Fill and Select at the end with this
    // index; the others return early.
    int select = m_selected;
    if (code == BN_CLICKED && id == IDC_REP_SQL_NEW)
    {
        CString name;
        if (!name.LoadString(IDS_REP_NEW_STATEMENT))
            name = "STATEMENT";
        select = m_list.Add(name);
        Fill();
        Select(select);
        // The placeholder name is focused and fully selected, so typing replaces it. This follows
        // Select, which writes the name into the field.
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_REP_SQL_NAME)))
        {
            edit->SetFocus();
            edit->SetSel(0, -1);
        }
        return TRUE;
    }
    // The move buttons further down this chain are recognised by id range, so their ids have to
    // stay consecutive in the order head up, head down, foot up, foot down.
    if (code == BN_CLICKED && id == IDC_REP_SQL_DELETE && m_selected >= 0)
    {
        m_list.Remove(m_selected);
        // Selects the entry before the deleted one: deleting index 3 selects 2, and deleting index
        // 0 selects the new index 0.
        select = m_list.m_entries.empty() ? -1 : std::max(0, m_selected - 1);
    }
    else if (code == BN_CLICKED && (id == IDC_REP_SQL_IN_HEAD || id == IDC_REP_SQL_IN_FOOT))
        m_list.SetInList(m_selected, id == IDC_REP_SQL_IN_HEAD, IsDlgButtonChecked(id) == BST_CHECKED);
    else if (code == BN_CLICKED && id >= IDC_REP_SQL_HEAD_UP && id <= IDC_REP_SQL_FOOT_DOWN)
        m_list.Move(m_selected, id <= IDC_REP_SQL_HEAD_DOWN,
                    id == IDC_REP_SQL_HEAD_UP || id == IDC_REP_SQL_FOOT_UP ? -1 : 1);
    else if (code == CBN_SELCHANGE && id == IDC_REP_SQL_CHOOSE)
    {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
        Select(combo ? combo->GetCurSel() : -1);
        return TRUE;
    }
    else if (code == LBN_SELCHANGE && (id == IDC_REP_SQL_HEAD_LIST || id == IDC_REP_SQL_FOOT_LIST))
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(id));
        if (list && list->GetCurSel() >= 0)
            Select(static_cast<int>(list->GetItemData(list->GetCurSel())));
        return TRUE;
    }
    else if (code == EN_KILLFOCUS && id == IDC_REP_SQL_NAME && m_selected >= 0)
    {
        CString text = ReadText(*this, id);
        // An unchanged name skips the refill, so merely leaving the field does not rebuild the
        // lists.
        if (text == m_list.m_entries[m_selected].m_strName)
            return TRUE;
        m_list.m_entries[m_selected].m_strName = text;
    }
    else if (code == EN_KILLFOCUS && id == IDC_REP_SQL_TEXT && m_selected >= 0)
    {
        // The lists show names only, so a changed statement needs no refill.
        m_list.m_entries[m_selected].m_strStatement = ReadText(*this, id);
        return TRUE;
    }
    else
        return CPropertyPage::OnCommand(wParam, lParam);
    Fill();
    Select(select);
    return TRUE;
}

// ---- the sheet

CReportPropertySheet::CReportPropertySheet(CWnd* parent, const CString& name, LONG pageCount,
                                           LONG highestPageCount, LONG option, LONG option2, LONG pageWidth,
                                           LONG pageHeight, LONG headerHeight, LONG footerHeight, LONG unit,
                                           WORD endExtension, LONG useDocumentSettings,
                                           const ArchiveSettings& ownSettings,
                                           const ArchiveSettings& documentSettings)
    : CPropertySheet(IDS_REP_PROPERTIES_CAPTION, parent, 0), m_settings(ownSettings),
      m_documentSettings(documentSettings)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_general.m_strName = name;
    m_general.m_nPageCount = pageCount;
    m_general.m_nHighestPageCount = highestPageCount;
    m_general.m_nOption = option;
    m_general.m_nOption2 = option2;
    m_general.m_nPageWidth = pageWidth;
    m_general.m_nPageHeight = pageHeight;
    m_general.m_nHeaderHeight = headerHeight;
    m_general.m_nFooterHeight = footerHeight;
    m_general.m_nUnit = unit;
    m_general.m_wEndExtension = endExtension;
    m_general.m_useDocumentSettings = useDocumentSettings;
    // Both table pages get the address of the same m_settings, so they work on one shared object.
    // It belongs to the sheet, which holds the pages as well.
    m_tables.SetSettings(&m_settings);
    m_format.SetSettings(&m_settings);
    AddPage(&m_general);
    AddPage(&m_sql);
    if (!useDocumentSettings)
    {
        AddPage(&m_tables);
        AddPage(&m_format);
    }
}

BOOL CReportPropertySheet::HasTablePages() const
{
    // The pages come and go together, so looking for the first one answers for both. The cast only
    // satisfies the parameter type.
    return GetPageIndex(const_cast<CArchTablesPage*>(&m_tables)) >= 0;
}

void CReportPropertySheet::UseDocumentSettings(BOOL use)
{
    // Copied in both directions of the switch: edits made to the report's own settings are dropped
    // when it goes over to the document's, and switching back starts from the document's values.
    // The assignment keeps the object whose address the pages were given.
    m_settings = m_documentSettings;
    if (use && HasTablePages())
    {
        RemovePage(&m_format);
        RemovePage(&m_tables);
    }
    else if (!use && !HasTablePages())
    {
        AddPage(&m_tables);
        AddPage(&m_format);
    }
}
