// The script editor's options and their sheet.
#include "korvo/engineering/EditorOptions.h"

#include "lang/Resource.h"
#include "platform/base/Registry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstdlib>

// Holds the script editor's settings, moves them between memory and the registry, and lets the
// user change them on a property sheet. Load and Save run through one table that ties each
// number's value name to a member, and Clamp brings loaded values into their ranges. The sheet
// works on a copy of the caller's options, which its pages change at once on a click or when a
// number field loses the focus, redrawing their controls from it afterwards. The caller reads that
// copy when the sheet has closed with OK.
IMPLEMENT_DYNAMIC(CEditorOptionsEditorPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CEditorOptionsTabsPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CEditorOptionsSheet, CPropertySheet)

namespace
{
// The 14 numbers in their stored order.
struct NumberValue
{
    const char* name;
    // Exactly one of field and side is set in a row: Load and Save test field and otherwise use
    // side without a test.
    DWORD EditorOptions::*field;
    LONG RECT::*side;
};
// A further number needs only a row here to be both loaded and stored, and a line in Clamp if it
// has limits.
const NumberValue kNumbers[] = {
    {"SavePrompt", &EditorOptions::savePrompt, nullptr},
    {"TopMost", &EditorOptions::topMost, nullptr},
    {"Maximized", &EditorOptions::maximized, nullptr},
    {"WindowTop", nullptr, &RECT::top},
    {"WindowLeft", nullptr, &RECT::left},
    {"WindowBottom", nullptr, &RECT::bottom},
    {"WindowRight", nullptr, &RECT::right},
    {"TabSize", &EditorOptions::tabSize, nullptr},
    {"IndentSize", &EditorOptions::indentSize, nullptr},
    {"InsertSpaces", &EditorOptions::insertSpaces, nullptr},
    {"AutoIndent", &EditorOptions::autoIndent, nullptr},
    {"Brackets", &EditorOptions::brackets, nullptr},
    {"ContextLineCount", &EditorOptions::contextLines, nullptr},
    {"FontSize", &EditorOptions::fontSize, nullptr},
};
} // namespace

void EditorOptions::Clamp()
{
    // The sizes go to the nearest limit, so a tab size of 0 becomes 1.
    tabSize = std::clamp<DWORD>(tabSize, 1, kMaxSize);
    indentSize = std::clamp<DWORD>(indentSize, 1, kMaxSize);
    contextLines = std::clamp<DWORD>(contextLines, 1, kMaxContextLines);
    autoIndent = std::min<DWORD>(autoIndent, 2);
    // A font size out of range goes back to 200 and not to the nearest limit: 4000 is kept, 4001
    // becomes 200.
    if (fontSize == 0 || fontSize > 20 * 200)
        fontSize = 200;
    if (fontName.IsEmpty())
        fontName = "Courier";
}

