// The korvorc program as the build runs it: a resource file and its dependency file for a
// good script; for a bad one the error on standard error, exit code 1 and no output left.
#include "platform/ui/res/ResourceFormat.h"
#include "platform/ui/rc/RcParser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

using namespace korvo::test;

namespace
{
// Runs korvorc with the script and output in `folder`; the exit code, standard error in
// `errors`.
int RunCompiler(const std::string& folder, std::string& errors)
{
    const std::string tool = std::string(KORVO_BIN_DIR) + "/../tools/korvorc";
    const std::string command = tool + " -I " + KORVO_SOURCE_DIR + " -o " + folder + "/out.res -d " + folder +
                                "/out.d " + folder + "/t.rc 2> " + folder + "/errors.txt";
    const int status = std::system(command.c_str());
    errors = ReadText(folder + "/errors.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(KorvorcTest, GoodScriptGivesTheResourceFileAndItsDependencies)
{
    const std::string folder = NewTestFolder();
    const std::string script = "#include \"platform/ui/StandardIds.h\"\nSTRINGTABLE BEGIN IDOK \"OK\" END\n";
    WriteText(folder + "/t.rc", script);
    std::string errors;
    ASSERT_EQ(RunCompiler(folder, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const RcCompilation expected = CompileResourceScript(folder + "/t.rc", {KORVO_SOURCE_DIR});
    EXPECT_EQ(ReadBytes(folder + "/out.res"), WriteResourceFile(expected.entries));
    const std::string dependencies = ReadText(folder + "/out.d");
    EXPECT_EQ(dependencies.rfind(folder + "/out.res:", 0), 0u) << dependencies;
    EXPECT_NE(dependencies.find("platform/ui/StandardIds.h"), std::string::npos) << dependencies;
}

TEST(KorvorcTest, BadScriptFailsWithItsLineAndLeavesNoOutput)
{
    const std::string folder = NewTestFolder();
    WriteText(folder + "/out.res", "from an earlier run");
    WriteText(folder + "/t.rc", "STRINGTABLE\nBEGIN\n  1 \"one\"\n  1 \"again\"\nEND\n");
    std::string errors;
    EXPECT_EQ(RunCompiler(folder, errors), 1);
    EXPECT_EQ(errors, folder + "/t.rc:4: error: string 1 is defined twice\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/out.res"));
}
