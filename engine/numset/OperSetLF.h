// COperSetLF: the package's one operator set, "OperSetLF": the 90 numeric operators in 11
// groups, each with its priority, the functions it binds and the number of its help text.
// The set owns its operators; the functions are the package's (the named constants' own
// functions excepted, which their operators own).
#pragma once

#include "engine/evalcore/OperSet.h"

class COperSetLF : public COperSet
{
    DECLARE_DYNCREATE(COperSetLF)
public:
    using COperSet::GetName;

    COperSetLF();
    ~COperSetLF() override;

    const char* GetName() override;
    int DeleteMembers() override;
};
