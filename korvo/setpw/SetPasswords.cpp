// korvosetpw: the set-up tool that writes the installation's initial passwords into the
// registry in slot form (salted and hashed here, so that the program never hashes at start).
// The passwords come on standard input, one line per access level, level 0 first; they are
// never echoed, logged or given on the command line.
#include "korvo/util/PasswordSlot.h"

#include "platform/base/String.h"
#include "platform/base/WinError.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kUsage =
    "usage: korvosetpw < passwords\n"
    "Writes the initial passwords of the access levels 0 to 18 into the registry of the\n"
    "installation (KORVO_REGISTRY, else $XDG_CONFIG_HOME/korvo): value InitialPasswords of\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo. Standard input holds one password a line, level 0\n"
    "first, at most 19 lines; an empty line and every level after the last line are locked (no\n"
    "password opens them).\n";

void Wipe(std::string& text)
{
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// Switches terminal echo off while the passwords are typed.
class EchoOff
{
public:
    EchoOff()
    {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &m_saved) == 0)
        {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
            std::fputs("Type the passwords of levels 0 to 18, one a line; end with Ctrl-D.\n", stderr);
        }
    }
    ~EchoOff()
    {
        if (m_active)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
    {
        std::fputs(kUsage, std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
    }

    std::vector<std::string> passwords;
    {
        EchoOff echo;
        std::string line;
        while (std::getline(std::cin, line))
        {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            passwords.push_back(line);
            Wipe(line);
        }
    }
    PasswordSlot slots[kPasswordSlotCount];
    CString error;
    const BOOL made = MakeInitialPasswordSlots(passwords, slots, error);
    std::vector<int> set;
    for (std::size_t level = 0; level < passwords.size(); ++level)
    {
        if (!passwords[level].empty())
            set.push_back(static_cast<int>(level));
        Wipe(passwords[level]);
    }
    if (!made)
    {
        std::fprintf(stderr, "korvosetpw: %s\n", error.GetString());
        return 1;
    }

    const LONG result = SaveInitialPasswords(slots);
    if (result != ERROR_SUCCESS)
    {
        std::fprintf(stderr, "korvosetpw: the registry could not be written (error %d).\n",
                     static_cast<int>(result));
        return 1;
    }
    std::string levels;
    for (int level : set)
        levels += (levels.empty() ? "" : ", ") + std::to_string(level);
    std::printf("Initial passwords written for levels: %s; every other level is locked.\n",
                levels.empty() ? "none" : levels.c_str());
    return 0;
}
