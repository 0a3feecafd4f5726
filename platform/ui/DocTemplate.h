// CDocTemplate: what makes documents of one kind with their frames and views (three run-time
// classes and one resource id, whose string holds the kind's names: window title, document
// name, new-file name, filter name, filter extension, registry file type id and name,
// separated by "\n"). CMultiDocTemplate: documents each in MDI child frames, with the shared
// menu and accelerators of the resource id that the MDI frame shows while one of its
// frames is active.
#pragma once

#include "platform/base/List.h"
#include "platform/base/String.h"
#include "platform/ui/CmdTarget.h"

#include <vector>

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget
{
    DECLARE_DYNAMIC(CDocTemplate)
public:
    enum DocStringIndex
    {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName
    };
    enum Confidence
    {
        noAttempt,
        maybeAttemptForeign,
        maybeAttemptNative,
        yesAttemptForeign,
        yesAttemptNative,
        yesAlreadyOpen
    };

    ~CDocTemplate() override;

    // The names of the document kind (FALSE for an empty one).
    virtual BOOL GetDocString(CString& text, DocStringIndex index) const;
    UINT GetResourceID() const { return m_nIDResource; }

    // ---- Documents ----
    virtual POSITION GetFirstDocPosition() const = 0;
    virtual CDocument* GetNextDoc(POSITION& position) const = 0;
    virtual void AddDocument(CDocument* document);
    virtual void RemoveDocument(CDocument* document);
    // A new document of the kind (not yet loaded or initialised), or null.
    virtual CDocument* CreateNewDocument();
    // A new frame with a view on the document (other: a frame whose class and size it copies).
    virtual CFrameWnd* CreateNewFrame(CDocument* document, CFrameWnd* other);
    virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible = TRUE);
    // A new untitled document (null path) or the file's; null when it cannot be had.
    virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
    // How well the file suits this kind: already open, by its extension, or not at all.
    virtual Confidence MatchDocType(LPCSTR path, CDocument*& match);
    virtual void SetDefaultTitle(CDocument* document) = 0;
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL endSession);
    // Loads the strings (and the shared menu) of the resource id.
    virtual void LoadTemplate();

    UINT m_nIDResource;
    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;
    CString m_strDocStrings;

protected:
    CDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                 CRuntimeClass* viewClass);
};

class CMultiDocTemplate : public CDocTemplate
{
    DECLARE_DYNAMIC(CMultiDocTemplate)
public:
    CMultiDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                      CRuntimeClass* viewClass);
    // Destroys the shared menu and accelerators.
    ~CMultiDocTemplate() override;

    POSITION GetFirstDocPosition() const override;
    CDocument* GetNextDoc(POSITION& position) const override;
    void AddDocument(CDocument* document) override;
    void RemoveDocument(CDocument* document) override;
    CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
    // The document name followed by a number counting untitled documents ("Project1").
    void SetDefaultTitle(CDocument* document) override;
    void LoadTemplate() override;

    HMENU m_hMenuShared = nullptr;
    HACCEL m_hAccelTable = nullptr;
    UINT m_nUntitledCount = 0;

protected:
    std::vector<CDocument*> m_docList;
};

// The application's first open document, in the order of its templates and of their
// documents, that `matches` accepts; null when there is none (or no application).
CDocument* FindOpenDocument(BOOL (*matches)(CDocument* document));

// The first open document of the kind T.
template <class T> T* FindOpenDocument()
{
    return dynamic_cast<T*>(FindOpenDocument([](CDocument* document) -> BOOL {
        return dynamic_cast<T*>(document) != nullptr;
    }));
}
