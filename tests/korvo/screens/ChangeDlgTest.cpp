// The value change dialog and the archive text dialog: the three texts shown, the comment cut
// to 63 characters (never inside one), Cancel keeping the first text.
#include "korvo/screens/ChangeDlg.h"
#include "korvo/screens/ArchTextDlg.h"

#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs the value change dialog and the archive text dialog with a queued step that fills in the
// comment and presses a button while DoModal is running. Afterwards the return value and
// m_strResult are compared with what the button should give. Both dialogs use the same comment
// control and cut the text at the same length.
class ChangeDlgTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }
};

void Press(CWnd& dialog, UINT id)
{
    // Sends the command that a click on the button would send. SendMessage returns only after the
    // dialog has handled it.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

TEST_F(ChangeDlgTest, OkReturnsTheCommentCutTo63CharactersAndCancelKeepsTheFirstText)
{
    const std::string seventy(70, 'c');
    // 62 letters and then two-byte characters: the 63rd is whole, the 64th is left out.
    const std::string wide = std::string(62, 'a') + "\xC3\xA4\xC3\xB6";
    // The limit counts characters, not bytes: in the second case 62 letters and one two-byte
    // character make 63 characters in 64 bytes. Cutting at 63 bytes would split that last
    // character.
    const struct
    {
        std::string typed;
        UINT end;
        std::string result;
    } cases[] = {
        {seventy, IDOK, std::string(63, 'c')},
        {wide, IDOK, std::string(62, 'a') + "\xC3\xA4"},
        {"Valve opened for cleaning", IDOK, "Valve opened for cleaning"},
        {"", IDOK, ""},
        {"not taken", IDCANCEL, "Tank level"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CChangeDlg dialog(nullptr, "Tank level", "12.5", "40");
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            CString text;
            dialog.GetDlgItemText(IDC_CHANGE_TEXT1, text);
            EXPECT_EQ(text, "Tank level");
            dialog.GetDlgItemText(IDC_CHANGE_TEXT2, text);
            EXPECT_EQ(text, "12.5");
            dialog.GetDlgItemText(IDC_CHANGE_TEXT3, text);
            EXPECT_EQ(text, "40");
            dialog.SetDlgItemText(IDC_CHANGE_COMMENT, c.typed.c_str());
            // One picture is enough, so it is taken only in the case with the long text.
            if (c.end == IDOK && c.typed == seventy)
                korvo::test::SaveScreenshot(dialog.m_hWnd, "change_dialog.png");
            Press(dialog, c.end);
        });
        EXPECT_EQ(dialog.DoModal(), c.end);
        EXPECT_EQ(std::string(dialog.m_strResult), c.result);
    }
}

TEST_F(ChangeDlgTest, TheArchiveTextIsTakenOnOkOnly)
{
    for (UINT end : {IDOK, IDCANCEL})
    {
        CArchTextDlg dialog(nullptr);
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            dialog.SetDlgItemText(IDC_CHANGE_COMMENT, std::string(70, 'x').c_str());
            if (end == IDOK)
                korvo::test::SaveScreenshot(dialog.m_hWnd, "archive_text_dialog.png");
            Press(dialog, end);
        });
        EXPECT_EQ(dialog.DoModal(), end);
        // This dialog is given no first text, so Cancel leaves the result empty, where the change
        // dialog would return its first text.
        EXPECT_EQ(std::string(dialog.m_strResult), end == IDOK ? std::string(63, 'x') : std::string());
    }
}
} // namespace
