// CArgSetLF: the argument set of the numeric package. It owns its arguments (DeleteAll
// destroys them) and makes the long and float constants of a script.
#pragma once

#include "engine/evalcore/ArgSet.h"

class CArgSetLF : public CArgSet
{
    DECLARE_DYNCREATE(CArgSetLF)
public:
    using CArgSet::AddConstArg;

    CArgSetLF();

    // A new constant holding the value, named when a name is given, appended to the set.
    CArgBase* AddConstArg(LONG value, const char* name) override;
    CArgBase* AddConstArg(float value, const char* name) override;
    // Loading refuses a set that lists a constant which a constant function read with the
    // same script already owns: two owners would destroy it twice.
    void Serialize(CArchive& ar) override;
};
