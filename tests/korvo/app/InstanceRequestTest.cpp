// Messages between starts of the program: only the known forms pass, every malformed one is
// refused with a reason, and the command line turns into the request a later start sends.
#include "korvo/app/InstanceRequest.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Turns requests into messages and back, feeds malformed messages to the parser and builds
// requests from command-line arguments. A message is a verb, followed by a tab and the argument
// where the verb takes one. Formatting and parsing must undo each other, and a refusal must give
// its reason and leave the caller's request as it was.
TEST(InstanceRequestTest, KnownFormsAreReadBack)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string project = folder + "/Plant.KPR";
    korvo::test::WriteText(project, "x");
    // An open of a missing file or of a folder is well formed: the open itself tells the user
    // that it cannot be opened, as for any file.
    const InstanceRequest requests[] = {
        {InstanceRequest::Verb::activate, ""},
        {InstanceRequest::Verb::open, project.c_str()},
        {InstanceRequest::Verb::open, (folder + "/Missing.KPR").c_str()},
        {InstanceRequest::Verb::open, folder.c_str()},
        {InstanceRequest::Verb::execute, "[FindVarObject(\"Pump1\",W)]"},
    };
    for (const InstanceRequest& request : requests)
    {
        const CString message = FormatInstanceRequest(request);
        SCOPED_TRACE(message.GetString());
        InstanceRequest read;
        CString reason;
        ASSERT_TRUE(ParseInstanceRequest(message, read, reason)) << reason.GetString();
        EXPECT_EQ(read.verb, request.verb);
        EXPECT_STREQ(read.argument.GetString(), request.argument.GetString());
    }
}

TEST(InstanceRequestTest, MalformedMessagesAreRefused)
{
    const std::string folder = korvo::test::NewTestFolder();
    // The file exists, so the path below that climbs out of the folder and back in does lead to
    // it. It is refused for its form, not because the file is missing.
    korvo::test::WriteText(folder + "/Plant.KPR", "x");
    // One character over the limit and otherwise plain text, so only the length can be the cause.
    const std::string tooLong(kMaxInstanceMessage + 1, 'a');
    // The two brackets count as well, which makes the argument two characters too long. The
    // expected reason names the argument, not the message.
    const std::string longArgument = "execute\t[" + std::string(kMaxInstanceArgument, 'x') + "]";
    const struct
    {
        // A std::string can hold the zero byte of one case: length 10 covers the eight letters of
        // activate, the zero and the x.
        std::string message;
        const char* reason;
    } cases[] = {
        {"", "unknown request"},
        {"ACTIVATE", "unknown request"},
        {"activate ", "unknown request"},
        {"activate\tnow", "activate takes no argument"},
        {"shutdown", "unknown request"},
        {"open", "open needs a path"},
        {"open\tPlant.KPR", "the path is not absolute"},
        {"open\t" + folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/Plant.KPR",
         "the path has relative elements"},
        {"open\t" + folder + "/Plant.KPR\r", "the message holds control characters"},
        {"execute\tFindObject(\"x\")", "execute needs a command in brackets"},
        {"execute", "execute needs a command in brackets"},
        {"execute\t[Find\x1b]", "the message holds control characters"},
        {std::string("activate\0x", 10), "the message holds control characters"},
        {"open\t/tmp/\xff\xfe", "the message is not UTF-8 text"},
        {tooLong, "the message is too long"},
        {longArgument, "the argument is too long"},
    };
    for (const auto& c : cases)
    {
        // Cut to 80 characters so that the over-long cases do not flood the output.
        SCOPED_TRACE(c.message.substr(0, 80));
        InstanceRequest read;
        read.argument = "untouched";
        CString reason;
        // The size is passed along because a conversion from a plain C string would stop at the
        // zero byte and leave activate, which is a valid message.
        EXPECT_FALSE(ParseInstanceRequest(CString(c.message.data(), static_cast<int>(c.message.size())), read,
                                          reason));
        EXPECT_STREQ(reason.GetString(), c.reason);
        EXPECT_STREQ(read.argument.GetString(), "untouched");
    }
}

TEST(InstanceRequestTest, TheCommandLineNamesTheRequest)
{
    {
        // Without arguments the array is null, so the count has to decide before the array is
        // touched.
        const InstanceRequest request = RequestFromCommandLine(0, nullptr);
        EXPECT_EQ(request.verb, InstanceRequest::Verb::activate);
    }
    {
        const char* arguments[] = {"[FindObject(\"Valve\",C)]"};
        const InstanceRequest request = RequestFromCommandLine(1, arguments);
        EXPECT_EQ(request.verb, InstanceRequest::Verb::execute);
        EXPECT_STREQ(request.argument.GetString(), arguments[0]);
    }
    {
        // A relative project path is made absolute against the current folder.
        const char* arguments[] = {"projects/./Plant.KPR"};
        const InstanceRequest request = RequestFromCommandLine(1, arguments);
        EXPECT_EQ(request.verb, InstanceRequest::Verb::open);
        // The front of the path depends on the folder the test runs in, so only the leading slash,
        // the joined project part and the removal of the single dot are checked.
        const std::string path = request.argument.GetString();
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(path.front(), '/');
        EXPECT_NE(path.find("/projects/Plant.KPR"), std::string::npos);
        EXPECT_EQ(path.find("/./"), std::string::npos);
    }
}
} // namespace
