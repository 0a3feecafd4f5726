// Number texts for display, the plain-text clipboard copy, the message pump, and the range
// fills of the trend buffers.
#include "korvo/util/SharedUtilities.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/MyArrays.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Profile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// What CF_TEXT holds now, as bytes of its block; "<none>" when there is no such block.
std::string ClipboardBlock(HWND owner)
{
    // A failed open gets its own text, so a clipboard still held by another window is not mistaken
    // for one without a CF_TEXT block.
    if (!::OpenClipboard(owner))
        return "<closed>";
    std::string bytes = "<none>";
    if (HANDLE block = ::GetClipboardData(CF_TEXT))
    {
        const auto* data = static_cast<const char*>(::GlobalLock(block));
        // The + 1 takes the terminating zero into the string, so expected values must spell it
        // out: "kept" is compared as five bytes. Anything after the first zero is not seen.
        bytes.assign(data, data + std::strlen(data) + 1);
        ::GlobalUnlock(block);
    }
    ::CloseClipboard();
    return bytes;
}

class RecordingWnd : public CWnd
{
public:
    std::vector<UINT> seen;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Creating a window already sends system messages through here. Recording only from
        // WM_USER up keeps `seen` empty until the test posts its own.
        if (message >= WM_USER)
            seen.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
} // namespace

TEST(SharedUtilitiesTest, NumbersAsTheGeneralFormatWithTheUsersSeparatorWhenAskedFor)
{
    struct Case
    {
        double value;
        bool isFloat;
        const char* point;
        const char* comma;
    };
    // Six significant digits with trailing zeros dropped, and an exponent below 1e-4 or from 1e6
    // up: 0.0001 stays fixed while 1e-5 becomes 1e-05, and 123456789 is rounded to 1.23457e+08.
    // Texts without a decimal point are the same in both columns.
    const Case cases[] = {
        {0.1, true, "0.1", "0,1"},
        {100.0, false, "100", "100"},
        {1e-5, false, "1e-05", "1e-05"},
        {0.0001, false, "0.0001", "0,0001"},
        {123456789.0, false, "1.23457e+08", "1,23457e+08"},
        {123456.0, true, "123456", "123456"},
        {-2.5, true, "-2.5", "-2,5"},
        {0.0, false, "0", "0"},
    };
    // The comma is in the profile during both passes, so the first pass also shows that FALSE
    // gives a point regardless of the user's setting.
    ASSERT_TRUE(WriteProfileString("intl", "sDecimal", ","));
    for (const bool useLocale : {false, true})
    {
        ReadDecimalSeparator(useLocale ? TRUE : FALSE);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.value) + (useLocale ? " regional" : " point"));
            // The old content shows that the functions replace the text and do not append to it.
            CString text = "old";
            if (c.isFloat)
                FloatToString(static_cast<float>(c.value), text);
            else
                DoubleToString(c.value, text);
            EXPECT_EQ(std::string(text), useLocale ? c.comma : c.point);
        }
    }
    // The separator is shared state that the conversions pick up without a parameter, and the last
    // pass leaves it at the comma. Without the reset it would reach later tests in the same
    // process.
    ResetLocaleFormats();
}

TEST(SharedUtilitiesTest, TextGoesToTheClipboardAsOneZeroTerminatedBlock)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    struct Case
    {
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"line\tcell\r\n", std::string("line\tcell\r\n") + '\0'},
        {"Přehled", std::string("Přehled") + '\0'},
        {"", std::string(1, '\0')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CopyTextToClipboard(owner.m_hWnd, c.text);
        EXPECT_EQ(ClipboardBlock(owner.m_hWnd), c.expected);
        // Windows makes the window that opened the clipboard its owner when it is emptied, so this
        // holds only if the copy emptied it under the handle passed in.
        EXPECT_EQ(::GetClipboardOwner(), owner.m_hWnd);
    }
    // A null text leaves the clipboard as it was.
    CopyTextToClipboard(owner.m_hWnd, "kept");
    CopyTextToClipboard(owner.m_hWnd, nullptr);
    EXPECT_EQ(ClipboardBlock(owner.m_hWnd), std::string("kept") + '\0');

    // A clipboard that another window holds open keeps what it had.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ASSERT_TRUE(::OpenClipboard(other.m_hWnd));
    CopyTextToClipboard(owner.m_hWnd, "lost");
    // The other window must close the clipboard before the check, or ClipboardBlock itself could
    // not open it and would return "<closed>".
    ASSERT_TRUE(::CloseClipboard());
    EXPECT_EQ(ClipboardBlock(owner.m_hWnd), std::string("kept") + '\0');
}

