// Message definitions: the definitions generated from a variable's limits, the evaluation of
// every kind with the enabled message groups (events raised and ended through a fake event
// window), the event text, and the stored forms: the newest record, every older layout of
// the project files, the archive form and damaged records.
#include "korvo/model/ErrorMessage.h"

#include "korvo/model/EventWindowLink.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// Takes the place of the event window and records the calls a definition makes, in order. Adding
// reports nothing back, while ending returns found, which lets a test play a window that no longer
// has the event. Through the fixture's Evaluate the log becomes part of one short result string.
class FakeEventWindow : public EventWindowLink
{
public:
    void AddEvent(CErrorMessage& definition) override { log.push_back("add"); }
    BOOL EndEvent(CErrorMessage& definition) override
    {
        log.push_back("end");
        return found;
    }
    std::vector<std::string> log;
    BOOL found = TRUE;
};

// Serves eight consecutive ids from the base and refuses all others. The id is part of the text,
// so a test sees which one the definition asked for.
BOOL LimitTexts(UINT id, CString& out)
{
    if (id < CErrorMessage::kLimitTextBase || id > CErrorMessage::kLimitTextBase + 7)
        return FALSE;
    out = FormatString("limit text %u", id);
    return TRUE;
}

// Each test gets a named variable of good quality, the fake window installed and the limit texts
// in place. Definitions built in a test point to m_variable without owning it.
class ErrorMessageTest : public testing::Test
{
protected:
    ErrorMessageTest()
    {
        m_installedEvents.emplace(&m_events);
        // The string loader is shared by the whole process, so the earlier one is kept here and
        // put back by the destructor; otherwise later tests would get these texts.
        m_previousLoader = GetStringLoader();
        SetStringLoader(LimitTexts);
        m_variable.PMakerType = 0x81;
        m_variable.SetText(kPMakerName, "TANK_LEVEL");
        m_variable.SetStoredQuality(0xC0);
    }
    ~ErrorMessageTest() override
    {
        SetStringLoader(m_previousLoader);
    }

    // Sets the quality again with every value, so a step after an invalid one starts from a valid
    // variable.
    void Value(LONG value)
    {
        m_variable.SetLong(value);
        m_variable.SetStoredQuality(0xC0);
    }

    // Evaluates and returns the result together with what reached the event window.
    std::string Evaluate(CErrorMessage& definition, WORD groups = 0xFFFF)
    {
        // The log is cleared first, so the string shows this evaluation alone. "T add" means the
        // result was TRUE and an event was raised; "F end" means ending was tried but the window
        // did not find the event.
        m_events.log.clear();
        const BOOL result = definition.Evaluate(groups);
        std::string out = result ? "T" : "F";
        for (const std::string& call : m_events.log)
            out += " " + call;
        return out;
    }

    // The version has to be set before the load, since the record does not contain it. Returning a
    // copy makes the load tests check the copy constructor as well.
    static CErrorMessage Load(int version, const Bytes& bytes)
    {
        SetProjectFileVersion(version);
        CErrorMessage definition;
        LoadBytes(definition, bytes);
        return CErrorMessage(definition);
    }

    FakeEventWindow m_events;
    // Declared after m_events and so destroyed before it: the seam lets go of the fake window
    // while that still exists.
    std::optional<CSeam<EventWindowLink>::CScoped> m_installedEvents;
    StringLoader m_previousLoader = nullptr;
    CPMaker m_variable;
};

std::vector<std::string> TextsOf(const CErrorMessage& definition)
{
    std::vector<std::string> texts;
    for (int i = 0; i < definition.GetTexts().GetSize(); ++i)
        texts.push_back(definition.GetText(i));
    return texts;
}
} // namespace

