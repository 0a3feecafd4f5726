// CFileDialog over the toolkit's file dialog (not the desktop's: it runs in our loop and looks
// the same everywhere), with the checks and the prompts the original platform's dialog makes.
#include "platform/ui/FileDialog.h"

#include "platform/base/Exception.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/ToolkitDialog.h"
#include "platform/ui/qt/UiLoop.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace
{
// Runs a file prompt as a loop of asking and checking. The CFileDialog constructor fills m_ofn;
// DoModal turns that into a FileDialogRequest, gets an answer from the installed hook or else from
// the toolkit's dialog, and checks the chosen paths one by one. A refused path starts another
// round; accepted ones are written to the buffers m_ofn points to and kept in m_chosen. The
// getters and the position walk read m_chosen, so they give the user's answer only after DoModal
// has returned IDOK. The hook is shared by all dialogs and guarded by this mutex.
std::mutex g_hookMutex;
FileDialogHook g_hook;

// Returns a copy, so the lock is released before the hook runs and a hook may itself call
// SetFileDialogHook without blocking on the mutex.
FileDialogHook CurrentHook()
{
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

// The pairs of a filter of '\0'-ended texts, ended by an empty one.
std::vector<std::pair<CString, CString>> ParseFilter(const char* filter)
{
    std::vector<std::pair<CString, CString>> pairs;
    if (!filter)
        return pairs;
    for (const char* p = filter; *p;)
    {
        const CString name = p;
        p += std::strlen(p) + 1;
        // A name with no patterns after it ends the list and is dropped. "Text\0*.txt\0\0" gives
        // the one pair "Text" and "*.txt".
        if (!*p)
            break;
        const CString patterns = p;
        p += std::strlen(p) + 1;
        pairs.emplace_back(name, patterns);
    }
    return pairs;
}

// "Korvo Projects (*.kpr)" with the patterns "*.kpr;*.kp2": the name without its own list of
// patterns, and the patterns as the toolkit's filter wants them.
QString ToolkitFilter(const CString& name, const CString& patterns)
{
    QString label = korvo::ui::ToQString(name).trimmed();
    if (label.endsWith(QLatin1Char(')')))
    {
        const qsizetype open = label.lastIndexOf(QLatin1Char('('));
        // A label that is nothing but a parenthesis, such as "(*.txt)", has it at index 0 and is
        // kept, so the label does not become empty.
        if (open > 0)
            label = label.left(open).trimmed();
    }
    QStringList list = korvo::ui::ToQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& pattern : list)
        pattern = pattern.trimmed();
    // The toolkit separates patterns by spaces, so the example above ends as "Korvo Projects
    // (*.kpr *.kp2)".
    return label + QStringLiteral(" (") + list.join(QLatin1Char(' ')) + QStringLiteral(")");
}

// Keeps the order of request.filters. Both the initial selection and the index reported back count
// on a filter having the same place in the two lists.
QStringList ToolkitFilters(const FileDialogRequest& request)
{
    QStringList filters;
    for (const auto& [name, patterns] : request.filters)
        filters << ToolkitFilter(name, patterns);
    return filters;
}

} // namespace

