// The program that an event starts when it is raised: its command template becomes an argument
// vector, and the program is started without a shell.
//
// A template that does not begin with "|" is a plain command line. Otherwise it is a row of
// pieces, each introduced by "|" ("||" stands for one "|"); a piece loses its leading blanks
// and its trailing blanks are set aside and follow what it gives. "T" pieces give the rest of
// the piece as text; "V" pieces give a value: an optional variable name in angle brackets (else
// the event's own variable) and a display mask without its leading blanks (none: the variable's
// usual text; a long value is formatted by the mask, a date and time picture showing it as a
// time; a float value by the mask; a text variable gives nothing with a mask). Other pieces
// give nothing.
//
// The text of the template (plain command lines and T pieces) is split into arguments: blanks
// separate them and double quotes group. A value never takes part in that: its text, quotes and
// blanks and all, stays inside the argument it is written into (an empty value adds nothing),
// so what a variable holds can neither add, join nor split arguments. Nor can it name the
// program: a template whose first argument comes (even in part) from a value is refused, as is
// a value holding a NUL character.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <vector>

class CPMaker;

struct EventProgramCommand
{
    // The program first, then its arguments; empty when the template gives nothing.
    std::vector<CString> arguments;
    // Why the command may not be started; empty when it may.
    CString refusal;
};

// The command of a template over the event's variable (may be null); `findVariable` names the
// project's variables for "<name>".
EventProgramCommand BuildEventProgramCommand(const char* text, CPMaker* variable,
                                             const std::function<CPMaker*(const char*)>& findVariable);

// Starts the command's program with its arguments. A program given by a bare name (no folder)
// is looked for in the folders of PATH (never the current folder); show modes have no meaning
// here. Nobody waits for it. FALSE, with the reason, when it was refused or could not start.
BOOL StartEventProgram(const EventProgramCommand& command, CString& failure);
