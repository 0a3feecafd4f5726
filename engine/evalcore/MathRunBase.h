// CMathRunBase: holds one compiled script (its chain of actions and its argument set, both
// owned) and runs it whole, under the debugger up to a breakpoint, or one step at a time.
// The debugger pumps the message queue between steps (CMathObject::YYield); a handler run
// by the pump may stop, clear or even destroy the runner, and the debugger then ends at
// once without touching the script again. A run at full speed goes through the script's flat
// form (CFlatChain), made when the runner takes the script and made again once a changed
// chain stands still; the debugger and stepping walk the chain.
#pragma once

#include "platform/base/Types.h"

#include <memory>

class CActionBase;
class CArchive;
class CArgSetBase;
class CErrorBase;
class CFlatChain;
class CMathSet;

class CMathRunBase
{
public:
    CMathRunBase();
    CMathRunBase(const CMathRunBase&) = delete;
    CMathRunBase& operator=(const CMathRunBase&) = delete;

    // Stops, destroys the chain and the argument set.
    virtual void Clear();
    // 1 when every action succeeded (also for no script), 0 when one failed or when there
    // is no error list to run with.
    virtual int Run();
    // Writes the script as the C++ function "BOOL Run()" and appends it, after an empty line,
    // to the file at `path`. The answer of the chain's emission (1 for no script); 0 when
    // a statement has no C++ form (it is left out) or the file cannot be written.
    virtual int RunCPP(const char* path);
    // Runs under the debugger until a breakpoint (1) or the end (1), or until an action
    // fails (0, the position stays on it). Ends with 0 when a handler run by the message
    // pump cleared the script, and with 1 when one stopped the debugger.
    virtual int Debug();
    // Clears every active flag and forgets the position; returns 1.
    virtual int Stop();
    // One debugger step; the first call of a stepping run invalidates every argument of
    // the set and stands on the first action without executing anything.
    virtual int StepOverTraceInto(int stepOver);
    virtual int StepOverTraceIntoLine(int stepOver);
    virtual int StepOver();
    virtual int TraceInto();
    virtual int StepOverLine();
    virtual int TraceIntoLine();
    // Takes a new script (destroying the one it had); owns both from now on.
    virtual void SetToRun(CActionBase* first, CArgSetBase* args);
    virtual void SetErrors(CErrorBase* errors);
    virtual void SetToDebug(CMathSet* context);
    virtual BOOL CanRun();
    virtual BOOL CanDebug();
    virtual BOOL IsRunning();
    virtual CActionBase* GetFirstAction();
    virtual CActionBase* GetActiveAction();
    // The list the runner clears and fills; none in the base, so a runner that is used
    // overrides it.
    virtual CErrorBase* GetErrors();
    // The first action (the whole chain), then the argument set. Loading replaces what the
    // runner held; a load that fails leaves the runner empty and destroys what it read.
    virtual void Serialize(CArchive& ar);
    virtual ~CMathRunBase();

    CArgSetBase* GetArgSet() const { return m_pArgs; }
    // The flat form the next run uses, if any (it may be stale).
    const CFlatChain* GetFlatChain() const { return m_pFlat.get(); }

protected:
    CActionBase* m_pFirst = nullptr;
    CActionBase* m_pActive = nullptr;
    CArgSetBase* m_pArgs = nullptr;

private:
    // Makes the flat form of the chain held now, when a package offers a maker.
    void PrepareFlat();
    // A run without a current flat form: the chain runs, and the form is made again once
    // the chain stands still.
    [[gnu::noinline]] int RunChain(CErrorBase* errors);

    // What a debug run watches across the message pump: how often the script was cleared,
    // how often the position changed hands, and whether the runner still exists.
    struct Watch
    {
        ULONGLONG clears = 0;
        ULONGLONG interruptions = 0;
        bool destroyed = false;
    };
    std::shared_ptr<Watch> m_pWatch;
    std::unique_ptr<CFlatChain> m_pFlat;
    // The edit count at the last run that found the flat form missing or stale, and whether
    // the next run finding the same count makes the form again: a chain that keeps changing
    // is not prepared again and again.
    ULONGLONG m_nEditsAtLastMiss = ~0ULL;
    bool m_bRemake = false;
};
