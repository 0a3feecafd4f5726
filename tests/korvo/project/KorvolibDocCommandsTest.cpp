// The project document's save question and commands, and its page and variable operations as
// the views and dialogs use them.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/screens/OnePage.h"
#include "korvo/model/PMaker.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/Station.h"

#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Drives a project document through its save question, save commands, page removal and variable
// lookup, with the frame, the companion files and the file dialog replaced by recording objects.
// The fixture puts these in place before a test body runs, so what the document asks or requests
// ends in a vector or counter the test reads. A test steers the next call beforehand through
// answer, fileMode, noCancel and chosen. Records pile up across calls, so a test clears the ones
// it counts anew.
class CommandFrame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT type) override
    {
        // The text is copied into a std::string, so the record stays readable after the caller's
        // buffer is gone.
        questions.push_back({text, type});
        return answer;
    }
    BOOL IsFileMode() const override { return fileMode; }
    BOOL IsSaveWithoutCancel() const override { return noCancel; }
    void CollectWorkLayout(CKorvolibDoc&) override { ++collected; }
    void ResetProjectSelection() override { ++selectionResets; }
    BOOL SaveAsFromProjectList(CKorvolibDoc&) override
    {
        ++projectListSaves;
        // FALSE tells the document that nothing was saved by this route; the counter alone shows
        // that it was taken.
        return FALSE;
    }

    std::vector<std::pair<std::string, UINT>> questions;
    int answer = IDNO;
    BOOL fileMode = TRUE;
    BOOL noCancel = FALSE;
    int collected = 0;
    int selectionResets = 0;
    int projectListSaves = 0;
};

class LayoutFiles : public ProjectCompanionFiles
{
public:
    BOOL SaveWorkLayout(CKorvolibDoc&, BOOL force) override
    {
        // The flag is kept for each call, so a test can check both how often the layout was
        // written and that every write was forced.
        forced.push_back(force);
        return TRUE;
    }
    std::vector<BOOL> forced;
};

struct KorvolibDocCommandsTest : ::testing::Test
{
    std::string folder = korvo::test::NewTestFolder();
    CommandFrame frame;
    LayoutFiles files;
    // The scopes hold the addresses of frame and files and must be declared after them: members
    // are destroyed in reverse order, so the scopes go first.
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};
    CSeam<ProjectCompanionFiles>::CScoped filesInstalled{&files};
    std::vector<FileDialogRequest> dialogs;
    std::string chosen;

    KorvolibDocCommandsTest()
    {
        SetFileDialogHook([this](FileDialogRequest& request) {
            // The request is copied before a choice is filled in, so dialogs holds what the
            // document proposed. An empty chosen then plays the user's cancel.
            dialogs.push_back(request);
            if (chosen.empty())
                return FALSE;
            request.chosen = {chosen};
            return TRUE;
        });
    }
    ~KorvolibDocCommandsTest() override
    {
        // The hook captures this fixture; left in place, it would point to a destroyed object in
        // the next test.
        SetFileDialogHook({});
    }
    CString PathOf(const std::string& name) const { return SystemPath(folder + "/" + name); }
    bool Exists(const std::string& name) const
    {
        struct stat st;
        return ::stat((folder + "/" + name).c_str(), &st) == 0;
    }
};
} // namespace

