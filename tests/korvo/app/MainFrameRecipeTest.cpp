// The recipe catalogue's dialogs as the main window opens them, over real receipt.dat and .KDF
// files: the project list edited on a copy that OK installs and writes, the recipe list with
// automatic data file names reserved and given back, sibling names refused and cousins allowed,
// data files of deleted variants removed only inside the data folder and only where nothing
// names them any more, the choose mode whose OK waits for a variant with a file, the data file
// commands through the recipe list while free file choice is off, and the commands' rules.
#include "korvo/app/MainFrame.h"
#include "korvo/app/RecipeCatalogue.h"
#include "korvo/app/detail/MainFrameProjectLink.h"
#include "korvo/events/MainGrList.h"
#include "korvo/events/MainGrPro.h"
#include "korvo/events/ProjectList.h"
#include "korvo/events/SecGrPro.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/MessageDialog.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class MainFrameRecipeTest : public korvo::test::MainFrameFixture
{
protected:
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        m_data = korvo::test::NewTestFolder() + "/DataFile";
        std::filesystem::create_directories(m_data);
        frame->m_dataFile = SystemPath(m_data);
    }

    static CWnd* Active() { return CWnd::FromHandlePermanent(::GetActiveWindow()); }
    static void Press(CWnd* dialog, int id)
    {
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // For buttons that open a dialog of their own: the step ends before that dialog runs.
    static void PressLater(CWnd* dialog, int id)
    {
        ::PostMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    static bool Enabled(CWnd* dialog, int id)
    {
        CWnd* control = dialog->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    // Selects the list item of that text as a click would.
    static void Choose(CWnd* dialog, int id, const char* text)
    {
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(id));
        ASSERT_NE(list, nullptr);
        const int item = list->FindStringExact(-1, text);
        ASSERT_GE(item, 0) << text;
        list->SetCurSel(item);
        ::SendMessage(dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list->m_hWnd));
    }
    static std::vector<std::string> Items(CWnd* dialog, int id)
    {
        std::vector<std::string> items;
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(id));
        for (int i = 0; list && i < list->GetCount(); ++i)
        {
            CString text;
            list->GetText(i, text);
            items.push_back(text.GetString());
        }
        return items;
    }
    static std::string Message(int button)
    {
        auto* message = dynamic_cast<CMessageDialog*>(Active());
        if (!message)
            return "no message";
        const std::string text = message->m_strText.GetString();
        Press(message, button);
        return text;
    }
    static std::string Text(UINT id)
    {
        CString text;
        text.LoadString(id);
        return text.GetString();
    }
    static std::string Title(CWnd* dialog)
    {
        CString text;
        dialog->GetWindowText(text);
        return text.GetString();
    }

    CString Data(const char* name) const { return SystemPath(m_data + "/" + name); }
    std::string Host(const char* name) const { return m_data + "/" + name; }
    static void Touch(const std::string& path, const char* content = "values")
    {
        std::ofstream(path) << content;
    }
    void AddRecipe(const char* name, std::vector<std::pair<const char*, CString>> variants)
    {
        auto* recipe = new COneMainGr;
        recipe->m_strName = name;
        for (const auto& [variant, file] : variants)
            recipe->AddVariant(new COneSecGr(variant, file));
        frame->m_recipes.Add(recipe);
    }
    // "recipe: variant=file ..." of a list as receipt.dat holds it now.
    std::vector<std::string> StoredRecipes() const
    {
        CRecipeCatalogue stored;
        EXPECT_TRUE(stored.LoadReceiptFile(frame->m_exeFile));
        std::vector<std::string> out;
        for (int i = 0; i < stored.GetRecipeCount(); ++i)
        {
            std::string line = stored.GetRecipe(i)->m_strName.Str() + ":";
            for (int v = 0; v < stored.GetRecipe(i)->GetVariantCount(); ++v)
                line += " " + stored.GetRecipe(i)->GetVariant(v)->m_strName.Str();
            out.push_back(line);
        }
        return out;
    }

    std::string m_data;
};
} // namespace

