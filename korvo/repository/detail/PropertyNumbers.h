// The numbered properties of the project database: which field of a process variable (1 to
// 103) or of an event definition (500 to 521) each number carries, when a field is stored and
// how a stored row is put back. A field at its default has no row, so a missing number reads
// as the default. The writers give the rows in ascending number; the readers take the rows as
// the database returns them (texts first, then numbers).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CErrorMessage;
class CPMakerConf;

// One property row: a number with a real (OBJ_REAL_PROP) or a text (OBJ_STRING_PROP).
struct ConfPropRow
{
    WORD number = 0;
    bool isText = false;
    double real = 0;
    CString text;

    static ConfPropRow Real(WORD number, double value)
    {
        ConfPropRow row;
        row.number = number;
        row.real = value;
        return row;
    }
    static ConfPropRow Text(WORD number, const CString& value)
    {
        ConfPropRow row;
        row.number = number;
        row.isText = true;
        row.text = value;
        return row;
    }
};

// The format versions of the system description that change how tag rows are read.
constexpr int kPropFormatTypedNumbers = 328; // above: typed numbers by value type, percent forms
constexpr int kPropFormatTextConstant = 333; // above: the text constant and the group number

// The rows a variable stores, in ascending number.
std::vector<ConfPropRow> TagPropertiesToStore(const CPMakerConf& variable);

// Puts a variable's rows back (two passes, the percent presets, the scaling step) and makes
// the variable consistent afterwards, also when it fails. FALSE for a number the table does
// not know or a value its field cannot take; `formatVersion` is the version's system
// description format; `dataMissing` leaves out the scaling step.
BOOL ApplyTagProperties(CPMakerConf& variable, const std::vector<ConfPropRow>& rows, int formatVersion,
                        BOOL dataMissing);

std::vector<ConfPropRow> EventPropertiesToStore(const CErrorMessage& event);
BOOL ApplyEventProperties(CErrorMessage& event, const std::vector<ConfPropRow>& rows);

// The stored rows of one object grouped into calls of the property routines: the real rows
// first, then the text rows, at most `pairsPerCall` rows a call.
std::vector<std::vector<ConfPropRow>> GroupPropertyCalls(const std::vector<ConfPropRow>& rows,
                                                         int pairsPerCall);

// The value table list as one text (each name followed by ";") and back.
CString JoinTableNames(const std::vector<CString>& names);
std::vector<CString> SplitTableNames(const CString& text);
