/*
 * Lets the user pick either a named data source from a list or a database file, and turns the
 * choice into connect text. The dialog is built from a template made in code, and its list is
 * filled when the dialog opens. Choosing a name ends it through OnOK, choosing a file through
 * OnChooseFile; each path clears the other's result, so at most one of m_name and m_file is set.
 * ConnectText reads those two and can be called after the dialog has closed.
 */
#include "platform/ui/DataSourceDialog.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/res/DialogTemplate.h"

namespace
{
DialogTemplate MakeDataSourceTemplate()
{
    DialogTemplate t;
    t.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    t.cx = 220;
    t.cy = 130;
    t.caption = "Select Data Source";
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    // Positions and sizes are in dialog units. The list ends at 7 + 206 = 213 and Cancel at 163 +
    // 50 = 213, which leaves a margin of 7 in the width of 220.
    const auto add = [&t](const char* cls, const char* text, DWORD id, DWORD style, SHORT x, SHORT y,
                          SHORT cx, SHORT cy) {
        DialogItemTemplate item;
        item.className = cls;
        item.text = ResourceKey::FromName(text);
        item.id = id;
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        t.items.push_back(item);
    };
    add("Static", "&Data source:", 0xFFFF, SS_LEFT, 7, 7, 150, 8);
    // LBS_NOTIFY is needed for the selection and double-click handlers to be called. LBS_SORT
    // means that a list index does not match an index in m_names.
    add("ListBox", "", CDataSourceDialog::kNameList,
        LBS_NOTIFY | LBS_SORT | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 18, 206, 84);
    add("Button", "&File...", CDataSourceDialog::kFileButton, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 7, 109, 50,
        14);
    add("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 108, 109, 50, 14);
    add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 163, 109, 50, 14);
    return t;
}
} // namespace

BEGIN_MESSAGE_MAP(CDataSourceDialog, CDialog)
ON_LBN_SELCHANGE(CDataSourceDialog::kNameList, OnSelectionChange)
ON_LBN_DBLCLK(CDataSourceDialog::kNameList, OnDoubleClick)
ON_BN_CLICKED(CDataSourceDialog::kFileButton, OnChooseFile)
END_MESSAGE_MAP()

CDataSourceDialog::CDataSourceDialog(std::vector<CString> names, CWnd* parent) : m_names(std::move(names))
{
    // InitModalIndirect keeps its own copy, so a temporary template is enough.
    InitModalIndirect(MakeDataSourceTemplate(), parent);
}

BOOL CDataSourceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = static_cast<CListBox*>(GetDlgItem(kNameList)))
        for (const CString& name : m_names)
            list->AddString(name);
    // Nothing is selected yet, so OK starts disabled; OnSelectionChange enables it.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    return TRUE;
}

// Reads the text from the list itself, because sorting makes its index useless for m_names.
// Without a selection the result is empty.
CString CDataSourceDialog::Selected() const
{
    CString name;
    auto* list = static_cast<CListBox*>(GetDlgItem(kNameList));
    if (list && list->GetCurSel() >= 0)
        list->GetText(list->GetCurSel(), name);
    return name;
}

void CDataSourceDialog::OnSelectionChange()
{
    GetDlgItem(IDOK)->EnableWindow(!Selected().IsEmpty());
}

void CDataSourceDialog::OnDoubleClick()
{
    if (!Selected().IsEmpty())
        OnOK();
}

void CDataSourceDialog::OnOK()
{
    m_name = Selected();
    // With no name chosen the dialog stays open.
    if (m_name.IsEmpty())
        return;
    m_file.Empty();
    CDialog::OnOK();
}

void CDataSourceDialog::OnChooseFile()
{
    // The flags do not demand an existing file, so the name of a new database can be entered.
    CFileDialog files(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                      "SQLite databases (*.db;*.sqlite;*.sqlite3)|*.db;*.sqlite;*.sqlite3|All files (*.*)|*.*||", this);
    if (files.DoModal() != IDOK)
        return;
    const CString file = files.GetPathName();
    // The driver reads the connect text up to the next ";": a name holding one would name
    // another file and further settings.
    if (file.IsEmpty() || file.Find(';') >= 0)
    {
        AfxMessageBox("A database file whose name holds a \";\" cannot be opened.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_file = file;
    m_name.Empty();
    // Ends the dialog directly: OnOK would ask for a selected name and clear m_file.
    EndDialog(IDOK);
}

CString CDataSourceDialog::ConnectText() const
{
    // The driver opens the file by the host's own path.
    if (!m_file.IsEmpty())
        return CString(("Driver=SQLite3;Database=" + HostPath(m_file.Str()) + ";").c_str());
    if (!m_name.IsEmpty())
        return "DSN=" + m_name + ";";
    return CString();
}
