// CEditMath and CConfTranspDlg.
#include "korvo/engineering/EditMath.h"

#include "korvo/engineering/ScriptEditorLink.h"
#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsConfObject.h"
#include "lang/Resource.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <cstring>

// Joins the script modules of one application's object tree into a single text, hands it to the
// script editor and splits the edited result back into m_texts, a map from module name to text.
// OnInitDialog fills that map, JoinedText reads it, SplitModuleText updates it, and the modules
// themselves change only in OnOK. Joining and splitting walk the tree with the same prefix and
// header rules, so a change to one walk needs the same change in the other. The link's script text
// carries the text to the editor and back, so OnOK and OnCancel both put a project text there
// again before the dialog ends.
IMPLEMENT_DYNAMIC(CEditMath, CDialog)
IMPLEMENT_DYNAMIC(CConfTranspDlg, CDialog)

BEGIN_MESSAGE_MAP(CEditMath, CDialog)
ON_BN_CLICKED(IDC_EDIT_MATH_EDIT, OnEditSwitched)
ON_LBN_SELCHANGE(IDC_EDIT_MATH_LIST, OnSelectionChanged)
ON_MESSAGE(CEditMath::kEditorClosed, OnEditorClosed)
END_MESSAGE_MAP()

namespace
{
// A group's prefix for its children: the top level names the group, deeper levels follow.
CString ChildPrefix(const CString& prefix, const CString& group)
{
    // The bare marker is one character long, so the length test tells the top level from a prefix
    // that already holds a group. Group Mix with group Pump inside gives the marker and "GROUP=Mix
    // ", then the marker and "GROUP=Mix : Pump ".
    CString child;
    if (prefix.GetLength() <= 3)
        child.Format("%sGROUP=%s ", prefix.GetString(), group.GetString());
    else
        child.Format("%s: %s ", prefix.GetString(), group.GetString());
    return child;
}

CString HeaderOf(const CString& prefix, const CString& name)
{
    // Writing and checking both build the header here, so the two cannot drift apart. A module
    // Calc directly below the entry gives the marker and "MATH=Calc".
    CString header;
    header.Format("%sMATH=%s", prefix.GetString(), name.GetString());
    return header;
}
} // namespace

CEditMath::CEditMath(ScriptEditorLink& link, CWnd* parent) : CDialog(IDD_EDIT_MATH, parent), m_link(link)
{
    m_namesMet.InitHashTable(10);
    m_texts.InitHashTable(10);
}

CString CEditMath::HeadOf(const CDbsConfObject& entry)
{
    CString head;
    // The literal is cut after \x05 because the C of Computer is a hexadecimal digit and would be
    // read as part of the escape. SplitModuleText finds the end of the head by its two markers and
    // the line feed after them, so these must stay.
    head.Format("\x05"
                "Computer: %s Application: %s\n\x05\n",
                entry.m_strComputer.GetString(), entry.m_strApplication.GetString());
    return head;
}

void CEditMath::BuildModuleText(CString& text, const CString& prefix, const ObjectArray& children)
{
    for (int i = 0; i < children.GetSize(); ++i)
    {
        CTypeObject* child = children[i];
        if (!child)
            continue;
        if (child->m_nType == CTypeObject::kGroup)
        {
            // A group object that is not a CConfGroup is passed over with all it holds;
            // CollectModules does the same, which keeps both walks in step.
            if (auto* group = dynamic_cast<CConfGroup*>(child))
                BuildModuleText(text, ChildPrefix(prefix, group->m_strName), group->m_members);
        }
        else if (child->m_nType == CTypeObject::kMath)
        {
            text += HeaderOf(prefix, child->m_strName) + "\n";
            CString body;
            // A module that is missing in the map or has no text is written as one blank, so its
            // body is not zero characters long.
            if (!m_texts.Lookup(child->m_strName, body) || body.IsEmpty())
                body = " ";
            // This line feed belongs to the joined text and not to the module; CollectModules
            // takes it off again.
            text += body + "\n";
        }
    }
}

