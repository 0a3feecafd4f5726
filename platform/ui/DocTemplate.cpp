// Document templates: the kind's strings, making documents, frames and views, and the
// multiple-document form with its shared menu.
#include "platform/ui/DocTemplate.h"

#include "platform/base/Exception.h"
#include "platform/ui/Accelerators.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/res/Resource.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

// Builds a working document from three run-time classes and one resource id. OpenDocumentFile
// makes the document, then a frame with its view, then fills the document from a file or as new,
// and shows it last. The base class walks documents through GetFirstDocPosition and GetNextDoc,
// which CMultiDocTemplate implements over m_docList. A document's pointer to its template and its
// place in that list are kept in step by AddDocument and RemoveDocument, which the document's own
// destructor calls.
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

using namespace korvo::ui;

CDocTemplate::CDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                           CRuntimeClass* viewClass)
    : m_nIDResource(idResource), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass)
{}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate()
{
    // Loads only while the string is empty, so repeated calls cost nothing and a failed load is
    // tried again.
    if (m_strDocStrings.IsEmpty())
        m_strDocStrings.LoadString(m_nIDResource);
}

BOOL CDocTemplate::GetDocString(CString& text, DocStringIndex index) const
{
    // The enum's order is the order of the pieces in the string. With "Main\nPart\nPart\nPart
    // Files\n.prt", docName (1) gives "Part" and filterExt (4) gives ".prt".
    text = SubString(m_strDocStrings, static_cast<int>(index));
    return text.IsEmpty() ? FALSE : TRUE;
}

void CDocTemplate::AddDocument(CDocument* document)
{
    // Sets the back pointer only; keeping a list is left to the derived class.
    if (document)
        document->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    // The test leaves a document alone that belongs to another template by now.
    if (document && document->m_pDocTemplate == this)
        document->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    auto* document = dynamic_cast<CDocument*>(object);
    // The cast gives null both when nothing was created and when the class is no document class;
    // deleting a null object does nothing.
    if (!document)
    {
        delete object;
        return nullptr;
    }
    // A virtual call, so a multiple-document template lists the document before it has a frame or
    // contents.
    AddDocument(document);
    return document;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* document, CFrameWnd* other)
{
    // The context carries the document and the view class through LoadFrame, so that the frame can
    // make its view on this document.
    CCreateContext context;
    context.m_pCurrentFrame = other;
    context.m_pCurrentDoc = document;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!m_pFrameClass)
        return nullptr;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame)
    {
        delete object;
        return nullptr;
    }
    // Clears what an earlier creation left behind, so that the test after a failed LoadFrame
    // speaks of this frame alone.
    AfxResetCreateGaveUpObject();
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
    {
        // A frame whose window was made deleted itself when it went; one that never had one is
        // ours.
        if (!AfxCreateGaveUpObject())
            delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* frame, CDocument* document, BOOL makeVisible)
{
    if (frame)
        frame->InitialUpdateFrame(document, makeVisible);
}

// An open document with the same path wins over the extension test. With extension ".prt",
// "C:\a\Part.PRT" rates yesAttemptNative and "C:\a\Part.txt" yesAttemptForeign; noAttempt comes
// only from a null path.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR path, CDocument*& match)
{
    match = nullptr;
    if (!path)
        return noAttempt;
    POSITION position = GetFirstDocPosition();
    while (position)
    {
        CDocument* document = GetNextDoc(position);
        // Paths compare as the file system does: with case.
        if (document && document->GetPathName() == path)
        {
            match = document;
            return yesAlreadyOpen;
        }
    }
    CString extension;
    if (GetDocString(extension, filterExt) && !extension.IsEmpty())
    {
        const CString name(path);
        const int dot = name.ReverseFind('.');
        const int slash = name.ReverseFind('\\');
        // The dot must come after the last backslash, or a folder's dot would count: in
        // "C:\a.prt\part" the dot is at 4 and the backslash at 8, so there is no extension.
        // Mid(dot) keeps the dot, so the template's extension must have one too.
        if (dot > slash && ::strcasecmp(name.Mid(dot), extension) == 0)
            return yesAttemptNative;
    }
    return yesAttemptForeign;
}

BOOL CDocTemplate::SaveAllModified()
{
    POSITION position = GetFirstDocPosition();
    while (position)
    {
        CDocument* document = GetNextDoc(position);
        // The first cancelled or failed save ends the walk; documents saved before it stay saved.
        if (document && !document->SaveModified())
            return FALSE;
    }
    return TRUE;
}

// CDocument::OnCloseDocument does not ask about changes, so a caller that wants the question runs
// SaveAllModified first.
void CDocTemplate::CloseAllDocuments(BOOL)
{
    // Each close may delete the document: go through a copy.
    std::vector<CDocument*> documents;
    POSITION position = GetFirstDocPosition();
    while (position)
    {
        if (CDocument* document = GetNextDoc(position))
            documents.push_back(document);
    }
    for (CDocument* document : documents)
        document->OnCloseDocument();
}

// ---- CMultiDocTemplate ----