TEST_F(MainFrameRecipeTest, TheProjectListEditsACopyThatOkInstallsAndWrites)
{
    frame->m_projects.Add(new COneProject("Boiler", "\\plant\\boiler.KPR"));
    frame->m_projectIndex = 0;
    std::vector<std::string> messages;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CWnd* list = Active();
        ASSERT_NE(dynamic_cast<CProjectList*>(list), nullptr);
        EXPECT_FALSE(Enabled(list, IDC_RECIPE_CHOOSE_VARIANT));
        EXPECT_TRUE(Enabled(list, IDC_RECIPE_DELETE));
        korvo::test::SaveScreenshot(list->m_hWnd, "project-list.png");
        PressLater(list, IDC_RECIPE_NEW);
    });
    steps.Add([&] {
        CWnd* entry = Active();
        ASSERT_NE(dynamic_cast<CSecGrPro*>(entry), nullptr);
        EXPECT_EQ(Title(entry), Text(IDS_RECIPE_PROJECT_TITLE));
        CString name;
        entry->GetDlgItemText(IDC_RECIPE_ENTRY_NAME, name);
        EXPECT_EQ(name, "PROJECT");
        EXPECT_TRUE(Enabled(entry, IDC_RECIPE_ENTRY_PATH));
        korvo::test::SaveScreenshot(entry->m_hWnd, "recipe-entry-project.png");
        entry->SetDlgItemText(IDC_RECIPE_ENTRY_NAME, "Boiler"); // taken
        Press(entry, IDOK);
    });
    steps.Add([&] { messages.push_back(Message(IDC_MESSAGE_BUTTON1)); });
    steps.Add([&] { PressLater(Active(), IDC_RECIPE_NEW); });
    steps.Add([&] {
        CWnd* entry = Active();
        entry->SetDlgItemText(IDC_RECIPE_ENTRY_NAME, "Turbine");
        entry->SetDlgItemText(IDC_RECIPE_ENTRY_PATH, "\\plant\\turbine.KPR");
        Press(entry, IDOK);
    });
    steps.Add([&] {
        CWnd* list = Active();
        EXPECT_EQ(Items(list, IDC_RECIPE_LIST), (std::vector<std::string>{"Boiler", "Turbine"}));
        // The original stays as it was until OK.
        EXPECT_EQ(frame->GetProjectCount(), 1);
        Choose(list, IDC_RECIPE_LIST, "Boiler");
        PressLater(list, IDC_RECIPE_DELETE);
    });
    steps.Add([&] { messages.push_back(Message(IDCANCEL)); });
    steps.Add([&] { Press(Active(), IDOK); });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProjectList, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(messages,
              (std::vector<std::string>{Text(IDP_RECIPE_NAME_TAKEN), Text(IDP_RECIPE_DELETE_PROJECT)}));
    ASSERT_EQ(frame->GetProjectCount(), 2);
    EXPECT_EQ(frame->GetProject(1)->m_strText, "\\plant\\turbine.KPR");
    EXPECT_EQ(frame->m_projectIndex, -1);
    CRecipeCatalogue stored;
    ASSERT_TRUE(stored.LoadReceiptFile(frame->m_exeFile));
    EXPECT_EQ(stored.GetProjectCount(), 2);

    // Cancel throws the copy away, deletions included.
    korvo::test::ModalSteps cancel;
    cancel.Add([&] { PressLater(Active(), IDC_RECIPE_DELETE); });
    cancel.Add([&] { Message(IDC_MESSAGE_BUTTON1); });
    cancel.Add([&] {
        EXPECT_EQ(Items(Active(), IDC_RECIPE_LIST).size(), 1u);
        Press(Active(), IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProjectList, 0);
    EXPECT_TRUE(cancel.Done());
    EXPECT_EQ(frame->GetProjectCount(), 2);
}

TEST_F(MainFrameRecipeTest, AutomaticNamesAndTheDataFilesOfDeletedVariants)
{
    korvo::test::LogCapture log;
    frame->CMainFrameState::m_longOptions[11] = 1; // automatic data file names
    const std::string outside = korvo::test::NewTestFolder() + "/slow.KDF";
    Touch(Host("00000.KDF"));
    Touch(Host("00001.KDF"));
    Touch(Host("00003.KDF"));
    Touch(outside);
    AddRecipe("Tank",
              {{"Normal", Data("00000.KDF")}, {"High", Data("00001.KDF")}, {"Low", Data("00003.KDF")}});
    AddRecipe("Mixer", {{"Fast", Data("00001.KDF")}, {"Slow", SystemPath(outside)}});
    frame->SetVariantIndex(1);
    std::vector<std::string> messages;
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        auto* list = dynamic_cast<CMainGrList*>(Active());
        ASSERT_NE(list, nullptr);
        // The current variant and its recipe are selected.
        EXPECT_EQ(list->GetSelectedRecipe(), 0);
        EXPECT_EQ(list->GetSelectedVariant(), 1);
        EXPECT_EQ(Items(list, IDC_RECIPE_VARIANTS), (std::vector<std::string>{"High", "Low", "Normal"}));
        korvo::test::SaveScreenshot(list->m_hWnd, "recipe-list.png");
        PressLater(list, IDC_RECIPE_NEW_VARIANT);
    });
    steps.Add([&] {
        CWnd* entry = Active();
        ASSERT_NE(dynamic_cast<CSecGrPro*>(entry), nullptr);
        EXPECT_EQ(Title(entry), Text(IDS_RECIPE_VARIANT_TITLE));
        // 00000, 00001 and 00003 exist: 00002 is reserved at once by an empty file.
        CString path;
        entry->GetDlgItemText(IDC_RECIPE_ENTRY_PATH, path);
        EXPECT_EQ(path, Data("00002.KDF"));
        EXPECT_FALSE(Enabled(entry, IDC_RECIPE_ENTRY_PATH));
        EXPECT_TRUE(std::filesystem::exists(Host("00002.KDF")));
        EXPECT_EQ(std::filesystem::file_size(Host("00002.KDF")), 0u);
        korvo::test::SaveScreenshot(entry->m_hWnd, "recipe-entry-variant.png");
        Press(entry, IDCANCEL);
    });
    steps.Add([&] {
        // Cancelled: the name is free again.
        EXPECT_FALSE(std::filesystem::exists(Host("00002.KDF")));
        PressLater(Active(), IDC_RECIPE_NEW_VARIANT);
    });
    steps.Add([&] {
        Active()->SetDlgItemText(IDC_RECIPE_ENTRY_NAME, "Normal"); // a sibling's name
        Press(Active(), IDOK);
    });
    steps.Add([&] { messages.push_back(Message(IDC_MESSAGE_BUTTON1)); });
    steps.Add([&] {
        EXPECT_FALSE(std::filesystem::exists(Host("00002.KDF")));
        // A cousin's name is allowed: High becomes Fast like Mixer's first variant.
        PressLater(Active(), IDC_RECIPE_VARIANT_PROPERTIES);
    });
    steps.Add([&] {
        Active()->SetDlgItemText(IDC_RECIPE_ENTRY_NAME, "Fast");
        Press(Active(), IDOK);
    });
    steps.Add([&] {
        CWnd* list = Active();
        EXPECT_EQ(Items(list, IDC_RECIPE_VARIANTS), (std::vector<std::string>{"Fast", "Low", "Normal"}));
        // Deleted: Tank's Fast (00001, which Mixer's Fast still names), Tank's Low (00003,
        // named by nothing else) and Mixer's Slow (outside the data folder).
        Choose(list, IDC_RECIPE_VARIANTS, "Fast");
        PressLater(list, IDC_RECIPE_DELETE_VARIANT);
    });
    steps.Add([&] { messages.push_back(Message(IDC_MESSAGE_BUTTON1)); });
    steps.Add([&] {
        Choose(Active(), IDC_RECIPE_VARIANTS, "Low");
        PressLater(Active(), IDC_RECIPE_DELETE_VARIANT);
    });
    steps.Add([&] { Message(IDC_MESSAGE_BUTTON1); });
    steps.Add([&] {
        Choose(Active(), IDC_RECIPE_LIST, "Mixer");
        Choose(Active(), IDC_RECIPE_VARIANTS, "Slow");
        PressLater(Active(), IDC_RECIPE_DELETE_VARIANT);
    });
    steps.Add([&] { Message(IDC_MESSAGE_BUTTON1); });
    // Recipe names are unique too: Mixer cannot become Tank.
    steps.Add([&] { PressLater(Active(), IDC_RECIPE_PROPERTIES); });
    steps.Add([&] {
        CWnd* name = Active();
        ASSERT_NE(dynamic_cast<CMainGrPro*>(name), nullptr);
        korvo::test::SaveScreenshot(name->m_hWnd, "recipe-name.png");
        name->SetDlgItemText(IDC_RECIPE_ENTRY_NAME, "Tank");
        Press(name, IDOK);
    });
    steps.Add([&] { messages.push_back(Message(IDC_MESSAGE_BUTTON1)); });
    steps.Add([&] { PressLater(Active(), IDOK); });
    steps.Add([&] { messages.push_back(Message(IDC_MESSAGE_BUTTON1)); }); // Yes, delete them
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdRecipeList, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(messages,
              (std::vector<std::string>{Text(IDP_RECIPE_NAME_TAKEN), Text(IDP_RECIPE_DELETE_VARIANT),
                                        Text(IDP_RECIPE_NAME_TAKEN), Text(IDP_RECIPE_DELETE_DATA_FILES)}));
    EXPECT_TRUE(std::filesystem::exists(Host("00000.KDF")));
    EXPECT_TRUE(std::filesystem::exists(Host("00001.KDF"))) << "still named by Mixer's Fast";
    EXPECT_FALSE(std::filesystem::exists(Host("00003.KDF")));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_NE(log.Text().find("slow.KDF"), std::string::npos) << log.Text();
    EXPECT_EQ(frame->m_variantIndex, -1);
    EXPECT_EQ(StoredRecipes(), (std::vector<std::string>{"Tank: Normal", "Mixer: Fast"}));
}