TEST_F(ErrorMessageTest, DefaultsAndGeneratedLimitDefinitions)
{
    CErrorMessage blank;
    // 0x7D is the sum of value type 1 (long), class 3 shifted left by 2, 0x10 for archive, 0x20
    // for acknowledge and 0x40 for the text from the variable. The bit 0x80, end when invalid, is
    // off.
    EXPECT_EQ(blank.m_flags, 0x7D);
    EXPECT_EQ(blank.m_options, 0x02);
    EXPECT_EQ(blank.m_kind, 0);
    EXPECT_EQ(blank.GetValueType(), kValueLong);
    EXPECT_EQ(blank.GetEventClass(), 3);
    EXPECT_EQ(CRuntimeClass::FromName("CErrorMessage"), RUNTIME_CLASS(CErrorMessage));

    m_variable.Flags.ConstType = kValueFloat;
    // Three of the four limit messages are switched on. The lower warning is not, so three
    // definitions are expected and kind 6 is absent from the list.
    m_variable.Flags.CritMessLo = 1;
    m_variable.Flags.WarnMessHi = 1;
    m_variable.Flags.CritMessHi = 1;
    m_variable.Flags.WarningLevel = 1;
    m_variable.Flags.CriticalLevel = 2;
    m_variable.Flags.ConfirmWarn = 1;
    m_variable.Flags.EffectOnCrit = 1;
    m_variable.Flags.ArchiveMess = 1;
    m_variable.Flags.EndEessIfInvalid = 1;
    // The group has more than 16 bits on purpose: the definition's mask keeps the low 16, so
    // 0x12345 becomes 0x2345.
    m_variable.PMakerGroup = 0x12345;
    m_variable.PMakerID = 4711;
    CObArray definitions;
    CErrorMessage::AppendLimitMessages(m_variable, definitions);
    ASSERT_EQ(definitions.GetSize(), 3);
    // The order of the list is lower critical, upper warning, upper critical, which is not the
    // order of the kind numbers.
    const BYTE kinds[] = {7, 5, 4};
    // Float, class, archive, acknowledge (warnings only), text from the variable, end when
    // invalid; counted for the critical ones.
    const BYTE flags[] = {0x02 | 2 << 2 | 0x10 | 0x40 | 0x80, 0x02 | 1 << 2 | 0x10 | 0x20 | 0x40 | 0x80,
                          0x02 | 2 << 2 | 0x10 | 0x40 | 0x80};
    const BYTE options[] = {0x06, 0x04, 0x06};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        auto* definition = static_cast<CErrorMessage*>(definitions.GetAt(i));
        EXPECT_EQ(definition->m_kind, kinds[i]);
        EXPECT_EQ(definition->m_flags, flags[i]);
        EXPECT_EQ(definition->m_options, options[i]);
        EXPECT_EQ(definition->m_groupMask, 0x2345);
        EXPECT_EQ(definition->m_variableId, 4711u);
        EXPECT_STREQ(definition->GetText(CErrorMessage::kTextKey), "TANK_LEVEL");
        EXPECT_EQ(definition->GetVariable(), &m_variable);
        // The array holds plain pointers and does not delete them; whoever asked for the
        // definitions has to.
        delete definition;
    }
    // A text variable's definitions compare as long.
    m_variable.Flags.ConstType = kValueText;
    CErrorMessage text(m_variable, CErrorMessage::kKindLo);
    EXPECT_EQ(text.GetValueType(), kValueLong);
}

TEST_F(ErrorMessageTest, LimitDefinitionsRaiseAndEndOnStrictLimits)
{
    m_variable.Flags.ConstType = kValueFloat;
    m_variable.Hi.SetFloat(100.0f);
    CErrorMessage hi(m_variable, CErrorMessage::kKindHi);
    // The definition keeps its state from step to step. 100 itself does not violate the limit,
    // while 100.0001 does, being a different float. At 120 the condition merely continues, so
    // nothing is reported. Back at exactly 100 the event ends at once, without any margin.
    const struct
    {
        float value;
        const char* result;
    } steps[] = {{50.0f, "F"},  {100.0f, "F"},     {100.0001f, "T add"},
                 {120.0f, "F"}, {100.0f, "T end"}, {100.5f, "T add"}};
    for (const auto& step : steps)
    {
        m_variable.SetFloat(step.value);
        EXPECT_EQ(Evaluate(hi), step.result) << step.value;
    }
    // A limit already violated at the first evaluation raises at once.
    CErrorMessage fresh(m_variable, CErrorMessage::kKindHi);
    EXPECT_EQ(Evaluate(fresh), "T add");
}

