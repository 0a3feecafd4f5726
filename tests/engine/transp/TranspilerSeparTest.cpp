// Tests of the compiler's first stage: comments, tokens, number shapes, constants and names.
#include "engine/transp/TranspilerSepar.h"

#include "engine/transp/CompMsg.h"
#include "tests/engine/transp/TestScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace
{
// Runs the first stage on a text and shows what it made.
class CTokenizer : public CTranspiler
{
public:
    // The stages read variables, operators and messages through base class pointers. Aiming them
    // at members here lets the tests run single stages without a full Translate call.
    CTokenizer()
    {
        m_pArgs = &m_vars;
        m_pOpers = &m_opers;
        m_pErrors = &m_errors;
    }

    // The token texts as the separator cut them (working copy, trailing blanks cut).
    std::vector<std::string> Tokens(const std::string& text)
    {
        // The order counts: Separate must see the copy after blanking, or operators and quotes
        // inside comments would be cut as tokens.
        Load(text);
        RemoveComments();
        Separate();
        std::vector<std::string> tokens;
        for (int i = 0; i < GetObjCount(); ++i)
        {
            // The table keeps starts but no ends, so a token reaches to the start of the next one,
            // or to the end of the text for the last. In "x = .5 ;" the first piece is "x ", hence
            // the trimming below.
            const int end = i + 1 < GetObjCount() ? GetStart(i + 1) : GetTextLength();
            std::string token(m_hlp.data() + GetStart(i), m_hlp.data() + end);
            // The cast matters where char is signed: a byte such as 0xA9 would be negative, count
            // as a blank and be cut from the name.
            while (!token.empty() && static_cast<unsigned char>(token.back()) <= 32)
                token.pop_back();
            tokens.push_back(token);
        }
        return tokens;
    }

    std::string WorkingCopy(const std::string& text)
    {
        Load(text);
        RemoveComments();
        // Built from a C string, so the result ends at the first zero byte and leaves out the
        // padding behind the text.
        return std::string(m_hlp.data());
    }

    // Separates and binds names; the result of FindNames.
    int Names(const std::string& text)
    {
        Tokens(text);
        // Clears what earlier stages or texts reported, so the list afterwards holds the messages
        // of name binding alone.
        m_errors.ClearAllErrors();
        return FindNames();
    }

    // The standard character classes and lookups answered in place, as a compiler of the
    // plain class answers them.
    void SetPlain(bool plain) { m_bPlainCharClasses = plain; }
    // Each token's start, type and object, and the messages, after FindNames.
    std::string Bound(const std::string& text)
    {
        // Packs the whole outcome into one string, so two tokenizers can be compared with a single
        // assertion. An entry without an object shows as "-", an object without a name as "?", and
        // each message follows in brackets with its position.
        const int ok = Names(text);
        std::string out = std::to_string(ok) + ":";
        for (int i = 0; i < GetObjCount(); ++i)
        {
            CMathObject* object = GetObj(i);
            const char* name = object ? object->GetName() : "-";
            out += " " + std::to_string(GetStart(i)) + "/" + std::to_string(TypeOf(i)) + "/" +
                   (name ? name : "?");
        }
        for (int i = 0; i < m_errors.GetMsgCount(); ++i)
        {
            CString line;
            m_errors.GetMsg(i, line);
            out += std::string(" [") + line.GetString() + " @" + std::to_string(m_errors.GetMsgPos(i)) + "]";
        }
        return out;
    }

    CTArgSet m_vars;
    CTOperSet m_opers;
    CMathErr m_errors;

private:
    // Brings the compiler to the state the first stage expects. The text is stored twice:
    // m_strSource keeps it as written, for names and messages, while m_hlp is the copy that gets
    // blanked. Reloading before each run therefore starts from an untouched copy.
    void Load(const std::string& text)
    {
        Clear();
        m_pErrors = &m_errors;
        m_pTempArgs = new CTArgSet;
        m_strSource = text.c_str();
        m_hlp.assign(text.size() + 2, '\0');
        std::copy(text.begin(), text.end(), m_hlp.begin());
    }
};

// Comments and literals blanked character by character, as the first compilers did.
std::string BlankedOneByOne(std::string text)
{
    // The scan reads t[p + 1] and t[c + 1]; the added zeros keep these reads inside the buffer at
    // the last character.
    text.resize(text.size() + 2, '\0');
    char* t = text.data();
    int p = 0;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    // Works on pairs of characters, so it stops at the last one: a single character can't open a
    // comment.
    while (t[p] && t[p + 1])
    {
        if (t[p] == '/' && t[p + 1] == '/')
        {
            while (t[p] && t[p] != '\n')
                t[p++] = ' ';
            // Skips to the next visible character and examines it as t[p]. Quotes are looked for
            // at t[p + 1], so a quote that comes first after a line comment opens no literal, and
            // a "//" behind it counts as a comment.
            while (t[p] && blank(t[p]))
                ++p;
            continue;
        }
        if (t[p] == '/' && t[p + 1] == '*')
        {
            t[p] = t[p + 1] = ' ';
            int c = p + 2;
            int depth = 1;
            while (t[c])
            {
                if (t[c] == '*' && t[c + 1] == '/')
                {
                    t[c] = t[c + 1] = ' ';
                    c += 2;
                    if (--depth == 0)
                        break;
                    continue;
                }
                if (t[c] == '/' && t[c + 1] == '*')
                {
                    t[c] = t[c + 1] = ' ';
                    c += 2;
                    ++depth;
                    continue;
                }
                t[c++] = ' ';
            }
            // Steps back by one because the common ++p below moves on: the scan resumes at the
            // first character behind the comment, or at the terminator if it was not closed.
            p = c - 1;
        }
        else if (t[p + 1] == '"')
        {
            // The quote is at p + 1, so the contents begin at p + 2. Both quotes stay in place,
            // and the blanks keep the length, so positions in the copy match those in the source.
            int c = p + 2;
            while (t[c] && t[c] != '"')
                t[c++] = ' ';
            // Without a closing quote the rest of the text is already blanked, and there is
            // nothing left to scan.
            if (!t[c])
                break;
            // Moves onto the closing quote, so that the step below leaves it behind and it can't
            // be taken for the opening of another literal.
            p = c;
        }
        ++p;
    }
    std::string out(t);
    while (!out.empty() && blank(out.back()))
        out.pop_back();
    return out;
}

// Joins with bars for compact tables. The operator "||" therefore shows as four bars between its
// neighbours, as in "e||||f".
std::string Joined(const std::vector<std::string>& tokens)
{
    std::string out;
    for (const std::string& token : tokens)
        out += (out.empty() ? "" : "|") + token;
    return out;
}
} // namespace