TEST_F(MainFrameRecipeTest, WithoutFreeFileChoiceTheDataFileCommandsGoThroughTheRecipeList)
{
    frame->m_projectSource = 0;
    // A data file of the project as it is (no variables): a valid file to load.
    ASSERT_TRUE(GetProjectFiles().WriteDataFileTo(*project, Data("high.KDF")));
    AddRecipe("Tank", {{"Normal", CString()}, {"High", Data("high.KDF")}});
    frame->SetVariantIndex(-1);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CWnd* list = Active();
        ASSERT_NE(dynamic_cast<CMainGrList*>(list), nullptr);
        // Choosing only: nothing to edit; OK waits for a variant with a data file.
        for (int id : {IDC_RECIPE_NEW, IDC_RECIPE_DELETE, IDC_RECIPE_PROPERTIES, IDC_RECIPE_NEW_VARIANT,
                       IDC_RECIPE_DELETE_VARIANT, IDC_RECIPE_VARIANT_PROPERTIES})
            EXPECT_FALSE(Enabled(list, id)) << id;
        EXPECT_FALSE(Enabled(list, IDOK));
        Choose(list, IDC_RECIPE_VARIANTS, "Normal");
        EXPECT_FALSE(Enabled(list, IDOK));
        Press(list, IDOK);
        EXPECT_TRUE(::IsWindow(list->m_hWnd));
        Choose(list, IDC_RECIPE_VARIANTS, "High");
        EXPECT_TRUE(Enabled(list, IDOK));
        Press(list, IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_DATA_FILE_LOAD, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(frame->m_variantIndex, 1);
    EXPECT_EQ(project->Content().m_dataFilePath, Data("high.KDF"));

    // Writing the values: a new variant made in the list takes them, and the list is kept.
    std::filesystem::remove(Host("high.KDF"));
    korvo::test::ModalSteps save;
    save.Add([&] {
        CWnd* list = Active();
        EXPECT_TRUE(Enabled(list, IDC_RECIPE_NEW_VARIANT));
        PressLater(list, IDC_RECIPE_NEW_VARIANT);
    });
    save.Add([&] {
        Active()->SetDlgItemText(IDC_RECIPE_ENTRY_NAME, "Saved");
        Active()->SetDlgItemText(IDC_RECIPE_ENTRY_PATH, Data("saved.KDF"));
        Press(Active(), IDOK);
    });
    save.Add([&] { Press(Active(), IDOK); });
    frame->SendMessage(WM_COMMAND, ID_DATA_FILE_WRITE, 0);
    EXPECT_TRUE(save.Done());
    EXPECT_TRUE(std::filesystem::exists(Host("saved.KDF")));
    EXPECT_FALSE(std::filesystem::exists(Host("high.KDF")));
    EXPECT_EQ(frame->m_variantIndex, 2);
    EXPECT_EQ(StoredRecipes(), (std::vector<std::string>{"Tank: Normal High Saved"}));
}

// The rules of the two list commands (moved here from the stand-ins' table): the project list
// not in run mode, the recipe list also at a level with right 2 or right 5.
// A project read or saved keeps the current variant only when its data file is the variant's,
// compared exactly: on Linux a path that differs in case names another file.
TEST_F(MainFrameRecipeTest, TheCurrentVariantStaysOnlyWithItsOwnDataFile)
{
    AddRecipe("Tank", {{"Normal", Data("normal.KDF")}});
    CMainFrameProjectLink link(*frame);
    const struct
    {
        const char* file;
        SHORT after;
    } cases[] = {{"normal.KDF", 0}, {"NORMAL.KDF", -1}, {"normal.kdf", -1}, {"other.KDF", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        frame->SetVariantIndex(0);
        link.CheckRecipeSelection(Data(c.file));
        EXPECT_EQ(frame->m_variantIndex, c.after);
    }
}

TEST_F(MainFrameRecipeTest, TheListCommandsFollowTheirRules)
{
    EXPECT_TRUE(Update(CMainFrame::kCmdProjectList).enabled);
    EXPECT_TRUE(Update(CMainFrame::kCmdRecipeList).enabled);
    frame->m_runFlag = 1;
    EXPECT_FALSE(Update(CMainFrame::kCmdProjectList).enabled);
    EXPECT_FALSE(Update(CMainFrame::kCmdRecipeList).enabled);
    // Refused commands open nothing (no steps: a dialog would be cancelled and noticed).
    korvo::test::ModalSteps none;
    bool opened = false;
    none.Add([&] {
        opened = true;
        Press(Active(), IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProjectList, 0);
    frame->m_runFlag = 0;
    UseLevel(3, {0, 1, 3});
    EXPECT_FALSE(Update(CMainFrame::kCmdRecipeList).enabled);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdRecipeList, 0);
    EXPECT_FALSE(opened);
    UseLevel(3, {5});
    EXPECT_TRUE(Update(CMainFrame::kCmdRecipeList).enabled);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdRecipeList, 0);
    EXPECT_TRUE(opened);
}

// Every automatic name taken: nothing is reserved, the user is told and names the file.
TEST_F(MainFrameRecipeTest, AFolderWithoutAFreeAutomaticNameLetsTheUserNameTheFile)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files;
        int number;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"a gap", {"00000.KDF", "00002.KDF"}, 1},
        {"other names are no automatic names", {"00000.kdf", "0000.KDF", "000000.KDF", "0000a.KDF"}, 0},
        {"99999 is never taken", {"99999.KDF"}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string folder = korvo::test::NewTestFolder();
        for (const std::string& file : c.files)
            Touch(folder + "/" + file);
        EXPECT_EQ(FindFreeDataFileNumber(SystemPath(folder)), c.number);
    }

    const std::string full = korvo::test::NewTestFolder();
    for (int number = 0; number <= CSecGrPro::kLastAutomaticNumber; ++number)
    {
        char name[16];
        std::snprintf(name, sizeof name, "/%05d.KDF", number);
        std::ofstream(full + name);
    }
    EXPECT_EQ(FindFreeDataFileNumber(SystemPath(full)), -1);
    std::vector<std::string> messages;
    korvo::test::ModalSteps steps;
    steps.Add([&] { messages.push_back(Message(IDC_MESSAGE_BUTTON1)); });
    steps.Add([&] {
        CWnd* entry = Active();
        EXPECT_TRUE(Enabled(entry, IDC_RECIPE_ENTRY_PATH));
        CString path;
        entry->GetDlgItemText(IDC_RECIPE_ENTRY_PATH, path);
        EXPECT_TRUE(path.IsEmpty());
        Press(entry, IDCANCEL);
    });
    CSecGrPro dialog(frame, "VARIANT", "", CSecGrPro::kVariant, TRUE, TRUE, SystemPath(full));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.m_strReserved.IsEmpty());
    EXPECT_EQ(messages, std::vector<std::string>{Text(IDP_RECIPE_NO_FREE_NAME)});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(full), {}),
              CSecGrPro::kLastAutomaticNumber + 1);
}