TEST_F(KorvolibDocCommandsTest, TheSaveQuestionAndItsAnswers)
{
    struct Case
    {
        const char* name;
        BOOL modified;
        BOOL noCancel;
        int answer;
        std::string chosen; // the save dialog's answer; empty: cancelled
        BOOL result;
        // Zero can mark "no question" because the expected questions have Yes/No buttons; MB_OK is
        // also 0, so an OK-only box could not be expressed in this table.
        UINT buttons; // 0: no question
        int layoutWrites;
    } cases[] = {
        {"unmodified writes the layout", FALSE, FALSE, IDYES, "", TRUE, 0, 1},
        {"no writes the layout", TRUE, FALSE, IDNO, "", TRUE, MB_YESNOCANCEL, 1},
        {"cancel stops", TRUE, FALSE, IDCANCEL, "", FALSE, MB_YESNOCANCEL, 0},
        {"yes saves", TRUE, FALSE, IDYES, "Q.KPR", TRUE, MB_YESNOCANCEL, 1},
        {"a failed save stops", TRUE, FALSE, IDYES, "", FALSE, MB_YESNOCANCEL, 0},
        {"without cancel a failed save goes on", TRUE, TRUE, IDYES, "", TRUE, MB_YESNO, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKorvolibDoc doc;
        doc.SetModifiedFlag(c.modified);
        frame.questions.clear();
        frame.answer = c.answer;
        frame.noCancel = c.noCancel;
        files.forced.clear();
        // An empty name has to stay empty: with the folder put before it, the hook would take it
        // for a choice and the cancelled rows would no longer cancel.
        chosen = c.chosen.empty() ? "" : folder + "/" + c.chosen;
        EXPECT_EQ(doc.SaveModified(), c.result);
        if (c.buttons == 0)
            EXPECT_TRUE(frame.questions.empty());
        else
        {
            ASSERT_EQ(frame.questions.size(), 1u);
            // The low four bits of a message box type are its button set, with icon flags above
            // them: MB_YESNOCANCEL with a question icon is 0x23, and 0x23 & 0x0F gives 3.
            EXPECT_EQ(frame.questions[0].second & 0x0F, c.buttons);
        }
        EXPECT_EQ(static_cast<int>(files.forced.size()), c.layoutWrites);
        for (BOOL force : files.forced)
            EXPECT_TRUE(force);
    }
    // Only the "yes saves" row names a file, so its presence shows that this answer really wrote
    // the project.
    EXPECT_TRUE(Exists("Q.KPR"));
}

TEST_F(KorvolibDocCommandsTest, SaveAsProposesTheTitleCutAtEightAndAtTheFirstOddCharacter)
{
    // "Boiler house 2" ends at the space after six characters, before the limit of eight matters;
    // "LongProjectName" has no odd character in its first eight, so the length alone cuts it.
    struct Case
    {
        const char* title;
        const char* proposed;
    } cases[] = {
        {"Boiler house 2", "Boiler"},
        {"LongProjectName", "LongProj"},
        {"a#b", "a"},
        {"ab;cd%e", "ab"},
        {"x/y", "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        CKorvolibDoc doc;
        doc.SetTitle(c.title);
        dialogs.clear();
        // With nothing chosen the dialog is cancelled: DoSave fails and writes no file, yet the
        // request with the proposed name has already been recorded.
        chosen.clear();
        EXPECT_FALSE(doc.DoSave(nullptr));
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].initialName, c.proposed);
        EXPECT_FALSE(doc.m_saveAs);
    }
}

