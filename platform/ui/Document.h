// CDocument: the data a program works on, shown by views, stored in a file through an
// archive (Serialize): new, open and save with the modified flag and the ask-to-save
// question, its path and title, its views and their updates, and closing with its frames.
// A document routes commands to its template after its own map; it handles ID_FILE_SAVE,
// ID_FILE_SAVE_AS and ID_FILE_CLOSE itself.
#pragma once

#include "platform/base/File.h"
#include "platform/base/List.h"
#include "platform/base/String.h"
#include "platform/ui/CmdTarget.h"

#include <functional>
#include <vector>

class CDocTemplate;
class CException;
class CFrameWnd;
class CView;

class CDocument : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument();
    ~CDocument() override;

    // ---- Title and path ----
    const CString& GetTitle() const { return m_strTitle; }
    // The frames' titles follow.
    virtual void SetTitle(LPCSTR title);
    const CString& GetPathName() const { return m_strPathName; }
    // The title becomes the file's name; with addToMRU the path joins the recent-file list.
    virtual void SetPathName(LPCSTR path, BOOL addToMRU = TRUE);
    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    // ---- Modified flag ----
    virtual BOOL IsModified();
    virtual void SetModifiedFlag(BOOL modified = TRUE);

    // ---- Views ----
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& position) const;
    void AddView(CView* view);
    void RemoveView(CView* view);
    // Every view except sender hears OnUpdate.
    void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);
    const std::vector<CView*>& Views() const { return m_viewList; }

    // ---- Overridables ----
    // Empties the document (DeleteContents) and clears path and flag.
    virtual BOOL OnNewDocument();
    // Reads the file through an archive (DeleteContents first); a failure is reported and
    // leaves the document empty.
    virtual BOOL OnOpenDocument(LPCSTR path);
    // Writes the file through an archive; the file is replaced only when it was written whole.
    virtual BOOL OnSaveDocument(LPCSTR path);
    // Closes its frames, empties itself and, with m_bAutoDelete, deletes itself.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    // Asks "Save the changes to <title>?" when modified: Yes saves, No goes on, Cancel stops.
    virtual BOOL SaveModified();
    // Saves under the path (null: asks for a name); replace makes it the document's path.
    virtual BOOL DoSave(LPCSTR path, BOOL replace = TRUE);
    virtual BOOL DoFileSave();
    virtual BOOL CanCloseFrame(CFrameWnd* frame);
    virtual void PreCloseFrame(CFrameWnd* frame);
    virtual void ReportSaveLoadException(LPCSTR path, const CException* exception, BOOL saving,
                                         UINT defaultId);
    // The file the archive works on: a write goes to a file that replaces the target only once
    // it is closed; a failed one leaves the target as it was.
    virtual CFile* GetFile(LPCSTR path, UINT flags, CFileException* error);
    virtual void ReleaseFile(CFile* file, BOOL abort);
    // Menu and accelerators of the document's frames: null takes the template's.
    virtual HMENU GetDefaultMenu();
    virtual HACCEL GetDefaultAccelerator();
    // The views list changed: a document without views closes (with m_bAutoDelete).
    virtual void OnChangedViewList();
    // Numbers the titles of several frames on one document ("Title:1", "Title:2").
    virtual void UpdateFrameCounts();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

    // ---- Commands ----
    void OnFileClose();
    void OnFileSave();
    void OnFileSaveAs();

    BOOL m_bAutoDelete = TRUE;
    BOOL m_bEmbedded = FALSE;

protected:
    friend class CDocTemplate;
    CString m_strTitle;
    CString m_strPathName;
    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
    BOOL m_bModified = FALSE;

    DECLARE_MESSAGE_MAP()
};

namespace korvo::ui
{
// The file name prompt of open and save-as: CFileDialog with the title of string `titleId`,
// the filter of `docTemplate` (null: of every template in `templates`, the first one's
// extension the default) and then "All Files (*.*)". `path` is the initial name and, on OK,
// the chosen path (system form).
BOOL PromptForFileName(CString& path, UINT titleId, DWORD flags, BOOL openFileDialog,
                       CDocTemplate* docTemplate, const std::vector<CDocTemplate*>& templates = {});
} // namespace korvo::ui
