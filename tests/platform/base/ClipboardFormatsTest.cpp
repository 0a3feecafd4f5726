// Registered format numbers follow the installation they belong to.
#include "platform/base/ClipboardFormats.h"

#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(ClipboardFormatsTest, AnotherInstallationHasNumbersOfItsOwn)
{
    const UINT first = RegisterClipboardFormatA("Korvo first");
    const UINT second = RegisterClipboardFormatA("Korvo second");
    EXPECT_EQ(second, first + 1);
    // A program that moves to another installation reads that one's table, not what it knew.
    const std::string other = korvo::test::NewTestFolder();
    const std::string previous = std::getenv("KORVO_REGISTRY");
    ::setenv("KORVO_REGISTRY", other.c_str(), 1);
    EXPECT_EQ(RegisterClipboardFormatA("Korvo second"), 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("Korvo first"), 0xC001u);
    EXPECT_EQ(RegisteredClipboardFormatName(0xC000), "Korvo second");
    ::setenv("KORVO_REGISTRY", previous.c_str(), 1);
    EXPECT_EQ(RegisterClipboardFormatA("Korvo second"), second);
    EXPECT_EQ(RegisteredClipboardFormatName(first), "Korvo first");
}
