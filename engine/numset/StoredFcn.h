// Function objects read back with a stored script. A stored function keeps only its name,
// attributes and identifier; what the package's own object carries beside them (the
// forbidden divisor, the element function of a list function, the constant of a constant
// function) is not stored. So an action that reads a function field runs the package's own
// object of the same name and class, and only releases the copy it read. The copies belong
// to the actions that read them: the last one to go destroys the copy (actions do not own
// the package's objects). A constant function read back takes the constant stored as its
// action's result for its own, as the package's constant functions own theirs.
#pragma once

#include "platform/base/Types.h"

class CArchive;
class CArgBase;
class CFcnBase;
struct CRuntimeClass;

// The copy of a function that an action read and must release.
class CStoredFcn
{
public:
    CStoredFcn() = default;
    ~CStoredFcn() { Release(); }
    CStoredFcn(const CStoredFcn&) = delete;
    CStoredFcn& operator=(const CStoredFcn&) = delete;

    // Storing writes `fcn`. Loading reads an object of `expected` (an archive error for any
    // other class) into `fcn` and keeps it as this action's copy; Resolve then swaps in the
    // package's object.
    void Serialize(CArchive& ar, CFcnBase*& fcn, const CRuntimeClass* expected);
    // The package's object for the copy read, or the copy itself when the package has none
    // of its name and class but the copy can run on its own. Damaged data (a copy that
    // names a package object with another computation, or a copy that cannot run) is an
    // archive error.
    CFcnBase* Resolve(CArchive& ar);
    CFcnBase* GetCopy() const { return m_pCopy; }
    // Drops the copy; the last action to drop it destroys it.
    void Release();
    // Forgets the copy without releasing it (the tracker of a failed load destroys it).
    void Forget() { m_pCopy = nullptr; }

private:
    CFcnBase* m_pCopy = nullptr;
};

// Called by every function class's destructor: a copy destroyed by someone else (a failed
// load) is no longer counted.
void ForgetStoredFcn(CFcnBase* fcn);
// How many actions hold the copy (0 for anything that is not a copy read by an action).
int GetStoredFcnHolders(CFcnBase* fcn);

// Gives a constant function copy the stored constant of its result; 0 when it cannot take
// it (another constant, or a constant of the wrong class).
int AdoptStoredConstant(CFcnBase* copy, CArgBase* constant);
// Called by the constants' destructors.
void ForgetAdoptedConstant(CArgBase* constant);
// Whether a constant function copy owns the argument.
BOOL IsAdoptedConstant(CArgBase* arg);