TEST_F(ErrorMessageTest, GroupMaskDecidesWhatIsRaised)
{
    m_variable.LoLo.SetLong(0);
    CErrorMessage loLo(m_variable, CErrorMessage::kKindLoLo);
    // The mask 4 shares no bit with the groups 3, so nothing is raised; with 6 it shares bit 4.
    loLo.m_groupMask = 0x0004;
    Value(-1);
    EXPECT_EQ(Evaluate(loLo, 0x0003), "F");
    EXPECT_EQ(loLo.GetState() & 3, 3); // the condition is kept silently
    Value(5);
    m_events.found = FALSE;
    // Ending does not ask whether an event was ever raised or whether the groups match. The window
    // is called, and its answer, here not found, becomes the result.
    EXPECT_EQ(Evaluate(loLo, 0x0003), "F end");
    Value(-1);
    EXPECT_EQ(Evaluate(loLo, 0x0006), "T add");
    Value(5);
    m_events.found = TRUE;
    // The groups 3 would not allow raising, yet the event raised under 6 is ended. An event must
    // not stay open because its group has been switched off meanwhile.
    EXPECT_EQ(Evaluate(loLo, 0x0003), "T end");
    // A mask of 0 means no restriction: the event is raised even with no group enabled.
    loLo.m_groupMask = 0;
    Value(-1);
    EXPECT_EQ(Evaluate(loLo, 0), "T add");
}

TEST_F(ErrorMessageTest, RangeDefinitions)
{
    CErrorMessage range;
    range.SetVariable(&m_variable);
    // A lower bound above the upper one turns the test round. With 10 and 0 the values 1 and 5 are
    // active, while 0, 10 and whatever lies outside are not.
    range.m_rangeLow.SetLong(10);
    range.m_rangeHigh.SetLong(0); // an excluded band: active strictly between 0 and 10
    const struct
    {
        LONG value;
        const char* result;
    } steps[] = {{5, "T add"}, {15, "T end"}, {-1, "F"}, {0, "F"}, {1, "T add"}, {10, "T end"}};
    for (const auto& step : steps)
    {
        Value(step.value);
        EXPECT_EQ(Evaluate(range), step.result) << step.value;
        // The activation value follows each evaluated value, including the steps that raise or end
        // nothing.
        EXPECT_EQ(range.m_activationValue.Long(), step.value);
    }
    // Bounds in the usual order make the definition active outside them, so 11 violates the upper
    // bound of 10.
    range.m_rangeLow.SetLong(0);
    range.m_rangeHigh.SetLong(10);
    Value(11);
    EXPECT_EQ(Evaluate(range), "T add");

    // Invalid: kept, unless the definition ends with its variable's validity.
    m_variable.SetStoredQuality(0x00);
    // The event raised by 11 stays open while the variable is invalid; just the state bit records
    // the invalidity.
    EXPECT_EQ(Evaluate(range), "F");
    EXPECT_TRUE(range.GetState() & CErrorMessage::kStateVariableInvalid);
    range.m_flags |= CErrorMessage::kFlagEndIfInvalid;
    EXPECT_EQ(Evaluate(range), "T end");
    Value(11);
    // The end by invalidity has reset the condition, so the same value 11 raises a new event.
    EXPECT_EQ(Evaluate(range), "T add");
}