TEST(SharedUtilitiesTest, ThePumpHandlesWhatWaitsAndReturnsAtOnceWhenNothingDoes)
{
    RecordingWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "pump", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Takes out whatever creating the window left in the queue, so that the next call really meets
    // an empty one.
    AfxPumpWaitingMessages();
    // Nothing queued: it returns without waiting (a wait would hang this test).
    PumpWaitingMessages();
    EXPECT_TRUE(window.seen.empty());

    // PostMessage only queues; the window procedure sees these two when the pump dispatches them,
    // in the order they were posted.
    ASSERT_TRUE(window.PostMessage(WM_USER + 1));
    ASSERT_TRUE(window.PostMessage(WM_USER + 2));
    PumpWaitingMessages();
    EXPECT_EQ(window.seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(AfxIsMessagePending());
}

TEST(SharedUtilitiesTest, RangeFillsWriteExactlyTheirRange)
{
    CMyByteArray bytes;
    bytes.SetSize(8);
    // The arguments are start, value, count: three bytes from index 2, so 2 to 4 change. The zeros
    // expected around them come from SetSize.
    bytes.FillRange(2, 0xAB, 3);
    const BYTE expectedBytes[8] = {0, 0, 0xAB, 0xAB, 0xAB, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.GetData(), expectedBytes, 8), 0);
    bytes.FillRange(8, 0xCD, 0); // empty at the end
    bytes.FillRange(0, 0x11, 8);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[7], 0x11);

    CMyDWordArray words;
    // ZeroRange could not be told from doing nothing on a fresh array, so all bits are set first.
    // Clearing three words from index 1 must leave words 0 and 4 as they are.
    words.SetSize(5);
    for (int i = 0; i < 5; ++i)
        words[i] = 0xFFFFFFFFu;
    words.ZeroRange(1, 3);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[3], 0u);
    EXPECT_EQ(words[4], 0xFFFFFFFFu);
}

TEST(SharedUtilitiesTest, RangesOutsideTheArrayWriteNothing)
{
    struct Case
    {
        int start;
        int count;
        bool within;
    };
    // An empty range may start at the end (8, 0) but not beyond it (9, 0). In the last two cases
    // start + count exceeds the largest int; a wrapped negative sum would look smaller than 8, so
    // the check must not rely on that sum.
    const Case cases[] = {
        {0, 8, true},   {8, 0, true},  {7, 1, true},           {7, 2, false},          {-1, 1, false},
        {0, -1, false}, {9, 0, false}, {1, 0x7FFFFFFF, false}, {0x7FFFFFFF, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count));
        EXPECT_EQ(RangeWithin(c.start, c.count, 8), c.within);
    }
    // A debug build stops at the check; a release build leaves the array untouched.
    CMyByteArray bytes;
    bytes.SetSize(4);
    // 3 + 2 passes the end at 4. Index 3 alone would be valid, yet it must stay 0: a range that
    // does not fit is dropped whole, not cut to size.
    EXPECT_DEBUG_DEATH(bytes.FillRange(3, 0xFF, 2), "outside the array");
    EXPECT_EQ(bytes[3], 0);
    CMyDWordArray words;
    words.SetSize(4);
    EXPECT_DEBUG_DEATH(words.ZeroRange(-1, 2), "outside the array");
}
