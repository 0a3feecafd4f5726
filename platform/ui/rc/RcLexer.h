// The front of the resource compiler: the preprocessor (#define of object-like macros,
// #undef, #include, #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma once, #error) and the
// tokens of the resource script after macro expansion. A header (.h, .c and the like) is
// read for its directives only, as resource compilers do, so the same id headers serve the
// scripts and the C++ code.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct RcToken
{
    enum class Kind
    {
        end,
        identifier,
        number,
        string,
        punct
    };
    Kind kind = Kind::end;
    // The identifier, the punctuation, or the bytes of a string (escapes resolved).
    std::string text;
    std::uint32_t number = 0;
    // A number written with an L suffix: 32 bits in raw data.
    bool isLong = false;
    std::shared_ptr<const std::string> file;
    int line = 0;

    bool Is(Kind k, const char* t) const { return kind == k && text == t; }
    bool IsPunct(const char* t) const { return Is(Kind::punct, t); }
    // Keywords of resource scripts compare without regard to case.
    bool IsKeyword(const char* keyword) const;
};

// A compile error: where, and why.
class RcError : public std::runtime_error
{
public:
    RcError(std::string file, int line, const std::string& message);
    const std::string& File() const { return m_file; }
    int Line() const { return m_line; }
    // "file:line: error: message"
    std::string Describe() const;

private:
    std::string m_file;
    int m_line;
};

class RcLexer
{
public:
    explicit RcLexer(std::vector<std::string> includeDirs);
    ~RcLexer();

    // Starts with the script itself; throws RcError when it cannot be read.
    void Open(const std::string& path);

    const RcToken& Peek();
    RcToken Next();
    // Takes the next token when it is that punctuation or keyword.
    bool Accept(const char* punctOrKeyword);

    // A file that a script names (an image, raw data): beside the file the naming token is
    // in, else in the include folders. Throws RcError at `at` when there is none.
    std::string ResolveFile(const std::string& name, const RcToken& at);
    // Every file read so far: the script, its headers and the files it named.
    const std::vector<std::string>& Dependencies() const { return m_dependencies; }
    void AddDependency(const std::string& path);

    [[noreturn]] static void Fail(const RcToken& at, const std::string& message);

private:
    struct Line
    {
        int number;
        std::string text;
    };
    struct Condition
    {
        bool parentActive;
        bool active;
        bool taken;
        bool seenElse;
    };
    struct Source
    {
        std::shared_ptr<const std::string> path;
        std::string folder;
        std::vector<Line> lines;
        std::size_t next = 0;
        bool directivesOnly = false;
        std::vector<Condition> conditions;
    };
    struct Macro
    {
        std::string body;
    };

    void Push(const std::string& path, const RcToken* includedFrom);
    bool Active(const Source& source) const;
    // Reads lines until one yields tokens or every file is done.
    bool FillFromNextLine();
    void Directive(Source& source, const Line& line, const std::string& text);
    std::vector<RcToken> Tokenize(const std::string& text, const std::shared_ptr<const std::string>& file,
                                  int line) const;
    void Expand(const RcToken& name, std::set<std::string>& active, std::vector<RcToken>& out) const;
    long long EvaluateCondition(const std::vector<RcToken>& tokens, const RcToken& at) const;
    std::string FindInclude(const std::string& name, const std::string& folder, bool quoted) const;

    std::vector<std::string> m_includeDirs;
    std::vector<std::unique_ptr<Source>> m_sources;
    std::deque<RcToken> m_tokens;
    std::map<std::string, Macro> m_macros;
    std::set<std::string> m_onceFiles;
    std::vector<std::string> m_dependencies;
    RcToken m_end;
};