TEST_F(ErrorMessageTest, ChangeIncreaseAndDecrease)
{
    CErrorMessage change;
    change.m_kind = CErrorMessage::kKindChange;
    change.SetVariable(&m_variable);
    // The copies are taken after SetVariable and so share the variable, but before any evaluation,
    // so each keeps its own previous value.
    CErrorMessage increase(change);
    increase.m_kind = CErrorMessage::kKindIncrease;
    CErrorMessage decrease(change);
    decrease.m_kind = CErrorMessage::kKindDecrease;

    struct Step
    {
        LONG value;
        bool valid;
        const char* change;
        const char* increase;
        const char* decrease;
    };
    // The first value merely sets the base for comparison. Each later difference raises again,
    // without an end in between. After the invalid step the base is taken anew: 7 is silent
    // although it differs from the last valid value 1, and 8 is then compared with 7.
    const Step steps[] = {
        {0, true, "F", "F", "F"},         {2, true, "T add", "T add", "F"}, {2, true, "F", "F", "F"},
        {1, true, "T add", "F", "T add"}, {9, false, "F", "F", "F"},        {7, true, "F", "F", "F"},
        {8, true, "T add", "T add", "F"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.value);
        Value(step.value);
        if (!step.valid)
            m_variable.SetStoredQuality(0x00);
        EXPECT_EQ(Evaluate(change), step.change);
        EXPECT_EQ(Evaluate(increase), step.increase);
        EXPECT_EQ(Evaluate(decrease), step.decrease);
    }
    // Groups that are not enabled keep it silent; nothing ends a change.
    change.m_groupMask = 0x0010;
    Value(100);
    // The value does change from 8 to 100, but the mask 0x10 and the groups 0x01 have no bit in
    // common.
    EXPECT_EQ(Evaluate(change, 0x0001), "F");
}

TEST_F(ErrorMessageTest, NothingToEvaluateWithoutANumericVariable)
{
    CErrorMessage none;
    // Without a variable the evaluation has to return before it reads a value or a quality.
    EXPECT_EQ(Evaluate(none), "F");
    m_variable.Flags.ConstType = kValueText;
    CErrorMessage text(m_variable, CErrorMessage::kKindHi);
    EXPECT_EQ(Evaluate(text), "F");
    // Without an event window nothing is recorded, but the state moves on.
    CSeam<EventWindowLink>::CScoped noEvents(nullptr);
    m_variable.Flags.ConstType = kValueLong;
    m_variable.Hi.SetLong(0);
    Value(1);
    CErrorMessage hi(m_variable, CErrorMessage::kKindHi);
    // The result is TRUE because the condition came up and its group was enabled; it does not show
    // that a window took the event.
    EXPECT_TRUE(hi.Evaluate(0xFFFF));
    EXPECT_EQ(hi.GetState() & 3, 3);
}

TEST_F(ErrorMessageTest, MessageTexts)
{
    m_variable.SetText(kTextComment, "Level");
    CErrorMessage hi(m_variable, CErrorMessage::kKindHi);
    EXPECT_EQ(hi.GetMessageText(), "Level - limit text 10236");
    // An empty comment counts as none, and the variable's name takes its place in front of the
    // limit text.
    m_variable.SetText(kTextComment, "");
    EXPECT_EQ(hi.GetMessageText(), "TANK_LEVEL - limit text 10236");
    hi.SetVariable(nullptr);
    // The limit text alone is not used: without a variable the message is empty.
    EXPECT_EQ(hi.GetMessageText(), "");

    CErrorMessage configured;
    // The inversion yields an int, so the cast back to BYTE avoids an implicit narrowing.
    configured.m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagTextFromVariable);
    configured.SetText(CErrorMessage::kTextKey, "K");
    configured.SetText(CErrorMessage::kTextName, "N");
    // The message is the third entry of the list. Asking for it while the list is shorter has to
    // give an empty text, not an access beyond the end.
    EXPECT_EQ(configured.GetMessageText(), ""); // two entries only
    configured.SetText(CErrorMessage::kTextMessage, "Pump stopped");
    EXPECT_EQ(configured.GetMessageText(), "Pump stopped");
}

