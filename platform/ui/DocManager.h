// CDocManager: the application's document templates (it owns them) and what spans them:
// opening a file with the template that suits it, new documents of a chosen kind, the file
// name prompt with the templates' filters, saving and closing every document.
#pragma once

#include "platform/base/List.h"
#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <functional>
#include <vector>

class CDocTemplate;
class CDocument;

class CDocManager
{
public:
    CDocManager() = default;
    // Deletes the templates.
    virtual ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    virtual void AddDocTemplate(CDocTemplate* docTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& position) const;
    int GetDocTemplateCount() const { return static_cast<int>(m_templateList.size()); }

    // The open document of that path is activated; else the template that suits the file best
    // opens it. Null when none can.
    virtual CDocument* OpenDocumentFile(LPCSTR fileName);
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    virtual int GetOpenDocumentCount() const;
    // The filter of every template with a filter, then "All Files (*.*)".
    virtual BOOL DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                  CDocTemplate* docTemplate);
    // With several templates that have a new-file name, the user chooses one.
    virtual void OnFileNew();
    virtual void OnFileOpen();

private:
    std::vector<CDocTemplate*> m_templateList;
};

namespace korvo::ui
{
// The choice of a kind of new document among the names given; returns the index, or -1 when
// cancelled. The default asks with a small list dialog.
using DocTypeChooser = std::function<int(const std::vector<CString>& names)>;
void SetDocTypeChooser(DocTypeChooser chooser);
} // namespace korvo::ui
