// CVariableSlots: the variable slots of an object that names its variables by slot (the
// two-state button, the bars, the dynamic text, the set-value button): each slot's variable name
// as stored, and the variable bound to it at run start.
#pragma once

#include "platform/base/Array.h"

class CArgLFBase;

template <int Count> struct CVariableSlots
{
    CStringArray names;
    CArgLFBase* vars[Count] = {};

    // The slot's name; null outside the names.
    const char* Name(int index) const
    {
        return index >= 0 && index < names.GetSize() ? names.GetAt(index).GetString() : nullptr;
    }
    // Outside the names: nothing.
    void SetName(int index, const char* name)
    {
        if (index >= 0 && index < names.GetSize())
            names.ElementAt(index) = name; // assigned in place: no text made in between
    }
    // The variable of a slot below `used` (the slots in use); null for any other.
    CArgLFBase* Var(int index, int used = Count) const
    {
        return index >= 0 && index < used && index < Count ? vars[index] : nullptr;
    }
    // A slot below `used` takes the variable; any other is left alone.
    void SetVar(int index, CArgLFBase* variable, int used = Count)
    {
        if (index >= 0 && index < used && index < Count)
            vars[index] = variable;
    }
};