TEST_F(ErrorMessageTest, StoresTheNewestLayout)
{
    CErrorMessage definition;
    definition.SetText(0, "KEY");
    definition.SetText(1, "Name");
    definition.SetText(2, "Message");
    definition.m_groupMask = 0x0105;
    definition.m_rangeLow.SetLong(10);
    definition.m_rangeHigh.SetLong(-20);
    definition.m_extra = 0x31;
    definition.m_variableId = 77;
    // The kind comes before the group mask and the bounds because the reader must know it to
    // decide whether bounds follow. A negative upper bound shows that they are stored as signed
    // 32-bit numbers.
    const Bytes expected = ArchiveBytes()
                               .U8(0x7D)
                               .U8(0x02)
                               .Texts({"KEY", "Name", "Message"})
                               .U8(0)
                               .U16(0x0105)
                               .I32(10)
                               .I32(-20)
                               .U8(0x31)
                               .U32(77)
                               .Get();
    EXPECT_EQ(StoredBytes(definition), expected);
    const CErrorMessage back = Load(kProjectFileVersion, expected);
    EXPECT_EQ(TextsOf(back), (std::vector<std::string>{"KEY", "Name", "Message"}));
    EXPECT_EQ(back.m_rangeHigh.Long(), -20);
    EXPECT_EQ(back.m_extra, 0x31);
    EXPECT_EQ(back.m_variableId, 77u);

    // Kinds other than the range keep no bounds.
    definition.m_kind = CErrorMessage::kKindChange;
    const Bytes change = ArchiveBytes()
                             .U8(0x7D)
                             .U8(0x02)
                             .Texts({"KEY", "Name", "Message"})
                             .U8(1)
                             .U16(0x0105)
                             .U8(0x31)
                             .U32(77)
                             .Get();
    // The comparison of whole records shows that the extra byte follows directly on the group mask
    // here.
    EXPECT_EQ(StoredBytes(definition), change);
}

TEST_F(ErrorMessageTest, ReadsEveryOlderLayout)
{
    GetProjectDocumentState().m_messageCounter = 42;
    // One record per layout with all members expected after the load. What a layout does not store
    // has to come out as a fixed value, so no field is left unchecked.
    struct Case
    {
        int version;
        Bytes bytes;
        // The old records store the message before the name, the list holds key, name, message.
        // Records of 300 and 320 have no key and get one built from the name and the running
        // number: Tank and 42 give Tank_00042. Empty texts at the end of the list are dropped,
        // those in between keep their place.
        std::vector<std::string> texts;
        // Older flags lose bits without a meaning there: 0xFE becomes 0x76 in 205, 0xC5 becomes
        // 0x05 in 220, but 0xC5 stays in 320. Options count as stored from 338 on; 322 stores 0
        // and yet yields 2. The extra byte of 320 keeps its upper half, 0x3F giving 0x30.
        BYTE flags, options, kind, extra;
        // The group word of version 205 is read but not taken over, so 0xFFF1 ends as 0. Version
        // 220 stores none.
        WORD group;
        // For the 16-bit bounds in the last record the low word counts, with its sign: 0xFFFE
        // gives -2 and 0x12345 gives 0x2345. The value type 0 becomes 1 at the same time, which
        // turns the flags 0x04 into 0x05.
        LONG low, high;
        DWORD id;
        // 43 where a key had to be made up, otherwise still 42: a number is used just when it goes
        // into a key.
        LONG counterAfter;
    };
    const Case cases[] = {
        {205,
         ArchiveBytes().Str("Too high").Str("Boiler").U8(0xFE).U16(0xFFF1).I32(1).I32(2).Str("note").Get(),
         {"", "Boiler", "Too high", "note"},
         0x76,
         0x02,
         0,
         0,
         0,
         1,
         2,
         0,
         42},
        {220,
         ArchiveBytes().Str("Too high").Str("Boiler").U8(0xC5).I32(-1).I32(9).Str("").Get(),
         {"", "Boiler", "Too high"},
         0x05,
         0x02,
         0,
         0,
         0,
         -1,
         9,
         0,
         42},
        {300,
         ArchiveBytes()
             .U8(0x89)
             .Str("Msg")
             .Str("Tank")
             .U8(0)
             .U16(3)
             .I32(5)
             .I32(6)
             .Str("t3")
             .Str("start.wav")
             .Str("")
             .Get(),
         {"Tank_00042", "Tank", "Msg", "t3", "start.wav"},
         0x09,
         0x02,
         0,
         0,
         3,
         5,
         6,
         0,
         43},
        {320,
         ArchiveBytes()
             .U8(0xC5)
             .Str("Tank")
             .U8(5)
             .U16(0x10)
             .Str("")
             .Str("")
             .Str("end.wav")
             .U8(0x3F)
             .Str("alarm.exe")
             .Get(),
         {"Tank_00042", "Tank", "", "", "", "end.wav", "alarm.exe"},
         0xC5,
         0x02,
         5,
         0x30,
         0x10,
         0,
         0,
         0,
         43},
        {322,
         ArchiveBytes().U8(0x06).U8(0x00).Texts({"K", "N"}).U8(6).U16(1).U8(0xAB).U32(9).Get(),
         {"K", "N"},
         0x06,
         0x02,
         6,
         0xAB,
         1,
         0,
         0,
         9,
         42},
        {338,
         ArchiveBytes().U8(0x06).U8(0x00).Texts({"K"}).U8(0).U16(1).I32(3).I32(4).U8(0).U32(9).Get(),
         {"K"},
         0x06,
         0x00,
         0,
         0,
         1,
         3,
         4,
         9,
         42},
        // A value type of 0 kept 16-bit bounds.
        {338,
         ArchiveBytes()
             .U8(0x04)
             .U8(0x00)
             .Texts({"K"})
             .U8(0)
             .U16(1)
             .U32(0xFFFE)
             .U32(0x12345)
             .U8(0)
             .U32(9)
             .Get(),
         {"K"},
         0x05,
         0x00,
         0,
         0,
         1,
         -2,
         0x2345,
         9,
         42},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Reset for each case, so a number taken by one record does not shift the keys expected
        // for the next.
        GetProjectDocumentState().m_messageCounter = 42;
        const CErrorMessage definition = Load(c.version, c.bytes);
        EXPECT_EQ(TextsOf(definition), c.texts);
        EXPECT_EQ(definition.m_flags, c.flags);
        EXPECT_EQ(definition.m_options, c.options);
        EXPECT_EQ(definition.m_kind, c.kind);
        EXPECT_EQ(definition.m_extra, c.extra);
        EXPECT_EQ(definition.m_groupMask, c.group);
        EXPECT_EQ(definition.m_rangeLow.Long(), c.low);
        EXPECT_EQ(definition.m_rangeHigh.Long(), c.high);
        EXPECT_EQ(definition.m_variableId, c.id);
        EXPECT_EQ(GetProjectDocumentState().m_messageCounter, c.counterAfter);
    }
}