TEST(TranspilerSeparTest, CommentsAndStringContentsAreBlankedInTheWorkingCopyOnly)
{
    struct Case
    {
        const char* text;
        const char* working;
    };
    const Case cases[] = {
        {"a = 1; // note\nb", "a = 1;        \nb"},
        {"a/*x/*y*/z*/b", "a           b"}, // block comments nest
        {"a /* open", "a"},                 // unclosed: blanked to the end, then cut
        {"s = \"a//b\";", "s = \"    \";"}, // no comment inside a literal
        {"s = \"a/*b\" + c", "s = \"    \" + c"},
        {"s = \"open ", "s = \""},       // unclosed literal runs to the end
        {"\"a//b\"", "\"a"},             // a quote at the very start opens nothing
        {"x  \t\n ", "x"},               // trailing blanks are cut
        {"a//b\n\"c//d\"", "a   \n\"c"}, // nor does a quote first after a comment
    };
    CTokenizer tokenizer;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokenizer.WorkingCopy(c.text), c.working);
    }
}

TEST(TranspilerSeparTest, TextIsCutIntoTokens)
{
    struct Case
    {
        const char* text;
        const char* tokens;
    };
    // A dot begins a token together with what follows it, which gives ".f" in "e.f". A number
    // takes in one dot at most, so "1.2.3" is cut into "1.2" and ".3". A sign joins a number just
    // when it stands between the exponent letter and a digit.
    const Case cases[] = {
        {"x=1.5e-3;", "x|=|1.5e-3|;"},
        {"x=1+2;", "x|=|1|+|2|;"},
        {"a==b!=c<=d>=e||f&&g<<h>>i", "a|==|b|!=|c|<=|d|>=|e||||f|&&|g|<<|h|>>|i"},
        {"  if(a)b=-c;else{d[i][j]=e.f;}", "if|(|a|)|b|=|-|c|;|else|{|d|[|i|]|[|j|]|=|e|.f|;|}"},
        {"x = .5 ;", "x|=|.5|;"},
        {"x=.5;", "x|=|.5|;"}, // a number the dot opens ends where its digits do
        {"f=.5+1;", "f|=|.5|+|1|;"},
        {"f=.5e3*x.value;", "f|=|.5e3|*|x|.value|;"},
        {"f=1.5e3;g=5.;", "f|=|1.5e3|;|g|=|5.|;"},
        {"a . b", "a|. b"}, // so is a blank behind a dot
        {"12abc+E5-e", "12abc|+|E5|-|e"},
        {"1e+5+2E-3", "1e+5|+|2E-3"},
        {"3e+x", "3e|+|x"}, // no exponent digits: the sign is an operator
        {"1.2.3", "1.2|.3"},
        {"s=\"a b;c\";t", "s|=|\"     \"|;|t"},     // the working copy holds no contents
        {"$a?b:c\\d'e^f@g`h", "$a?b:c\\d'e^f@g`h"}, // name characters
        {"x#y", "x|#|y"},
        {"caf\xC3\xA9=1", "caf\xC3\xA9|=|1"}, // bytes with the high bit are name characters
        {"-1", "-|1"},
    };
    CTokenizer tokenizer;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Joined(tokenizer.Tokens(c.text)), c.tokens);
    }
}

