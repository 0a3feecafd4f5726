// Function objects read back with a stored script: their holders and the constants they
// take over.
#include "engine/numset/StoredFcn.h"

#include "engine/numset/FcnLibrary.h"
#include "engine/numset/LongConst.h"
#include "platform/base/Archive.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace
{
// Made on first use and never destroyed: actions may let go of their copies while the
// process ends.
struct StoredState
{
    // Guards both maps. It is not recursive, so nothing that ends in one of the Forget functions
    // may run while it is held.
    std::mutex mutex;
    // How many CStoredFcn objects hold each copy. An entry appears with the first load of the copy
    // and goes with its last release or its destructor, so a stored count is at least 1.
    std::unordered_map<CFcnBase*, int> holders;
    // Keyed by the constant, which gives each constant at most one owning function.
    std::unordered_map<CArgBase*, CFcn0_LongFloat*> adopted;
};

StoredState& State()
{
    static auto* state = new StoredState;
    return *state;
}

// Kept equal to the size of the adopted map, so that the destructor of a constant can skip the
// lock while nothing is adopted.
std::atomic<int> g_adoptedCount{0};

// The computation a function runs through a registered identifier; false for classes that
// have none.
bool ComputationOf(CFcnBase* fcn, void*& computation)
{
    if (auto* one = dynamic_cast<CFcn1_LongFloat*>(fcn))
        computation = one->GetComputation();
    else if (auto* two = dynamic_cast<CFcn2_LongFloat*>(fcn))
        computation = two->GetComputation();
    else if (auto* state = dynamic_cast<CFcn1_NoReturn*>(fcn))
        computation = state->GetComputation();
    else if (auto* result = dynamic_cast<CFcn1_Return*>(fcn))
        computation = result->GetComputation();
    else
        return false;
    return true;
}

// Whether the computation is one the package runs only through function objects of another
// class: the arguments and the result would then be passed in forms it does not take.
bool IsComputationOfAnotherClass(void* computation, const CRuntimeClass* runtimeClass)
{
    bool known = false;
    for (CFcnBase* fcn : GetNumsetFcns())
    {
        void* own = nullptr;
        if (!ComputationOf(fcn, own) || own != computation)
            continue;
        // A match in the same class settles it at once, even after a match in another class. A
        // computation that no package function uses also ends in false.
        if (fcn->GetRuntimeClass() == runtimeClass)
            return false;
        known = true;
    }
    return known;
}

// Whether a copy without a package object of its name can do its work on its own.
bool RunsOnItsOwn(CFcnBase* copy)
{
    void* computation = nullptr;
    if (ComputationOf(copy, computation))
        return computation != nullptr && !IsComputationOfAnotherClass(computation, copy->GetRuntimeClass());
    const CRuntimeClass* runtimeClass = copy->GetRuntimeClass();
    // The constant is not stored with the function, so for a copy the package has no object for,
    // AdoptStoredConstant must have succeeded before Resolve gets here.
    if (runtimeClass == RUNTIME_CLASS(CFcn0_L) || runtimeClass == RUNTIME_CLASS(CFcn0_F))
        return static_cast<CFcn0_LongFloat*>(copy)->GetConstant() != nullptr;
    if (runtimeClass == RUNTIME_CLASS(CFcnN_NoReturn))
        return static_cast<CFcnN_NoReturn*>(copy)->GetElement() != nullptr;
    return true;
}

[[noreturn]] void ThrowDamaged(CArchive& ar)
{
    AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}
} // namespace

void CStoredFcn::Serialize(CArchive& ar, CFcnBase*& fcn, const CRuntimeClass* expected)
{
    if (ar.IsStoring())
    {
        ar.WriteObject(fcn);
        return;
    }
    // Gives up a copy from an earlier load first; otherwise its count could never reach 0.
    Release();
    auto* copy = static_cast<CFcnBase*>(ar.ReadObject(expected));
    fcn = copy;
    if (!copy)
        return;
    StoredState& state = State();
    std::lock_guard lock(state.mutex);
    // An archive returns the same object for repeated references, so two actions that stored one
    // function share one copy with a count of 2.
    ++state.holders[copy];
    m_pCopy = copy;
}

