// The program's message box from the English library: which icon and buttons each type
// shows, where the buttons sit, and what each way out returns.
#include "korvo/screens/MessageDialog.h"

#include "lang/Resource.h"

#include "platform/ui/InputSimulation.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Given from left to right: entry i belongs to caption i and result i of a test row.
constexpr int kButtons[3] = {IDC_MESSAGE_BUTTON1, IDC_MESSAGE_BUTTON2, IDC_MESSAGE_BUTTON3};
constexpr int kIcons[4] = {IDC_MESSAGE_ICON_WARNING, IDC_MESSAGE_ICON_QUESTION, IDC_MESSAGE_ICON_INFORMATION,
                           IDC_MESSAGE_ICON_STOP};

// A missing control counts as not visible. Windows calls a control visible only while its parents
// are visible too, so this has to be asked while the dialog is on the screen.
bool Visible(CWnd& dialog, int id)
{
    CWnd* item = dialog.GetDlgItem(id);
    return item && ::IsWindowVisible(item->m_hWnd);
}

// The result is in client coordinates, so that it can be compared with the client rectangle. The
// control has to exist, because its pointer is used directly.
RECT ClientRectOf(CWnd& dialog, int id)
{
    RECT rect{};
    dialog.GetDlgItem(id)->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
    return rect;
}

// The captions and the text of IDS_MESSAGE_YES are compared in English, so the language library
// has to be loaded before a dialog opens.
class MessageDialogTest : public testing::Test
{
protected:
    void SetUp() override { korvo::test::LoadEnglishLanguageLibrary(); }
};

TEST_F(MessageDialogTest, EachTypeShowsItsIconAndCentredButtonsWithTheirResults)
{
    const struct
    {
        // The low four bits choose the buttons and the next four the icon. 0x24 is icon 2, the
        // question mark, with button set 4, Yes and No; 0x10F leaves icon 0 and button set 15.
        UINT type;
        int icon; // 0: none
        std::vector<std::string> captions;
        std::vector<int> results;
    } cases[] = {
        {0x00, 0, {"OK"}, {IDOK}},
        {0x11, IDC_MESSAGE_ICON_STOP, {"OK", "Cancel"}, {IDOK, IDCANCEL}},
        {0x22, IDC_MESSAGE_ICON_QUESTION, {"&Abort", "&Retry", "&Ignore"}, {IDABORT, IDRETRY, IDIGNORE}},
        {0x33, IDC_MESSAGE_ICON_WARNING, {"&Yes", "&No", "Cancel"}, {IDYES, IDNO, IDCANCEL}},
        {0x24, IDC_MESSAGE_ICON_QUESTION, {"&Yes", "&No"}, {IDYES, IDNO}},
        {0x45, IDC_MESSAGE_ICON_INFORMATION, {"&Retry", "Cancel"}, {IDRETRY, IDCANCEL}},
        {0x56, 0, {}, {}},
        {0x10F, 0, {}, {}}, // bits above the icon are ignored, part 15 shows nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
        // Each shown button, pressed in turn, returns its result.
        for (std::size_t pressed = 0; pressed <= c.results.size(); ++pressed)
        {
            CMessageDialog dialog(nullptr, "Delete the page?", c.type);
            korvo::test::ModalSteps steps;
            // The step is queued before DoModal, which does not return until the dialog has
            // closed. The checks and the press therefore have to run from inside the modal loop,
            // and each step must end by closing the dialog.
            steps.Add([&] {
                for (int icon : kIcons)
                    EXPECT_EQ(Visible(dialog, icon), icon == c.icon) << icon;
                for (std::size_t i = 0; i < 3; ++i)
                {
                    const bool shown = i < c.captions.size();
                    EXPECT_EQ(Visible(dialog, kButtons[i]), shown) << i;
                    if (!shown)
                        continue;
                    CString caption;
                    dialog.GetDlgItemText(kButtons[i], caption);
                    EXPECT_EQ(std::string(caption), c.captions[i]);
                }
                CString text;
                dialog.GetDlgItemText(IDC_MESSAGE_TEXT, text);
                EXPECT_EQ(text, "Delete the page?");
                if (!c.captions.empty())
                {
                    // The shown group sits in the middle of the client area (within a pixel
                    // of the halving).
                    RECT client{};
                    dialog.GetClientRect(&client);
                    const RECT first = ClientRectOf(dialog, kButtons[0]);
                    const RECT last = ClientRectOf(dialog, kButtons[c.captions.size() - 1]);
                    // The gap on the left is compared with the gap on the right. When the space
                    // left over is odd, halving it makes the two differ by one pixel.
                    EXPECT_LE(std::abs(first.left - (client.right - last.right)), 1);
                }
                if (pressed == 0 && c.type == 0x24)
                    korvo::test::SaveScreenshot(dialog.m_hWnd, "message_dialog_0x24.png");
                if (pressed < c.results.size())
                    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(kButtons[pressed], BN_CLICKED), 0);
                else
                    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            });
            const INT_PTR result = dialog.DoModal();
            EXPECT_EQ(result, pressed < c.results.size() ? c.results[pressed] : IDCANCEL);
        }
    }
}

TEST_F(MessageDialogTest, EscapeCancelsAndTheShowFunctionsTakeAStringOrAText)
{
    korvo::test::ModalSteps steps;
    CString shown;
    // The show functions create their dialog themselves, so the step finds it as the active
    // window.
    steps.Add([&] {
        HWND active = ::GetActiveWindow();
        ASSERT_NE(active, nullptr);
        CWnd::FromHandle(active)->GetDlgItemText(IDC_MESSAGE_TEXT, shown);
        EXPECT_TRUE(SimulateKey(active, VK_ESCAPE));
    });
    // Type 0x24 has Yes and No but no Cancel, and Escape still returns IDCANCEL. The text comes
    // from a string resource and keeps its ampersand.
    EXPECT_EQ(ShowMessageDialogId(nullptr, IDS_MESSAGE_YES, 0x24, -1), IDCANCEL);
    EXPECT_EQ(shown, "&Yes");
    steps.Add([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        dialog->GetDlgItemText(IDC_MESSAGE_TEXT, shown);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MESSAGE_BUTTON1, BN_CLICKED), 0);
    });
    // 0x14 is the stop icon with Yes and No, so the first button returns IDYES.
    EXPECT_EQ(ShowMessageDialog(nullptr, "Stop run mode?", 0x14), IDYES);
    EXPECT_EQ(shown, "Stop run mode?");
}
} // namespace