TEST(TranspilerSeparTest, BlanksAndCommentsOnlyLeaveTheTextEmpty)
{
    CTokenizer tokenizer;
    for (const char* text : {"", "   \t\r\n", "// only a comment", "/* a */ /* b */\n// c"})
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(tokenizer.Tokens(text).empty());
        EXPECT_TRUE(tokenizer.IsEmpty());
    }
    // The comma operator makes Tokens run first; IsEmpty then answers for the text "x".
    EXPECT_FALSE((tokenizer.Tokens("x"), tokenizer.IsEmpty()));
}

TEST(TranspilerSeparTest, ConstantsAreBoundWithTheirSourceTextAsName)
{
    struct Case
    {
        const char* token;
        double value;
        bool isFloat;
    };
    // The value comes from the leading part that reads as a number, and the rest of the token
    // survives in the name: "12abc" gives 12 and "0x1A" gives 0. A dot or an exponent letter makes
    // the constant a float, even in "3e". Values too small for a float become 0 without a message.
    const Case cases[] = {
        {"35", 35, false},    {"3.5", 3.5, true},    {"12abc", 12, false},
        {"3e", 3.0, true},    {".5", 0.5, true},     {"7.", 7.0, true},
        {"1e-50", 0.0, true}, {"1e-400", 0.0, true}, {"2147483647", 2147483647, false},
        {"0x1A", 0, false},   {"1E3", 1000.0, true},
    };
    CTokenizer tokenizer;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.token);
        ASSERT_TRUE(tokenizer.Names(std::string(c.token) + " ;"));
        auto* constant = dynamic_cast<CTConst*>(tokenizer.GetObj(0));
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(constant->m_float, c.isFloat);
        // Float constants hold single precision, so the expected value is narrowed to float and
        // widened again before the comparison. Integer constants are compared as they are.
        EXPECT_EQ(constant->m_value, c.isFloat ? static_cast<double>(static_cast<float>(c.value)) : c.value);
        // The name reaches to the start of the next token, here the semicolon, and so includes the
        // blank before it.
        EXPECT_STREQ(constant->GetName(), (std::string(c.token) + " ").c_str());
    }
}

TEST(TranspilerSeparTest, DecimalConstantsReadAsTheCLibraryReadsThem)
{
    // Short plain decimals take a quick reading; longer ones, and those with more in their
    // token, the general one. Both must give the C library's value.
    const char* literals[] = {
        "0.1",      "0.3",          "2.675",           "1.5",           "100.0",
        "5.",       ".5",           "00.50",           "0.0",           "3.4028234e38",
        "123456789012345.0", "12345678901234.5", "0.000000000000001", "999999999.999999",
        "1234567890123456.7", "9007199254740993.0", "0.100000000000000005551115123125782702",
        "16777217.0", "16777216.5", "33554434.9999999",
    };
    CTokenizer tokenizer;
    for (const char* literal : literals)
    {
        SCOPED_TRACE(literal);
        ASSERT_TRUE(tokenizer.Names(std::string(literal) + " ;"));
        auto* constant = dynamic_cast<CTConst*>(tokenizer.GetObj(0));
        ASSERT_NE(constant, nullptr);
        EXPECT_TRUE(constant->m_float);
        // The expected value is rounded twice, to double and then to float. 16777217.0 is exact as
        // a double but lies midway between two floats, and narrowing takes the even one, 16777216;
        // a reading that rounds otherwise shows up here.
        EXPECT_EQ(constant->m_value, static_cast<double>(static_cast<float>(std::strtod(literal, nullptr))));
    }
}

