// The document manager: a new document of the kind the user chooses among the templates, the
// chooser dialog itself, and opening a file with the template of its extension.
#include "platform/ui/DocManager.h"

#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageLoop.h"
#include "tests/platform/ui/FrameTestApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>

namespace frame_test
{
namespace
{
TEST(DocManagerTest, ANewDocumentIsOfTheKindTheUserChooses)
{
    TestApplication test;
    std::vector<CString> offered;
    // An index into the offered names: 1 picks "Notes", and a negative value stands for a
    // cancelled chooser.
    int choice = 1;
    // The hook holds references to the locals, so changing choice later changes its answer. It has
    // to be taken out again before they go out of scope.
    korvo::ui::SetDocTypeChooser([&](const std::vector<CString>& names) {
        offered = names;
        return choice;
    });
    // The first request goes through the frame as a menu command would, the second straight to the
    // application's handler.
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_NEW, 0), 0);
    test.Settle();
    EXPECT_EQ(offered, (std::vector<CString>{"Drawing", "Notes"}));
    ASSERT_NE(test.frame->MDIGetActive(), nullptr);
    EXPECT_EQ(test.frame->MDIGetActive()->GetActiveDocument()->GetTitle(), "Notes1");
    // Cancelled: nothing new.
    choice = -1;
    test.app->OnFileNew();
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 1);
    korvo::ui::SetDocTypeChooser(nullptr);
}

TEST(DocManagerTest, TheChooserIsAListOfTheKinds)
{
    TestApplication test;
    // OnFileNew does not return while its modal dialog is up, so the dialog is worked from inside
    // the message loop. The hook can also run when no dialog is active, and then does nothing.
    SetMessageLoopBlockHook([] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Drawing"));
        // Row 0 is "Drawing", which is why the document below is titled Drawing1.
        list->setCurrentRow(0);
        dialog->accept();
    });
    test.app->OnFileNew();
    SetMessageLoopBlockHook(nullptr);
    test.Settle();
    ASSERT_EQ(test.app->GetOpenDocumentCount(), 1);
    EXPECT_EQ(test.frame->MDIGetActive()->GetActiveDocument()->GetTitle(), "Drawing1");
}

TEST(DocManagerTest, AFileOpensWithTheTemplateOfItsExtension)
{
    TestApplication test;
    const std::string folder = korvo::test::NewTestFolder();
    CNotesDoc* notes = test.NewNotes();
    ASSERT_TRUE(notes->DoSave(SystemPath(folder + "/log.tnt")));
    // Closed before opening, so that the document found later is one read from the file and not
    // this one.
    notes->OnCloseDocument();
    FileDialogRequest asked;
    SetFileDialogHook([&](FileDialogRequest& request) {
        // The request is copied before it is answered, so its title and filters can be checked
        // after the command has finished.
        asked = request;
        request.chosen = {folder + "/log.tnt"};
        return TRUE;
    });
    test.frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_OPEN, 0), 0);
    SetFileDialogHook(nullptr);
    // The open dialog lists every template's filter, then all files.
    EXPECT_TRUE(asked.open);
    EXPECT_EQ(asked.title, "Open");
    // Two templates and the entry for all files.
    ASSERT_EQ(asked.filters.size(), 3u);
    EXPECT_EQ(asked.filters[2].second, "*.*");
    test.Settle();
    ASSERT_EQ(test.app->GetOpenDocumentCount(), 1);
    CDocument* opened = test.frame->MDIGetActive()->GetActiveDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->IsKindOf(RUNTIME_CLASS(CNotesDoc)));
    EXPECT_EQ(static_cast<CNotesDoc*>(opened)->m_lines.size(), 4u);
}
} // namespace
} // namespace frame_test
