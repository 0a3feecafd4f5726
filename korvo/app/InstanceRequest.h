// What a second start of the program asks of the running one, and the strict reading of
// such a message: "activate" (bring the main window to the front), "open" a project file
// given by its absolute host path, or "execute" one of the shell's bracketed commands (the
// find commands). One message is one line of UTF-8 text, "<verb>" or "<verb>\t<argument>".
#pragma once

#include "platform/base/String.h"

struct InstanceRequest
{
    enum class Verb
    {
        activate,
        open,
        execute
    };
    Verb verb = Verb::activate;
    CString argument; // open: a host path; execute: the command text
};

constexpr int kMaxInstanceMessage = 2048;
constexpr int kMaxInstanceArgument = 1024;

// The message for a request.
CString FormatInstanceRequest(const InstanceRequest& request);
// Reads a message; false with the reason when it is not exactly one of the known forms: too
// long, not UTF-8, control characters, an unknown verb, an argument where none belongs or a
// missing one, an open path that is not absolute or names "." or ".." elements, an execute
// text not in brackets. An open path that names no project file is the open's failure, told to
// the user as any file that cannot be opened.
bool ParseInstanceRequest(const CString& message, InstanceRequest& request, CString& reason);
// The request of a program started with these arguments (after the program name): none is
// "activate", a text in brackets "execute", anything else "open" of that file made absolute
// against the current folder.
InstanceRequest RequestFromCommandLine(int argc, const char* const* argv);
