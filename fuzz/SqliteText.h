// Tables of a SQLite file as text, so that a fuzz target's input is rows the fuzzer can change
// value by value rather than pages of a file it would mostly break. Lines end with "\n"; the
// values of a line are separated by tabs. A value "\N" is NULL, "\x" followed by hexadecimal
// digits is a blob, anything else is text (with "\t", "\n" and "\\" for a tab, a line break
// and a backslash), stored as the column's type makes it. Tables are written with SQLite's own
// interface, triggers off: the reader under test sees the rows exactly as given.
#pragma once

#include <string>
#include <string_view>

namespace korvo::fuzz
{
// A new file holding one table: the first line names its columns, each "name" or "name type"
// (the type of letters, digits, blanks and parentheses; another type is left out), the other
// lines are its rows. FALSE when the file cannot be made (no column, a column twice).
bool WriteSqliteTable(const std::string& file, const char* table, std::string_view text);
// The table of a file in the form above, columns with their declared types.
std::string DumpSqliteTable(const std::string& file, const char* table);

// Replaces rows of an existing file's tables: a line "@NAME" starts the rows of the table of
// that name (its rows so far removed), every other line is a row of it, its values in column
// order. A section of no table of the file, and a row the table does not take, is skipped.
bool ReplaceSqliteRows(const std::string& file, std::string_view text);
// Every table of the file (no SQLite table of its own) as sections in the form above.
std::string DumpSqliteRows(const std::string& file);
} // namespace korvo::fuzz
