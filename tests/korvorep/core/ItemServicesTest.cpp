// The services the report items use: the token reader that continues its split, the dialog
// number read and held to its range (a text that is no number keeps the value), and values
// formatted by display masks, held to 1024 bytes without cutting a character.
#include "korvorep/core/ItemServices.h"

#include "platform/ui/Edit.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ItemServicesTest, TheTokenReaderContinuesItsSplit)
{
    const struct
    {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens; // then "" for ever
    } cases[] = {
        {"Pump1  Valve2 Tank", " ", {"Pump1", "Valve2", "Tank"}},
        {"  leading and trailing  ", " ", {"leading", "and", "trailing"}},
        {"a,b;;c", ",;", {"a", "b", "c"}},
        {"", " ", {}},
        {"   ", " ", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> read;
        for (CString token = GetNextToken(c.text, c.delimiters); !token.IsEmpty();
             token = GetNextToken(nullptr, c.delimiters))
            read.push_back(token.Str());
        EXPECT_EQ(read, c.tokens);
        EXPECT_TRUE(GetNextToken(nullptr, c.delimiters).IsEmpty()) << "ended splits stay ended";
    }
    // A new text starts a new split even when the last one was not read to its end.
    EXPECT_EQ(GetNextToken("x y"), "x");
    EXPECT_EQ(GetNextToken("p q"), "p");
    EXPECT_EQ(GetNextToken(nullptr), "q");
}

TEST(ItemServicesTest, ADialogNumberIsHeldToItsRangeAndShownAsStored)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 32), &parent, 77));
    const struct
    {
        const char* typed;
        BOOL isSigned;
        WORD before;
        WORD stored;
        const char* shown;
    } cases[] = {
        {"250", FALSE, 1, 250, "250"},
        {"70000", FALSE, 1, 1000, "1000"},
        {"3", FALSE, 9, 10, "10"},
        {"-20", TRUE, 0, static_cast<WORD>(-20), "-20"},
        {"-900", TRUE, 0, static_cast<WORD>(-100), "-100"},
        {"12 ", FALSE, 0, 12, "12"},
        // Not a number, or a sign where none is taken: the value stays and is shown again.
        {"-5", FALSE, 40, 40, "40"},
        {"twelve", FALSE, 40, 40, "40"},
        {"12a", FALSE, 40, 40, "40"},
        {"", TRUE, static_cast<WORD>(-3), static_cast<WORD>(-3), "-3"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        edit.SetWindowText(c.typed);
        WORD value = c.before;
        ReadClampedDlgWord(&parent, 77, value, c.isSigned, c.isSigned ? -100 : 10, 1000);
        EXPECT_EQ(value, c.stored);
        CString shown;
        edit.GetWindowText(shown);
        EXPECT_EQ(shown, c.shown);
    }
    WORD untouched = 5;
    ReadClampedDlgWord(nullptr, 77, untouched, FALSE, 0, 10);
    EXPECT_EQ(untouched, 5);
    parent.DestroyWindow();
}

TEST(ItemServicesTest, ValuesByDisplayMaskAreHeldTo1024BytesOnCharacterBoundaries)
{
    CString text;
    FormatLongToString(text, 42, "0000");
    EXPECT_EQ(text, "0042");
    FormatLongToString(text, 255, "\"0x\"XX");
    EXPECT_EQ(text, "0xFF");
    FormatDoubleToString(text, 2.5, "0.00");
    EXPECT_EQ(text, "2.50");

    // 1500 places: the text is cut at 1024 bytes.
    FormatLongToString(text, 7, std::string(1500, '0').c_str());
    EXPECT_EQ(text.GetLength(), 1024);
    // A two-byte character across the limit is left out whole.
    std::string mask = "a";
    for (int i = 0; i < 600; ++i)
        mask += "\xC3\xA9"; // é
    mask += "0";
    FormatLongToString(text, 1, mask.c_str());
    EXPECT_EQ(text.GetLength(), 1023);
    EXPECT_EQ(text.Str(), mask.substr(0, 1023));
    FormatDoubleToString(text, 1.0, mask.c_str());
    EXPECT_EQ(text.GetLength(), 1023);
}
