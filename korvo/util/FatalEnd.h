// Whatever ends the program before its own end leaves its cause in the program log: a fatal
// signal (a fault, an abort, a hang-up, an interrupt or quit from the terminal), an exception
// nobody caught, or exit() called from somewhere below the program (the toolkit does so when
// the display's connection breaks). The line goes straight into the log file with nothing but
// calls that are safe in a signal handler; the signal then takes its course as before (the
// handler that was there, such as the sanitizer's report, or the default action).
#pragma once

#include <ctime>
#include <string>

// Installs the handlers (once; later calls do nothing). A broken pipe no longer ends the
// program: the write that met it fails with EPIPE.
void InstallFatalEndHandlers();
// The file the line goes to: the program log's; null or empty for none.
void SetFatalEndLogFile(const char* path);
// The program has reached its own end: exit() from now on is its normal way out.
void MarkProgramEnd();

// The line for a cause at a time, as the log writes its lines: " MM/DD/YYYY HH:MM:SS \t<text>"
// and a line end, the time moved by the zone's offset (seconds east of UTC; the handler takes
// the local zone's as it was when the log file was set).
std::string FatalEndLine(std::time_t when, long utcOffset, const char* text);
// The text for a signal: "The program was ended by signal 11 (SIGSEGV, a memory fault)."
std::string FatalSignalText(int signal);