namespace korvo::ui
{
void PrepareToolkitFileDialog(QFileDialog& dialog, const FileDialogRequest& request)
{
    dialog.setWindowTitle(ToQString(request.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // DoModal asks about overwriting itself, after adding the default extension; leaving this on
    // would ask twice, and perhaps about another name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Several files can be picked only when opening; a save uses AnyFile whatever the flags, since
    // its target need not exist.
    if (request.open && (request.flags & OFN_ALLOWMULTISELECT))
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (request.open && (request.flags & OFN_FILEMUSTEXIST))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = ToolkitFilters(request);
    if (!filters.isEmpty())
    {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1, the toolkit's list from 0. The signed type lets 0 become -1,
        // which, like an index past the end, falls back to the first filter.
        const auto index = static_cast<qsizetype>(request.filterIndex) - 1;
        dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!request.initialFolder.empty())
        dialog.setDirectory(QString::fromStdString(request.initialFolder));
    if (!request.initialName.empty())
        dialog.selectFile(QString::fromStdString(request.initialName));
    // The detailed view, whose columns take the width of their texts (the toolkit's own widths
    // cut the type and the date); a view too narrow for them all scrolls instead.
    dialog.setViewMode(QFileDialog::Detail);
    // The view is looked up by the toolkit's internal object name; if it is not found, the default
    // column widths stay.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
    {
        QHeaderView* header = view->header();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setStretchLastSection(true);
    }
    dialog.resize(std::max(dialog.width(), 760), std::max(dialog.height(), 440));
}
} // namespace korvo::ui

namespace
{
BOOL RunToolkit(FileDialogRequest& request)
{
    using namespace korvo::ui;
    QFileDialog dialog(WidgetOfWindow(request.owner));
    PrepareToolkitFileDialog(dialog, request);
    const QStringList filters = ToolkitFilters(request);
    bool done = false;
    // The flag is set by the finished signal, on accept and on reject alike, and is what ends the
    // loop below. It is captured by reference and so must outlive the dialog's run.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] { done = true; });
    RunToolkitDialog(&dialog, request.owner, MSGF_DIALOGBOX, [&done] { return done; });
    if (dialog.result() != QDialog::Accepted)
        return FALSE;
    request.chosen.clear();
    for (const QString& file : dialog.selectedFiles())
        request.chosen.push_back(file.toStdString());
    const qsizetype chosenFilter = filters.indexOf(dialog.selectedNameFilter());
    // Back to counting from 1: the second filter is reported as 2. A filter text not in the list
    // leaves the index that was asked for.
    request.chosenFilter = chosenFilter >= 0 ? static_cast<DWORD>(chosenFilter + 1) : request.filterIndex;
    return request.chosen.empty() ? FALSE : TRUE;
}

bool HasExtension(const std::string& path)
{
    // Only the last path component counts, so "a.b/report" has no extension. A leading dot does
    // not count either: ".profile" has none.
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot != 0;
}

// The path is shown as the user chose it, in the host's form.
int Warn(const CString& title, const char* format, const CString& path,
         UINT type = MB_OK | MB_ICONEXCLAMATION)
{
    CString text;
    text.Format(format, path.GetString());
    return ::MessageBox(korvo::ui::ModalOwner(nullptr), text, title, type);
}
} // namespace

void SetFileDialogHook(FileDialogHook hook)
{
    // An empty hook gives the prompt back to the toolkit. A DoModal already under way goes on with
    // the copy it took.
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags,
                         LPCSTR filter, CWnd* parent)
    : CCommonDialog(parent), m_bOpenFileDialog(openFileDialog)
{
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags | OFN_EXPLORER;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof m_szFileName;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    m_ofn.nFilterIndex = 1;
    if (defaultExtension)
    {
        // Kept in a member because m_ofn holds only a pointer, which has to stay valid until
        // DoModal reads it.
        m_strDefExt = defaultExtension;
        m_ofn.lpstrDefExt = m_strDefExt.GetString();
    }
    // A name that does not fit is left out rather than cut.
    if (fileName && std::strlen(fileName) < sizeof m_szFileName)
        std::strcpy(m_szFileName, fileName);
    if (filter)
    {
        // The class library's '|' separators become the '\0' ends of the texts.
        std::string text = filter;
        for (char& ch : text)
        {
            if (ch == '|')
                ch = '\0';
        }
        // Two zeros close the list even when the caller left out the trailing bars: "Text|*.txt"
        // becomes "Text\0*.txt\0\0".
        text.push_back('\0');
        text.push_back('\0');
        m_strFilter = CString(std::move(text));
        m_ofn.lpstrFilter = m_strFilter.GetString();
    }
}

INT_PTR CFileDialog::DoModal()
{
    // Results of an earlier run are dropped first, so after a cancel GetPathName falls back to the
    // buffer and the position walk is empty.
    m_chosen.clear();
    FileDialogRequest request;
    request.open = m_bOpenFileDialog;
    request.owner = m_ofn.hwndOwner ? m_ofn.hwndOwner : OwnerWindow();
    if (m_ofn.lpstrTitle)
        request.title = m_ofn.lpstrTitle;
    else if (!request.title.LoadString(m_bOpenFileDialog ? AFX_IDS_OPENFILE : AFX_IDS_SAVEFILE))
        request.title = m_bOpenFileDialog ? "Open" : "Save As";
    request.filters = ParseFilter(m_ofn.lpstrFilter);
    request.filterIndex = m_ofn.nFilterIndex ? m_ofn.nFilterIndex : 1;
    if (m_ofn.lpstrDefExt)
        request.defaultExtension = m_ofn.lpstrDefExt;
    request.flags = m_ofn.Flags;
    // The initial name may hold a folder; the initial folder of the program comes first.
    const std::string initial = m_ofn.lpstrFile ? m_ofn.lpstrFile : "";
    // "C:\data\a.txt" splits into the name "a.txt" and the folder "C:\data"; without a backslash
    // the whole text is the name and no folder comes from it.
    const std::size_t slash = initial.rfind('\\');
    request.initialName = slash == std::string::npos ? initial : initial.substr(slash + 1);
    const std::string folder = m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir
                                   ? std::string(m_ofn.lpstrInitialDir)
                                   : (slash == std::string::npos ? std::string() : initial.substr(0, slash));
    if (!folder.empty())
    {
        // A folder with no host form is passed over, and the dialog opens in the toolkit's own
        // default directory.
        if (const auto host = WinToPosix(folder))
            request.initialFolder = *host;
    }

    // Taken once, so all rounds of this call ask the same hook.
    const FileDialogHook hook = CurrentHook();
    // A hook that keeps giving a refused answer is not asked forever.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Stays FALSE when there is neither a hook nor a screen or UI thread to ask on, which ends
        // the call as a cancel instead of waiting for a user. The hook is tried first and so works
        // in those cases too.
        BOOL answered = FALSE;
        if (hook)
            answered = hook(request);
        else if (!korvo::ui::IsUiThread() || korvo::ui::OffscreenPlatform())
            std::fprintf(stderr, "%s: no one to answer the file dialog; cancelled\n",
                         request.title.GetString());
        else
            answered = RunToolkit(request);
        if (!answered || request.chosen.empty())
            return IDCANCEL;

        std::vector<std::string> hostPaths = request.chosen;
        if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT))
            hostPaths.resize(1);
        bool refused = false;
        std::vector<CString> chosen;
        for (std::string& path : hostPaths)
        {
            // The extension is added before the checks so that they test the name the program will
            // get: "report" with default "txt" is looked up as "report.txt".
            if (!request.defaultExtension.IsEmpty() && !HasExtension(path))
                path += "." + request.defaultExtension.Str();
            CString systemPath;
            try
            {
                // Throws for a host path that cannot be put in system form; the user is told and
                // asked again.
                systemPath = SystemPath(path);
            }
            catch (const CFileException&)
            {
                Warn(request.title, "%s\nThe file name is not valid.", CString(path));
                refused = true;
                break;
            }
            // With an error code the file tests do not throw; a path that cannot be examined
            // counts as not existing.
            std::error_code error;
            const std::filesystem::path host(path);
            const bool exists = std::filesystem::is_regular_file(host, error);
            const std::filesystem::path parent = host.parent_path();
            // A bare file name has an empty parent and skips this test. The folder is checked
            // before the file, so the message names the first thing that is wrong.
            if ((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !parent.empty() &&
                !std::filesystem::is_directory(parent, error))
            {
                Warn(request.title, "%s\nPath does not exist.\nCheck the path and try again.", CString(path));
                refused = true;
                break;
            }
            if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !exists)
            {
                Warn(request.title, "%s\nFile not found.\nCheck the file name and try again.", CString(path));
                refused = true;
                break;
            }
            // The question comes last in the condition, so it is shown only when saving over an
            // existing file with the flag set. Any answer but Yes asks for a name again.
            if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && exists &&
                Warn(request.title, "%s already exists.\nDo you want to replace it?", CString(path),
                     MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            {
                refused = true;
                break;
            }
            chosen.push_back(systemPath);
        }
        // One refused path discards the whole round, including paths already accepted in it;
        // m_chosen and the program's buffers are still untouched.
        if (refused)
            continue;

        // Into the program's buffer: one path, or the folder and the names after it.
        std::string out;
        if (chosen.size() == 1)
            out = chosen.front().Str();
        else
        {
            const std::string first = chosen.front().Str();
            // The folder is taken from the first file and stands for all. "C:\d\a.txt" and
            // "C:\d\b.txt" become "C:\d\0a.txt\0b.txt\0", and the zero written after the copy
            // makes the double zero that ends the list.
            out = first.substr(0, first.rfind('\\'));
            for (const CString& path : chosen)
            {
                out.push_back('\0');
                out += path.Str().substr(path.Str().rfind('\\') + 1);
            }
            out.push_back('\0');
        }
        // The extra 1 is for the closing zero. A result that is too long is not cut: the buffer
        // keeps its old content and the caller sees a cancel.
        if (!m_ofn.lpstrFile || out.size() + 1 > m_ofn.nMaxFile)
        {
            std::fprintf(stderr, "file dialog: the chosen path does not fit the program's buffer\n");
            return IDCANCEL;
        }
        std::memcpy(m_ofn.lpstrFile, out.data(), out.size());
        m_ofn.lpstrFile[out.size()] = '\0';
        const std::string& single = chosen.front().Str();
        // Without a backslash rfind gives npos, and adding 1 wraps to 0, the start of the name.
        const std::size_t name = single.rfind('\\') + 1;
        const std::size_t dot = single.rfind('.');
        // For "C:\d\a.txt" the offset is 5 and the extension's is 7. For several files the offset
        // points past the folder's zero, to the first name, and the extension's is 0.
        m_ofn.nFileOffset = static_cast<WORD>(chosen.size() == 1 ? name : out.find('\0') + 1);
        m_ofn.nFileExtension =
            static_cast<WORD>(dot != std::string::npos && dot > name && chosen.size() == 1 ? dot + 1 : 0);
        if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle > 0)
        {
            const std::string title = single.substr(name);
            // A title too long for its buffer is shortened, unlike the path, with one byte kept
            // for the zero.
            const std::size_t length = std::min<std::size_t>(title.size(), m_ofn.nMaxFileTitle - 1);
            std::memcpy(m_ofn.lpstrFileTitle, title.data(), length);
            m_ofn.lpstrFileTitle[length] = '\0';
        }
        m_ofn.nFilterIndex = request.chosenFilter;
        m_chosen = std::move(chosen);
        return IDOK;
    }
    // Reached only when a hundred rounds in a row were refused.
    return IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    // Before a successful run this is the initial name from the buffer; with several files chosen
    // it is the first.
    return m_chosen.empty() ? CString(m_ofn.lpstrFile ? m_ofn.lpstrFile : "") : m_chosen.front();
}

