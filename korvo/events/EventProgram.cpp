// Event programs: the template's pieces, the argument vector and the start.
#include "korvo/events/detail/EventProgram.h"

#include "korvo/model/PMaker.h"
#include "korvo/util/DisplayMask.h"

#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Sync.h"
#include "platform/base/WinError.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Turns an event's command template into an argument vector and starts the program it names.
// BuildEventProgramCommand takes the template as plain text or, after a leading "|", as pieces of
// text and variable values, and feeds them in order to one ArgumentBuilder, whose state carries
// over from piece to piece. Blanks and quotes have a meaning only in template text, so a value
// cannot split an argument or add one of its own. The result holds either arguments or a refusal,
// and StartEventProgram checks the refusal before it looks up and starts the program.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Builds the argument vector from text of the template and values, in order.
class ArgumentBuilder
{
public:
    // Template text: blanks end an argument, double quotes group (and may make an empty one).
    void AddText(std::string_view text)
    {
        // m_quoted outlives the call, so a quote opened in one piece stays open across values and
        // later pieces until its partner comes.
        for (char c : text)
        {
            if (m_quoted)
            {
                if (c == '"')
                    m_quoted = false;
                else
                    m_current += c;
            }
            else if (IsBlank(c))
            {
                // Finish adds nothing when no argument has begun, so a run of blanks separates
                // like a single one.
                Finish();
            }
            else if (c == '"')
            {
                m_quoted = true;
                // Marks the argument as begun even if nothing follows, so "" gives an empty
                // argument. Quotes may also stand inside one: a"b c"d becomes ab cd.
                m_started = true;
            }
            else
            {
                m_current += c;
                m_started = true;
            }
        }
    }

    // A value: its text as it is, inside the argument being built.
    void AddValue(const CString& value)
    {
        // An empty value does not begin an argument: standing alone between blanks it vanishes,
        // while inside quotes it leaves the empty argument they began.
        if (value.IsEmpty())
            return;
        if (value.View().find('\0') != std::string_view::npos)
            m_nul = true;
        // Appended without looking at blanks or quotes, so a value "a b" stays within one
        // argument.
        m_current += value.View();
        m_started = true;
        // While no argument is finished, the program's name is still being built. "|Tprog|V" is
        // therefore refused, whereas in "|Tprog |V" the blank completes prog before the value
        // arrives.
        if (m_arguments.empty())
            m_programFromValue = true;
    }

    // Ends the last argument, even with a quote still open. A refused command carries no
    // arguments. The vector is moved out, so take the result once per builder.
    EventProgramCommand Take()
    {
        Finish();
        EventProgramCommand command;
        if (m_nul)
            command.refusal = "a value holds a NUL character";
        else if (m_programFromValue)
            command.refusal = "its program would come from a value";
        else
            command.arguments = std::move(m_arguments);
        return command;
    }

private:
    void Finish()
    {
        if (m_started)
            m_arguments.emplace_back(m_current);
        m_current.clear();
        m_started = false;
    }

    std::vector<CString> m_arguments;
    std::string m_current;
    // Tells an empty argument apart from none at all, which the length of m_current cannot.
    bool m_started = false;
    bool m_quoted = false;
    bool m_programFromValue = false;
    bool m_nul = false;
};

// The pieces of a template that begins with "|": "||" is a "|" of the text.
std::vector<std::string> SplitPieces(std::string_view text)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        // "|Ta||b|V" gives the pieces "Ta|b" and "V": at a doubled bar i moves on once more, so
        // the second bar does not end the piece.
        if (text[i] != '|')
            piece += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '|')
            piece += text[i++];
        else
        {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
    }
    // The last piece has no bar after it. It is added even when empty, so "|" alone gives one
    // empty piece.
    pieces.push_back(std::move(piece));
    return pieces;
}

