// The resource compiler's preprocessor and tokens: macros, conditions, headers read for their
// directives only, literals, line numbers, and errors that name the file and line.
#include "platform/ui/rc/RcLexer.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// The tokens of a script as text: identifiers and punctuation as written, numbers as their
// value, strings in quotes.
std::vector<std::string> Tokens(const std::string& folder, const std::string& script)
{
    // Each call overwrites t.rc and starts a new lexer, so the macros of one script cannot reach
    // the next, although a test uses one folder throughout.
    WriteText(folder + "/t.rc", script);
    RcLexer lexer({folder + "/inc"});
    lexer.Open(folder + "/t.rc");
    std::vector<std::string> out;
    // The end token stops the loop and is not in the result. An RcError thrown on the way passes
    // to the caller, which ErrorOf relies on.
    for (RcToken token = lexer.Next(); token.kind != RcToken::Kind::end; token = lexer.Next())
    {
        switch (token.kind)
        {
        case RcToken::Kind::number:
            // The L keeps the width visible: 0x3fL becomes 63L, while 10 stays 10.
            out.push_back(std::to_string(token.number) + (token.isLong ? "L" : ""));
            break;
        case RcToken::Kind::string:
            out.push_back("\"" + token.text + "\"");
            break;
        default:
            out.push_back(token.text);
        }
    }
    return out;
}

// Runs the script for its error alone. The text is cut after its last slash, so an expected
// message must not hold a slash itself. A script that passes gives "no error", which then fails
// the comparison.
std::string ErrorOf(const std::string& folder, const std::string& script)
{
    try
    {
        Tokens(folder, script);
    }
    catch (const RcError& error)
    {
        const std::string text = error.Describe();
        // Without the folder, so the expectations stay short.
        return text.substr(text.find_last_of('/') + 1);
    }
    return "no error";
}

using List = std::vector<std::string>;
} // namespace

TEST(RcLexerTest, ObjectMacrosExpandNestedAndNeverForever)
{
    const std::string folder = NewTestFolder();
    EXPECT_EQ(Tokens(folder, "#define A 1\n#define B (A + 2)\nB A C\n"),
              (List{"(", "1", "+", "2", ")", "1", "C"}));
    // A becomes B, B becomes A x, and this second A stays an identifier because A is already being
    // expanded.
    EXPECT_EQ(Tokens(folder, "#define A B\n#define B A x\nA\n"), (List{"A", "x"}));
    EXPECT_EQ(Tokens(folder, "#define E\nx E y\n#undef E\nE\n"), (List{"x", "y", "E"}));
    // Neighbouring strings stay two tokens here; they are joined later, as the parser's
    // ProductName test shows.
    EXPECT_EQ(Tokens(folder, "#define NAME \"Kriz\" \"Cursor\"\nNAME\n"), (List{"\"Kriz\"", "\"Cursor\""}));
}

TEST(RcLexerTest, ConditionsChooseTheLinesTheyGuard)
{
    const std::string folder = NewTestFolder();
    // In the second case 1 + 1 == 2 holds, so the later #elif 1 is passed over. In the third the
    // malformed #if lies in a skipped part: it counts for nesting, but its expression is not read.
    // UNKNOWN counts as 0. In the fifth, 3 << 2 is 12, 12 % 5 is 2, and the condition gives 1.
    // Skipped #error and #define lines have no effect.
    const struct
    {
        const char* script;
        List tokens;
    } cases[] = {
        {"#define X 2\n#if X > 1 && defined(X)\na\n#else\nb\n#endif\n", {"a"}},
        {"#if 0\na\n#elif 1 + 1 == 2\nb\n#elif 1\nc\n#else\nd\n#endif\n", {"b"}},
        {"#ifdef NOPE\na\n#if garbage (\n#endif\n#else\nb\n#endif\n", {"b"}},
        {"#ifndef NOPE\n#if defined NOPE || UNKNOWN\na\n#else\nb\n#endif\n#endif\n", {"b"}},
        {"#if (3 << 2) % 5 == 2 ? 1 : 0\na\n#endif\nz\n", {"a", "z"}},
        {"#if 0\n#error never\n#define X\n#endif\n#ifdef X\nx\n#endif\n", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Tokens(folder, c.script), c.tokens);
    }
}