// Save As while free file choice is off: the project list in its save mode (OK only on an entry
// with a project file) chooses where the project goes, a variant chosen there gives the data
// file, and both become current.
TEST_F(MainFrameRecipeTest, SaveAsGoesToTheEntryChosenInTheProjectListWithTheChosenVariantsFile)
{
    frame->m_projectSource = 0;
    const std::string folder = korvo::test::NewTestFolder();
    frame->m_projects.Add(new COneProject("Unnamed", ""));
    frame->m_projects.Add(new COneProject("Plant", SystemPath(folder + "/Plant.KPR")));
    AddRecipe("Tank", {{"Normal", Data("normal.KDF")}, {"High", Data("high.KDF")}});
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CWnd* list = Active();
        ASSERT_NE(dynamic_cast<CProjectList*>(list), nullptr);
        EXPECT_FALSE(Enabled(list, IDC_RECIPE_NEW));
        EXPECT_TRUE(Enabled(list, IDC_RECIPE_CHOOSE_VARIANT));
        Choose(list, IDC_RECIPE_LIST, "Unnamed");
        EXPECT_FALSE(Enabled(list, IDOK)) << "no project file to save to";
        Choose(list, IDC_RECIPE_LIST, "Plant");
        EXPECT_TRUE(Enabled(list, IDOK));
        PressLater(list, IDC_RECIPE_CHOOSE_VARIANT);
    });
    steps.Add([&] {
        Choose(Active(), IDC_RECIPE_VARIANTS, "High");
        Press(Active(), IDOK);
    });
    steps.Add([&] { Press(Active(), IDOK); });
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(std::filesystem::exists(folder + "/Plant.KPR"));
    EXPECT_TRUE(std::filesystem::exists(Host("high.KDF")));
    EXPECT_FALSE(std::filesystem::exists(Host("normal.KDF")));
    EXPECT_EQ(project->Content().m_dataFilePath, Data("high.KDF"));
    EXPECT_EQ(frame->m_projectIndex, 1);
    EXPECT_EQ(frame->m_variantIndex, 1);
}