// The value of a V piece (after its letter).
CString ValueOfPiece(std::string_view rest, CPMaker* variable,
                     const std::function<CPMaker*(const char*)>& findVariable)
{
    // A name in angle brackets replaces the event's own variable. In "<Level> 0.0" the ">" is at
    // index 6, so the name is the 5 characters from index 1 and the rest is the mask.
    if (!rest.empty() && rest.front() == '<')
    {
        const std::size_t close = rest.find('>');
        if (close == std::string_view::npos)
            return CString();
        const std::string name(rest.substr(1, close - 1));
        // An unknown name gives an empty value and does not fall back to the event's variable.
        variable = findVariable ? findVariable(name.c_str()) : nullptr;
        rest.remove_prefix(close + 1);
    }
    if (!variable)
        return CString();
    while (!rest.empty() && IsBlank(rest.front()))
        rest.remove_prefix(1);
    const std::string mask(rest);
    if (mask.empty())
        return variable->GetValueText();
    CString text;
    // With a mask, a text variable gives an empty value; its text is passed on only when no mask
    // is given.
    if (variable->IsText())
        return text;
    if (variable->IsLng())
    {
        // A mask without digit places is a date and time picture: the value is a time.
        CString picture;
        FormatLongByMask(picture, mask.c_str(), 0, FALSE, TRUE);
        // A picture returned by the first call serves as the mask of the second, which formats the
        // actual value; without one the original mask is used.
        if (!picture.IsEmpty())
            FormatLongByMask(text, picture, variable->GetLong(), TRUE, FALSE);
        else
            FormatLongByMask(text, mask.c_str(), variable->GetLong(), FALSE, FALSE);
    }
    else
    {
        FormatFloatByMask(text, mask.c_str(), static_cast<double>(variable->GetFloat()));
    }
    return text;
}

// The host path of a program named without a folder, from the folders of PATH (an empty entry,
// the current folder, is not searched).
std::optional<std::string> FindInSearchPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return std::nullopt;
    std::string_view folders(path);
    while (!folders.empty())
    {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        // Skips relative folders as well, so the result does not depend on the current folder:
        // "/usr/bin::bin:/opt" searches only /usr/bin and /opt.
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = std::string(folder) + "/" + name;
        struct stat status
        {};
        // The execute permission alone would also accept a folder, where it means the right to
        // enter, hence the test for a regular file.
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}
} // namespace

EventProgramCommand BuildEventProgramCommand(const char* text, CPMaker* variable,
                                             const std::function<CPMaker*(const char*)>& findVariable)
{
    const std::string_view all(text ? text : "");
    ArgumentBuilder builder;
    // Without the leading bar the whole text is template text, and a "|" further on is an ordinary
    // character.
    if (all.empty() || all.front() != '|')
    {
        builder.AddText(all);
        return builder.Take();
    }
    for (const std::string& whole : SplitPieces(all))
    {
        std::string_view piece(whole);
        while (!piece.empty() && IsBlank(piece.front()))
            piece.remove_prefix(1);
        std::size_t end = piece.size();
        while (end > 0 && IsBlank(piece[end - 1]))
            --end;
        // Blanks at the end are split off and added as template text below. After a V piece they
        // end the argument instead of becoming part of the mask: "|Tprog |V 0.0 |T-x" gives prog,
        // the value and -x.
        const std::string_view trailing = piece.substr(end);
        piece = piece.substr(0, end);
        // Only blanks before the letter are dropped. Those after a T count, so "T -x" begins a new
        // argument. A piece with another letter adds nothing but its trailing blanks.
        if (!piece.empty() && piece.front() == 'T')
            builder.AddText(piece.substr(1));
        else if (!piece.empty() && piece.front() == 'V')
            builder.AddValue(ValueOfPiece(piece.substr(1), variable, findVariable));
        builder.AddText(trailing);
    }
    return builder.Take();
}

// TRUE means that the process was started and says nothing about how it ends. On FALSE, failure
// holds the reason.
BOOL StartEventProgram(const EventProgramCommand& command, CString& failure)
{
    failure.Empty();
    // Must come before the test for an empty command, since a refused command has no arguments
    // either and its real reason would be lost.
    if (!command.refusal.IsEmpty())
    {
        failure = command.refusal;
        return FALSE;
    }
    if (command.arguments.empty())
    {
        failure = "the command is empty";
        return FALSE;
    }
    CString program = command.arguments.front();
    // Only a bare name is searched for; one with a separator of either kind is used as it stands.
    if (program.Find('\\') < 0 && program.Find('/') < 0)
    {
        const std::optional<std::string> found = FindInSearchPath(program.Str());
        const std::optional<CString> system = found ? PosixToWin(*found) : std::nullopt;
        if (!system)
        {
            failure.Format("%s is not found in the search path", program.GetString());
            return FALSE;
        }
        program = *system;
    }
    PROCESS_INFORMATION info{};
    // The program is passed separately, so the list starts at the second entry. The test for an
    // empty command above makes begin() + 1 valid.
    const std::vector<CString> arguments(command.arguments.begin() + 1, command.arguments.end());
    if (!CreateProcessWithArgs(program, arguments, nullptr, nullptr, &info))
    {
        // The error code is read straight after the failed start, before another system call can
        // replace it.
        failure.Format("error %lu", static_cast<unsigned long>(::GetLastError()));
        return FALSE;
    }
    // Nobody waits for it; its end is reaped by the process layer.
    ::CloseHandle(info.hProcess);
    return TRUE;
}