TEST(RcLexerTest, HeadersGiveTheirDirectivesOnly)
{
    const std::string folder = NewTestFolder();
    std::filesystem::create_directories(folder + "/inc");
    WriteText(folder + "/inc/ids.h", "#pragma once\n"
                                     "// ids of the test\n"
                                     "#define IDD_X 130 /* a dialog */\n"
                                     "#ifdef __cplusplus\n"
                                     "inline char Quote() { return '\"'; } // not a string start\n"
                                     "template <typename T> struct S { T t; };\n"
                                     "#endif\n"
                                     "const char* text = \"#define FAKE 1\";\n"
                                     "#define IDS_Y \\\n  (IDD_X + 1)\n");
    // The second include adds no tokens and no error. IDS_Y goes on over the backslash at its line
    // end, and FAKE stays an identifier because its #define stands inside a string.
    EXPECT_EQ(Tokens(folder, "#include \"ids.h\"\n#include <ids.h>\nIDD_X IDS_Y FAKE\n"),
              (List{"130", "(", "130", "+", "1", ")", "FAKE"}));
}

TEST(RcLexerTest, LiteralsAndLineNumbers)
{
    const std::string folder = NewTestFolder();
    // A doubled quote inside a string is one quote. Hexadecimal 41 and octal 101 are both A. The
    // expected text needs its length of 7, since it holds a zero byte that would otherwise end it.
    EXPECT_EQ(Tokens(folder, R"("a""b" "\t\x41\101\0z" L"w" "// no comment")"),
              (List{"\"a\"b\"", std::string("\"\tAA\0z\"", 7), "\"w\"", "\"// no comment\""}));
    EXPECT_EQ(Tokens(folder, "0x3fL 10 010 0 4294967295 7u 1UL"),
              (List{"63L", "10", "8", "0", "4294967295", "7", "1L"}));

    WriteText(folder + "/t.rc", "a /* one\ntwo */ b\nc \\\nd\n// e\n\"f\"\n");
    RcLexer lexer({});
    lexer.Open(folder + "/t.rc");
    List seen;
    for (RcToken token = lexer.Next(); token.kind != RcToken::Kind::end; token = lexer.Next())
        seen.push_back(token.text + "@" + std::to_string(token.line));
    EXPECT_EQ(seen, (List{"a@1", "b@2", "c@3", "d@3", "f@6"}));
    // The script itself counts as a dependency, even with no includes.
    ASSERT_EQ(lexer.Dependencies().size(), 1u);
}

TEST(RcLexerTest, ErrorsNameTheFileAndLine)
{
    const std::string folder = NewTestFolder();
    std::filesystem::create_directories(folder + "/inc");
    WriteText(folder + "/inc/self.h", "#include \"self.h\"\n");
    WriteText(folder + "/inc/broken.h", "\n#if 1\n");
    // An open #if is reported at the last line of its own file, not where it began, and cannot be
    // closed by the including file. 08 fails because a leading zero means octal, and 4294967296 is
    // one above the 32-bit limit.
    const struct
    {
        const char* script;
        const char* error;
    } cases[] = {
        {"a\n\"open", "t.rc:2: error: string without its closing quote"},
        {"#define F(x) x\n", "t.rc:1: error: macros with parameters are not supported ('F')"},
        {"\n\n#frobnicate\n", "t.rc:3: error: unknown directive #frobnicate"},
        {"#else\n", "t.rc:1: error: #else without #if"},
        {"#endif\n", "t.rc:1: error: #endif without #if"},
        {"#if 1\n#else\n#elif 1\n#endif\n", "t.rc:3: error: #elif after #else"},
        {"#if 1\na\n", "t.rc:2: error: #if without #endif"},
        {"#include \"broken.h\"\n", "broken.h:2: error: #if without #endif"},
        {"\n#include \"nothing.h\"\n", "t.rc:2: error: cannot find include file 'nothing.h'"},
        {"#include nothing.h\n", "t.rc:1: error: #include needs a file name in quotes or angle brackets"},
        {"#include \"self.h\"\n", "self.h:1: error: #include nested too deeply (a file includes itself?)"},
        {"#error stop here\n", "t.rc:1: error: #error stop here"},
        {"#if 1 +\n#endif\n", "t.rc:1: error: expression expected in #if"},
        {"#if 1 / 0\n#endif\n", "t.rc:1: error: division by zero in #if"},
        {"1 0x\n", "t.rc:1: error: malformed number"},
        {"08\n", "t.rc:1: error: malformed number '08'"},
        {"12ab\n", "t.rc:1: error: malformed number '12a'"},
        {"4294967296\n", "t.rc:1: error: number '4294967296' does not fit 32 bits"},
        {"a @ b\n", "t.rc:1: error: unexpected character '@'"},
        {"\"\\x\"\n", "t.rc:1: error: \\x needs hexadecimal digits"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(ErrorOf(folder, c.script), c.error);
    }
}