TEST_F(KorvolibDocCommandsTest, FileSaveAndSaveAsFollowTheProjectSource)
{
    CKorvolibDoc doc;
    // No file yet: in file mode File Save asks for a name; otherwise it does nothing.
    frame.fileMode = FALSE;
    doc.OnFileSave();
    EXPECT_TRUE(dialogs.empty());
    frame.fileMode = TRUE;
    chosen = folder + "/S.KPR";
    doc.OnFileSave();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(doc.GetPathName(), PathOf("S.KPR"));

    // With a file that can be written, File Save saves there without a dialog.
    dialogs.clear();
    // The content is changed in memory only, so reading the file into a second document proves
    // that the save reached the disk, not merely that no dialog appeared.
    doc.Content().m_scriptText = "changed";
    doc.OnFileSave();
    EXPECT_TRUE(dialogs.empty());
    CKorvolibDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(PathOf("S.KPR")));
    EXPECT_EQ(reread.Content().m_scriptText, "changed");

    // Save As with relative paths writes the lower-case header and resets the selection; the
    // commands arrive through the document's command map.
    chosen = folder + "/R.KPR";
    // OnCmdMsg returns TRUE when a handler took the command, which proves the map entry; the reset
    // counter and the file's first byte prove what the handler did.
    EXPECT_TRUE(doc.OnCmdMsg(CKorvolibDoc::kCmdSaveAsRelative, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(frame.selectionResets, 1);
    EXPECT_EQ(korvo::test::ReadBytes(folder + "/R.KPR")[0], 'k');
    chosen = folder + "/A.KPR";
    EXPECT_TRUE(doc.OnCmdMsg(CKorvolibDoc::kCmdSaveAsAbsolute, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(korvo::test::ReadBytes(folder + "/A.KPR")[0], 'K');
    chosen = folder + "/B.KPR";
    dialogs.clear();
    EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(dialogs.size(), 1u);
    // The counter is not cleared in between: it stood at 1 after the first Save As, so the two
    // plain File Saves added nothing, and the two later Save As commands bring it to 3.
    EXPECT_EQ(frame.selectionResets, 3);

    // Outside the file mode Save As goes through the project list.
    frame.fileMode = FALSE;
    doc.OnFileSaveAs();
    EXPECT_EQ(frame.projectListSaves, 1);
}

TEST_F(KorvolibDocCommandsTest, RemovingAPageMovesTheCurrentIndexBackWhenItPointedPastTheList)
{
    CKorvolibDoc doc;
    for (const char* name : {"B", "C"})
    {
        auto* page = new COnePage;
        page->m_strName = name;
        doc.Content().m_pages.Add(page);
    }
    // The new document already has a page at index 0, so the list now holds three and index 3 lies
    // just past its end. Removing "B" leaves two pages and the index has to follow to 2.
    frame.CurrentPageIndex() = 3;
    doc.RemovePage(doc.Content().GetPage(1));
    EXPECT_EQ(frame.CurrentPageIndex(), 2);
    ASSERT_EQ(doc.Content().m_pages.GetSize(), 2);
    EXPECT_EQ(doc.Content().GetPage(1)->m_strName, "C");
    frame.CurrentPageIndex() = 0;
    doc.RemovePage(doc.Content().GetPage(0));
    EXPECT_EQ(frame.CurrentPageIndex(), 0); // it did not point past the list
    // A page outside the list (a page window's own) is deleted and leaves the list alone; the
    // leak check sees it if it is not.
    auto* stranger = new COnePage;
    doc.RemovePage(stranger);
    EXPECT_EQ(doc.Content().m_pages.GetSize(), 1);
    EXPECT_EQ(frame.CurrentPageIndex(), 0);
    doc.RemovePage(nullptr);
    EXPECT_EQ(doc.Content().m_pages.GetSize(), 1);
}

TEST_F(KorvolibDocCommandsTest, VariablesAreFoundByNameOnceTheIndexesFollowTheList)
{
    CKorvolibDoc doc;
    auto* station = new CStation;
    auto* block = new CDbs;
    station->AddDbs(block);
    for (const char* name : {"Zeta", "alpha", "Mid"})
    {
        auto* variable = new CPMaker;
        variable->SetText(kPMakerName, name);
        block->AddVariable(variable);
    }
    doc.Content().m_stations.Add(station);
    doc.RebuildPMakerList();
    EXPECT_EQ(doc.Content().m_allVariables.GetVariable(0)->GetNameString(), "Zeta"); // list order
    // Clearing the flag by hand makes the next update a call with no change to follow, although
    // the name index has not been built yet.
    frame.VariableListChanged() = FALSE;
    doc.UpdatePMakerIndexes();
    EXPECT_EQ(doc.FindPMakerByName("Mid"), nullptr); // the flag was clear: nothing refreshed
    frame.VariableListChanged() = TRUE;
    doc.UpdatePMakerIndexes();
    // The update clears the flag itself, so a later call does not repeat the work until the list
    // changes again.
    EXPECT_FALSE(frame.VariableListChanged());
    ASSERT_NE(doc.FindPMakerByName("Mid"), nullptr);
    EXPECT_EQ(doc.FindPMakerByName("alpha")->GetNameString(), "alpha");
    EXPECT_EQ(doc.FindPMakerByName("none"), nullptr);
    // The name index has an order of its own that ignores case: by character code "Mid" and "Zeta"
    // would come before "alpha", as capitals have lower codes.
    EXPECT_EQ(doc.Content().m_variablesByName.GetVariable(0)->GetNameString(), "alpha");
}