CMultiDocTemplate::CMultiDocTemplate(UINT idResource, CRuntimeClass* docClass, CRuntimeClass* frameClass,
                                     CRuntimeClass* viewClass)
    : CDocTemplate(idResource, docClass, frameClass, viewClass)
{
    // Within a constructor this reaches CMultiDocTemplate's own LoadTemplate, not an override in a
    // class derived from it.
    LoadTemplate();
}

CMultiDocTemplate::~CMultiDocTemplate()
{
    // Documents still open forget their template.
    for (CDocument* document : std::vector<CDocument*>(m_docList))
        CDocTemplate::RemoveDocument(document);
    // The qualified calls above clear only the back pointers, so the list is emptied here. Without
    // them a document destroyed later would call into a template that is gone.
    m_docList.clear();
    if (m_hMenuShared && ::IsMenu(m_hMenuShared))
        ::DestroyMenu(m_hMenuShared);
    if (m_hAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

void CMultiDocTemplate::LoadTemplate()
{
    CDocTemplate::LoadTemplate();
    // Menu and accelerators are each loaded only while their handle is null, so a second call does
    // not replace handles already in use.
    if (m_nIDResource && !m_hMenuShared)
        m_hMenuShared = ::LoadMenu(nullptr, MAKEINTRESOURCE(m_nIDResource));
    if (m_nIDResource && !m_hAccelTable)
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(m_nIDResource));
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const
{
    // A position is the list index plus one, which leaves null free to mean the end.
    return m_docList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

// With three documents the positions run 1, 2, 3, null. They are indexes, so removing an earlier
// document during a walk shifts the rest and one is skipped; CloseAllDocuments walks a copy for
// that reason.
CDocument* CMultiDocTemplate::GetNextDoc(POSITION& position) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(position);
    if (index == 0 || index > m_docList.size())
    {
        position = nullptr;
        return nullptr;
    }
    CDocument* document = m_docList[index - 1];
    position = index < m_docList.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return document;
}

void CMultiDocTemplate::AddDocument(CDocument* document)
{
    CDocTemplate::AddDocument(document);
    // The search keeps a document from being listed twice.
    if (document && std::find(m_docList.begin(), m_docList.end(), document) == m_docList.end())
        m_docList.push_back(document);
}

void CMultiDocTemplate::RemoveDocument(CDocument* document)
{
    CDocTemplate::RemoveDocument(document);
    std::erase(m_docList, document);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* document)
{
    CString title;
    if (!GetDocString(title, docName) || title.IsEmpty())
        title.LoadString(AFX_IDS_UNTITLED);
    char number[16];
    // The count rises only once OnNewDocument succeeds, so a refused document leaves its number to
    // the next. With the name "Part" and a count of 2 the title is "Part3".
    std::snprintf(number, sizeof number, "%u", m_nUntitledCount + 1);
    document->SetTitle(title + number);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible)
{
    CDocument* document = CreateNewDocument();
    if (!document)
    {
        CString text;
        text.LoadString(AFX_IDP_FAILED_TO_CREATE_DOC);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The frame must not take the document with it if it fails on the way.
    const BOOL autoDelete = document->m_bAutoDelete;
    // When the last view goes, OnChangedViewList closes and deletes an auto-deleting document; the
    // delete in the failure branch below would then be a second one.
    document->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(document, nullptr);
    document->m_bAutoDelete = autoDelete;
    if (!frame)
    {
        CString text;
        text.LoadString(AFX_IDP_FAILED_TO_CREATE_DOC);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        // The destructor also takes the document out of this template's list.
        delete document;
        return nullptr;
    }
    if (!path)
    {
        // Titled before OnNewDocument, so an override there finds the title and may replace it.
        SetDefaultTitle(document);
        // An invisible document stays untitled for the count.
        if (!makeVisible)
            document->m_bEmbedded = TRUE;
        if (!document->OnNewDocument())
        {
            // Auto-delete is restored by now, so the document may go with its last view and must
            // not be touched after this.
            frame->DestroyWindow();
            return nullptr;
        }
        ++m_nUntitledCount;
    }
    else
    {
        if (!document->OnOpenDocument(path))
        {
            // The failure has been reported; the frame goes, and the document with it.
            frame->DestroyWindow();
            return nullptr;
        }
        // The path is taken only after a successful load; from then on MatchDocType finds the file
        // as already open.
        document->SetPathName(path);
    }
    // Comes last so that the views' first update sees the finished contents.
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

// The test is a plain function pointer and cannot carry state; the template form in the header
// passes a lambda without captures.
CDocument* FindOpenDocument(BOOL (*matches)(CDocument* document))
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    POSITION templates = app->GetFirstDocTemplatePosition();
    while (templates)
    {
        CDocTemplate* docTemplate = app->GetNextDocTemplate(templates);
        POSITION documents = docTemplate->GetFirstDocPosition();
        while (documents)
        {
            CDocument* document = docTemplate->GetNextDoc(documents);
            if (document && matches(document))
                return document;
        }
    }
    return nullptr;
}
