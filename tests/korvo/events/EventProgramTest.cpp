// Event programs: templates become exact argument vectors (text pieces, value pieces with their
// masks, the "||" escape, plain command lines), values can neither add, split nor join arguments
// nor name the program, and a real start hands the stand-in program exactly those arguments.
#include "korvo/events/detail/EventProgram.h"

#include "korvo/model/PMaker.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/base/Path.h"
#include "platform/base/Profile.h"

#include "tests/support/ArgvRecord.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace event_program_test
{
using Arguments = std::vector<std::string>;

class EventProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WriteProfileString("intl", "sDecimal", ".");
        BuildLocaleFormats();
        own = Variable("LEVEL", kValueFloat);
        own->SetFloat(12.345f);
        Variable("TEMP", kValueFloat)->SetFloat(81.26f);
        Variable("COUNT", kValueLong)->SetLong(-42);
        Variable("STAMP", kValueLong)->SetLong(1709647629); // 2024-03-05 14:07:09
        text = Variable("NOTE", kValueText);
        text->SetValueText("plain note");
    }

    CPMaker* Variable(const char* name, int type)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = 0x81;
        variable->Flags.ConstType = static_cast<BYTE>(type);
        variable->SetText(kPMakerName, name);
        variable->SetStoredQuality(0xC0);
        CPMaker* raw = variable.get();
        variables[name] = std::move(variable);
        return raw;
    }

    EventProgramCommand Build(const char* text)
    {
        return BuildEventProgramCommand(text, own, [this](const char* name) -> CPMaker* {
            const auto found = variables.find(name);
            return found == variables.end() ? nullptr : found->second.get();
        });
    }

    static Arguments ArgumentsOf(const EventProgramCommand& command)
    {
        Arguments arguments;
        for (const CString& argument : command.arguments)
            arguments.push_back(argument.Str());
        return arguments;
    }

    std::map<std::string, std::unique_ptr<CPMaker>> variables;
    CPMaker* own = nullptr;
    CPMaker* text = nullptr;
};

TEST_F(EventProgramTest, TemplatesGiveExactArgumentVectors)
{
    const struct
    {
        const char* text;
        Arguments arguments;
    } cases[] = {
        // A text piece (a program path and a blank) and a value piece of a named variable with
        // a mask of one decimal.
        {"|T\\opt\\korvo\\notify |V<TEMP>0.0", {"\\opt\\korvo\\notify", "81.3"}},
        // The event's own variable: its usual text without a mask, or formatted by one.
        {"|Tnotify |V", {"notify", "12.345"}},
        {"|Tnotify --level=|V 0.00|T done", {"notify", "--level=12.35", "done"}},
        // Long values by their masks; a date and time picture shows a time.
        {"|Tnotify |V<COUNT>+0000", {"notify", "-0042"}},
        {"|Tnotify |V<STAMP>HH:mm:ss", {"notify", "14:07:09"}},
        // Trailing blanks of a piece follow what it gives; "||" is a "|" of the text.
        {"|Tnotify   |V<COUNT>|T a||b", {"notify", "-42", "a|b"}},
        // Quotes of the template group its text.
        {"|Tnotify \"two words\" |V<COUNT>", {"notify", "two words", "-42"}},
        {"|Tnotify \"\"", {"notify", ""}},
        // Pieces of no kind, a missing variable or a missing ">" give nothing.
        {"|Tnotify|X<TEMP>|V<NONE>0.0|V<TEMP", {"notify"}},
        // A text variable gives its text without a mask, nothing with one.
        {"|Tnotify |V<NOTE>|T |V<NOTE>0.0", {"notify", "plain note"}},
        // A plain command line.
        {"\\opt\\bin\\beep -n 3 \"a b\"", {"\\opt\\bin\\beep", "-n", "3", "a b"}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const EventProgramCommand command = Build(c.text);
        EXPECT_EQ(command.refusal, "");
        EXPECT_EQ(ArgumentsOf(command), c.arguments);
    }
}

TEST_F(EventProgramTest, AValueStaysInsideItsArgumentAndNeverNamesTheProgram)
{
    const struct
    {
        const char* note;
        const char* text;
        Arguments arguments; // empty: refused
    } cases[] = {
        {"x\" \"--opt", "|Tnotify |V<NOTE>|T end", {"notify", "x\" \"--opt", "end"}},
        {"a; rm -rf /", "|Tnotify |V<NOTE>", {"notify", "a; rm -rf /"}},
        {" --opt", "|Tnotify |V<NOTE>", {"notify", " --opt"}},
        {"$(id) `id` | x", "|Tnotify pre|V<NOTE>|Tpost", {"notify", "pre$(id) `id` | xpost"}},
        {"\"", "|Tnotify \"quoted |V<NOTE>|T text\"", {"notify", "quoted \" text"}},
        {"ignored", "|Tnotify |V<NOTE>|T", {"notify", "ignored"}},
        {"", "|Tnotify |V<NOTE>|T end", {"notify", "end"}},
        // A value that would be (part of) the program is refused.
        {"/bin/sh", "|V<NOTE>|T -c id", {}},
        {"sh", "|T\\bin\\|V<NOTE>", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text + std::string(" with ") + c.note);
        text->SetValueText(c.note);
        const EventProgramCommand command = Build(c.text);
        EXPECT_EQ(ArgumentsOf(command), c.arguments);
        EXPECT_EQ(command.refusal.IsEmpty() != FALSE, !c.arguments.empty());
    }
    CString failure;
    EXPECT_FALSE(StartEventProgram(Build("|V<NOTE>"), failure));
    EXPECT_NE(failure, "");
}

// What the stand-in program recorded, once it has written it.
Arguments WaitForRecord(const std::string& path)
{
    return korvo::test::WaitForArgvRecord(path);
}

TEST_F(EventProgramTest, ARealStartHandsTheProgramExactlyItsArguments)
{
    const std::string record = korvo::test::NewTestFolder() + "/argv";
    ASSERT_EQ(::setenv("KORVO_ARGV_RECORD", record.c_str(), 1), 0);
    const std::string program = SystemPath(std::string(KORVO_BIN_DIR) + "/korvo_argv_recorder").Str();
    text->SetValueText("it's \"hot\"; --force");
    const std::string templ = "|T" + program + " --level |V<TEMP>0.0|T |V<NOTE>";
    CString failure;
    ASSERT_TRUE(StartEventProgram(Build(templ.c_str()), failure)) << failure.GetString();
    EXPECT_EQ(WaitForRecord(record), (Arguments{std::string(KORVO_BIN_DIR) + "/korvo_argv_recorder",
                                                "--level", "81.3", "it's \"hot\"; --force"}));

    // A bare name is looked for in the search path, never in the current folder.
    std::filesystem::remove(record);
    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    ASSERT_EQ(::setenv("PATH", ("/nonexistent:" + std::string(KORVO_BIN_DIR) + ":" + oldPath).c_str(), 1), 0);
    const BOOL started = StartEventProgram(Build("|Tkorvo_argv_recorder bare"), failure);
    const BOOL missing = StartEventProgram(Build("|Tno_such_program_anywhere"), failure);
    ::setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForRecord(record),
              (Arguments{std::string(KORVO_BIN_DIR) + "/korvo_argv_recorder", "bare"}));
    EXPECT_FALSE(missing);
    EXPECT_NE(failure.Find("search path"), -1);
    ::unsetenv("KORVO_ARGV_RECORD");
}
} // namespace event_program_test