TEST_F(ErrorMessageTest, DamagedRecordsAreArchiveErrors)
{
    // One intact record for each way of reading. The 320 record has the flag 0x40 clear and so
    // does store a message text, unlike the one in the test above.
    const struct
    {
        int version;
        Bytes bytes;
    } good[] = {
        {205, ArchiveBytes().Str("Too high").Str("Boiler").U8(2).U16(1).I32(1).I32(2).Str("note").Get()},
        {220, ArchiveBytes().Str("a").Str("b").U8(0x05).I32(-1).I32(9).Str("c").Get()},
        {320, ArchiveBytes()
                  .U8(0x05)
                  .Str("m")
                  .Str("Tank")
                  .U8(0)
                  .U16(1)
                  .I32(1)
                  .I32(2)
                  .Str("")
                  .Str("s")
                  .Str("e")
                  .U8(1)
                  .Str("p")
                  .Get()},
        {338, ArchiveBytes()
                  .U8(0x06)
                  .U8(0x00)
                  .Texts({"K", "N", "Text"})
                  .U8(0)
                  .U16(1)
                  .I32(3)
                  .I32(4)
                  .U8(0)
                  .U32(9)
                  .Get()},
    };
    for (const auto& g : good)
    {
        SCOPED_TRACE(g.version);
        // The complete record has to load first; otherwise the exceptions from the shortened ones
        // would prove nothing.
        ASSERT_NO_THROW(Load(g.version, g.bytes));
        // Every cut leaves the record short: an archive error, and no running number taken.
        for (std::size_t length = 0; length < g.bytes.size(); ++length)
        {
            // Zeroed before each cut, because the complete 320 record above does take a number.
            // The key may be made up once the last field has arrived, not before.
            GetProjectDocumentState().m_messageCounter = 0;
            const Bytes cut(g.bytes.begin(), g.bytes.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_THROW(Load(g.version, cut), CArchiveException) << "length " << length;
            EXPECT_EQ(GetProjectDocumentState().m_messageCounter, 0);
        }
    }
    // Kinds end at 7, so 8 is refused. The flags 0x07 hold value type 3 in the two low bits. C3 is
    // a lead byte that must not be followed by a bracket. The list declares a block of 9 bytes,
    // far less than the offset 40.
    const struct
    {
        const char* what;
        Bytes bytes;
    } damaged[] = {
        {"kind 8", ArchiveBytes().U8(0x06).U8(0).Texts({"K"}).U8(8).U16(1).U8(0).U32(9).Get()},
        {"value type 3", ArchiveBytes().U8(0x07).U8(0).Texts({"K"}).U8(1).U16(1).U8(0).U32(9).Get()},
        {"text not UTF-8", ArchiveBytes().U8(0x06).U8(0).Texts({"K\xC3("}).U8(1).U16(1).U8(0).U32(9).Get()},
        // A list whose text offset points past its block.
        {"list", ArchiveBytes()
                     .U8(0x06)
                     .U8(0)
                     .U16(9)
                     .U16(1)
                     .U16(9)
                     .U16(40)
                     .U16(1)
                     .U8('K')
                     .U8(1)
                     .U16(1)
                     .U8(0)
                     .U32(9)
                     .Get()},
    };
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.what);
        EXPECT_THROW(Load(338, d.bytes), CArchiveException);
    }
    // The layouts with single strings check their texts as well: FF cannot occur in UTF-8.
    EXPECT_THROW(Load(320, ArchiveBytes()
                               .U8(0x05)
                               .Str("m")
                               .Str("Ta\xFFnk")
                               .U8(0)
                               .U16(1)
                               .I32(1)
                               .I32(2)
                               .Str("")
                               .Str("")
                               .Str("")
                               .U8(1)
                               .Str("")
                               .Get()),
                 CArchiveException);
}

