// CEditMath: the choice of the script text to edit (the project's own, or the script modules of
// one application on one computer joined into one text), the editor opened on it, and the
// texts taken back when the editor closes. The joined text: a head naming the computer and the
// application, then per script module of the entry's tree (depth first) a header line that
// starts with the marker byte 5 and the module's text.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Map.h"
#include "platform/ui/Dialog.h"

class CDbsConfObject;
class CTypeObject;
class ScriptEditorLink;

class CEditMath : public CDialog
{
    DECLARE_DYNAMIC(CEditMath)
public:
    using ObjectArray = CTypedPtrArray<CObArray, CTypeObject*>;
    static constexpr char kMarker = '\x05';
    // The editor's message when it closes.
    static constexpr UINT kEditorClosed = WM_USER + 10;

    explicit CEditMath(ScriptEditorLink& link, CWnd* parent = nullptr);

    // The head of an entry's joined text.
    static CString HeadOf(const CDbsConfObject& entry);
    // Appends the header lines and texts of every script module below the children.
    void BuildModuleText(CString& text, const CString& prefix, const ObjectArray& children);
    // Reads the modules' texts back from a joined text into the name-to-text map. Every header
    // line must be the one the tree expects at its place: otherwise nothing is taken, the
    // user is told and FALSE comes back.
    BOOL SplitModuleText(const CString& text, const CDbsConfObject& entry);
    // The joined text of an entry from the name-to-text map.
    CString JoinedText(const CDbsConfObject& entry);

    int m_bEdit = FALSE;
    CMapStringToPtr m_namesMet{10};
    CMapStringToString m_texts{10};
    CString m_initialText;
    CString m_ownText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void OnOK() override;
    void OnCancel() override;

    void OnEditSwitched();
    void OnSelectionChanged();
    LRESULT OnEditorClosed(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    struct ModuleText
    {
        CString name;
        CString body;
    };
    // Walks the tree as BuildModuleText does, taking header and body at the cursor; FALSE at a
    // header that is not the expected one (its name in `mismatch`).
    BOOL CollectModules(const char*& cursor, const char* end, const CString& prefix,
                        const ObjectArray& children, std::vector<ModuleText>& found, CString& mismatch);
    void ReadBack();
    void CloseEditor();
    void ShowIdle();
    // The entry of the selected row; null for the project's own text (and for no row).
    CDbsConfObject* SelectedEntry() const;
    int SelectedRow() const;

    ScriptEditorLink& m_link;
    int m_editedRow = -1;
};

// CConfTranspDlg: a script module met twice in one application's tree with two different texts;
// OK takes the text read now, Cancel keeps the one taken before.
class CConfTranspDlg : public CDialog
{
    DECLARE_DYNAMIC(CConfTranspDlg)
public:
    CConfTranspDlg(const CString& name, const CString& newText, const CString& oldText,
                   CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;

private:
    CString m_name;
    CString m_newText;
    CString m_oldText;
};
