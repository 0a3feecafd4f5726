// The main window and the script editor: command 1172 (the script module list for a project
// with application entries or from the configuration database, else the editor on the project's
// own text), command 1199 (the editor at the compile error), the editor's read-only state, and
// the link the editor and the module list reach the project and the window through.
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/MainFrameScriptLink.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/engineering/EditMath.h"
#include "korvo/engineering/EditorFrame.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/util/ProgramLog.h"
#include "lang/Resource.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

namespace
{
// Connects the script editor and the module list with the current project and the main window.
// Both reach them through a MainFrameScriptLink, whose methods look the project up again on each
// call that needs it and answer with an empty text, zero, FALSE or null when none is open. The
// main window keeps one editor at a time: OpenScriptEditor brings an open one to the front or
// makes a new one, recorded in m_pEditorFrame and m_editorOpen together. A compile error waits in
// m_scriptErrorPos and m_scriptErrorText until PrepareScriptEditor hands it to the editor.
CKorvolibDoc* Project()
{
    return CKorvolibDoc::GetCurrent();
}
} // namespace

// ---- The link ----

CString MainFrameScriptLink::GetScriptText() const
{
    CKorvolibDoc* project = Project();
    return project ? project->Content().m_scriptText : CString();
}

void MainFrameScriptLink::SetScriptText(const CString& text)
{
    if (CKorvolibDoc* project = Project())
        project->Content().m_scriptText = text;
    // The check's messages of the old text name places that are gone: the list goes with them,
    // so that the next check may run.
    const CErrArray& errors = m_frame.m_checkErrors;
    // One message about the script text is enough to drop the list. The loop must leave right
    // after that, since `errors` is a reference to the window's own list and not a copy. The
    // second bound is there because m_values1 has a size of its own.
    for (int i = 0; i < errors.GetSize() && i < errors.m_values1.GetSize(); ++i)
    {
        if (errors.m_values1.GetAt(i) == CErrArray::kScriptText)
        {
            m_frame.ClearFindResults();
            break;
        }
    }
}

BOOL MainFrameScriptLink::IsFromDatabase() const
{
    CKorvolibDoc* project = Project();
    return project && project->m_loadedFromDatabase;
}

int MainFrameScriptLink::GetEntryCount() const
{
    CKorvolibDoc* project = Project();
    return project ? project->Content().m_objectAssignments.GetSize() : 0;
}

CDbsConfObject* MainFrameScriptLink::GetEntry(int index) const
{
    CKorvolibDoc* project = Project();
    // An entry of another class also comes back as null from the cast below, so a caller counting
    // up to GetEntryCount() must expect null even for a valid index.
    if (!project || index < 0 || index >= project->Content().m_objectAssignments.GetSize())
        return nullptr;
    return dynamic_cast<CDbsConfObject*>(project->Content().m_objectAssignments[index]);
}

// Modules are added behind whatever the array already holds, in the order the map yields them,
// which is no sorted order. Without a project the array stays as it was.
void MainFrameScriptLink::GetModules(CArray<CConfMathObject*, CConfMathObject*>& modules) const
{
    CKorvolibDoc* project = Project();
    if (!project)
        return;
    POSITION position = project->Content().m_registryM.GetStartPosition();
    while (position)
    {
        CString name;
        CObject* object = nullptr;
        // GetNextAssoc moves the position on and sets it to null after the last entry, which ends
        // the loop.
        project->Content().m_registryM.GetNextAssoc(position, name, object);
        if (auto* module = dynamic_cast<CConfMathObject*>(object))
            modules.Add(module);
    }
}

BOOL MainFrameScriptLink::MayChangeScripts() const
{
    // The project keeps no rights record of the configuration database's user yet.
    return TRUE;
}

void MainFrameScriptLink::SetProjectModified()
{
    if (CKorvolibDoc* project = Project())
        project->SetModifiedFlag(TRUE);
}

CString MainFrameScriptLink::GetProjectTitle() const
{
    CKorvolibDoc* project = Project();
    return project ? project->GetTitle() : CString();
}

BOOL MainFrameScriptLink::IsEditorOpen() const
{
    return m_frame.m_editorOpen != 0;
}

void MainFrameScriptLink::SetEditorOpen(BOOL open)
{
    m_frame.m_editorOpen = open ? 1 : 0;
    // The pointer goes with the flag, so that GetScriptEditor does not ask a frame that has closed
    // for its window handle. Opening sets only the flag here; OpenScriptEditor stores the pointer.
    if (!open)
        m_frame.m_pEditorFrame = nullptr;
}

BOOL MainFrameScriptLink::IsScriptChanged() const
{
    return m_frame.m_configChanged[CMainFrame::kScriptsChanged];
}

void MainFrameScriptLink::SetScriptChanged(BOOL changed)
{
    m_frame.m_configChanged[CMainFrame::kScriptsChanged] = changed;
}

CWnd* MainFrameScriptLink::GetMainWindow() const
{
    return &m_frame;
}

void MainFrameScriptLink::ShowMessageText(const CString& text)
{
    m_frame.SetMessageText(text);
    // Paints the bar at once, so that the text is visible even if the caller goes on working
    // without returning to the message loop.
    if (CWnd* bar = m_frame.GetMessageBar())
        bar->UpdateWindow();
}