CString CEditMath::JoinedText(const CDbsConfObject& entry)
{
    CString text = HeadOf(entry);
    BuildModuleText(text, CString(kMarker), entry.m_objects);
    return text;
}

BOOL CEditMath::CollectModules(const char*& cursor, const char* end, const CString& prefix,
                               const ObjectArray& children, std::vector<ModuleText>& found, CString& mismatch)
{
    for (int i = 0; i < children.GetSize(); ++i)
    {
        CTypeObject* child = children[i];
        if (!child)
            continue;
        if (child->m_nType == CTypeObject::kGroup)
        {
            // The cursor and the found list are passed by reference, so a subgroup goes on where
            // the module before it ended, and a FALSE from any depth ends the whole walk.
            auto* group = dynamic_cast<CConfGroup*>(child);
            if (group && !CollectModules(cursor, end, ChildPrefix(prefix, group->m_strName), group->m_members,
                                         found, mismatch))
                return FALSE;
            continue;
        }
        if (child->m_nType != CTypeObject::kMath)
            continue;
        // The header line, compared with the one this place of the tree expects.
        const auto* lineEnd =
            static_cast<const char*>(std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor)));
        // At the end of the text the search covers zero bytes and finds nothing, so a module cut
        // off at the tail is reported by its name.
        if (!lineEnd)
        {
            mismatch = child->m_strName;
            return FALSE;
        }
        CString header(cursor, static_cast<int>(lineEnd - cursor));
        // A line ended by CR LF leaves its CR in the header; without this step it would not match
        // the expected one.
        if (!header.IsEmpty() && header[header.GetLength() - 1] == '\r')
            header = header.Left(header.GetLength() - 1);
        if (header != HeaderOf(prefix, child->m_strName))
        {
            mismatch = child->m_strName;
            return FALSE;
        }
        cursor = lineEnd + 1;
        // The body runs to the next marker; one trailing control byte is the line's end.
        const auto* next =
            static_cast<const char*>(std::memchr(cursor, kMarker, static_cast<std::size_t>(end - cursor)));
        // The last module has no marker behind it and takes the rest. Since a marker byte anywhere
        // ends a body, the format relies on module texts that do not contain byte 5.
        if (!next)
            next = end;
        const char* bodyEnd = next;
        // Just one byte goes: "a" with two line feeds keeps the first of them. The cast stops
        // bytes from 0x80 up from counting as negative and so as below 14.
        if (bodyEnd > cursor && static_cast<unsigned char>(bodyEnd[-1]) < 14)
            --bodyEnd;
        found.push_back({child->m_strName, CString(cursor, static_cast<int>(bodyEnd - cursor))});
        cursor = next;
    }
    return TRUE;
}

BOOL CEditMath::SplitModuleText(const CString& text, const CDbsConfObject& entry)
{
    // The names met count for one text only; a name left from an earlier split would make its
    // first appearance here look like a second one.
    m_namesMet.RemoveAll();
    const char* cursor = text.GetString();
    const char* end = cursor + text.GetLength();
    // The bodies gather here first, so a wrong header near the end leaves m_texts as it was.
    std::vector<ModuleText> found;
    CString mismatch;
    // The head: two markers, then the end of that line.
    bool ok = true;
    // The names inside the head are not compared; only the two markers and the line feed have to
    // be there, in this order.
    for (char wanted : {kMarker, kMarker, '\n'})
    {
        const auto* at =
            static_cast<const char*>(std::memchr(cursor, wanted, static_cast<std::size_t>(end - cursor)));
        if (!at)
        {
            ok = false;
            mismatch = "Computer:";
            break;
        }
        cursor = at + 1;
    }
    if (ok)
        ok = CollectModules(cursor, end, CString(kMarker), entry.m_objects, found, mismatch) != FALSE;
    // Text left behind the last module starts with a header the tree does not have.
    if (ok && cursor < end)
    {
        const auto* lineEnd =
            static_cast<const char*>(std::memchr(cursor, '\n', static_cast<std::size_t>(end - cursor)));
        // Behind a module the cursor stands on the next marker, and the + 1 keeps that byte out of
        // the message.
        mismatch = CString(cursor + 1, static_cast<int>((lineEnd ? lineEnd : end) - cursor - 1));
        ok = false;
    }
    if (!ok)
    {
        CString message;
        AfxFormatString1(message, IDS_MODULE_HEADER_CHANGED, mismatch);
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    for (const ModuleText& module : found)
    {
        // The tree may hold a name more than once while m_texts has one text for it. If Calc is
        // read first as "a" and then as "b", the first is taken without a question and the second
        // opens the dialog, where OK puts "b" in its place; equal texts pass silently.
        void* met = nullptr;
        if (!m_namesMet.Lookup(module.name, met))
        {
            // Only the presence of the key counts; the 1 is a filler value.
            m_namesMet.SetAt(module.name, reinterpret_cast<void*>(1));
            m_texts.SetAt(module.name, module.body);
            continue;
        }
        CString taken;
        m_texts.Lookup(module.name, taken);
        if (taken == module.body)
            continue;
        CConfTranspDlg question(module.name, module.body, taken, this);
        if (question.DoModal() == IDOK)
            m_texts.SetAt(module.name, module.body);
    }
    return TRUE;
}

// ---- The dialog ----

void CEditMath::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
    DDX_Check(exchange, IDC_EDIT_MATH_EDIT, m_bEdit);
}

