// Messages between instances of the program.
#include "korvo/app/InstanceRequest.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace
{
// Turns a request into a one-line message and back, and derives a request from the command line.
// Reading checks the whole text first (length, encoding, control characters), then the verb and
// the rule for its argument, and writes the caller's request only after every check has passed.
// Formatting checks nothing itself, so an argument that is too long shows up as a refusal when the
// message is read.
bool HasControlCharacters(std::string_view text)
{
    // Unsigned, so that UTF-8 bytes from 0x80 up do not become negative and count as smaller than
    // 0x20.
    for (const unsigned char c : text)
    {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

// The size test must come first: front() and back() are undefined on an empty text.
bool IsBracketed(std::string_view text)
{
    return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

bool CheckOpenPath(std::string_view path, CString& reason)
{
    if (path.empty() || path.front() != '/')
    {
        reason = "the path is not absolute";
        return false;
    }
    // Elements are compared whole: "/a/..b" passes, "/a/../b" is refused.
    for (const auto& element : std::filesystem::path(std::string(path)))
    {
        if (element == "." || element == "..")
        {
            reason = "the path has relative elements";
            return false;
        }
    }
    // Whether the path names a project that opens is the open's question: it tells the user.
    return true;
}
} // namespace

CString FormatInstanceRequest(const InstanceRequest& request)
{
    switch (request.verb)
    {
    case InstanceRequest::Verb::open:
        return CString("open\t") + request.argument;
    case InstanceRequest::Verb::execute:
        return CString("execute\t") + request.argument;
    case InstanceRequest::Verb::activate:
        break;
    }
    return CString("activate");
}

bool ParseInstanceRequest(const CString& message, InstanceRequest& request, CString& reason)
{
    const std::string_view text(message.GetString(), static_cast<size_t>(message.GetLength()));
    if (text.size() > static_cast<size_t>(kMaxInstanceMessage))
    {
        reason = "the message is too long";
        return false;
    }
    if (!IsValidUtf8(text))
    {
        reason = "the message is not UTF-8 text";
        return false;
    }
    const size_t tab = text.find('\t');
    // Without a tab, tab is npos and substr takes the whole text as the verb.
    const std::string_view verb = text.substr(0, tab);
    const bool hasArgument = tab != std::string_view::npos;
    const std::string_view argument = hasArgument ? text.substr(tab + 1) : std::string_view();
    // Only the first tab is a separator; a second one lies in the argument and is refused here.
    if (HasControlCharacters(verb) || HasControlCharacters(argument))
    {
        reason = "the message holds control characters";
        return false;
    }
    if (argument.size() > static_cast<size_t>(kMaxInstanceArgument))
    {
        reason = "the argument is too long";
        return false;
    }
    InstanceRequest result;
    if (verb == "activate")
    {
        if (hasArgument)
        {
            reason = "activate takes no argument";
            return false;
        }
    }
    else if (verb == "open")
    {
        result.verb = InstanceRequest::Verb::open;
        if (!hasArgument || !CheckOpenPath(argument, reason))
        {
            if (!hasArgument)
                reason = "open needs a path";
            return false;
        }
    }
    else if (verb == "execute")
    {
        result.verb = InstanceRequest::Verb::execute;
        if (!hasArgument || !IsBracketed(argument))
        {
            reason = "execute needs a command in brackets";
            return false;
        }
    }
    else
    {
        reason = "unknown request";
        return false;
    }
    result.argument = CString(argument.data(), static_cast<int>(argument.size()));
    request = result;
    return true;
}

InstanceRequest RequestFromCommandLine(int argc, const char* const* argv)
{
    // The default verb is activate, which the early returns below rely on.
    InstanceRequest request;
    if (argc < 1 || !argv[0] || !*argv[0])
        return request;
    const std::string_view first(argv[0]);
    if (IsBracketed(first))
    {
        request.verb = InstanceRequest::Verb::execute;
        request.argument = argv[0];
        return request;
    }
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(argv[0]), error);
    if (error)
        return request;
    request.verb = InstanceRequest::Verb::open;
    // Normalising removes the "." and ".." elements that ParseInstanceRequest refuses: "../a.prj"
    // started in /home/x becomes "/home/a.prj".
    request.argument = path.lexically_normal().string().c_str();
    return request;
}
