// The access rights dialog run offscreen from the English language library: its lists, the
// lists taken over on each selection change (the rights list keeping its first visible line),
// the name field, a refused grant, and OK and Cancel.
#include "korvo/events/AccessRightsDlg.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
class AccessRightsDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        SetMessageBeepHook([this](UINT type) { beeps.push_back(type); });
        records[0].rights[3] = 1;
        std::strcpy(records[0].name, "Schicht A");
        std::strcpy(records[16].name, "Observer");
    }
    void TearDown() override { SetMessageBeepHook({}); }

    static CListBox* List(CDialog& dialog, int id) { return static_cast<CListBox*>(dialog.GetDlgItem(id)); }
    // What the user's selection of a line does: the list changes, then tells the dialog.
    static void SelectLevel(CDialog& dialog, int line)
    {
        List(dialog, IDC_RIGHTS_LEVELS)->SetCurSel(line);
        Notify(dialog, IDC_RIGHTS_LEVELS, LBN_SELCHANGE);
    }
    static void ToggleRight(CDialog& dialog, int line)
    {
        CListBox* rights = List(dialog, IDC_RIGHTS_FLAGS);
        rights->SetSel(line, rights->GetSel(line) > 0 ? FALSE : TRUE);
        Notify(dialog, IDC_RIGHTS_FLAGS, LBN_SELCHANGE);
    }
    static void Notify(CDialog& dialog, int id, WORD code)
    {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
    }
    static CString Text(CDialog& dialog, int id)
    {
        CString text;
        dialog.GetDlgItemText(id, text);
        return text;
    }

    AccessLevelRecord records[18];
    std::vector<UINT> beeps;
};

// Opening lists N = 35 rights and the eighteen levels, selects the first level and marks its
// rights; choosing a level shows its rights and name and keeps the first visible right line.
TEST_F(AccessRightsDlgTest, OpensOnTheFirstLevelAndShowsEachLevelChosen)
{
    CAccessRightsDlg dialog(nullptr, records, 0, nullptr);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        CListBox* levels = List(dialog, IDC_RIGHTS_LEVELS);
        CListBox* rights = List(dialog, IDC_RIGHTS_FLAGS);
        ASSERT_EQ(levels->GetCount(), 18);
        ASSERT_EQ(rights->GetCount(), 35);
        CString line;
        levels->GetText(0, line);
        EXPECT_EQ(line, "Level 01");
        levels->GetText(15, line);
        EXPECT_EQ(line, "Level 16");
        levels->GetText(16, line);
        EXPECT_EQ(line, "Observer");
        levels->GetText(17, line);
        EXPECT_EQ(line, "Nobody logged in");
        rights->GetText(34, line);
        EXPECT_EQ(line, "Options: program log");
        EXPECT_EQ(levels->GetCurSel(), 0);
        EXPECT_EQ(rights->GetSelCount(), 1);
        EXPECT_GT(rights->GetSel(3), 0);
        EXPECT_EQ(Text(dialog, IDC_RIGHTS_NAME), "Schicht A");

        rights->SetTopIndex(20);
        const int top = rights->GetTopIndex();
        ToggleRight(dialog, 30);
        SelectLevel(dialog, 16);
        EXPECT_EQ(rights->GetTopIndex(), top);
        EXPECT_EQ(rights->GetSelCount(), 0);
        EXPECT_EQ(Text(dialog, IDC_RIGHTS_NAME), "Observer");
        SelectLevel(dialog, 0);
        EXPECT_EQ(rights->GetSelCount(), 2);
        EXPECT_GT(rights->GetSel(30), 0);
        rights->SetTopIndex(0);
        const std::string png = korvo::test::NewTestFolder() + "/access_rights.png";
        EXPECT_TRUE(SaveWindowToPng(dialog.m_hWnd, SystemPath(png)));
        if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveWindowToPng(dialog.m_hWnd, SystemPath(std::string(keep) + "/access_rights.png"));
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    AccessLevelRecord after[18];
    dialog.GetRecords(after);
    EXPECT_EQ(after[0].rights[30], 1);
    EXPECT_EQ(after[0].rights[3], 1);
}

// The name typed into field 315 becomes the shown level's name when the field loses the focus,
// or at OK (Enter in the field); a grant the editor may not make is refused with a beep and its
// line put back.
TEST_F(AccessRightsDlgTest, NamesAreTakenWhenTheFieldIsLeftAndGrantsStayWithinTheEditor)
{
    AccessLevelRecord editor = records[0];
    editor.rights[CMainFrameState::kRightAccessRightsDialog] = 1;
    records[0] = editor;
    CAccessRightsDlg dialog(nullptr, records, 2, &editor);
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_RIGHTS_NAME), "Frühschicht");
        Notify(dialog, IDC_RIGHTS_NAME, EN_KILLFOCUS);
        SelectLevel(dialog, 5);
        ToggleRight(dialog, 12);
        EXPECT_EQ(List(dialog, IDC_RIGHTS_FLAGS)->GetSel(12), 0);
        ToggleRight(dialog, 3);
        EXPECT_GT(List(dialog, IDC_RIGHTS_FLAGS)->GetSel(3), 0);
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_RIGHTS_NAME), "Spätschicht");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    AccessLevelRecord after[18];
    dialog.GetRecords(after);
    EXPECT_STREQ(after[0].name, "Frühschicht");
    EXPECT_STREQ(after[5].name, "Spätschicht");
    EXPECT_EQ(after[5].rights[12], 0);
    EXPECT_EQ(after[5].rights[3], 1);
    EXPECT_EQ(beeps, std::vector<UINT>{0xFFFFFFFF});
}
} // namespace