CFcnBase* CStoredFcn::Resolve(CArchive& ar)
{
    CFcnBase* copy = m_pCopy;
    if (!copy)
        return nullptr;
    CFcnBase* own = FindNumsetFcn(copy->GetFcnName(), copy->GetRuntimeClass());
    if (own)
    {
        void* stored = nullptr;
        void* computation = nullptr;
        // Name and class already match here; the computations are compared only if both objects
        // have one. On a throw the copy stays held, so Release or Forget must still deal with it.
        if (ComputationOf(copy, stored) && ComputationOf(own, computation) && stored != computation)
            ThrowDamaged(ar);
        return own;
    }
    if (!RunsOnItsOwn(copy))
        ThrowDamaged(ar);
    return copy;
}

void CStoredFcn::Release()
{
    CFcnBase* copy = m_pCopy;
    // Cleared first, so an explicit Release followed by the destructor counts down only once.
    m_pCopy = nullptr;
    if (!copy)
        return;
    StoredState& state = State();
    {
        std::lock_guard lock(state.mutex);
        auto it = state.holders.find(copy);
        // With two holders, the first release takes 2 to 1 and returns, the second reaches 0 and
        // goes on to the delete. A missing entry means the destructor of the copy has already run,
        // so it must not be deleted again.
        if (it == state.holders.end() || --it->second > 0)
            return;
        state.holders.erase(it);
    }
    // Deleted after the lock is gone, because the function's destructor calls ForgetStoredFcn,
    // which takes the same mutex.
    delete copy;
}

void ForgetStoredFcn(CFcnBase* fcn)
{
    StoredState& state = State();
    std::lock_guard lock(state.mutex);
    state.holders.erase(fcn);
}

int GetStoredFcnHolders(CFcnBase* fcn)
{
    StoredState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.holders.find(fcn);
    return it == state.holders.end() ? 0 : it->second;
}

int AdoptStoredConstant(CFcnBase* copy, CArgBase* constant)
{
    if (!copy || !constant)
        return 0;
    const CRuntimeClass* fcnClass = copy->GetRuntimeClass();
    const CRuntimeClass* constClass = constant->GetRuntimeClass();
    // The classes must match exactly: a long function takes only a CLongConst, a float function
    // only a CFloatConst. The casts below rely on this.
    const bool matches = (fcnClass == RUNTIME_CLASS(CFcn0_L) && constClass == RUNTIME_CLASS(CLongConst)) ||
                         (fcnClass == RUNTIME_CLASS(CFcn0_F) && constClass == RUNTIME_CLASS(CFloatConst));
    if (!matches)
        return 0;
    auto* function = static_cast<CFcn0_LongFloat*>(copy);
    auto* numeric = static_cast<CArgLongFloat*>(constant);
    // Repeating an adoption succeeds without being counted twice.
    if (function->GetConstant() == numeric)
        return 1;
    StoredState& state = State();
    std::lock_guard lock(state.mutex);
    // A constant has one owner.
    if (state.adopted.count(constant) || !function->AdoptConstant(numeric))
        return 0;
    state.adopted[constant] = function;
    g_adoptedCount.fetch_add(1);
    CMathObjectTracker::MarkOwned(constant);
    return 1;
}

void ForgetAdoptedConstant(CArgBase* constant)
{
    if (g_adoptedCount.load() == 0)
        return;
    StoredState& state = State();
    std::lock_guard lock(state.mutex);
    auto it = state.adopted.find(constant);
    if (it == state.adopted.end())
        return;
    CFcn0_LongFloat* owner = it->second;
    state.adopted.erase(it);
    g_adoptedCount.fetch_sub(1);
    // The function is told to let go only if it still refers to this constant, so that it keeps no
    // pointer to a destroyed object.
    if (owner->GetConstant() == constant)
        owner->ReleaseConstant();
}

BOOL IsAdoptedConstant(CArgBase* arg)
{
    if (!arg || g_adoptedCount.load() == 0)
        return FALSE;
    StoredState& state = State();
    std::lock_guard lock(state.mutex);
    return state.adopted.count(arg) ? TRUE : FALSE;
}
