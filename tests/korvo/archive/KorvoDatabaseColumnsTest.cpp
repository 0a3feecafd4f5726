#include "korvo/archive/detail/KorvoDatabaseColumns.h"

#include <gtest/gtest.h>

#include <string>

// A refused name from the records goes into a log line: its control characters must not break
// the line and start a forged one.
TEST(KorvoDatabaseColumnsTest, APrintableNameStaysOnOneLine)
{
    const struct
    {
        std::string name;
        const char* shown;
    } cases[] = {{"LEVEL", "LEVEL"},   {"FORGED\nArchive database: ok", "FORGED?Archive database: ok"},
                 {"A\rB\tC", "A?B?C"}, {std::string("D\x7F") + "E", "D?E"},
                 {"Průtok", "Průtok"}, {"", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(std::string(ArchiveColumns::PrintableName(c.name.c_str()).GetString()), c.shown);
    }
    EXPECT_EQ(std::string(ArchiveColumns::PrintableName(nullptr).GetString()), "");
}
