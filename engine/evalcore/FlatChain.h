// CFlatChain: a chain of actions prepared for running at full speed: its actions laid out
// one after the other with their arguments and functions resolved, so that a run walks an
// array instead of calling through the chain. The runner makes one when it is handed a
// script and runs it instead of the chain; the debugger keeps walking the chain itself. A
// type package that knows its own actions and values supplies the maker; without one the
// runner runs the chain.
#pragma once

#include "engine/evalcore/ActionBase.h"
#include "platform/base/Types.h"

#include <memory>

class CErrorBase;

class CFlatChain
{
public:
    using Maker = std::unique_ptr<CFlatChain> (*)(CActionBase* first);

    CFlatChain();
    CFlatChain(const CFlatChain&) = delete;
    CFlatChain& operator=(const CFlatChain&) = delete;
    virtual ~CFlatChain();

    // What the chain's ExecuteAll answers, with the same effects, messages and budget steps.
    virtual int Run(CErrorBase* errors) = 0;

    // Whether a run may hold the values of the chain's variables from its start to its end
    // (a type package's loops over variables that allow it).
    virtual BOOL HoldsValues() const { return FALSE; }

    // Good while no action has been changed since it was made.
    BOOL IsCurrent() const { return m_nEdits == CActionBase::GetChainEdits(); }

    // The maker the runner uses from now on (none: run the chain); answers the one before.
    static Maker Install(Maker maker);
    // A flat form of the chain from `first`, or none.
    static std::unique_ptr<CFlatChain> Make(CActionBase* first);

private:
    ULONGLONG m_nEdits;
};
