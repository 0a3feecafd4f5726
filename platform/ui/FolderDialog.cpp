// CFolderDialog: the state of one run (selection, OK, status) that the hook and the dialog of
// ours over the toolkit's file-system model both work.
#include "platform/ui/FolderDialog.h"

#include "platform/base/Exception.h"
#include "platform/base/Path.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/ToolkitDialog.h"
#include "platform/ui/qt/UiLoop.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace
{
// Lets the user, or an installed hook, pick an existing folder. DoModal makes a Run that holds the
// selection, the OK state and the status text, and points m_run at it so that the program's
// callback can steer the dialog through SetSelection, EnableOK and SetStatusText. A hook works the
// Run directly; otherwise a tree dialog is built and tied to the Run by three functions. Both ways
// end in the same test, which needs acceptance, OK enabled and a selection with a system path.
std::mutex g_hookMutex;
FolderDialogHook g_hook;

FolderDialogHook CurrentHook()
{
    // Hands out a copy, so the hook runs without the lock held and may itself call
    // SetFolderDialogHook.
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

// The host form of a folder in the system's form; empty when it is none.
std::string HostFolder(const char* folder)
{
    if (!folder || !*folder)
        return std::string();
    const auto host = WinToPosix(folder);
    // With an error code is_directory does not throw; an unreadable or missing path simply counts
    // as no folder.
    std::error_code error;
    if (!host || !std::filesystem::is_directory(*host, error))
        return std::string();
    return *host;
}
} // namespace

// One run of the dialog.
class CFolderDialog::Run final : public FolderDialogSession
{
public:
    Run(CFolderDialog& dialog) : m_dialog(dialog) {}

    BOOL Select(LPCSTR folder) override
    {
        // A folder that does not exist gives FALSE and leaves the selection and the OK state as
        // they were.
        const std::string host = HostFolder(folder);
        if (host.empty())
            return FALSE;
        SelectHost(host);
        return TRUE;
    }

    // The selection moved (by the user, the hook or the program): OK for any folder, then
    // the program's word.
    void SelectHost(const std::string& host)
    {
        // Stops the echo: showSelection moves the tree, whose currentChanged signal calls back
        // here with the same path. For that m_selection must be set before showSelection is
        // called. Selecting the current folder again also keeps an OK the program has disabled.
        if (host == m_selection)
            return;
        m_selection = host;
        if (showSelection)
            showSelection(host);
        // Enabled before the callback, so that an EnableOK(FALSE) made there has the last word.
        SetOK(TRUE);
        if (m_dialog.m_callback)
            m_dialog.m_callback(m_dialog, BFFM_SELCHANGED, Selection());
    }

    CString Selection() const override
    {
        try
        {
            // SystemPath can throw for a host path; the selection then reads as empty, and DoModal
            // ends in IDCANCEL.
            return m_selection.empty() ? CString() : SystemPath(m_selection);
        }
        catch (const CFileException&)
        {
            return CString();
        }
    }

    BOOL IsOKEnabled() const override { return m_ok; }
    CString StatusText() const override { return m_status; }
    CString Prompt() const override { return m_dialog.m_prompt; }

    void SetOK(BOOL enable)
    {
        // OK cannot be enabled while nothing is selected, even by EnableOK(TRUE).
        m_ok = enable && !m_selection.empty();
        if (showOK)
            showOK(m_ok);
    }

    void SetStatus(const CString& text)
    {
        m_status = text;
        if (showStatus)
            showStatus(text);
    }

    void Start(const std::string& initial)
    {
        // Set directly and not through SelectHost, so the callback hears BFFM_INITIALIZED for the
        // first folder and no BFFM_SELCHANGED. An empty initial folder leaves OK disabled.
        m_selection = initial;
        SetOK(TRUE);
        if (showSelection && !initial.empty())
            showSelection(initial);
        if (m_dialog.m_callback)
            m_dialog.m_callback(m_dialog, BFFM_INITIALIZED, Selection());
    }

    // The toolkit's dialog, when there is one, follows the state.
    std::function<void(const std::string&)> showSelection;
    std::function<void(BOOL)> showOK;
    std::function<void(const CString&)> showStatus;

private:
    CFolderDialog& m_dialog;
    std::string m_selection;
    BOOL m_ok = FALSE;
    CString m_status;
};

void SetFolderDialogHook(FolderDialogHook hook)
{
    // A run in progress keeps the copy it took; the new hook counts from the next DoModal, and an
    // empty one brings the toolkit's dialog back.
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

IMPLEMENT_DYNAMIC(CFolderDialog, CCommonDialog)

CFolderDialog::CFolderDialog(LPCSTR prompt, LPCSTR initialFolder, CWnd* parent, LPCSTR title)
    : CCommonDialog(parent), m_prompt(prompt ? prompt : ""), m_title(title ? title : "Browse for Folder"),
      m_initial(initialFolder ? initialFolder : "")
{}

CFolderDialog::~CFolderDialog() = default;

void CFolderDialog::SetSelection(LPCSTR folder)
{
    // m_run is set only during DoModal, so this and the next two methods do nothing before or
    // after it.
    if (m_run)
        m_run->Select(folder);
}

void CFolderDialog::EnableOK(BOOL enable)
{
    if (m_run)
        m_run->SetOK(enable);
}

void CFolderDialog::SetStatusText(LPCSTR text)
{
    if (m_run)
        m_run->SetStatus(text ? text : "");
}

INT_PTR CFolderDialog::DoModal()
{
    using namespace korvo::ui;
    Run run(*this);
    m_run = &run;
    // Clears m_run on every way out, exceptions included. Declared after run, it is destroyed
    // first, so m_run does not outlive what it points to.
    struct Reset
    {
        CFolderDialog& dialog;
        ~Reset() { dialog.m_run = nullptr; }
    } reset{*this};
    const std::string initial = HostFolder(m_initial);
    bool accepted = false;
    if (const FolderDialogHook hook = CurrentHook())
    {
        run.Start(initial);
        // A hook that answers TRUE while OK is disabled still cancels, just as a user could not
        // press the button.
        accepted = hook(run) && run.IsOKEnabled();
    }
    else if (!IsUiThread() || OffscreenPlatform())
    {
        // Waiting here would never end, so the run is cancelled; Start is not called and the
        // callback hears nothing.
        std::fprintf(stderr, "%s: no one to answer the folder dialog; cancelled\n", m_title.GetString());
    }
    else
    {
        const HWND owner = OwnerWindow();
        QDialog dialog(WidgetOfWindow(owner));
        dialog.setWindowTitle(ToQString(m_title));
        // Adding widgets to this layout makes them children of the dialog, which deletes them when
        // it leaves the block.
        auto* layout = new QVBoxLayout(&dialog);
        auto* prompt = new QLabel(ToQString(m_prompt));
        prompt->setWordWrap(true);
        prompt->setVisible(!m_prompt.IsEmpty());
        auto* model = new QFileSystemModel(&dialog);
        model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
        model->setRootPath(QStringLiteral("/"));
        auto* tree = new QTreeView;
        tree->setModel(model);
        tree->setHeaderHidden(true);
        // Column 0 is the folder name; the other columns are hidden.
        for (int column = 1; column < model->columnCount(); ++column)
            tree->hideColumn(column);
        auto* status = new QLabel;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(prompt);
        layout->addWidget(tree, 1);
        layout->addWidget(status);
        layout->addWidget(buttons);
        dialog.resize(360, 420);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // These functions hold pointers to widgets that go with this block, though run lives on.
        // After the block only Selection may be used, as it does not call them.
        run.showSelection = [tree, model](const std::string& host) {
            const QModelIndex index = model->index(QString::fromStdString(host));
            tree->setCurrentIndex(index);
            tree->scrollTo(index);
        };
        run.showOK = [buttons](BOOL enable) {
            buttons->button(QDialogButtonBox::Ok)->setEnabled(enable != FALSE);
        };
        run.showStatus = [status](const CString& text) { status->setText(ToQString(text)); };
        // Connected after setModel, because that call gives the tree a new selection model.
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &dialog,
                         [&run, model](const QModelIndex& index) {
                             run.SelectHost(model->filePath(index).toStdString());
                         });
        bool done = false;
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] { done = true; });
        // Start comes after the wiring, so whatever the callback changes on BFFM_INITIALIZED
        // reaches the widgets.
        run.Start(initial);
        RunToolkitDialog(&dialog, owner, MSGF_DIALOGBOX, [&done] { return done; });
        accepted = dialog.result() == QDialog::Accepted && run.IsOKEnabled();
    }
    if (!accepted || run.Selection().IsEmpty())
        return IDCANCEL;
    // Written only on success; after a cancel the folder from an earlier run stays.
    m_folder = run.Selection();
    return IDOK;
}