CString CFileDialog::GetFileName() const
{
    const std::string path = GetPathName().Str();
    return CString(path.substr(path.rfind('\\') + 1));
}

CString CFileDialog::GetFileTitle() const
{
    const std::string name = GetFileName().Str();
    const std::size_t dot = name.rfind('.');
    // Only the last dot splits: "a.tar.gz" has the title "a.tar" and the extension "gz". A name
    // such as ".profile" is all title, and GetFileExt, by the same test, returns an empty text.
    return CString(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}

CString CFileDialog::GetFileExt() const
{
    const std::string name = GetFileName().Str();
    const std::size_t dot = name.rfind('.');
    return CString(dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1));
}

BOOL CFileDialog::GetReadOnlyPref() const
{
    return (m_ofn.Flags & OFN_READONLY) ? TRUE : FALSE;
}

POSITION CFileDialog::GetStartPosition() const
{
    // A position is the file's index plus 1 stored as a pointer, never to be dereferenced; the
    // offset keeps the first file apart from null, which means the end.
    return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CString CFileDialog::GetNextPathName(POSITION& position) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(position);
    // Null or a position past the list gives an empty path and ends the walk.
    if (index == 0 || index > m_chosen.size())
    {
        position = nullptr;
        return CString();
    }
    // With two files, position 1 returns the first and moves to 2; position 2 returns the second
    // and becomes null.
    position = index < m_chosen.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return m_chosen[index - 1];
}
