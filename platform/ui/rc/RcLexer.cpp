// The resource compiler's preprocessor and tokenizer.
#include "platform/ui/rc/RcLexer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
// Deeper #include nesting is a loop.
constexpr std::size_t kDeepestInclude = 32;

// The cast to unsigned char comes first because std::toupper takes an int that must be EOF or an
// unsigned char value; a negative char would be undefined. IsIdentStart, IsIdentChar and Tokenize
// cast for the same reason.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Decides by extension, in either case, whether a file counts as C code. Push stores the answer as
// directivesOnly: such a file contributes its macros and conditions, but its other lines never
// become tokens.
bool IsHeaderName(const std::string& path)
{
    const std::string ext = Upper(fs::path(path).extension().string());
    return ext == ".H" || ext == ".HH" || ext == ".HPP" || ext == ".HXX" || ext == ".C" || ext == ".CPP";
}

bool IsIdentStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Splits a file into logical lines: comments become a space, a backslash at the end of a
// line joins it with the next; each line keeps the number it starts on. Strings are
// respected, so "//" inside one stays text.
std::vector<std::pair<int, std::string>> LogicalLines(const std::string& text, bool cLiterals)
{
    std::vector<std::pair<int, std::string>> lines;
    std::string current;
    int lineNumber = 1;
    int startLine = 1;
    bool inBlockComment = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;)
    {
        const char c = text[i];
        if (inBlockComment)
        {
            if (c == '*' && i + 1 < n && text[i + 1] == '/')
            {
                inBlockComment = false;
                current += ' ';
                i += 2;
            }
            else
            {
                if (c == '\n')
                {
                    lines.emplace_back(startLine, current);
                    current.clear();
                    ++lineNumber;
                    startLine = lineNumber;
                }
                ++i;
            }
            continue;
        }
        if (c == '\\' && i + 1 < n &&
            (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < n && text[i + 2] == '\n')))
        {
            i += text[i + 1] == '\n' ? 2 : 3;
            ++lineNumber;
            continue;
        }
        // Dropping every carriage return here lets files with CRLF and LF endings give the same
        // lines, and is why Trim does not list it.
        if (c == '\r')
        {
            ++i;
            continue;
        }
        if (c == '\n')
        {
            lines.emplace_back(startLine, current);
            current.clear();
            ++lineNumber;
            startLine = lineNumber;
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/')
        {
            // Stops on the newline without consuming it, so that the newline branch above still
            // ends the logical line.
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*')
        {
            inBlockComment = true;
            i += 2;
            continue;
        }
        // Single quotes open a literal only in header-like files. There a character constant such
        // as '"' would otherwise open a string and swallow the rest of its line, comment marks
        // included.
        if (c == '"' || (cLiterals && c == '\''))
        {
            // Copy the literal whole; it ends at its closing quote or at the end of the line
            // (the tokenizer reports an unclosed one).
            const char quote = c;
            current += c;
            ++i;
            while (i < n && text[i] != '\n')
            {
                const char d = text[i];
                if (d == '\r')
                {
                    ++i;
                    continue;
                }
                current += d;
                ++i;
                // A backslash takes the next character along with it, so an escaped quote does not
                // end the literal.
                if (d == '\\' && i < n && text[i] != '\n')
                {
                    current += text[i];
                    ++i;
                }
                else if (d == quote)
                {
                    // Inside a string a doubled quote stands for one quote and does not close it.
                    // Both characters are kept here; Tokenize turns the pair into one.
                    if (quote == '"' && i < n && text[i] == '"')
                    {
                        current += text[i];
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        current += c;
        ++i;
    }
    // The last line may have no newline after it, and would be lost without this.
    if (!current.empty() || inBlockComment)
        lines.emplace_back(startLine, current);
    return lines;
}

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\f\v");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\f\v");
    return text.substr(first, last - first + 1);
}

// Evaluates #if expressions: C's integer operators over 64-bit values.
class ConditionEvaluator
{
public:
    ConditionEvaluator(const std::vector<RcToken>& tokens, const RcToken& at) : m_tokens(tokens), m_at(at) {}

    long long Evaluate()
    {
        // One complete expression must use up all the tokens: "1 2" stops after the 1 and fails on
        // the 2.
        const long long value = Conditional();
        if (m_pos != m_tokens.size())
            RcLexer::Fail(m_tokens[m_pos], "unexpected '" + m_tokens[m_pos].text + "' in #if");
        return value;
    }

private:
    // Past the last token this gives m_end, which matches no operator, so callers need no bounds
    // checks.
    const RcToken& Peek() const { return m_pos < m_tokens.size() ? m_tokens[m_pos] : m_end; }
    bool Accept(const char* punct)
    {
        if (Peek().IsPunct(punct))
        {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Parses "?:", the lowest level. Both branches are parsed whatever the condition, since m_pos
    // has to move past them; only the chosen value is returned. Recursing for the last branch
    // makes it group to the right: "a ? b : c ? d : e" reads as "a ? b : (c ? d : e)".
    long long Conditional()
    {
        const long long condition = Binary(1);
        if (Accept("?"))
        {
            const long long a = Conditional();
            if (!Accept(":"))
                RcLexer::Fail(m_at, "':' expected in #if");
            const long long b = Conditional();
            return condition ? a : b;
        }
        return condition;
    }

    // A higher number binds tighter. Anything not in the table gives -1, so "?", ":" and ")" end a
    // run of binary operators and are left for Conditional or Unary. An operator added here also
    // needs its case in Apply, whose last line takes whatever is left as "%".
    static int Precedence(const std::string& op)
    {
        static const std::map<std::string, int> table = {
            {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5}, {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
            {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9}, {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
        const auto it = table.find(op);
        return it == table.end() ? -1 : it->second;
    }

    // Consumes operators whose precedence is at least minimum. For "1 + 2 * 3 == 7", "+" (9) calls
    // Binary(10), which takes "* 3" and returns 6 at "==" (6); left becomes 7, then "==" compares
    // it with 7 and gives 1.
    long long Binary(int minimum)
    {
        long long left = Unary();
        for (;;)
        {
            const RcToken& op = Peek();
            const int precedence = op.kind == RcToken::Kind::punct ? Precedence(op.text) : -1;
            if (precedence < 0 || precedence < minimum)
                return left;
            const std::string text = op.text;
            ++m_pos;
            // Asking for one level more on the right makes equal operators group to the left: "8 -
            // 3 - 2" is 3, not 7.
            const long long right = Binary(precedence + 1);
            left = Apply(text, left, right);
        }
    }

    long long Apply(const std::string& op, long long a, long long b) const
    {
        // Checked before the operators below, because an integer division by zero is undefined
        // behaviour; here it becomes an error at the directive's line.
        if ((op == "/" || op == "%") && b == 0)
            RcLexer::Fail(m_at, "division by zero in #if");
        if (op == "||")
            return a || b;
        if (op == "&&")
            return a && b;
        if (op == "|")
            return a | b;
        if (op == "^")
            return a ^ b;
        if (op == "&")
            return a & b;
        if (op == "==")
            return a == b;
        if (op == "!=")
            return a != b;
        if (op == "<")
            return a < b;
        if (op == ">")
            return a > b;
        if (op == "<=")
            return a <= b;
        if (op == ">=")
            return a >= b;
        // The shift is done unsigned so that a negative left operand is well defined, and the mask
        // keeps the count within 0 to 63: "1 << 65" shifts by 1 and gives 2.
        if (op == "<<")
            return static_cast<long long>(static_cast<unsigned long long>(a) << (b & 63));
        if (op == ">>")
            return a >> (b & 63);
        if (op == "+")
            return a + b;
        if (op == "-")
            return a - b;
        if (op == "*")
            return a * b;
        if (op == "/")
            return a / b;
        return a % b;
    }

    // Prefix operators call Unary again, so they can be stacked ("!!X") and bind tighter than
    // every binary operator. Parentheses start over at Conditional, so a whole "?:" may stand
    // inside them.
    long long Unary()
    {
        if (Accept("-"))
            return -Unary();
        if (Accept("+"))
            return Unary();
        if (Accept("~"))
            return ~Unary();
        if (Accept("!"))
            return !Unary();
        if (Accept("("))
        {
            const long long value = Conditional();
            if (!Accept(")"))
                RcLexer::Fail(m_at, "')' expected in #if");
            return value;
        }
        const RcToken& token = Peek();
        if (token.kind == RcToken::Kind::number)
        {
            ++m_pos;
            return token.number;
        }
        if (token.kind == RcToken::Kind::identifier)
        {
            // An identifier that is no macro counts as 0, as in C.
            ++m_pos;
            return 0;
        }
        // Fail throws, so no path leaves the function without a value. When the tokens have run
        // out, the end token has no place in the source, and the directive's own is reported
        // instead.
        RcLexer::Fail(token.kind == RcToken::Kind::end ? m_at : token, "expression expected in #if");
    }

    const std::vector<RcToken>& m_tokens;
    const RcToken& m_at;
    std::size_t m_pos = 0;
    RcToken m_end;
};
} // namespace

// Only the token's text is put in upper case, so the keyword must be passed in capitals: "BEGIN"
// matches a source "begin", while "begin" would match nothing. Macro names, in contrast, are
// looked up with their exact case.
bool RcToken::IsKeyword(const char* keyword) const
{
    return kind == Kind::identifier && Upper(text) == keyword;
}

RcError::RcError(std::string file, int line, const std::string& message)
    : std::runtime_error(message), m_file(std::move(file)), m_line(line)
{}

std::string RcError::Describe() const
{
    std::ostringstream out;
    out << (m_file.empty() ? "<input>" : m_file);
    if (m_line > 0)
        out << ":" << m_line;
    out << ": error: " << what();
    return out.str();
}

RcLexer::RcLexer(std::vector<std::string> includeDirs) : m_includeDirs(std::move(includeDirs)) {}

RcLexer::~RcLexer() = default;

// Always throws. Callers rely on this and carry on afterwards as if the check had passed.
void RcLexer::Fail(const RcToken& at, const std::string& message)
{
    throw RcError(at.file ? *at.file : std::string(), at.line, message);
}

void RcLexer::Open(const std::string& path)
{
    m_end.file = std::make_shared<const std::string>(path);
    Push(path, nullptr);
}

// Paths are made absolute and normalized by their text alone, so "a/../b.h" and "b.h" are listed
// once. The list keeps the order in which files were first met.
void RcLexer::AddDependency(const std::string& path)
{
    const std::string absolute = fs::absolute(path).lexically_normal().string();
    if (std::find(m_dependencies.begin(), m_dependencies.end(), absolute) == m_dependencies.end())
        m_dependencies.push_back(absolute);
}

// Reads a whole file and puts it on top of the source stack, where FillFromNextLine goes on
// reading. includedFrom is the place of the #include that asked for it and is null only for the
// file given to Open, whose read error has no including line to point at.
void RcLexer::Push(const std::string& path, const RcToken* includedFrom)
{
    // The stack holds the first file too, so at most 32 files are open at once and the next
    // #include fails.
    if (m_sources.size() >= kDeepestInclude)
        Fail(*includedFrom, "#include nested too deeply (a file includes itself?)");
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        if (includedFrom)
            Fail(*includedFrom, "cannot read '" + path + "'");
        throw RcError(path, 0, "cannot read the file");
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto source = std::make_unique<Source>();
    source->path = std::make_shared<const std::string>(path);
    source->folder = fs::path(path).parent_path().string();
    source->directivesOnly = IsHeaderName(path);
    for (auto& [number, line] : LogicalLines(text, source->directivesOnly))
        source->lines.push_back(Line{number, std::move(line)});
    AddDependency(path);
    // The end token follows the file being read, so that an error at the end of input still names
    // a file and a line.
    m_end.file = source->path;
    m_end.line = source->lines.empty() ? 1 : source->lines.back().number;
    m_sources.push_back(std::move(source));
}

// Looking at the innermost condition is enough, because each one is made active only if its parent
// was active when it opened.
bool RcLexer::Active(const Source& source) const
{
    return source.conditions.empty() || source.conditions.back().active;
}

// Reads lines from the top of the stack until one yields tokens; false means that every source is
// used up. A line that is blank, skipped or made only of empty macros adds nothing, and the loop
// goes on to the next.
bool RcLexer::FillFromNextLine()
{
    while (!m_sources.empty())
    {
        Source& source = *m_sources.back();
        if (source.next >= source.lines.size())
        {
            // Each file has its own conditions, so an #if must be closed in the file that opened
            // it.
            if (!source.conditions.empty())
            {
                RcToken at;
                at.file = source.path;
                at.line = source.lines.empty() ? 1 : source.lines.back().number;
                Fail(at, "#if without #endif");
            }
            m_end.file = source.path;
            m_end.line = source.lines.empty() ? 1 : source.lines.back().number;
            m_sources.pop_back();
            continue;
        }
        // The index moves on before the line is handled, so that after an #include the file
        // resumes at the line following it. Directive may push a new source meanwhile; this
        // reference stays good because the stack holds pointers, not the sources themselves.
        const Line& line = source.lines[source.next++];
        const std::string text = Trim(line.text);
        // Directives are looked at before the Active test: the #else or #endif that ends a skipped
        // block stands inside that block.
        if (!text.empty() && text[0] == '#')
        {
            Directive(source, line, Trim(text.substr(1)));
            continue;
        }
        // Left out before Tokenize, so that C code in headers and text in skipped blocks may hold
        // characters that the tokenizer would reject.
        if (!Active(source) || source.directivesOnly || text.empty())
            continue;
        std::vector<RcToken> tokens = Tokenize(line.text, source.path, line.number);
        for (RcToken& token : tokens)
        {
            if (token.kind == RcToken::Kind::identifier && m_macros.count(token.text))
            {
                std::set<std::string> active;
                std::vector<RcToken> expanded;
                Expand(token, active, expanded);
                for (RcToken& e : expanded)
                    m_tokens.push_back(std::move(e));
            }
            else
            {
                m_tokens.push_back(std::move(token));
            }
        }
        if (!m_tokens.empty())
            return true;
    }
    return false;
}

// Receives the text after "#", already trimmed, so "#  define" works too. Conditionals come first
// and are tracked even in skipped blocks to keep the nesting right; the other directives count
// only in active text.
void RcLexer::Directive(Source& source, const Line& line, const std::string& text)
{
    RcToken at;
    at.file = source.path;
    at.line = line.number;
    std::size_t nameEnd = 0;
    while (nameEnd < text.size() && IsIdentChar(text[nameEnd]))
        ++nameEnd;
    const std::string name = text.substr(0, nameEnd);
    const std::string rest = Trim(text.substr(nameEnd));
    const bool active = Active(source);

    if (name == "if" || name == "ifdef" || name == "ifndef")
    {
        bool value = false;
        // In a skipped block the expression is not evaluated, so it cannot fail there, but the
        // condition is still pushed to pair with its own #endif.
        if (active)
        {
            if (name == "if")
            {
                value = EvaluateCondition(Tokenize(rest, source.path, line.number), at) != 0;
            }
            else
            {
                const auto tokens = Tokenize(rest, source.path, line.number);
                if (tokens.size() != 1 || tokens[0].kind != RcToken::Kind::identifier)
                    Fail(at, "#" + name + " needs one macro name");
                // Comparing the two answers serves both forms: an undefined name gives false ==
                // true for #ifdef, so false, and false == false for #ifndef, so true.
                value = (m_macros.count(tokens[0].text) != 0) == (name == "ifdef");
            }
        }
        source.conditions.push_back(Condition{active, active && value, active && value, false});
        return;
    }
    if (name == "elif" || name == "else")
    {
        if (source.conditions.empty())
            Fail(at, "#" + name + " without #if");
        Condition& condition = source.conditions.back();
        if (condition.seenElse)
            Fail(at, "#" + name + " after #else");
        bool value = true;
        // The expression is evaluated only if it can matter. In "#if 0, #elif 1, #elif X, #else"
        // the second branch is taken, X is never evaluated, and the #else stays inactive because
        // taken is set.
        if (name == "elif" && condition.parentActive && !condition.taken)
            value = EvaluateCondition(Tokenize(rest, source.path, line.number), at) != 0;
        condition.active = condition.parentActive && !condition.taken && value;
        condition.taken = condition.taken || condition.active;
        condition.seenElse = name == "else";
        return;
    }
    if (name == "endif")
    {
        if (source.conditions.empty())
            Fail(at, "#endif without #if");
        source.conditions.pop_back();
        return;
    }
    // From here on a skipped block ignores everything, #error and unknown directives included.
    if (!active)
        return;
    if (name == "define")
    {
        std::size_t end = 0;
        while (end < rest.size() && IsIdentChar(rest[end]))
            ++end;
        const std::string macro = rest.substr(0, end);
        if (macro.empty() || !IsIdentStart(macro[0]))
            Fail(at, "#define needs a macro name");
        // Only a parenthesis right after the name means parameters; "#define A (1 + 2)" has a
        // space there and is an ordinary macro.
        if (end < rest.size() && rest[end] == '(')
            Fail(at, "macros with parameters are not supported ('" + macro + "')");
        // The body is kept as text and tokenized at each use, so it may name macros that are
        // defined later. A second #define replaces the first.
        m_macros[macro] = Macro{Trim(rest.substr(end))};
        return;
    }
    if (name == "undef")
    {
        m_macros.erase(Trim(rest));
        return;
    }
    if (name == "include")
    {
        // The length test is needed because a lone quote would count as both the first and the
        // last character.
        if (rest.size() < 2 ||
            !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>')))
            Fail(at, "#include needs a file name in quotes or angle brackets");
        const std::string file = rest.substr(1, rest.size() - 2);
        const std::string found = FindInclude(file, source.folder, rest.front() == '"');
        if (found.empty())
            Fail(at, "cannot find include file '" + file + "'");
        const std::string key = fs::weakly_canonical(found).string();
        if (m_onceFiles.count(key))
            return;
        Push(found, &at);
        return;
    }
    if (name == "pragma")
    {
        if (Trim(rest) == "once")
            m_onceFiles.insert(fs::weakly_canonical(*source.path).string());
        return;
    }
    if (name == "error")
        Fail(at, "#error " + rest);
    // A "#" alone on its line does nothing, as in C.
    if (name.empty() && rest.empty())
        return;
    Fail(at, "unknown directive #" + name);
}

// Returns the first regular file found, or an empty string. A quoted name is tried in the
// including file's folder first and then in the include folders in their order; a name in angle
// brackets only in the latter. An absolute path skips the search.
std::string RcLexer::FindInclude(const std::string& name, const std::string& folder, bool quoted) const
{
    std::vector<std::string> places;
    if (quoted)
        places.push_back(folder);
    places.insert(places.end(), m_includeDirs.begin(), m_includeDirs.end());
    std::string relative = name;
    // Lets names written with backslashes, such as "res\app.ico", work where only "/" separates
    // folders.
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (fs::path(relative).is_absolute())
        return fs::is_regular_file(relative) ? relative : std::string();
    for (const std::string& place : places)
    {
        // An empty place means the current folder: a file opened as "main.rc" has no parent path.
        const fs::path candidate = (place.empty() ? fs::path(".") : fs::path(place)) / relative;
        if (fs::is_regular_file(candidate))
            return candidate.lexically_normal().string();
    }
    return std::string();
}

// For files named by resource statements. The search starts in the folder of the file where the
// token stands, which for a token from a macro is the file using the macro. The file is not opened
// here, only recorded as a dependency.
std::string RcLexer::ResolveFile(const std::string& name, const RcToken& at)
{
    const std::string folder = at.file ? fs::path(*at.file).parent_path().string() : std::string();
    const std::string found = FindInclude(name, folder, true);
    if (found.empty())
        Fail(at, "cannot find file '" + name + "'");
    AddDependency(found);
    return found;
}

// Does not expand macros; the callers do. Every token shares ownership of the file name, so it can
// still report its place after its source has left the stack.
std::vector<RcToken> RcLexer::Tokenize(const std::string& text,
                                       const std::shared_ptr<const std::string>& file, int line) const
{
    std::vector<RcToken> tokens;
    const std::size_t n = text.size();
    auto make = [&](RcToken::Kind kind) {
        RcToken token;
        token.kind = kind;
        token.file = file;
        token.line = line;
        return token;
    };
    for (std::size_t i = 0; i < n;)
    {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        // An L prefix is dropped, so "x" and L"x" give the same token. It counts only directly
        // before the quote; any other L starts an identifier.
        if (c == '"' || ((c == 'L' || c == 'l') && i + 1 < n && text[i + 1] == '"'))
        {
            if (c != '"')
                ++i;
            ++i;
            RcToken token = make(RcToken::Kind::string);
            bool closed = false;
            while (i < n)
            {
                char d = text[i++];
                if (d == '"')
                {
                    // A doubled quote gives one: "a""b" becomes a"b.
                    if (i < n && text[i] == '"')
                    {
                        token.text += '"';
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (d != '\\')
                {
                    token.text += d;
                    continue;
                }
                // A backslash as the last character leaves closed false, so the string is reported
                // as unclosed.
                if (i >= n)
                    break;
                d = text[i++];
                switch (d)
                {
                case 'n':
                    token.text += '\n';
                    break;
                case 't':
                    token.text += '\t';
                    break;
                case 'r':
                    token.text += '\r';
                    break;
                case 'a':
                    token.text += '\a';
                    break;
                case 'b':
                    token.text += '\b';
                    break;
                case 'f':
                    token.text += '\f';
                    break;
                case 'v':
                    token.text += '\v';
                    break;
                case 'x':
                case 'X': {
                    unsigned value = 0;
                    int digits = 0;
                    // At most two digits are taken: "\x41B" is the byte 0x41 followed by the
                    // letter B.
                    while (i < n && digits < 2 && std::isxdigit(static_cast<unsigned char>(text[i])))
                    {
                        const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
                        value = value * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : h - 'A' + 10);
                        ++i;
                        ++digits;
                    }
                    if (digits == 0)
                        Fail(token, "\\x needs hexadecimal digits");
                    token.text += static_cast<char>(value);
                    break;
                }
                default:
                    // Up to three octal digits: "\101" is 65, while "\400" is 256 and fails. Any
                    // other escaped character stands for itself, which covers the backslash and
                    // the quote.
                    if (d >= '0' && d <= '7')
                    {
                        unsigned value = static_cast<unsigned>(d - '0');
                        int digits = 1;
                        while (i < n && digits < 3 && text[i] >= '0' && text[i] <= '7')
                        {
                            value = value * 8 + static_cast<unsigned>(text[i] - '0');
                            ++i;
                            ++digits;
                        }
                        if (value > 0xFF)
                            Fail(token, "octal escape out of range");
                        token.text += static_cast<char>(value);
                    }
                    else
                    {
                        token.text += d;
                    }
                }
            }
            if (!closed)
                Fail(token, "string without its closing quote");
            tokens.push_back(std::move(token));
            continue;
        }
        if (c == '\'')
        {
            // Only headers have character literals; they are skipped with the C code.
            RcToken token = make(RcToken::Kind::punct);
            Fail(token, "unexpected character '''");
        }
        if (IsIdentStart(c))
        {
            RcToken token = make(RcToken::Kind::identifier);
            while (i < n && IsIdentChar(text[i]))
                token.text += text[i++];
            tokens.push_back(std::move(token));
            continue;
        }
        // The sign is no part of a number: "-5" gives a "-" token and then 5, which the reader of
        // the tokens must combine.
        if (std::isdigit(static_cast<unsigned char>(c)))
        {
            RcToken token = make(RcToken::Kind::number);
            std::size_t start = i;
            int base = 10;
            if (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X'))
            {
                base = 16;
                i += 2;
                start = i;
                while (i < n && std::isxdigit(static_cast<unsigned char>(text[i])))
                    ++i;
            }
            else
            {
                // A leading 0 means octal. The loop below still collects 8 and 9, so "08" is
                // rejected as a whole by the digit check instead of being split in two.
                if (c == '0')
                    base = 8;
                while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
                    ++i;
            }
            token.text = text.substr(start, i - start);
            // Suffixes may come in any number and order; only L leaves a trace, in isLong.
            while (i < n && (text[i] == 'L' || text[i] == 'l' || text[i] == 'U' || text[i] == 'u'))
            {
                if (text[i] == 'L' || text[i] == 'l')
                    token.isLong = true;
                ++i;
            }
            // A letter directly after the number is an error, so "12ab" does not become 12 and an
            // identifier.
            if (i < n && IsIdentChar(text[i]))
                Fail(token, "malformed number '" + text.substr(start, i - start + 1) + "'");
            if (token.text.empty())
                Fail(token, "malformed number");
            unsigned long long value = 0;
            for (char d : token.text)
            {
                const unsigned digit =
                    static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(d))
                                              ? d - '0'
                                              : std::toupper(static_cast<unsigned char>(d)) - 'A' + 10);
                if (digit >= static_cast<unsigned>(base))
                    Fail(token, "malformed number '" + token.text + "'");
                value = value * static_cast<unsigned>(base) + digit;
                // Tested after each digit, so value never gets near the 64-bit limit however long
                // the number is. 4294967295 still passes, 4294967296 does not.
                if (value > 0xFFFFFFFFull)
                    Fail(token, "number '" + token.text + "' does not fit 32 bits");
            }
            token.number = static_cast<std::uint32_t>(value);
            tokens.push_back(std::move(token));
            continue;
        }
        static const char* const twoChar[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
        RcToken token = make(RcToken::Kind::punct);
        token.text = std::string(1, c);
        // A two-character operator replaces the single character set above, so "<<" is one token
        // and not two.
        for (const char* op : twoChar)
        {
            if (i + 1 < n && text[i] == op[0] && text[i + 1] == op[1])
                token.text = op;
        }
        i += token.text.size();
        if (std::string("{}(),|&^+-*/%~!<>=?:").find(c) == std::string::npos)
            Fail(token, std::string("unexpected character '") + c + "'");
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Adds the macro's full expansion to out; name must be a defined macro. The body's tokens take the
// place of the use, so errors point at the line that used the macro, not at its #define.
void RcLexer::Expand(const RcToken& name, std::set<std::string>& active, std::vector<RcToken>& out) const
{
    active.insert(name.text);
    for (RcToken& token : Tokenize(m_macros.at(name.text).body, name.file, name.line))
    {
        // A macro already being expanded is left as a plain identifier, which ends cycles: with A
        // defined as B and B as A, A expands to A.
        if (token.kind == RcToken::Kind::identifier && m_macros.count(token.text) &&
            !active.count(token.text))
            Expand(token, active, out);
        else
            out.push_back(std::move(token));
    }
    // Removed again so that the same macro can expand a second time beside this use, as in a body
    // "B + B".
    active.erase(name.text);
}

// Replaces each "defined" by 1 or 0, expands the other macros and evaluates the result. With V
// defined as 5, "defined(V) && V >= 3" becomes "1 && 5 >= 3", which is 1.
long long RcLexer::EvaluateCondition(const std::vector<RcToken>& tokens, const RcToken& at) const
{
    // "defined X" and "defined(X)" are answered before macros expand.
    std::vector<RcToken> resolved;
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        if (tokens[i].kind == RcToken::Kind::identifier && tokens[i].text == "defined")
        {
            std::size_t j = i + 1;
            const bool paren = j < tokens.size() && tokens[j].IsPunct("(");
            if (paren)
                ++j;
            if (j >= tokens.size() || tokens[j].kind != RcToken::Kind::identifier)
                Fail(at, "defined needs a macro name");
            RcToken value = tokens[j];
            value.kind = RcToken::Kind::number;
            value.number = m_macros.count(tokens[j].text) ? 1 : 0;
            if (paren)
            {
                ++j;
                if (j >= tokens.size() || !tokens[j].IsPunct(")"))
                    Fail(at, "')' expected after defined(");
            }
            resolved.push_back(value);
            // Moves to the last token used, the name or the closing parenthesis; the loop's
            // increment then steps past it.
            i = j;
            continue;
        }
        if (tokens[i].kind == RcToken::Kind::identifier && m_macros.count(tokens[i].text))
        {
            std::set<std::string> active;
            Expand(tokens[i], active, resolved);
            continue;
        }
        resolved.push_back(tokens[i]);
    }
    // Reached by a bare "#if" and also when all its macros have empty bodies.
    if (resolved.empty())
        Fail(at, "#if without an expression");
    return ConditionEvaluator(resolved, at).Evaluate();
}

// Reads further lines only when the queue is empty, so directives take effect just as the reader
// gets to them. The reference is good until the next token is taken; copy the token to keep it
// longer.
const RcToken& RcLexer::Peek()
{
    if (m_tokens.empty() && !FillFromNextLine())
        return m_end;
    return m_tokens.front();
}

// The end token is returned as a copy and never removed, so calling again at the end gives it
// again.
RcToken RcLexer::Next()
{
    const RcToken& token = Peek();
    if (token.kind == RcToken::Kind::end)
        return token;
    RcToken result = std::move(m_tokens.front());
    m_tokens.pop_front();
    return result;
}

// Takes the token only when it matches, so alternatives can be tried in turn. Keywords must be
// given in capitals, as IsKeyword needs.
bool RcLexer::Accept(const char* punctOrKeyword)
{
    const RcToken& token = Peek();
    if (token.IsPunct(punctOrKeyword) || token.IsKeyword(punctOrKeyword))
    {
        Next();
        return true;
    }
    return false;
}
