// Message boxes: what a hook sees and answers (text, caption, button set, icon, owner), texts
// by string id, the default answers, a box that no hook answers on the offscreen platform,
// and CException::ReportError showing its text in a box.
#include "platform/ui/MessageBox.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace message_box_test
{
TEST(MessageBoxTest, TheHookSeesTheBoxAndItsAnswerIsTheResult)
{
    // The recorder gives IDNO to every box, including the two MB_OK boxes below that have no such
    // button, so a matching result shows that the hook's answer is passed through unchecked
    // against the button set.
    MessageBoxRecorder boxes(IDNO);
    CNotifyLog owner;
    ASSERT_TRUE(owner.Make());
    EXPECT_EQ(::MessageBox(owner.m_hWnd, "Save the changes?", "Korvo", MB_YESNOCANCEL | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(owner.MessageBox("Plain", nullptr, MB_OK), IDNO);
    EXPECT_EQ(::MessageBox(nullptr, "No caption", nullptr, MB_OK), IDNO);
    // Stops the test here if a box went missing, since the lines below index the requests in call
    // order.
    ASSERT_EQ(boxes.requests.size(), 3u);
    EXPECT_EQ(boxes.requests[0].owner, owner.m_hWnd);
    EXPECT_EQ(boxes.requests[0].text, "Save the changes?");
    EXPECT_EQ(boxes.requests[0].caption, "Korvo");
    EXPECT_EQ(boxes.requests[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
    EXPECT_EQ(boxes.requests[0].type & MB_ICONMASK, MB_ICONQUESTION);
    // The member function falls back to the application's name, which depends on whether this
    // process has one, so the expected caption is worked out at run time. The global function goes
    // straight to "Error".
    EXPECT_EQ(boxes.requests[1].caption, AfxGetAppName() ? AfxGetAppName() : "Error");
    EXPECT_EQ(boxes.requests[2].caption, "Error");
}

TEST(MessageBoxTest, AfxMessageBoxTakesItsTextFromTheResourceModule)
{
    EnglishResources english;
    MessageBoxRecorder boxes(IDOK);
    EXPECT_EQ(AfxMessageBox(AFX_IDP_PARSE_INT, MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(AfxMessageBox("Bad value"), IDOK);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[0].text, "Enter a whole number.");
    // No help id was passed, so the string id doubles as one.
    EXPECT_EQ(boxes.requests[0].helpId, static_cast<UINT>(AFX_IDP_PARSE_INT));
    EXPECT_EQ(boxes.requests[1].text, "Bad value");
    EXPECT_EQ(boxes.requests[1].type, MB_OK);
}

TEST(MessageBoxTest, WithoutAHookTheOffscreenBoxAnswersWithItsDefaultButton)
{
    struct Case
    {
        UINT type;
        int result;
    };
    // The default-button flag picks by position in the set: MB_YESNOCANCEL with MB_DEFBUTTON3
    // lands on the third button and gives IDCANCEL.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONEXCLAMATION, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        // A default button beyond the set is the first one.
        {MB_OK | MB_DEFBUTTON3, IDOK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The computed default and the answer of a real box must agree for each type.
        EXPECT_EQ(MessageBoxDefaultResult(c.type), c.result);
        EXPECT_EQ(::MessageBox(nullptr, "offscreen", "test", c.type), c.result);
    }
    EXPECT_TRUE(::MessageBeep(MB_ICONEXCLAMATION));
    EXPECT_TRUE(::MessageBeep(0xFFFFFFFF));
}

TEST(MessageBoxTest, AnExceptionReportsItsTextInABox)
{
    MessageBoxRecorder boxes(IDOK);
    CUserException stopped;
    stopped.ReportError(MB_OK | MB_ICONSTOP);
    ASSERT_EQ(boxes.requests.size(), 1u);
    // Compared with the exception's own text, so the check holds whatever language the resources
    // are in.
    EXPECT_EQ(boxes.requests[0].text, stopped.GetErrorText());
    EXPECT_EQ(boxes.requests[0].type, MB_OK | MB_ICONSTOP);
    // Without a type the box warns.
    stopped.ReportError();
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[1].type, MB_OK | MB_ICONEXCLAMATION);
}
TEST(MessageBoxTest, ABeepHookHearsEverySoundAndCanBePutBack)
{
    std::vector<UINT> heard;
    // The hook holds a reference to the local vector, so the previous hook has to be restored
    // before this test returns.
    const MessageBeepHook before = SetMessageBeepHook([&heard](UINT type) { heard.push_back(type); });
    EXPECT_TRUE(::MessageBeep(MB_ICONASTERISK));
    EXPECT_TRUE(::MessageBeep(0xFFFFFFFF));
    EXPECT_EQ(heard, (std::vector<UINT>{MB_ICONASTERISK, 0xFFFFFFFF}));
    // Setting a hook hands back the one it replaces, here the non-empty lambda. The beep after it
    // no longer reaches the vector, whose size stays at 2.
    const MessageBeepHook ours = SetMessageBeepHook(before);
    EXPECT_TRUE(static_cast<bool>(ours));
    EXPECT_TRUE(::MessageBeep(MB_OK));
    EXPECT_EQ(heard.size(), 2u);
}
} // namespace message_box_test
