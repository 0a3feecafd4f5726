// The lines of the event log and the online printer. Columns are separated by single blanks and
// start with the line counter ("%4d"), the date in the regional short form and the time of day
// (hours, minutes, seconds, 24-hour clock); every line ends with a line feed (the file writer
// turns it into CR LF). Lines are UTF-8.
//
// A text that comes from outside (a message, a comment, a name or a value) could hold control
// characters: a line break would make one record look like two, and an escape would reach the
// raw printer as a command. Every control character of such a text becomes a blank.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// "NNNN DATE TIME" of a line written with that counter at that time. The date and time text
// is cached per second, since many lines share one.
CString FormatEventLineStart(int lineNumber, LONGLONG time);

// An event line: NNNN DATE TIME " - " RRRR " " TYPE " " CLASS " - " MESSAGE. RRRR is four
// blanks for the raise line (referencedLine -1), otherwise the raise line's number ("%4d");
// TYPE is the text of the string typeId (raised, momentary, ended, acknowledged).
CString BuildEventLine(int lineNumber, LONGLONG time, UINT typeId, int referencedLine, int eventClass,
                       const char* message);
// A comment line (an acknowledgement's comment, an operator text): NNNN DATE TIME " -      "
// TEXT, so that the text starts in the column of an event line's type.
CString BuildCommentLine(int lineNumber, LONGLONG time, const char* text);
// A value change line: NNNN DATE TIME " -      " NAME " " <string 10245> " " VALUE.
CString BuildValueChangeLine(int lineNumber, LONGLONG time, const char* name, const char* value);

// A write of another program: NNNN DATE TIME " -      " NAME " " <string 10245> " " WRITTEN
// " (was " BEFORE "; " CHANNEL " write by " PEER ")", NAME the variable's name.
CString BuildExternalWriteLine(int lineNumber, LONGLONG time, const char* name, const char* written,
                               const char* before, const char* channel, const char* peer);

// Forgets the cached texts (the language library's words and the date and time text).
void ResetEventLineTexts();