BOOL CEditMath::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_initialText = m_ownText = m_link.GetScriptText();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_EDIT_MATH_LIST));
    if (list)
    {
        // Null item data marks the row of the project's own text, and SelectedEntry and ReadBack
        // depend on it. The data is set at the index AddString returns, because a sorted list may
        // put the row anywhere.
        if (!m_link.IsFromDatabase())
            list->SetItemDataPtr(list->AddString("Korvo"), nullptr);
        for (int i = 0; i < m_link.GetEntryCount(); ++i)
        {
            CDbsConfObject* entry = m_link.GetEntry(i);
            if (!entry)
                continue;
            CString row;
            row.Format("%s - %s", entry->m_strComputer.GetString(), entry->m_strApplication.GetString());
            list->SetItemDataPtr(list->AddString(row), entry);
        }
        if (list->GetCount() > 0)
            list->SetCurSel(0);
    }
    CArray<CConfMathObject*, CConfMathObject*> modules;
    m_link.GetModules(modules);
    // Modules of the same name share one map entry: the last one read here fills it, and OnOK
    // gives its text to each of them.
    for (int i = 0; i < modules.GetSize(); ++i)
        m_texts.SetAt(modules[i]->m_strName, modules[i]->m_strText);
    ShowIdle();
    return TRUE;
}

int CEditMath::SelectedRow() const
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_EDIT_MATH_LIST));
    return list ? list->GetCurSel() : -1;
}

CDbsConfObject* CEditMath::SelectedEntry() const
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_EDIT_MATH_LIST));
    const int row = SelectedRow();
    // SelectedRow also returns -1 when there is no list, so the list pointer is used only when it
    // is not null.
    return row >= 0 ? static_cast<CDbsConfObject*>(list->GetItemDataPtr(row)) : nullptr;
}

void CEditMath::ShowIdle()
{
    // The list is locked while the editor is open, so the selection stays on the row whose text is
    // being edited.
    const BOOL editing = m_bEdit != 0;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(!editing && m_link.MayChangeScripts());
    if (CWnd* list = GetDlgItem(IDC_EDIT_MATH_LIST))
        list->EnableWindow(!editing);
    if (CWnd* box = GetDlgItem(IDC_EDIT_MATH_EDIT))
        box->EnableWindow(SelectedRow() >= 0);
}

void CEditMath::OnSelectionChanged()
{
    ShowIdle();
}