TEST(TranspilerSeparTest, NamesBindToKeywordsArgumentsOperatorsAndStrings)
{
    CTokenizer tokenizer;
    tokenizer.m_vars.AddArg(new CTValue("x", 1));
    tokenizer.m_vars.AddArg(new CTValue("if2", 2));
    ASSERT_TRUE(tokenizer.Names("if(x)if2=x+\"a//b\";else"));
    // Eleven tokens mean that "if2" stayed one name and was not cut behind "if".
    ASSERT_EQ(tokenizer.GetObjCount(), 11);
    EXPECT_EQ(tokenizer.GetObj(0)->GetType(), tokIf);
    // Compares pointers: the table refers to the shared keyword object itself and not to a copy.
    EXPECT_EQ(tokenizer.GetObj(1), CTranspilerSepar::m_KeyWords.GetAt(0));
    EXPECT_EQ(tokenizer.GetArg(2), tokenizer.m_vars.GetArg("x"));
    EXPECT_EQ(tokenizer.GetArg(4), tokenizer.m_vars.GetArg("if2"));
    EXPECT_TRUE(tokenizer.IsType(5, tokAssign));
    EXPECT_STREQ(tokenizer.GetOper(7)->GetName(), "+");
    // The literal's constant is exactly its text, comment markers and all.
    ASSERT_NE(dynamic_cast<CTString*>(tokenizer.GetObj(8)), nullptr);
    EXPECT_STREQ(tokenizer.GetObj(8)->GetName(), "a//b");
    EXPECT_TRUE(tokenizer.GetObj(9)->IsSemicol());
    EXPECT_TRUE(tokenizer.GetObj(10)->IsElse());
}

TEST(TranspilerSeparTest, AnArgumentBeforeAnOperatorOfTheSameName)
{
    CTokenizer tokenizer;
    tokenizer.m_vars.AddArg(new CTValue("neg", 5));
    ASSERT_TRUE(tokenizer.Names("neg"));
    // The operator set knows "neg" as well, so the pointer shows that variables are looked up
    // before operators.
    EXPECT_EQ(tokenizer.GetObj(0), tokenizer.m_vars.GetArg("neg"));
}

TEST(TranspilerSeparTest, AMemberTakesItsParentsTokenAndStart)
{
    CTokenizer tokenizer;
    tokenizer.m_vars.AddArg(new CTValue("x", 0));
    tokenizer.m_vars.AddArg(new CTRecord("r", 0));
    ASSERT_TRUE(tokenizer.Names("x = r.y;"));
    // Separation cuts five tokens, with ".y" as one of them. Binding folds it into "r", which
    // leaves four entries, and the member sits where "r" began, at 4.
    ASSERT_EQ(tokenizer.GetObjCount(), 4);
    auto* member = dynamic_cast<CMemberArgBase*>(tokenizer.GetObj(2));
    ASSERT_NE(member, nullptr);
    EXPECT_STREQ(member->GetName(), "r.y");
    EXPECT_EQ(tokenizer.GetStart(2), 4);
    EXPECT_EQ(tokenizer.m_errors.GetMsgCount(), 0);
}

