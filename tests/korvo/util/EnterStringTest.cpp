// The one-line text entry, run offscreen from the English language library: what OK and Cancel
// give the caller, the dialog's own title and prompt where the caller gives none, the limit of
// 255 characters, and the identifier rule.
#include "korvo/util/EnterString.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace enter_string_test
{
using korvo::test::ModalSteps;

CString Text(const CEnterString& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

CString Title(const CEnterString& dialog)
{
    CString text;
    dialog.GetWindowText(text);
    return text;
}

void Press(CEnterString& dialog, int button)
{
    ::SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
}

class EnterStringTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }
};

TEST_F(EnterStringTest, OkGivesTheTypedTextAndCancelLeavesTheCallersText)
{
    CEnterString dialog("from the constructor");
    ModalSteps steps;
    steps.Add([&] {
        // The caller's text replaces the constructor's; its title and prompt are shown.
        EXPECT_EQ(Text(dialog, CEnterString::kTextId), "TANK_1");
        EXPECT_EQ(Title(dialog), "New Variable");
        EXPECT_EQ(Text(dialog, CEnterString::kPromptId), "Name of the variable:");
        korvo::test::SaveScreenshot(dialog.m_hWnd, "enter_string.png");
        dialog.SetDlgItemText(CEnterString::kTextId, "TANK_2");
        Press(dialog, IDOK);
    });
    CString name = "TANK_1";
    EXPECT_TRUE(dialog.AskText(name, "New Variable", "Name of the variable:", 20));
    EXPECT_EQ(name, "TANK_2");

    // Cancel: FALSE, and the caller's text stays.
    steps.Add([&] {
        dialog.SetDlgItemText(CEnterString::kTextId, "typed, then cancelled");
        Press(dialog, IDCANCEL);
    });
    EXPECT_FALSE(dialog.AskText(name, "New Variable", "Name of the variable:", 11));
    EXPECT_EQ(name, "TANK_2");

    // OK on an empty entry: FALSE, and the caller's text is empty.
    steps.Add([&] {
        dialog.SetDlgItemText(CEnterString::kTextId, "");
        Press(dialog, IDOK);
    });
    EXPECT_FALSE(dialog.AskText(name, "New Variable", "Name of the variable:"));
    EXPECT_EQ(name, "");
    EXPECT_TRUE(steps.Done());
}

TEST_F(EnterStringTest, AnEmptyCaptionOrPromptKeepsTheDialogsOwn)
{
    CEnterString dialog;
    CString dialogTitle;
    CString dialogPrompt;
    ModalSteps steps;
    steps.Add([&] {
        dialogTitle = Title(dialog);
        dialogPrompt = Text(dialog, CEnterString::kPromptId);
        Press(dialog, IDCANCEL);
    });
    CString text = "x";
    EXPECT_FALSE(dialog.AskText(text, "", nullptr));
    EXPECT_EQ(dialogTitle, "Enter a Name");
    EXPECT_EQ(dialogPrompt, "&Name:");

    // By id: a string the library has, and one it lacks (the dialog's own stays).
    steps.Add([&] {
        EXPECT_EQ(Title(dialog), "Ready");
        EXPECT_EQ(Text(dialog, CEnterString::kPromptId), "&Name:");
        Press(dialog, IDOK);
    });
    EXPECT_TRUE(dialog.AskTextById(text, AFX_IDS_IDLEMESSAGE, 64999, 20));
    EXPECT_EQ(text, "x");
}

TEST_F(EnterStringTest, TheEntryHoldsAtMost255Characters)
{
    CEnterString dialog;
    int shownAfterTyping = 0;
    bool openAfterOk = false;
    ModalSteps steps;
    steps.Add([&] {
        const HWND edit = ::GetDlgItem(dialog.m_hWnd, CEnterString::kTextId);
        EXPECT_EQ(::SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 255);
        // The user types at the end of 254 characters: one more fits, the next does not.
        dialog.SetDlgItemText(CEnterString::kTextId, std::string(254, 'a').c_str());
        ::SendMessage(edit, EM_SETSEL, 254, 254);
        ::SetFocus(edit);
        SimulateKey(edit, 'B');
        SimulateKey(edit, 'C');
        shownAfterTyping = Text(dialog, CEnterString::kTextId).GetLength();
        // Text longer than that (put there by the program) is refused on OK, with a message.
        dialog.SetDlgItemText(CEnterString::kTextId, std::string(256, 'a').c_str());
        Press(dialog, IDOK);
        openAfterOk = ::IsWindow(dialog.m_hWnd) && ::IsWindowVisible(dialog.m_hWnd);
        Press(dialog, IDCANCEL);
    });
    std::vector<std::string> messages;
    SetMessageBoxHook([&messages](const MessageBoxRequest& request) {
        messages.push_back(request.text.GetString());
        return IDOK;
    });
    CString text = "kept";
    EXPECT_FALSE(dialog.AskText(text, "", ""));
    SetMessageBoxHook({});
    EXPECT_EQ(shownAfterTyping, 255);
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(text, "kept");
}

TEST(EnterStringRuleTest, IdentifiersByTheAsciiRuleAndLettersBeyondIt)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"A1_b", true},
        {"1A1_b", false}, // a digit in front
        {"_start", true},
        {"", false},
        {"a-b", false},
        {"a b", false},
        {"a.b", false},
        {"a\x7F", false},       // DEL
        {"a\xC3\xA9", true},    // U+00E9
        {"\xC5\xBDluva", true}, // a letter beyond ASCII in front
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},
        {"a\xC2\x80", false}, // U+0080, a C1 control
        {"a\xC2\x9F", false}, // U+009F
        {"a\xC2\xA0", true},  // U+00A0, past the C1 controls
        {"a\xE9", false},     // the byte of a national code page: not UTF-8
        {"a\x80", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIdentifier(c.text) != FALSE, c.valid) << "\"" << c.text << "\"";
    EXPECT_FALSE(IsValidIdentifier(nullptr));
}
} // namespace enter_string_test