TEST_F(ErrorMessageTest, ArchiveAndSpareForms)
{
    CErrorMessage definition(m_variable, CErrorMessage::kKindLo);
    definition.m_groupMask = 0x0203;
    // The old class bits must be cleared before 2 is put in, or the two classes would be mixed by
    // the OR.
    definition.m_flags = static_cast<BYTE>((definition.m_flags & ~CErrorMessage::kFlagClass) | 2 << 2);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        definition.SerializeForArchive(ar, 107);
        definition.SerializeSpare(ar);
        // The archive has to be closed before the file's bytes are taken, since part of them may
        // still sit in its buffer.
        ar.Close();
    }
    const Bytes stored(file.GetData(), file.GetData() + file.GetLength());
    EXPECT_EQ(stored, ArchiveBytes().U16(0x0203).U8(6).U8(2).U16(0).U16(0).Get());

    // Reads the two parts in the order in which they were written. An archive exception passes
    // through to the caller, which the last two checks rely on.
    auto readBack = [](const Bytes& bytes, int version) {
        CMemFile in;
        in.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        in.SeekToBegin();
        CArchive ar(&in, CArchive::load);
        CErrorMessage loaded;
        loaded.SerializeForArchive(ar, version);
        loaded.SerializeSpare(ar);
        return CErrorMessage(loaded);
    };
    const CErrorMessage now = readBack(stored, 107);
    EXPECT_EQ(now.m_groupMask, 0x0203);
    EXPECT_EQ(now.m_kind, 6);
    EXPECT_EQ(now.GetEventClass(), 2);
    // Version 106 has no class byte. The class becomes 0, not the 3 that a new definition starts
    // with.
    const CErrorMessage old = readBack(ArchiveBytes().U16(0x0001).U8(4).U16(0).U16(0).Get(), 106);
    EXPECT_EQ(old.m_kind, 4);
    EXPECT_EQ(old.GetEventClass(), 0);
    // This form checks the kind too: 9 lies above the highest kind 7. The next record breaks off
    // after the kind, where version 107 expects the class.
    EXPECT_THROW(readBack(ArchiveBytes().U16(1).U8(9).U8(1).U16(0).U16(0).Get(), 107), CArchiveException);
    EXPECT_THROW(readBack(ArchiveBytes().U16(1).U8(2).Get(), 107), CArchiveException);
}