TEST(TranspilerSeparTest, BadNamesAreAllReportedLastFirst)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<int, std::string>> messages; // position, line
    };
    // Binding runs from the last token to the first, so "def" at 10 is reported before "abc" at 4.
    // The quoted text is the source up to the next token, including blanks and comments. A minus
    // sign is a token of its own, so "-3.5e38" is reported at its digits, 13, and not at 12.
    const Case cases[] = {
        {"x = abc + def;",
         {{10, "Error: C0001 unknown name 'def'"}, {4, "Error: C0001 unknown name 'abc '"}}},
        {"x = abc/* c */;", {{4, "Error: C0001 unknown name 'abc/* c */'"}}},
        {"r .y", {{2, "Error: C0001 unknown name '.y'"}}}, // a blank before the dot: no member
        {"r.z", {{1, "Error: C0001 unknown name '.z'"}}},
        {"E5", {{0, "Error: C0001 unknown name 'E5'"}}},
        {"1e39 3.5e38 -3.5e38 1e400",
         {{20, "Error: C0046 constant out of range '1e400'"},
          {13, "Error: C0046 constant out of range '3.5e38 '"},
          {5, "Error: C0046 constant out of range '3.5e38 '"},
          {0, "Error: C0046 constant out of range '1e39 '"}}},
        {"2147483648", {{0, "Error: C0046 constant out of range '2147483648'"}}},
        {"nan inf", {{4, "Error: C0001 unknown name 'inf'"}, {0, "Error: C0001 unknown name 'nan '"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new tokenizer for each case keeps variables, members and messages of one text out of
        // the next.
        CTokenizer tokenizer;
        tokenizer.m_vars.AddArg(new CTValue("x", 0));
        tokenizer.m_vars.AddArg(new CTRecord("r", 0));
        EXPECT_EQ(tokenizer.Names(c.text), 0);
        ASSERT_EQ(tokenizer.m_errors.GetMsgCount(), static_cast<int>(c.messages.size()));
        for (int i = 0; i < tokenizer.m_errors.GetMsgCount(); ++i)
        {
            CString line;
            tokenizer.m_errors.GetMsg(i, line);
            EXPECT_EQ(tokenizer.m_errors.GetMsgPos(i), c.messages[static_cast<std::size_t>(i)].first);
            EXPECT_EQ(line.GetString(), c.messages[static_cast<std::size_t>(i)].second);
        }
    }
}

TEST(TranspilerSeparTest, TokenTableQueries)
{
    CTokenizer tokenizer;
    tokenizer.m_vars.AddArg(new CTValue("a", 1));
    ASSERT_TRUE(tokenizer.Names("( a ( a ) ) ; ( )"));
    EXPECT_EQ(tokenizer.Find(tokRPar, 0, 9), 4);
    // With two types the search stops at whichever comes first: the semicolon at 6, before the
    // parenthesis at 7.
    EXPECT_EQ(tokenizer.Find(tokSemicol, tokLPar, 3, 9), 6);
    EXPECT_EQ(tokenizer.FindReverse(tokLPar, 0, 9), 7);
    EXPECT_EQ(tokenizer.FindReverse(tokLPar, 3, 6), -1);
    // The search starts behind the opening parenthesis at 0. The pair at 2 and 4 is skipped by
    // counting, so the match is 5.
    EXPECT_EQ(tokenizer.FindCorresp(tokLPar, tokRPar, 1, 9), 5);
    EXPECT_EQ(tokenizer.FindCorresp(tokLPar, tokRPar, 3, 9), 4);
    EXPECT_EQ(tokenizer.FindCorresp(tokLPar, tokRPar, 8, 7), -1);
    EXPECT_EQ(tokenizer.Find(tokComma, 0, 9), -1);
    // A range whose start lies behind its end finds nothing, although the token at 5 has the
    // wanted type.
    EXPECT_EQ(tokenizer.Find(tokRPar, 5, 4), -1);
    CString text;
    tokenizer.GetString(2, text);
    EXPECT_STREQ(text, "( ");
    tokenizer.GetString(8, text);
    EXPECT_STREQ(text, ")");
}

TEST(TranspilerSeparTest, TheInPlaceAnswersCutAndBindAsTheCallsDo)
{
    // Random texts over the characters that matter to comments, literals, operators, numbers
    // and names: the working copy is what blanking one character at a time gives, and the
    // tokens, their bindings and the messages are the same with the standard classes and
    // lookups answered in place as through the calls.
    const char* pieces[] = {"/",   "*",   "\"", "\n",  " ",   "\t",  "a", "b",    "x",  "f",   "pi", "sum",
                            "neg", "abc", "1",  "2.5", ".5",  "1e3", "e", "else", "if", ".",   "+",  "-",
                            "<",   "=",   "==", "!",   "&",   "&&",  "|", "(",    ")",  "[",   "]",  "{",
                            "}",   ";",   ",",  "#",   "r.x", "r",   "^", "~",    "%",  "9e99"};
    // The seed is fixed and the raw generator output is used, so a failing text comes up again on
    // the next run.
    std::mt19937 random(23);
    CTokenizer calls;
    CTokenizer plain;
    plain.SetPlain(true);
    for (CTokenizer* tokenizer : {&calls, &plain})
    {
        // The tokenizers need equal sets, as the comparison covers bindings. Pieces are joined
        // without blanks, so "a" and "b" may also meet as the unknown name "ab".
        for (const char* name : {"a", "b", "x", "f", "e"})
            tokenizer->m_vars.AddArg(new CTValue(name, 1));
        tokenizer->m_vars.AddArg(new CTRecord("r", 0));
    }
    for (int round = 0; round < 4000; ++round)
    {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 30);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))];
        SCOPED_TRACE(text);
        // Each of these calls loads the text anew, so the blanking done by one doesn't reach the
        // next.
        ASSERT_EQ(plain.WorkingCopy(text), BlankedOneByOne(text));
        ASSERT_EQ(Joined(plain.Tokens(text)), Joined(calls.Tokens(text)));
        ASSERT_EQ(plain.Bound(text), calls.Bound(text));
    }
}