void MainFrameScriptLink::LogError(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

int MainFrameScriptLink::GetErrorPosition() const
{
    return m_frame.m_scriptErrorPos;
}

CString MainFrameScriptLink::GetErrorMessage() const
{
    return m_frame.m_scriptErrorText;
}

CWnd* MainFrameScriptLink::OpenEditor(CWnd* owner)
{
    return m_frame.OpenScriptEditor(owner);
}

CWnd* MainFrameScriptLink::GetEditorWindow() const
{
    return m_frame.m_pEditorFrame;
}

// ---- The main window ----

ScriptEditorLink& CMainFrame::ScriptLink()
{
    // Made on first use and then kept: the editor holds the address given to it by SetOwners, so
    // the link must not be replaced while an editor is open.
    if (!m_scriptLink)
        m_scriptLink = std::make_unique<MainFrameScriptLink>(*this);
    return *m_scriptLink;
}

CEditorFrame* CMainFrame::GetScriptEditor() const
{
    // The order of the tests counts: the handle is read only once the pointer is known not to be
    // null. Callers take a null result as "no editor open" and make a new one.
    if (!m_editorOpen || !m_pEditorFrame || !::IsWindow(m_pEditorFrame->m_hWnd))
        return nullptr;
    return dynamic_cast<CEditorFrame*>(m_pEditorFrame);
}

CEditorFrame* CMainFrame::OpenScriptEditor(CWnd* owner)
{
    // With an editor already open the owner argument has no effect; the earlier owner stays.
    if (CEditorFrame* open = GetScriptEditor())
    {
        open->ActivateFrame();
        return open;
    }
    CKorvolibApp* app = CKorvolibApp::GetApp();
    CMultiDocTemplate* editorTemplate = app ? app->m_pEditorTemplate : nullptr;
    if (!editorTemplate || !Project())
        return nullptr;
    CDocument* document = editorTemplate->CreateNewDocument();
    if (!document)
        return nullptr;
    auto* editor = dynamic_cast<CEditorFrame*>(editorTemplate->CreateNewFrame(document, nullptr));
    if (!editor)
    {
        // No frame took the document over, so it is freed here. It leaves the template's list
        // first, or the template would keep a pointer to a deleted document.
        editorTemplate->RemoveDocument(document);
        delete document;
        return nullptr;
    }
    // Owner and link are set before the initial update, so that they are in place when the views
    // fill themselves.
    editor->SetOwnerDialog(owner);
    editor->SetOwners(&ScriptLink());
    editorTemplate->InitialUpdateFrame(editor, document, TRUE);
    // Pointer and flag must both be set before PrepareScriptEditor: its read-only update finds the
    // editor through GetScriptEditor, which would still return null, and the new editor would miss
    // its read-only state.
    m_pEditorFrame = editor;
    m_editorOpen = 1;
    PrepareScriptEditor(*editor);
    return editor;
}

void CMainFrame::PrepareScriptEditor(CEditorFrame& editor)
{
    // The error is shown once: a later opening starts without it.
    UpdateScriptEditorReadOnly();
    editor.ShowCompileError(m_scriptErrorPos, m_scriptErrorText);
    // Only the position is reset; the text stays, and GetErrorMessage still returns it.
    m_scriptErrorPos = -1;
}

void CMainFrame::UpdateScriptEditorReadOnly()
{
    // Writing needs an access level of at most 1 and no run. Level 1 with the run stopped gives
    // SetReadOnly(FALSE); level 2, or level 1 during a run, gives TRUE.
    if (CEditorFrame* editor = GetScriptEditor())
        editor->SetReadOnly(!(m_accessLevel <= 1 && !m_runFlag));
}

void CMainFrame::OnScriptModules()
{
    CKorvolibDoc* project = Project();
    if (!project)
        return;
    // An open editor comes before the module list, even for a project from the database.
    if (CEditorFrame* open = GetScriptEditor())
    {
        open->ActivateFrame();
        PrepareScriptEditor(*open);
        return;
    }
    if (project->m_loadedFromDatabase || project->Content().m_objectAssignments.GetSize() > 0)
    {
        CEditMath dialog(ScriptLink(), this);
        dialog.DoModal();
        return;
    }
    if (!OpenScriptEditor(nullptr))
        AfxMessageBox(IDS_EDITOR_NOT_CREATED, MB_OK | MB_ICONEXCLAMATION);
}

void CMainFrame::ShowScriptPlace(int position)
{
    CEditorFrame* editor = GetScriptEditor();
    if (editor)
        editor->ActivateFrame();
    else
        editor = OpenScriptEditor(nullptr);
    // Comes after a new editor has been prepared, so the selection asked for here is made later
    // than the display of a waiting compile error. If no editor can be opened, nothing is
    // reported, unlike in the two commands.
    if (editor)
        editor->SelectNameAt(position);
}

void CMainFrame::OnShowScriptError()
{
    // An editor already open shows the error in its text (or says the text changed).
    if (CEditorFrame* open = GetScriptEditor())
    {
        open->ActivateFrame();
        PrepareScriptEditor(*open);
        return;
    }
    if (!OpenScriptEditor(nullptr))
        AfxMessageBox(IDS_EDITOR_NOT_CREATED, MB_OK | MB_ICONEXCLAMATION);
}