void EditorOptions::Load()
{
    *this = EditorOptions();
    // The defaults set above stay for whatever cannot be read; without the key they all stay.
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (const NumberValue& number : kNumbers)
    {
        DWORD type = 0;
        DWORD value = 0;
        DWORD size = sizeof value;
        // A value of another type or length is passed over, so its default remains.
        if (RegQueryValueEx(key, number.name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof value)
            continue;
        // Window sides can be negative, for example on a screen left of the main one. Save stores
        // -8 as 0xFFFFFFF8, and the cast to LONG turns it back into -8.
        if (number.field)
            this->*number.field = value;
        else
            window.*number.side = static_cast<LONG>(value);
    }
    // One byte is held back from the query, so the name ends in a zero even if the stored string
    // has none. A name that does not fit makes the query fail and the default font stays.
    char face[129] = {};
    DWORD type = 0;
    DWORD size = sizeof face - 1;
    if (RegQueryValueEx(key, "FontName", nullptr, &type, reinterpret_cast<LPBYTE>(face), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
        fontName = face;
    RegCloseKey(key);
    // Registry values can be edited from outside, so the limits are applied after everything has
    // been read.
    Clamp();
}

void EditorOptions::Save() const
{
    HKEY key = nullptr;
    // If the key cannot be opened for writing, nothing is stored and Save returns without a
    // message.
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    for (const NumberValue& number : kNumbers)
    {
        const DWORD value = number.field ? this->*number.field : static_cast<DWORD>(window.*number.side);
        RegSetValueEx(key, number.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    // The size of a REG_SZ value includes the closing zero: "Courier" is stored with 8 bytes.
    RegSetValueEx(key, "FontName", 0, REG_SZ, reinterpret_cast<const BYTE*>(fontName.GetString()),
                  static_cast<DWORD>(fontName.GetLength() + 1));
    RegCloseKey(key);
}

// ---- The editor page ----

BEGIN_MESSAGE_MAP(CEditorOptionsEditorPage, CPropertyPage)
ON_BN_CLICKED(IDC_EDOPT_SAVE_PROMPT, OnSavePrompt)
ON_BN_CLICKED(IDC_EDOPT_TOPMOST, OnTopMost)
END_MESSAGE_MAP()

CEditorOptionsEditorPage::CEditorOptionsEditorPage(EditorOptions& options)
    : CPropertyPage(IDD_EDITOR_OPTIONS_EDITOR), m_options(options)
{}

BOOL CEditorOptionsEditorPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    Show();
    return TRUE;
}

void CEditorOptionsEditorPage::Show()
{
    CheckDlgButton(IDC_EDOPT_SAVE_PROMPT, m_options.savePrompt ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_EDOPT_TOPMOST, m_options.topMost ? BST_CHECKED : BST_UNCHECKED);
}

void CEditorOptionsEditorPage::OnSavePrompt()
{
    // The option is the master and the check box only mirrors it, so the value is flipped first
    // and then shown.
    m_options.savePrompt = !m_options.savePrompt;
    Show();
}

void CEditorOptionsEditorPage::OnTopMost()
{
    m_options.topMost = !m_options.topMost;
    Show();
}

// ---- The tabs page ----

BEGIN_MESSAGE_MAP(CEditorOptionsTabsPage, CPropertyPage)
END_MESSAGE_MAP()

CEditorOptionsTabsPage::CEditorOptionsTabsPage(EditorOptions& options)
    : CPropertyPage(IDD_EDITOR_OPTIONS_TABS), m_options(options)
{}

BOOL CEditorOptionsTabsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    Show();
    return TRUE;
}

void CEditorOptionsTabsPage::Show()
{
    CheckRadioButton(IDC_EDOPT_SPACES, IDC_EDOPT_TAB_CHARACTER,
                     m_options.insertSpaces ? IDC_EDOPT_SPACES : IDC_EDOPT_TAB_CHARACTER);
    // The value is used as an offset from the first button, so the three indent buttons need
    // consecutive ids in the order none, keep, smart; OnCommand subtracts the same base to get the
    // value back.
    CheckRadioButton(IDC_EDOPT_INDENT_NONE, IDC_EDOPT_INDENT_SMART,
                     IDC_EDOPT_INDENT_NONE + static_cast<int>(std::min<DWORD>(m_options.autoIndent, 2)));
    CheckDlgButton(IDC_EDOPT_BRACKETS, m_options.brackets ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_EDOPT_TAB_SIZE, m_options.tabSize, FALSE);
    SetDlgItemInt(IDC_EDOPT_INDENT_SIZE, m_options.indentSize, FALSE);
    SetDlgItemInt(IDC_EDOPT_CONTEXT_LINES, m_options.contextLines, FALSE);
    // Brackets and context lines can be changed only with smart indenting, value 2; otherwise
    // their controls are greyed but keep their values.
    const BOOL smart = m_options.autoIndent == 2;
    if (CWnd* box = GetDlgItem(IDC_EDOPT_BRACKETS))
        box->EnableWindow(smart);
    if (CWnd* field = GetDlgItem(IDC_EDOPT_CONTEXT_LINES))
        field->EnableWindow(smart);
}

void CEditorOptionsTabsPage::TakeField(UINT id, DWORD& value, DWORD maximum)
{
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    text.Trim();
    char* end = nullptr;
    // An empty field never reaches strtol, so end stays null and is tested before use. "12x" stops
    // at the x and is refused, as is "-3"; the old number is then shown again. "0" is accepted and
    // raised to 1 below.
    const long number = text.IsEmpty() ? -1 : std::strtol(text.GetString(), &end, 10);
    if (text.IsEmpty() || (end && *end) || number < 0)
    {
        Show();
        return;
    }
    // strtol answers an overflow with the largest long, so a number that is far too big ends at
    // the maximum.
    value = std::clamp<DWORD>(static_cast<DWORD>(std::min<long>(number, 0x7FFFFFFF)), 1, maximum);
    Show();
}

BOOL CEditorOptionsTabsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Numbers are taken when the focus leaves and not at each key, since TakeField rewrites the
    // field and would disturb the typing.
    if (code == EN_KILLFOCUS)
    {
        if (id == IDC_EDOPT_TAB_SIZE)
            TakeField(id, m_options.tabSize, EditorOptions::kMaxSize);
        else if (id == IDC_EDOPT_INDENT_SIZE)
            TakeField(id, m_options.indentSize, EditorOptions::kMaxSize);
        else if (id == IDC_EDOPT_CONTEXT_LINES)
            TakeField(id, m_options.contextLines, EditorOptions::kMaxContextLines);
        return TRUE;
    }
    // BN_CLICKED is zero, the same code a menu command carries, so ids not listed here go on to
    // the base class.
    if (code == BN_CLICKED)
    {
        switch (id)
        {
        case IDC_EDOPT_SPACES:
        case IDC_EDOPT_TAB_CHARACTER:
            m_options.insertSpaces = id == IDC_EDOPT_SPACES;
            Show();
            return TRUE;
        case IDC_EDOPT_INDENT_NONE:
        case IDC_EDOPT_INDENT_KEEP:
        case IDC_EDOPT_INDENT_SMART:
            m_options.autoIndent = id - IDC_EDOPT_INDENT_NONE;
            Show();
            return TRUE;
        case IDC_EDOPT_BRACKETS:
            m_options.brackets = !m_options.brackets;
            Show();
            return TRUE;
        default:
            break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

BOOL CEditorOptionsTabsPage::OnKillActive()
{
    // A field still being typed in counts as left.
    TakeField(IDC_EDOPT_TAB_SIZE, m_options.tabSize, EditorOptions::kMaxSize);
    TakeField(IDC_EDOPT_INDENT_SIZE, m_options.indentSize, EditorOptions::kMaxSize);
    TakeField(IDC_EDOPT_CONTEXT_LINES, m_options.contextLines, EditorOptions::kMaxContextLines);
    return CPropertyPage::OnKillActive();
}

// ---- The sheet ----

CEditorOptionsSheet::CEditorOptionsSheet(const EditorOptions& options, CWnd* parent)
    : CPropertySheet(IDS_EDITOR_OPTIONS, parent), m_options(options), m_editorPage(m_options),
      m_tabsPage(m_options)
{
    // There is no Apply button, so the changes reach the caller together, through OK.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~PSH_HASHELP;
    // The sheet keeps pointers to its pages; as members they live as long as the sheet does.
    AddPage(&m_editorPage);
    AddPage(&m_tabsPage);
}

BOOL CEditorOptionsSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    for (int hidden : {ID_APPLY_NOW, IDHELP})
    {
        if (CWnd* button = GetDlgItem(hidden))
            button->ShowWindow(SW_HIDE);
    }
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CTabCtrl* tabs = GetTabControl();
    if (ok && cancel && tabs)
    {
        CRect area;
        tabs->GetWindowRect(&area);
        // GetWindowRect gives screen coordinates while MoveWindow expects those of the parent's
        // client area, so each rectangle is converted first.
        ScreenToClient(&area);
        CRect okRect;
        ok->GetWindowRect(&okRect);
        ScreenToClient(&okRect);
        CRect cancelRect;
        cancel->GetWindowRect(&cancelRect);
        ScreenToClient(&cancelRect);
        const int okLeft = area.left - 2;
        ok->MoveWindow(okLeft, okRect.top, okRect.Width(), okRect.Height());
        // Cancel keeps its old distance from OK. With the tabs at 7, OK from 100 to 175 and Cancel
        // at 181, OK moves to 5 and Cancel to 5 + 75 + 6 = 86.
        cancel->MoveWindow(okLeft + okRect.Width() + (cancelRect.left - okRect.right), cancelRect.top,
                           cancelRect.Width(), cancelRect.Height());
        CString text;
        // If the string is missing, the button keeps the text it has.
        if (text.LoadString(IDS_MESSAGE_CANCEL))
            cancel->SetWindowText(text);
    }
    return result;
}
