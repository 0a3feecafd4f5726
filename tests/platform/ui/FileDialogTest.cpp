// The file dialog: what it asks (title, filters, initial folder and name in host form), the
// default extension, files and folders that must exist, the replace prompt, several files,
// a buffer too small, and no answer on the offscreen platform.
#include "platform/ui/FileDialog.h"

#include "platform/base/Path.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/TestSupport.h"

#include "platform/ui/qt/ToolkitDialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>

using namespace korvo::test;

namespace file_dialog_test
{
class FileHook
{
public:
    explicit FileHook(std::vector<std::vector<std::string>> answers) : m_answers(std::move(answers))
    {
        SetFileDialogHook([this](FileDialogRequest& request) {
            requests.push_back(request);
            if (m_next >= m_answers.size())
                return FALSE;
            request.chosen = m_answers[m_next++];
            request.chosenFilter = 2;
            return request.chosen.empty() ? FALSE : TRUE;
        });
    }
    ~FileHook() { SetFileDialogHook({}); }
    std::vector<FileDialogRequest> requests;

private:
    std::vector<std::vector<std::string>> m_answers;
    std::size_t m_next = 0;
};

TEST(FileDialogTest, OpenAsksWithTheProgramsFiltersAndGivesThePathInTheSystemsForm)
{
    EnglishResources english;
    MessageBoxRecorder boxes;
    const std::string folder = NewTestFolder();
    WriteText(folder + "/plant.kpr", "x");
    FileHook hook({{folder + "/missing.kpr"}, {folder + "/plant.kpr"}});
    CFileDialog dialog(TRUE, "kpr", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                       "Korvo Projects (*.kpr)|*.kpr|All Files (*.*)|*.*||");
    const CString systemFolder = SystemPath(folder);
    dialog.m_ofn.lpstrInitialDir = systemFolder.GetString();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(hook.requests.size(), 2u);
    const FileDialogRequest& first = hook.requests[0];
    EXPECT_TRUE(first.open);
    EXPECT_EQ(first.title, "Open");
    ASSERT_EQ(first.filters.size(), 2u);
    EXPECT_EQ(first.filters[0].first, "Korvo Projects (*.kpr)");
    EXPECT_EQ(first.filters[0].second, "*.kpr");
    EXPECT_EQ(first.filters[1].second, "*.*");
    EXPECT_EQ(first.initialFolder, folder);
    EXPECT_EQ(first.defaultExtension, "kpr");
    // The missing file was refused with its message, then the dialog asked again.
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_NE(boxes.requests[0].text.Find("File not found."), -1);
    // The message names the file as the user chose it, in the host's form.
    EXPECT_EQ(boxes.requests[0].text.Find(CString((folder + "/missing.kpr").c_str())), 0);
    EXPECT_EQ(dialog.GetPathName(), systemFolder + "\\plant.kpr");
    EXPECT_EQ(dialog.GetFileName(), "plant.kpr");
    EXPECT_EQ(dialog.GetFileTitle(), "plant");
    EXPECT_EQ(dialog.GetFileExt(), "kpr");
    EXPECT_EQ(dialog.m_ofn.nFilterIndex, 2u);
    EXPECT_STREQ(dialog.m_ofn.lpstrFileTitle, "plant.kpr");
    EXPECT_EQ(CString(dialog.m_ofn.lpstrFile + dialog.m_ofn.nFileOffset), "plant.kpr");
}

TEST(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing)
{
    MessageBoxRecorder boxes(IDNO);
    const std::string folder = NewTestFolder();
    WriteText(folder + "/old.kpr", "x");
    FileHook hook({{folder + "/old"}, {folder + "/new"}, {folder + "/nofolder/x.kpr"}});
    CFileDialog dialog(FALSE, "kpr", "old.kpr", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_NE(boxes.requests[0].text.Find("already exists"), -1);
    EXPECT_EQ(boxes.requests[0].text.Find(CString((folder + "/old.kpr").c_str())), 0);
    EXPECT_EQ(hook.requests[0].initialName, "old.kpr");
    EXPECT_FALSE(hook.requests[0].open);
    EXPECT_EQ(dialog.GetPathName(), SystemPath(folder) + "\\new.kpr");
    // A folder that does not exist is refused.
    boxes.requests.clear();
    CFileDialog again(FALSE, "kpr", nullptr, OFN_PATHMUSTEXIST);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_NE(boxes.requests[0].text.Find("Path does not exist."), -1);
}

TEST(FileDialogTest, SeveralFilesABufferTooSmallAndNoAnswer)
{
    const std::string folder = NewTestFolder();
    WriteText(folder + "/a.txt", "a");
    WriteText(folder + "/b.txt", "b");
    {
        FileHook hook({{folder + "/a.txt", folder + "/b.txt"}});
        CFileDialog dialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        std::vector<CString> paths;
        for (POSITION p = dialog.GetStartPosition(); p;)
            paths.push_back(dialog.GetNextPathName(p));
        ASSERT_EQ(paths.size(), 2u);
        EXPECT_EQ(paths[1], SystemPath(folder) + "\\b.txt");
        const CString first(dialog.m_ofn.lpstrFile);
        EXPECT_EQ(first, SystemPath(folder));
        EXPECT_STREQ(dialog.m_ofn.lpstrFile + first.GetLength() + 1, "a.txt");
    }
    {
        FileHook hook({{folder + "/a.txt"}});
        CFileDialog dialog(TRUE);
        char small[8] = {};
        dialog.m_ofn.lpstrFile = small;
        dialog.m_ofn.nMaxFile = sizeof small;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // The offscreen platform without a hook: cancelled, nothing waits.
    CFileDialog nobody(TRUE);
    EXPECT_EQ(nobody.DoModal(), IDCANCEL);
}
} // namespace file_dialog_test

namespace file_dialog_test
{
// The dialog as the user sees it: in the detailed view every column shows its whole texts
// (name, size, type, date).
TEST(FileDialogTest, TheColumnsShowTheirWholeTexts)
{
    const std::string folder = NewTestFolder();
    for (const char* name : {"Plant.KPR", "Plant.KSF", "Plant.KDF", "A rather long project name.KPR"})
        WriteText(folder + "/" + name, "x");
    FileDialogRequest request;
    request.open = TRUE;
    request.title = "Open";
    request.filters = {{"Korvo projects (*.kpr)", "*.kpr;*.KPR"}, {"All files (*.*)", "*"}};
    request.filterIndex = 2;
    request.initialFolder = folder;
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    QFileDialog dialog;
    korvo::ui::PrepareToolkitFileDialog(dialog, request);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // The folder is read in the background: wait for its rows.
    for (int round = 0; round < 10000 && (!view->model() || view->model()->rowCount(view->rootIndex()) < 4);
         ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(view->model()->rowCount(view->rootIndex()), 4);
    QCoreApplication::processEvents();
    // Each text with the view's margins around it (the name column has its icon too) fits its
    // column, as does each column's title.
    QHeaderView* header = view->header();
    const QFontMetrics metrics = view->fontMetrics();
    // The margins a view item's text has on either side.
    const int kMargins = (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) * 2;
    for (int column = 0; column < header->count(); ++column)
    {
        SCOPED_TRACE(column);
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
        const int icon = column == 0 ? view->iconSize().width() + kMargins : 0;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        {
            const QString text = view->model()->index(row, column, view->rootIndex()).data().toString();
            SCOPED_TRACE(text.toStdString());
            EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(text) + kMargins + icon);
        }
    }
    const std::string png = folder + "/file-dialog.png";
    ASSERT_TRUE(dialog.grab().save(QString::fromStdString(png)));
    if (const char* shots = std::getenv("KORVO_SCREENSHOT_DIR"))
        dialog.grab().save(QString::fromStdString(std::string(shots) + "/file-dialog.png"));
}
} // namespace file_dialog_test
