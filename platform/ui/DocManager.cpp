// CDocManager: templates, opening by the best match, new documents of a chosen kind, and the
// list dialog that chooses the kind.
#include "platform/ui/DocManager.h"

#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include <mutex>

namespace korvo::ui
{
namespace
{
// Keeps the list of document templates and spreads the application's document commands over it.
// Opening a file asks the templates how well they match and uses the best one, or brings forward a
// document that is already open; a new document comes from a template with a new-file name, chosen
// by the user when there are several. Saving, closing and counting walk the whole list in the
// order the templates were added. The choice is made by a list dialog unless SetDocTypeChooser has
// installed a function, which is shared by all managers and guarded by this mutex.
std::mutex g_chooserMutex;
DocTypeChooser g_chooser;

// The user picks a kind from a list; -1 when cancelled.
int ChooseWithDialog(const std::vector<CString>& names)
{
    QWidget* owner = nullptr;
    const HWND main = AfxGetSafeHwnd(AfxGetMainWnd());
    // Without a window record the owner stays null and the dialog opens without a parent.
    if (WindowRecord* record = FindWindowRecord(main))
        owner = record->widget.data();
    QDialog dialog(owner);
    CString title;
    title.LoadString(AFX_IDS_APP_TITLE);
    dialog.setWindowTitle(QString::fromUtf8(title.GetString()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (const CString& name : names)
        list->addItem(QString::fromUtf8(name.GetString(), name.GetLength()));
    // The first kind is selected from the start, so OK without a click returns row 0.
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Qt applies a change of modality only when the window is next shown, so this comes before
    // show.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Accepting or rejecting hides the dialog, which makes the loop's condition FALSE. The guarded
    // pointer turns null if the dialog is destroyed, so neither the condition nor the result check
    // reads it then.
    QPointer<QDialog> watched(&dialog);
    ::RunModalMessageLoop(nullptr, main, MSGF_DIALOGBOX, 0x0002,
                          [&watched] { return watched && watched->isVisible() ? TRUE : FALSE; });
    // The result starts as Rejected, so a loop that ends without a choice also counts as
    // cancelled.
    if (!watched || dialog.result() != QDialog::Accepted)
        return -1;
    return list->currentRow();
}
} // namespace

void SetDocTypeChooser(DocTypeChooser chooser)
{
    // An empty function brings the built-in list dialog back.
    std::lock_guard lock(g_chooserMutex);
    g_chooser = std::move(chooser);
}
} // namespace korvo::ui

using namespace korvo::ui;

CDocManager::~CDocManager()
{
    // The manager owns its templates: each must be made with new and added only once.
    for (CDocTemplate* docTemplate : m_templateList)
        delete docTemplate;
}

void CDocManager::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (!docTemplate)
        return;
    docTemplate->LoadTemplate();
    m_templateList.push_back(docTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const
{
    // A position is the template's index plus 1 stored as a pointer, which leaves null free to
    // mean the end.
    return m_templateList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& position) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(position);
    if (index == 0 || index > m_templateList.size())
    {
        position = nullptr;
        return nullptr;
    }
    // With two templates, position 1 returns the first and becomes 2; position 2 returns the
    // second and becomes null, which ends the caller's loop.
    position = index < m_templateList.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return m_templateList[index - 1];
}

CDocument* CDocManager::OpenDocumentFile(LPCSTR fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (CDocTemplate* docTemplate : m_templateList)
    {
        CDocument* match = nullptr;
        const CDocTemplate::Confidence confidence = docTemplate->MatchDocType(fileName, match);
        // Only a strictly better match replaces the current one, so on a tie the template added
        // first wins. One that answers noAttempt is never chosen.
        if (confidence > bestMatch)
        {
            bestMatch = confidence;
            best = docTemplate;
            if (confidence == CDocTemplate::yesAlreadyOpen)
                open = match;
        }
        // No better answer is possible once a template has the file open, so the rest are not
        // asked.
        if (confidence == CDocTemplate::yesAlreadyOpen)
            break;
    }
    if (open)
    {
        // The document is open: its first frame comes to the front.
        POSITION position = open->GetFirstViewPosition();
        // A document without views is still returned, but no window is activated.
        if (position)
        {
            if (CView* view = open->GetNextView(position); view && view->m_hWnd)
            {
                if (CFrameWnd* frame = view->GetParentFrame())
                {
                    frame->ActivateFrame();
                    // When the frame lies inside another window, that outer window has to come to
                    // the front as well.
                    if (CWnd* top = frame->GetTopLevelParent(); top && top != frame)
                        top->SetForegroundWindow();
                }
            }
        }
        return open;
    }
    if (!best)
        return nullptr;
    return best->OpenDocumentFile(fileName);
}

BOOL CDocManager::SaveAllModified()
{
    for (CDocTemplate* docTemplate : m_templateList)
    {
        // The first refusal stops the walk and is passed on, so the caller can give up closing;
        // what earlier templates have saved stays saved.
        if (!docTemplate->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL endSession)
{
    for (CDocTemplate* docTemplate : m_templateList)
        docTemplate->CloseAllDocuments(endSession);
}

int CDocManager::GetOpenDocumentCount() const
{
    int count = 0;
    for (CDocTemplate* docTemplate : m_templateList)
    {
        POSITION position = docTemplate->GetFirstDocPosition();
        while (position)
        {
            // The call is needed for its effect on position; the document it returns is not used.
            docTemplate->GetNextDoc(position);
            ++count;
        }
    }
    return count;
}

BOOL CDocManager::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                                   CDocTemplate* docTemplate)
{
    return korvo::ui::PromptForFileName(fileName, titleId, flags, openFileDialog, docTemplate,
                                        m_templateList);
}

void CDocManager::OnFileNew()
{
    // The kinds that can be made new: those with a new-file name.
    std::vector<CDocTemplate*> kinds;
    std::vector<CString> names;
    for (CDocTemplate* docTemplate : m_templateList)
    {
        CString name;
        if (docTemplate->GetDocString(name, CDocTemplate::fileNewName))
        {
            // Both lists grow together, so a row in the names is also the index of its template.
            kinds.push_back(docTemplate);
            names.push_back(name);
        }
    }
    if (kinds.empty())
    {
        // Without names the first template makes it.
        if (!m_templateList.empty())
            m_templateList.front()->OpenDocumentFile(nullptr);
        return;
    }
    int chosen = 0;
    // A single kind is used without asking.
    if (kinds.size() > 1)
    {
        DocTypeChooser chooser;
        {
            std::lock_guard lock(g_chooserMutex);
            // The function is copied under the lock and called after its release, so a chooser
            // that waits for the user blocks nobody and may itself call SetDocTypeChooser.
            chooser = g_chooser;
        }
        chosen = chooser ? chooser(names) : ChooseWithDialog(names);
        // This covers both the -1 of a cancelled dialog and an out-of-range answer from an
        // installed chooser.
        if (chosen < 0 || chosen >= static_cast<int>(kinds.size()))
            return;
    }
    // A null file name asks the template for a new, empty document.
    kinds[static_cast<std::size_t>(chosen)]->OpenDocumentFile(nullptr);
}

void CDocManager::OnFileOpen()
{
    CString fileName;
    if (!DoPromptFileName(fileName, AFX_IDS_OPENFILE, 0, TRUE, nullptr))
        return;
    // The application object gets the request first; the manager opens the file itself only when
    // there is none.
    if (CWinApp* app = AfxGetApp())
        app->OpenDocumentFile(fileName);
    else
        OpenDocumentFile(fileName);
}