void CEditMath::OnEditSwitched()
{
    UpdateData(TRUE);
    if (!m_bEdit)
    {
        // SendMessage returns after the editor's close handler has run, so a text saved there is
        // already in the link when ReadBack looks. The notice the editor frame posts comes later,
        // finds m_bEdit off and reads nothing a second time.
        CloseEditor();
        ReadBack();
        ShowIdle();
        return;
    }
    m_editedRow = SelectedRow();
    if (m_editedRow < 0)
    {
        m_bEdit = FALSE;
        UpdateData(FALSE);
        return;
    }
    ShowIdle();
    // The link's text is replaced before the editor opens; this copy brings it back if opening
    // fails.
    const CString before = m_link.GetScriptText();
    CDbsConfObject* entry = SelectedEntry();
    m_link.SetScriptText(entry ? JoinedText(*entry) : m_ownText);
    if (!m_link.OpenEditor(this))
    {
        m_link.SetScriptText(before);
        AfxMessageBox(IDS_EDITOR_NOT_CREATED, MB_OK | MB_ICONEXCLAMATION);
        m_bEdit = FALSE;
        UpdateData(FALSE);
        ShowIdle();
        return;
    }
    m_link.SetEditorOpen(TRUE);
}

void CEditMath::CloseEditor()
{
    if (!m_link.IsEditorOpen())
        return;
    if (CWnd* editor = m_link.GetEditorWindow(); editor && ::IsWindow(editor->m_hWnd))
        editor->SendMessage(WM_CLOSE, 0, 0);
}

void CEditMath::ReadBack()
{
    // The flag is set by CEditorFrame::SaveToProject; a negative row means that no edit has begun.
    if (!m_link.IsScriptChanged() || m_editedRow < 0)
        return;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_EDIT_MATH_LIST));
    auto* entry = list ? static_cast<CDbsConfObject*>(list->GetItemDataPtr(m_editedRow)) : nullptr;
    // The result is not needed: on a refusal the user has seen the message and m_texts is
    // unchanged.
    if (entry)
        SplitModuleText(m_link.GetScriptText(), *entry);
    else
        m_ownText = m_link.GetScriptText();
}

LRESULT CEditMath::OnEditorClosed(WPARAM, LPARAM)
{
    if (m_bEdit)
        ReadBack();
    m_bEdit = FALSE;
    UpdateData(FALSE);
    ShowIdle();
    return 0;
}

void CEditMath::OnOK()
{
    if (m_bEdit)
    {
        CloseEditor();
        ReadBack();
        m_bEdit = FALSE;
    }
    CArray<CConfMathObject*, CConfMathObject*> modules;
    m_link.GetModules(modules);
    BOOL changed = FALSE;
    for (int i = 0; i < modules.GetSize(); ++i)
    {
        CString text;
        // Only a real difference is written, so confirming without a change does not mark the
        // project as modified.
        if (m_texts.Lookup(modules[i]->m_strName, text) && text != modules[i]->m_strText)
        {
            modules[i]->m_strText = text;
            changed = TRUE;
        }
    }
    if (m_ownText != m_initialText)
        changed = TRUE;
    // After an edit of an entry the link still holds the joined text, so the project's own text
    // has to go back even when it did not change.
    m_link.SetScriptText(m_ownText);
    if (changed)
        m_link.SetProjectModified();
    EndDialog(IDOK);
}

void CEditMath::OnCancel()
{
    if (m_bEdit)
    {
        // The editor is closed first because closing can save its text into the link; the initial
        // text set below then replaces it.
        CloseEditor();
        m_bEdit = FALSE;
    }
    m_link.SetScriptText(m_initialText);
    EndDialog(IDCANCEL);
}

// ---- CConfTranspDlg ----

CConfTranspDlg::CConfTranspDlg(const CString& name, const CString& newText, const CString& oldText,
                               CWnd* parent)
    : CDialog(IDD_CONF_TRANSP, parent), m_name(name), m_newText(newText), m_oldText(oldText)
{}

BOOL CConfTranspDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TRANSP_NEW, m_newText);
    SetDlgItemText(IDC_TRANSP_OLD, m_oldText);
    if (!m_name.IsEmpty())
    {
        CString caption;
        GetWindowText(caption);
        SetWindowText(caption + " ... " + m_name);
    }
    return TRUE;
}
