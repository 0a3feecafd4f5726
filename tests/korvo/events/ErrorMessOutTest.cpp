// The alarm window's record of an event: what its constructor sets from the definition, and its
// shown text.
#include "korvo/events/ErrorMessOut.h"

#include "korvo/model/ErrorMessage.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/base/Profile.h"
#include "platform/base/Time.h"

#include <gtest/gtest.h>

namespace
{
// Runs event records through two checks: a table of definition kinds and flags against the state a
// new record starts in, and the text builder under both clock settings. The first constructs a
// fresh definition and record per row; the second needs no record, since the text comes from a
// static call.
TEST(ErrorMessOutTest, TheDefinitionDecidesActiveAndAcknowledged)
{
    // Range, HiHi and LoLo start active whatever the flag; acknowledged is simply the flag's
    // inverse, so HiHi without it starts both active and acknowledged.
    const struct
    {
        BYTE kind;
        bool asksAcknowledgement;
        bool active;
        bool acknowledged;
    } cases[] = {
        {CErrorMessage::kKindRange, true, true, false},
        {CErrorMessage::kKindChange, true, false, false},
        {CErrorMessage::kKindIncrease, false, false, true},
        {CErrorMessage::kKindDecrease, true, false, false},
        {CErrorMessage::kKindHiHi, false, true, true},
        {CErrorMessage::kKindLoLo, true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " asks " << c.asksAcknowledgement);
        CErrorMessage definition;
        definition.m_kind = c.kind;
        definition.m_flags = c.asksAcknowledgement ? CErrorMessage::kFlagAcknowledge : 0;
        const CErrorMessOut record(&definition, "text", 1000, 3, TRUE, 42);
        EXPECT_EQ(record.m_active != 0, c.active);
        EXPECT_EQ(record.m_acknowledged != 0, c.acknowledged);
        // Zero even for kinds that start inactive or records that start acknowledged.
        EXPECT_EQ(record.m_endTime, 0);
        EXPECT_EQ(record.m_acknowledgeTime, 0);
        EXPECT_EQ(record.m_raiseTime, 1000);
        EXPECT_EQ(record.m_cycleSequence, 3);
        EXPECT_TRUE(record.m_repeatReminder);
        EXPECT_EQ(record.m_lineNumber, 42);
        // Compared by address: the record points at the caller's definition, which is declared
        // first and so outlives it.
        EXPECT_EQ(record.m_pDefinition, &definition);
        EXPECT_EQ(record.m_text, "text");
    }
}

TEST(ErrorMessOutTest, TheTextIsTheRaiseTimeAndTheMessage)
{
    // An afternoon hour, so the two clocks differ: 14 against 02 PM.
    const LONGLONG time = CTime(2024, 3, 5, 14, 7, 9).GetTime();
    for (const char* clock : {"1", "0"})
    {
        WriteProfileString("intl", "iTime", clock);
        WriteProfileString("intl", "sTime", ":");
        // Must follow the profile writes, so each pass formats with its own clock.
        BuildLocaleFormats();
        EXPECT_EQ(CErrorMessOut::MakeText(time, "Boiler pressure high"),
                  *clock == '1' ? "14:07:09 - Boiler pressure high" : "02:07:09 PM - Boiler pressure high");
    }
}
} // namespace
