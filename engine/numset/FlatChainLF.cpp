// CFlatChainLF: making the flat form of a chain and running it.
//
// A step (Op) stands for an action or for a part of a composed one. Steps that start an
// action of a chain charge one budget step first, as the chain's ExecuteAll does; a step that
// fails (or whose budget step is refused) goes to the failure label of the chain it belongs
// to, which is what the chain's answer 0 would do there: end the run, invalidate an
// assignment's source, or fail the composed action around it. `res` carries what the last
// finished action answered, so that a run answers exactly what ExecuteAll would.
#include "engine/numset/FlatChainLF.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/ExecutionBudget.h"
#include "engine/evalcore/ForAction.h"
#include "engine/evalcore/IfAction.h"
#include "engine/numset/ActionLF.h"
#include "engine/numset/Computations.h"
#include "engine/numset/FcnLongFloat.h"
#include "engine/numset/LongTemp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>
#include <unordered_map>

// The steps, in one list for the codes and the dispatch table of the interpreter. A
// computation C has five more steps right after it, for the shapes most operands take: all
// cells of the computation's own types (a float computation also takes long cells); a variable (asked as the
// computation's letter reads it, see ReadObjF and ReadObjL) and a cell; a cell and a variable; two variables;
// one variable as both operands. A one-operand computation uses the first two of them (cell; variable). The
// way of a step that meets what it expects (valid operands of its own types, no budget armed, no assignment
// or branch to follow) runs straight on without a jump.
#define KORVO_FLAT_STEPS(X, C)                                                                               \
    X(EndOk)                                                                                                 \
    X(EndFail)                                                                                               \
    X(EndOkHeld)                                                                                             \
    X(EndFailHeld)                                                                                           \
    X(Jump)                                                                                                  \
    X(Charge)                                                                                                \
    X(Res1)                                                                                                  \
    X(Exec)                                                                                                  \
    X(ExecAll)                                                                                               \
    X(Nop)                                                                                                   \
    X(IfTest)                                                                                                \
    X(IfValidTest)                                                                                           \
    X(IfSetInv)                                                                                              \
    X(ForStart)                                                                                              \
    X(ForTest)                                                                                               \
    X(ForCharge)                                                                                             \
    X(ForLoop)                                                                                               \
    X(SourceInvalid)                                                                                         \
    X(TargetInvalid)                                                                                         \
    X(AssignLF)                                                                                              \
    X(AssignKeep)                                                                                            \
    X(CountLtL)                                                                                              \
    X(CountLeL)                                                                                              \
    X(CountGtL)                                                                                              \
    X(CountGeL)                                                                                              \
    X(CountNeL)                                                                                              \
    X(AssignAction)                                                                                          \
    C(AddL)                                                                                                  \
    C(SubL)                                                                                                  \
    C(MulL)                                                                                                  \
    C(DivL)                                                                                                  \
    C(ModL)                                                                                                  \
    C(AndL)                                                                                                  \
    C(OrL)                                                                                                   \
    C(XorL)                                                                                                  \
    C(LAndL)                                                                                                 \
    C(LOrL)                                                                                                  \
    C(EqL)                                                                                                   \
    C(NeL)                                                                                                   \
    C(LtL)                                                                                                   \
    C(LeL)                                                                                                   \
    C(GtL)                                                                                                   \
    C(GeL)                                                                                                   \
    C(MinL)                                                                                                  \
    C(MaxL)                                                                                                  \
    C(CallLLL)                                                                                               \
    C(GuardLLL)                                                                                              \
    C(AddF)                                                                                                  \
    C(SubF)                                                                                                  \
    C(MulF)                                                                                                  \
    C(DivF)                                                                                                  \
    C(MinF)                                                                                                  \
    C(MaxF)                                                                                                  \
    C(CallFFF)                                                                                               \
    C(GuardFFF)                                                                                              \
    C(EqF)                                                                                                   \
    C(NeF)                                                                                                   \
    C(LtF)                                                                                                   \
    C(LeF)                                                                                                   \
    C(GtF)                                                                                                   \
    C(GeF)                                                                                                   \
    C(LAndF)                                                                                                 \
    C(LOrF)                                                                                                  \
    C(CallFFL)                                                                                               \
    C(CopyL)                                                                                                 \
    C(NegL)                                                                                                  \
    C(NotL)                                                                                                  \
    C(ComplL)                                                                                                \
    C(CallLL)                                                                                                \
    C(CopyF)                                                                                                 \
    C(NegF)                                                                                                  \
    C(SqrtF)                                                                                                 \
    C(CallFF)                                                                                                \
    C(ToLongF)                                                                                               \
    C(NotF)                                                                                                  \
    C(CallFL)                                                                                                \
    C(ToFloatL)                                                                                              \
    C(CallLF)

namespace
{
enum Code : std::uint16_t
{
#define KORVO_FLAT_CODE(name) k##name,
#define KORVO_FLAT_CODES(name) k##name, k##name##Cells, k##name##OC, k##name##CO, k##name##OO, k##name##Same,
    KORVO_FLAT_STEPS(KORVO_FLAT_CODE, KORVO_FLAT_CODES)
#undef KORVO_FLAT_CODES
#undef KORVO_FLAT_CODE
};

// How a step reads an operand: the reads of the chain's actions (GetFloat, GetFloatConv, ...)
// for the package's own cells and for other arguments. "Base" reads are CArgLongFloat's own
// conversions, taken when the argument's class keeps them.
enum Mode : std::uint8_t
{
    kFCell,
    kFFromLCell,
    kFZero,
    kFObj,
    kFObjConv,
    kFObjConvBase,
    kLCell,
    kLFromFCell,
    kLZero,
    kLObj,
    kLObjConv,
    kLObjConvBase,
    kCondL,
    kCondF,
    kCondObj,
    kCondObjBase,
};

// The validity of a constant.
int g_alwaysValid = 1;

constexpr std::uint8_t kOwnStep = 1;
constexpr std::uint8_t kOuterStep = 2;

// What a computing step does with its result at once.
constexpr std::uint8_t kThenAssign = 1;
constexpr std::uint8_t kThenBranch = 2;
constexpr std::uint8_t kThenLoop = 3;
// kThenAssign to a variable whose value the run holds (the step's `kept`), of the result's
// own type, or of the other type.
constexpr std::uint8_t kThenKeep = 4;
constexpr std::uint8_t kThenKeepConv = 5;

// Entries of CActionBase's and CArgLongFloat's own tables, for telling whether a class keeps
// an operation (filled at the package's start).
struct BaseEntries
{
    const void* executeAll = nullptr;
    const void* assign = nullptr;
    const void* getFloatConv = nullptr;
    const void* getLongConv = nullptr;
    const void* conditionOK = nullptr;
};
BaseEntries g_base;

// The function a virtual call of `member` on `object` reaches: the entry of the object's
// table at the member's place, as the Itanium C++ ABI (that of every compiler this is built
// with) lays out tables and member pointers on x86. Used only to see whether a class keeps a
// base operation; no answer (another processor's layout) just leaves the virtual call in
// place.
template <class T, class R, class... A> const void* VirtualEntry(T* object, R (T::*member)(A...))
{
#if !defined(__x86_64__) && !defined(__i386__)
    return nullptr;
#endif
    static_assert(sizeof(member) == 2 * sizeof(void*), "member pointers of the Itanium C++ ABI");
    struct Representation
    {
        std::uintptr_t ptr;
        std::ptrdiff_t adjustment;
    } representation;
    std::memcpy(&representation, &member, sizeof representation);
    if ((representation.ptr & 1u) == 0 || representation.adjustment != 0 || !object)
        return nullptr;
    const void* const* table = *reinterpret_cast<const void* const* const*>(object);
    return table[(representation.ptr - 1) / sizeof(void*)];
}

// Whether an object's class is exactly T. Only the identity of the type's record is
// compared: a class is its one record, and a record of another library that would not
// compare equal only leaves the general way in place.
template <class T> bool Is(const std::type_info& type)
{
    return &type == &typeid(T);
}

bool Keeps(const void* entry, const void* base)
{
    return entry && entry == base;
}
} // namespace

struct CFlatChainLF::Operand
{
    // The value of a cell, or the argument itself (a CArgBase) when it is asked through its
    // operations.
    void* p = nullptr;
    // The validity of a cell; none for an argument.
    int* valid = nullptr;
};

struct CFlatChainLF::Op
{
    // Where the interpreter's code for the step starts (the dispatch table's entry for
    // `code`, filled when the form is complete): one load less per step.
    const void* handler = nullptr;
    std::uint16_t code = kEndOk;
    // The budget steps charged before the step: kOwnStep when an action of a chain starts
    // here, kOuterStep (charged first) when the step also opens a composed action of a chain.
    std::uint8_t charge = 0;
    std::uint8_t xmode = 0;
    std::uint8_t ymode = 0;
    // kThenAssign: the step computes the source of an assignment and assigns it at once (the
    // assignment's target in `target`, the source read as a float by zfmode, as a long by
    // zlmode; `jump` and `skip` as for the assignment). kThenBranch: the step computes the
    // condition of a conditional and branches at once (its truth read by zlmode; `jump` and
    // `skip` as for the test).
    std::uint8_t then = 0;
    std::uint8_t zfmode = 0;
    std::uint8_t zlmode = 0;
    // The ways on are byte offsets of steps from the first one once the form is complete.
    std::int32_t fail = 0;
    // The other way of a branch; where an assignment goes when its source is invalid.
    std::int32_t jump = 0;
    // Where an assignment goes when it is done; where a condition goes when it is invalid.
    std::int32_t skip = 0;
    std::int32_t outerFail = 0;
    Operand x;
    Operand y;
    // The result or the target.
    Operand z;
    union
    {
        CArgBase* target = nullptr;
        // The value an assignment writes or an invalidation clears in the form that holds the
        // variables' values (kThenKeep, kThenKeepConv, AssignKeep, the invalidations), where
        // the step has no target of its own.
        CFlatChainLF::Kept* kept;
    };
    // The action the step stands for: its own Execute is the way for everything unusual.
    CActionBase* action = nullptr;
    // The computation of a call step.
    void* computation = nullptr;
    // kThenLoop: the loop whose condition the step computes.
    CForAction* loop = nullptr;
    LONG forbiddenL = 0;
    float forbiddenF = 0.0f;
};

// ---------------------------------------------------------------- cells

bool CFlatChainLF::CellOf(CArgBase* arg, Cell& cell)
{
    if (!arg)
        return false;
    const std::type_info& type = typeid(*arg);
    if (Is<CLongTemp>(type))
    {
        auto* temp = static_cast<CLongTemp*>(arg);
        cell = {&temp->m_value, &temp->m_bValid, true, false};
        return true;
    }
    if (Is<CFloatTemp>(type))
    {
        auto* temp = static_cast<CFloatTemp*>(arg);
        cell = {&temp->m_value, &temp->m_bValid, false, false};
        return true;
    }
    if (Is<CLongConst>(type))
    {
        cell = {&static_cast<CLongConst*>(arg)->m_value, &g_alwaysValid, true, true};
        return true;
    }
    if (Is<CFloatConst>(type))
    {
        cell = {&static_cast<CFloatConst*>(arg)->m_value, &g_alwaysValid, false, true};
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- running

namespace
{
using Operand = CFlatChainLF::Operand;

inline CArgBase* Arg(const Operand& o)
{
    return static_cast<CArgBase*>(o.p);
}

// A cell is read in place; an argument is asked. The common reads are inline in every step,
// the rare ones out of line, so that the steps stay small.
[[gnu::always_inline]] inline bool Valid(const Operand& o)
{
    if (o.valid) [[likely]]
        return *o.valid != 0;
    return Arg(o)->IsValid() != 0;
}

inline CArgLongFloat* LF(const Operand& o)
{
    return static_cast<CArgLongFloat*>(Arg(o));
}

[[gnu::noinline]] float ReadFOther(const Operand& o, std::uint8_t mode)
{
    switch (mode)
    {
    case kFFromLCell:
        return LongToFloat(*static_cast<const LONG*>(o.p));
    case kFObj:
        return LF(o)->GetFloat();
    case kFObjConv:
        return LF(o)->GetFloatConv();
    case kFObjConvBase: {
        CArgLongFloat* arg = LF(o);
        return arg->IsLong() ? LongToFloat(arg->GetLong()) : arg->GetFloat();
    }
    default:
        return 0.0f;
    }
}

[[gnu::always_inline]] inline float ReadF(const Operand& o, std::uint8_t mode)
{
    if (mode == kFCell) [[likely]]
        return *static_cast<const float*>(o.p);
    // A long counter in a float computation, held by a run of a loop.
    if (mode == kFFromLCell)
        return LongToFloat(*static_cast<const LONG*>(o.p));
    if (mode == kFObjConvBase)
    {
        CArgLongFloat* arg = LF(o);
        return arg->IsLong() ? LongToFloat(arg->GetLong()) : arg->GetFloat();
    }
    return ReadFOther(o, mode);
}

[[gnu::noinline]] LONG ReadLOther(const Operand& o, std::uint8_t mode)
{
    switch (mode)
    {
    case kLFromFCell:
        return FloatToLong(*static_cast<const float*>(o.p));
    case kLObj:
        return LF(o)->GetLong();
    case kLObjConv:
        return LF(o)->GetLongConv();
    case kLObjConvBase: {
        CArgLongFloat* arg = LF(o);
        return arg->IsFloat() ? FloatToLong(arg->GetFloat()) : arg->GetLong();
    }
    default:
        return 0;
    }
}

[[gnu::always_inline]] inline LONG ReadL(const Operand& o, std::uint8_t mode)
{
    if (mode == kLCell) [[likely]]
        return *static_cast<const LONG*>(o.p);
    if (mode == kLObjConvBase)
    {
        CArgLongFloat* arg = LF(o);
        return arg->IsFloat() ? FloatToLong(arg->GetFloat()) : arg->GetLong();
    }
    if (mode == kLObj)
        return LF(o)->GetLong();
    return ReadLOther(o, mode);
}

// How a computation's letter reads a variable in the shaped steps: a float letter converts
// (the functions of float letters do) through CArgLongFloat's own conversion, a long letter
// reads the long (those functions do not convert). Other reads take the general step.
[[gnu::always_inline]] inline float ReadObjF(CArgLongFloat* arg)
{
    return arg->IsLong() ? LongToFloat(arg->GetLong()) : arg->GetFloat();
}

[[gnu::always_inline]] inline LONG ReadObjL(CArgLongFloat* arg)
{
    return arg->GetLong();
}

// A variable's value as a computation's letter reads it (ReadObjF, ReadObjL) from the one
// read of its validity, type and value; a class of neither type (or both) is asked again.
[[gnu::always_inline]] inline float ValueF(CArgLongFloat* arg, const LongFloatValue& value)
{
    if (value.kind == LongFloatValue::kFloat) [[likely]]
        return value.f;
    if (value.kind == LongFloatValue::kLong)
        return LongToFloat(value.l);
    return ReadObjF(arg);
}

[[gnu::always_inline]] inline LONG ValueL(CArgLongFloat* arg, const LongFloatValue& value)
{
    return value.kind == LongFloatValue::kLong ? value.l : arg->GetLong();
}

// Whether a read variable holds exactly the letter's own type, which the letter takes as it
// is: the one test on the way of almost every read (validity, the other type and a class of
// neither type follow off it).
[[gnu::always_inline]] inline bool OwnF(const LongFloatValue& value)
{
    return value.kind == LongFloatValue::kFloat;
}

[[gnu::always_inline]] inline bool OwnL(const LongFloatValue& value)
{
    return value.kind == LongFloatValue::kLong;
}

[[gnu::always_inline]] inline float OwnValueF(const LongFloatValue& value)
{
    return value.f;
}

[[gnu::always_inline]] inline LONG OwnValueL(const LongFloatValue& value)
{
    return value.l;
}

// A variable's truth as CArgLongFloat's ConditionOK gives it, from one read where its
// value is valid (an invalid one is asked, as the chain's loop asks it).
inline bool CondObj(CArgLongFloat* arg, const LongFloatValue& value)
{
    if (value.kind == LongFloatValue::kFloat)
        return value.f != 0.0f;
    if (value.kind == LongFloatValue::kLong)
        return value.l != 0;
    return arg->IsFloat() ? arg->GetFloat() != 0.0f : arg->GetLong() != 0;
}

inline bool Cond(const Operand& o, std::uint8_t mode)
{
    switch (mode)
    {
    case kCondL:
        return *static_cast<const LONG*>(o.p) != 0;
    case kCondF:
        return *static_cast<const float*>(o.p) != 0.0f;
    case kCondObjBase: {
        CArgLongFloat* arg = LF(o);
        return CondObj(arg, arg->ReadValue());
    }
    default:
        return Arg(o)->ConditionOK() != 0;
    }
}

[[gnu::always_inline]] inline LONG CellL(const Operand& o)
{
    return *static_cast<const LONG*>(o.p);
}

[[gnu::always_inline]] inline float CellF(const Operand& o)
{
    return *static_cast<const float*>(o.p);
}

// A cell operand of a shaped step: a float letter also takes a long cell, converted (a long
// counter added to a float sum); a long letter takes long cells only.
[[gnu::always_inline]] inline float CellReadF(const Operand& o, std::uint8_t mode)
{
    return mode == kFCell ? CellF(o) : LongToFloat(CellL(o));
}

[[gnu::always_inline]] inline LONG CellReadL(const Operand& o, std::uint8_t)
{
    return CellL(o);
}

[[gnu::always_inline]] inline void SetL(const Operand& o, LONG value)
{
    *static_cast<LONG*>(o.p) = value;
    *o.valid = 1;
}

[[gnu::always_inline]] inline void SetF(const Operand& o, float value)
{
    *static_cast<float*>(o.p) = value;
    *o.valid = 1;
}

// Writes to a value the run holds, as the variable would take them: converted to its type, a
// value equal to the one held (a valid one) leaving it as it is.
using Kept = CFlatChainLF::Kept;

[[gnu::always_inline]] inline void KeepL(Kept& kept, LONG value)
{
    kept.changed |= (kept.valid == 0) | (kept.value.l != value);
    kept.value.l = value;
    kept.valid = 1;
    kept.written = true;
}

[[gnu::always_inline]] inline void KeepF(Kept& kept, float value)
{
    if (!kept.valid || !(kept.value.f == value))
    {
        kept.value.f = value;
        kept.valid = 1;
        kept.changed = true;
    }
    kept.written = true;
}

[[gnu::always_inline]] inline void KeepWriteL(Kept& kept, LONG value)
{
    if (kept.isLong)
        KeepL(kept, value);
    else
        KeepF(kept, LongToFloat(value));
}

[[gnu::always_inline]] inline void KeepWriteF(Kept& kept, float value)
{
    if (kept.isLong)
        KeepL(kept, FloatToLong(value));
    else
        KeepF(kept, value);
}

inline void KeepWrite(Kept& kept, const LongFloatValue& value)
{
    if (value.kind == LongFloatValue::kLong)
        KeepWriteL(kept, value.l);
    else
        KeepWriteF(kept, value.f);
}

// SetInvalid keeps the value an invalid variable still answers to a test of its truth.
inline void KeepInvalid(Kept& kept)
{
    if (kept.valid)
    {
        kept.valid = 0;
        kept.changed = true;
    }
    kept.written = true;
}

// A valid cell's value as a variable's WriteValue takes it.
[[gnu::always_inline]] inline LongFloatValue CellValue(const Operand& o, bool isLong)
{
    LongFloatValue value;
    if (isLong)
    {
        value.kind = LongFloatValue::kLong;
        value.l = CellL(o);
    }
    else
    {
        value.kind = LongFloatValue::kFloat;
        value.f = CellF(o);
    }
    return value;
}

// A result handed on to the step's assignment, branch or loop test: what the result's
// temporary holds then (CellValue, Cond).
[[gnu::always_inline]] inline void CarryL(LongFloatValue& carried, LONG value)
{
    carried.kind = LongFloatValue::kLong;
    carried.l = value;
}

[[gnu::always_inline]] inline void CarryF(LongFloatValue& carried, float value)
{
    carried.kind = LongFloatValue::kFloat;
    carried.f = value;
}

[[gnu::always_inline]] inline bool Truth(const LongFloatValue& carried)
{
    return carried.kind == LongFloatValue::kLong ? carried.l != 0 : carried.f != 0.0f;
}

// A temporary's SetInvalid, or the argument's own; a constant's does nothing.
inline void Invalidate(const Operand& o)
{
    if (!o.valid)
        Arg(o)->SetInvalid();
    else if (o.valid != &g_alwaysValid)
        *o.valid = 0;
}

inline LONG Flag(bool value)
{
    return value ? 1 : 0;
}
} // namespace

CFlatChainLF::CFlatChainLF() = default;

CFlatChainLF::~CFlatChainLF() = default;

bool CFlatChainLF::LoadKept()
{
    for (Kept& kept : m_kept)
    {
        if (!kept.arg->HoldsWrites())
            return false;
    }
    for (Kept& kept : m_kept)
    {
        const LongFloatValue value = kept.arg->ReadValue();
        if (value.kind == LongFloatValue::kInvalid)
        {
            // What the variable answers to a test of its truth while invalid.
            if (kept.isLong)
                kept.value.l = kept.arg->GetLong();
            else
                kept.value.f = kept.arg->GetFloat();
            kept.valid = 0;
        }
        else if (value.kind == (kept.isLong ? LongFloatValue::kLong : LongFloatValue::kFloat))
        {
            if (kept.isLong)
                kept.value.l = value.l;
            else
                kept.value.f = value.f;
            kept.valid = 1;
        }
        else
        {
            // The variable has changed its type since the form was made.
            return false;
        }
        kept.written = false;
        kept.changed = false;
    }
    return true;
}

void CFlatChainLF::StoreKept()
{
    for (Kept& kept : m_kept)
    {
        if (!kept.written)
            continue;
        LongFloatValue value;
        if (kept.valid)
        {
            value.kind = kept.isLong ? LongFloatValue::kLong : LongFloatValue::kFloat;
            if (kept.isLong)
                value.l = kept.value.l;
            else
                value.f = kept.value.f;
        }
        kept.arg->WriteKept(value, kept.changed ? TRUE : FALSE);
    }
}

int CFlatChainLF::Run(CErrorBase* errors)
{
    // Most chains have no loop: their way saves nothing before the steps.
    if (m_keptOps.empty()) [[likely]]
        return RunSteps(m_ops.data(), 0, errors);
    return RunLoops(errors);
}

int CFlatChainLF::RunLoops(CErrorBase* errors)
{
    // The form that holds the variables' values ends in steps that write them back.
    if (!CExecutionBudget::IsArmed() && LoadKept())
        return RunSteps(m_keptOps.data(), 0, errors);
    return RunSteps(m_ops.data(), 0, errors);
}

int CFlatChainLF::RunSteps(Op* first, std::size_t fill, CErrorBase* errors)
{
    using namespace numset_calc;
    static const void* const kDispatch[] = {
#define KORVO_FLAT_LABEL(name) &&L_##name,
#define KORVO_FLAT_LABELS(name)                                                                              \
    &&L_##name, &&L_##name##Cells, &&L_##name##OC, &&L_##name##CO, &&L_##name##OO, &&L_##name##Same,
        KORVO_FLAT_STEPS(KORVO_FLAT_LABEL, KORVO_FLAT_LABELS)
#undef KORVO_FLAT_LABELS
#undef KORVO_FLAT_LABEL
    };
    // The maker asks for the dispatch table's entries of a form's steps.
    if (fill) [[unlikely]]
    {
        for (std::size_t i = 0; i < fill; ++i)
            first[i].handler = kDispatch[first[i].code];
        return 1;
    }
    const Op* op = first;
    const char* const base = reinterpret_cast<const char*>(op);
    int res = 1;
    int answer = 0;
    LongFloatValue carried;
    bool armed = CExecutionBudget::IsArmed();

#define DISPATCH() goto * op->handler
#define NEXT()                                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        ++op;                                                                                                \
        DISPATCH();                                                                                          \
    } while (0)
#define GOTO(index)                                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        op = reinterpret_cast<const Op*>(base + (index));                                                    \
        DISPATCH();                                                                                          \
    } while (0)
// Only the host starts and stops the budget, so whether it is armed is read once and again
// after every call into actions that are not the package's own (the only script code that
// could change it).
#define CHARGE()                                                                                             \
    if (armed) [[unlikely]]                                                                                  \
    {                                                                                                        \
        if ((op->charge & kOuterStep) && !CExecutionBudget::Charge())                                        \
            GOTO(op->outerFail);                                                                             \
        if ((op->charge & kOwnStep) && !CExecutionBudget::Charge())                                          \
            GOTO(op->fail);                                                                                  \
    }
#define DONE()                                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (op->then) [[unlikely]]                                                                           \
        {                                                                                                    \
            if (op->then == kThenAssign || op->then >= kThenKeep)                                            \
                goto L_ThenAssign;                                                                           \
            if (op->then == kThenLoop)                                                                       \
                goto L_ThenLoop;                                                                             \
            goto L_ThenBranch;                                                                               \
        }                                                                                                    \
        NEXT();                                                                                              \
    } while (0)
// In a run that holds the variables' values: an assignment of the result's type written in
// place, and a loop's test that starts the next round at once.
#define THEN_HELD(Z)                                                                                         \
    if (op->then >= kThenLoop)                                                                               \
    {                                                                                                        \
        if (op->then == kThenKeep)                                                                           \
        {                                                                                                    \
            Keep##Z(*op->kept, result);                                                                      \
            GOTO(op->skip);                                                                                  \
        }                                                                                                    \
        if (op->then == kThenLoop)                                                                           \
        {                                                                                                    \
            if (op->loop->IsBreakMarked() || !(result != 0))                                                 \
                NEXT();                                                                                      \
            if (armed && !CExecutionBudget::Charge())                                                        \
                GOTO(op->fail);                                                                              \
            GOTO(op->jump);                                                                                  \
        }                                                                                                    \
    }
// A computed result is written to its temporary and, where the step goes on with it (an
// assignment, a branch, a loop's test), handed on in a register as well: the same value
// as the temporary's, without reading it back. HELD is what the step does first with a
// then-kind of the form that holds the variables' values (THEN_HELD), or nothing.
#define FINISH_WITH(Z, EXPR, HELD)                                                                           \
    do                                                                                                       \
    {                                                                                                        \
        const auto result = (EXPR);                                                                          \
        Set##Z(op->z, result);                                                                               \
        if (op->then) [[unlikely]]                                                                           \
        {                                                                                                    \
            HELD;                                                                                            \
            Carry##Z(carried, result);                                                                       \
            goto L_ThenCarried;                                                                              \
        }                                                                                                    \
        NEXT();                                                                                              \
    } while (0)
// On the way most runs take, the assignment that follows is written out in place: the step
// assigns without jumping to shared code first.
#define FINISH_HOT_WITH(Z, EXPR, HELD)                                                                       \
    do                                                                                                       \
    {                                                                                                        \
        const auto result = (EXPR);                                                                          \
        Set##Z(op->z, result);                                                                               \
        if (op->then) [[unlikely]]                                                                           \
        {                                                                                                    \
            if (op->then == kThenAssign) [[likely]]                                                          \
            {                                                                                                \
                Carry##Z(carried, result);                                                                   \
                static_cast<CArgLongFloat*>(op->target)->WriteValue(carried);                                \
                GOTO(op->skip);                                                                              \
            }                                                                                                \
            HELD;                                                                                            \
            Carry##Z(carried, result);                                                                       \
            goto L_ThenCarried;                                                                              \
        }                                                                                                    \
        NEXT();                                                                                              \
    } while (0)
// The form that holds the variables' values takes the steps whose operands are all cells (a
// float computation's long cell converted: a long counter added to a float sum) and the
// general shape (a long computation's float cell): they write out its assignments and loop
// tests; the shapes that ask objects (never in that form) hand them to shared code and stay
// short.
#define FINISH(Z, EXPR) FINISH_WITH(Z, EXPR, (void)0)
#define FINISH_HELD(Z, EXPR) FINISH_WITH(Z, EXPR, THEN_HELD(Z))
#define FINISH_HOT(Z, EXPR) FINISH_HOT_WITH(Z, EXPR, (void)0)
#define FINISH_CELLS(Z, EXPR) FINISH_HOT_WITH(Z, EXPR, THEN_HELD(Z))
// An action whose operands are valid computes its result; one with an invalid operand makes
// the result invalid and the run goes on. X, Y and Z are the letters (L or F) of the operands
// and the result.
#define BINARY(name, X, Y, Z, EXPR) COMPUTE2(name, X, Y, Z, EXPR, (void)0)
// A divisor equal to the forbidden value goes through the action itself, which reports it.
#define GUARDED(name, X, Y, Z, FORBIDDEN, EXPR)                                                              \
    COMPUTE2(name, X, Y, Z, EXPR, if (y == op->FORBIDDEN) goto L_ActionItself)
// The general step and its five shapes. A variable read twice by one action (x * x) is
// asked once: its operations answer the same each time.
#define COMPUTE2(name, X, Y, Z, EXPR, GUARD)                                                                 \
    L_##name:                                                                                                \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        if (!Valid(op->x) || !Valid(op->y)) [[unlikely]]                                                     \
        {                                                                                                    \
            Invalidate(op->z);                                                                               \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = Read##X(op->x, op->xmode);                                                            \
        const auto y = Read##Y(op->y, op->ymode);                                                            \
        GUARD;                                                                                               \
        FINISH_HELD(Z, EXPR);                                                                                \
    }                                                                                                        \
    L_##name##Cells:                                                                                         \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        if ((*op->x.valid == 0) | (*op->y.valid == 0)) [[unlikely]]                                          \
        {                                                                                                    \
            *op->z.valid = 0;                                                                                \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = CellRead##X(op->x, op->xmode);                                                        \
        const auto y = CellRead##Y(op->y, op->ymode);                                                        \
        GUARD;                                                                                               \
        FINISH_CELLS(Z, EXPR);                                                                               \
    }                                                                                                        \
    L_##name##OC:                                                                                            \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        CArgLongFloat* const a = LF(op->x);                                                                  \
        const LongFloatValue va = a->ReadValue();                                                            \
        if (*op->y.valid == 0) [[unlikely]]                                                                  \
            goto L_##name##OCInvalid;                                                                        \
        if (Own##X(va)) [[likely]]                                                                           \
        {                                                                                                    \
            const auto x = OwnValue##X(va);                                                                  \
            const auto y = CellRead##Y(op->y, op->ymode);                                                    \
            GUARD;                                                                                           \
            FINISH_HOT(Z, EXPR);                                                                             \
        }                                                                                                    \
        if (va.kind == LongFloatValue::kInvalid)                                                             \
        {                                                                                                    \
            L_##name##OCInvalid : * op->z.valid = 0;                                                         \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = Value##X(a, va);                                                                      \
        const auto y = CellRead##Y(op->y, op->ymode);                                                        \
        GUARD;                                                                                               \
        FINISH(Z, EXPR);                                                                                     \
    }                                                                                                        \
    L_##name##CO:                                                                                            \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        CArgLongFloat* const b = LF(op->y);                                                                  \
        const LongFloatValue vb = b->ReadValue();                                                            \
        if (*op->x.valid == 0) [[unlikely]]                                                                  \
            goto L_##name##COInvalid;                                                                        \
        if (Own##Y(vb)) [[likely]]                                                                           \
        {                                                                                                    \
            const auto x = CellRead##X(op->x, op->xmode);                                                    \
            const auto y = OwnValue##Y(vb);                                                                  \
            GUARD;                                                                                           \
            FINISH_HOT(Z, EXPR);                                                                             \
        }                                                                                                    \
        if (vb.kind == LongFloatValue::kInvalid)                                                             \
        {                                                                                                    \
            L_##name##COInvalid : * op->z.valid = 0;                                                         \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = CellRead##X(op->x, op->xmode);                                                        \
        const auto y = Value##Y(b, vb);                                                                      \
        GUARD;                                                                                               \
        FINISH(Z, EXPR);                                                                                     \
    }                                                                                                        \
    L_##name##OO:                                                                                            \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        CArgLongFloat* const a = LF(op->x);                                                                  \
        CArgLongFloat* const b = LF(op->y);                                                                  \
        const LongFloatValue va = a->ReadValue();                                                            \
        const LongFloatValue vb = b->ReadValue();                                                            \
        if (Own##X(va) && Own##Y(vb)) [[likely]]                                                             \
        {                                                                                                    \
            const auto x = OwnValue##X(va);                                                                  \
            const auto y = OwnValue##Y(vb);                                                                  \
            GUARD;                                                                                           \
            FINISH_HOT(Z, EXPR);                                                                             \
        }                                                                                                    \
        if (va.kind == LongFloatValue::kInvalid || vb.kind == LongFloatValue::kInvalid)                      \
        {                                                                                                    \
            *op->z.valid = 0;                                                                                \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = Value##X(a, va);                                                                      \
        const auto y = Value##Y(b, vb);                                                                      \
        GUARD;                                                                                               \
        FINISH(Z, EXPR);                                                                                     \
    }                                                                                                        \
    L_##name##Same:                                                                                          \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        CArgLongFloat* const a = LF(op->x);                                                                  \
        const LongFloatValue va = a->ReadValue();                                                            \
        if (Own##X(va)) [[likely]]                                                                           \
        {                                                                                                    \
            const auto x = OwnValue##X(va);                                                                  \
            const auto y = x;                                                                                \
            GUARD;                                                                                           \
            FINISH_HOT(Z, EXPR);                                                                             \
        }                                                                                                    \
        if (va.kind == LongFloatValue::kInvalid)                                                             \
        {                                                                                                    \
            *op->z.valid = 0;                                                                                \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = Value##X(a, va);                                                                      \
        const auto y = x;                                                                                    \
        GUARD;                                                                                               \
        FINISH(Z, EXPR);                                                                                     \
    }
#define UNARY(name, X, Z, EXPR)                                                                              \
    L_##name##CO : L_##name##OO : L_##name##Same : L_##name:                                                 \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        if (!Valid(op->x)) [[unlikely]]                                                                      \
        {                                                                                                    \
            Invalidate(op->z);                                                                               \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = Read##X(op->x, op->xmode);                                                            \
        FINISH_HELD(Z, EXPR);                                                                                \
    }                                                                                                        \
    L_##name##Cells:                                                                                         \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        if (*op->x.valid == 0) [[unlikely]]                                                                  \
        {                                                                                                    \
            *op->z.valid = 0;                                                                                \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = CellRead##X(op->x, op->xmode);                                                        \
        FINISH_CELLS(Z, EXPR);                                                                               \
    }                                                                                                        \
    L_##name##OC:                                                                                            \
    {                                                                                                        \
        CHARGE();                                                                                            \
        res = 1;                                                                                             \
        CArgLongFloat* const a = LF(op->x);                                                                  \
        const LongFloatValue va = a->ReadValue();                                                            \
        if (Own##X(va)) [[likely]]                                                                           \
        {                                                                                                    \
            const auto x = OwnValue##X(va);                                                                  \
            FINISH_HOT(Z, EXPR);                                                                             \
        }                                                                                                    \
        if (va.kind == LongFloatValue::kInvalid)                                                             \
        {                                                                                                    \
            *op->z.valid = 0;                                                                                \
            DONE();                                                                                          \
        }                                                                                                    \
        const auto x = Value##X(a, va);                                                                      \
        FINISH(Z, EXPR);                                                                                     \
    }

    DISPATCH();

L_EndOk:
    return res;
L_EndFail:
    return 0;
L_Jump:
    GOTO(op->jump);
L_Charge:
    CHARGE();
    NEXT();
L_Res1:
    res = 1;
    NEXT();
L_Exec:
    CHARGE();
L_ActionItself:
    answer = op->action->Execute(errors);
    armed = CExecutionBudget::IsArmed();
    if (!answer)
        GOTO(op->fail);
    res = answer;
    DONE();
// A valid result handed on by the step that computed it.
L_ThenCarried:
    res = 1;
    if (op->then == kThenBranch)
    {
        if (!Truth(carried))
            GOTO(op->jump);
        NEXT();
    }
    if (op->then == kThenAssign)
    {
        static_cast<CArgLongFloat*>(op->target)->WriteValue(carried);
        GOTO(op->skip);
    }
    if (op->then >= kThenKeep)
    {
        KeepWrite(*op->kept, carried);
        GOTO(op->skip);
    }
    if (op->loop->IsBreakMarked() || !Truth(carried))
        NEXT();
    if (armed && !CExecutionBudget::Charge())
        GOTO(op->fail);
    GOTO(op->jump);
L_ThenAssign : {
    if (!*op->z.valid)
        GOTO(op->jump);
    if (op->then >= kThenKeep)
        KeepWrite(*op->kept, CellValue(op->z, op->zlmode == kLCell));
    else
        static_cast<CArgLongFloat*>(op->target)->WriteValue(CellValue(op->z, op->zlmode == kLCell));
    res = 1;
    GOTO(op->skip);
}
L_ThenBranch:
    res = 1;
    if (*op->z.valid == 0)
        GOTO(op->skip);
    if (!Cond(op->z, op->zlmode))
        GOTO(op->jump);
    NEXT();
// The loop's own test after a round, as ForLoop makes it, with the next round's budget step
// (ForCharge) taken here.
L_ThenLoop:
    res = 1;
    if (op->loop->IsBreakMarked() || !Cond(op->z, op->zlmode))
        NEXT();
    if (armed && !CExecutionBudget::Charge())
        GOTO(op->fail);
    GOTO(op->jump);
L_ExecAll:
    answer = op->action->ExecuteAll(errors);
    armed = CExecutionBudget::IsArmed();
    if (!answer)
        GOTO(op->fail);
    res = answer;
    NEXT();
L_Nop:
    CHARGE();
    res = 1;
    NEXT();
L_IfTest:
    CHARGE();
    res = 1;
    if (op->xmode == kCondObjBase)
    {
        // A variable asked once for its validity and its truth.
        CArgLongFloat* const arg = LF(op->x);
        const LongFloatValue value = arg->ReadValue();
        if (value.kind == LongFloatValue::kInvalid)
            GOTO(op->skip);
        if (!CondObj(arg, value))
            GOTO(op->jump);
        NEXT();
    }
    if (!Valid(op->x))
        GOTO(op->skip);
    if (!Cond(op->x, op->xmode))
        GOTO(op->jump);
    NEXT();
L_IfValidTest:
    CHARGE();
    res = 1;
    if (!Valid(op->x))
        GOTO(op->jump);
    NEXT();
L_IfSetInv : {
    auto* conditional = static_cast<CIfAction*>(op->action);
    CActionBase::SetInvalid(conditional->GetThen());
    CActionBase::SetInvalid(conditional->GetElse());
    armed = CExecutionBudget::IsArmed();
    res = 1;
    GOTO(op->jump);
}
L_ForStart:
    CHARGE();
    static_cast<CForAction*>(op->action)->ResetMarks();
    NEXT();
L_ForTest:
    res = 1;
    if (static_cast<CForAction*>(op->action)->IsBreakMarked() || !Cond(op->x, op->xmode))
        GOTO(op->jump);
    NEXT();
L_ForCharge:
    if (armed && !CExecutionBudget::Charge())
        GOTO(op->fail);
    NEXT();
L_ForLoop:
    if (!static_cast<CForAction*>(op->action)->IsBreakMarked() && Cond(op->x, op->xmode))
        GOTO(op->jump);
    res = 1;
    NEXT();
L_SourceInvalid:
    if (op->kept)
        KeepInvalid(*op->kept);
    else
        Invalidate(op->x);
    NEXT();
L_TargetInvalid:
    if (op->kept)
        KeepInvalid(*op->kept);
    else
        Invalidate(op->z);
    res = 1;
    NEXT();
L_AssignAction:
    CHARGE();
    if (!Valid(op->x))
        GOTO(op->jump);
    answer = static_cast<CAssignAction*>(op->action)->Assign();
    armed = CExecutionBudget::IsArmed();
    if (!answer)
        GOTO(op->fail);
    res = answer;
    GOTO(op->skip);

    BINARY(AddL, L, L, L, PlusLLL(x, y))
    BINARY(SubL, L, L, L, MinusLLL(x, y))
    BINARY(MulL, L, L, L, MultiLLL(x, y))
    GUARDED(DivL, L, L, L, forbiddenL, DivideLLL(x, y))
    GUARDED(ModL, L, L, L, forbiddenL, ModuloLLL(x, y))
    BINARY(AndL, L, L, L, BitwiseAndLLL(x, y))
    BINARY(OrL, L, L, L, BitwiseOrLLL(x, y))
    BINARY(XorL, L, L, L, BitwiseXorLLL(x, y))
    BINARY(LAndL, L, L, L, LogicalAndLLL(x, y))
    BINARY(LOrL, L, L, L, LogicalOrLLL(x, y))
    BINARY(EqL, L, L, L, Flag(x == y))
    BINARY(NeL, L, L, L, Flag(x != y))
    BINARY(LtL, L, L, L, Flag(x < y))
    BINARY(LeL, L, L, L, Flag(x <= y))
    BINARY(GtL, L, L, L, Flag(x > y))
    BINARY(GeL, L, L, L, Flag(x >= y))
    BINARY(MinL, L, L, L, MinLLL(x, y))
    BINARY(MaxL, L, L, L, MaxLLL(x, y))
    BINARY(CallLLL, L, L, L, reinterpret_cast<LONG (*)(LONG, LONG)>(op->computation)(x, y))
    GUARDED(GuardLLL, L, L, L, forbiddenL, reinterpret_cast<LONG (*)(LONG, LONG)>(op->computation)(x, y))
    BINARY(AddF, F, F, F, PlusFFF(x, y))
    BINARY(SubF, F, F, F, MinusFFF(x, y))
    BINARY(MulF, F, F, F, MultiFFF(x, y))
    GUARDED(DivF, F, F, F, forbiddenF, DivideFFF(x, y))
    BINARY(MinF, F, F, F, MinFFF(x, y))
    BINARY(MaxF, F, F, F, MaxFFF(x, y))
    BINARY(CallFFF, F, F, F, reinterpret_cast<float (*)(float, float)>(op->computation)(x, y))
    GUARDED(GuardFFF, F, F, F, forbiddenF, reinterpret_cast<float (*)(float, float)>(op->computation)(x, y))
    BINARY(EqF, F, F, L, IsEqualFFL(x, y))
    BINARY(NeF, F, F, L, IsDifferentFFL(x, y))
    BINARY(LtF, F, F, L, IsLessFFL(x, y))
    BINARY(LeF, F, F, L, IsLessEqualFFL(x, y))
    BINARY(GtF, F, F, L, IsGreaterFFL(x, y))
    BINARY(GeF, F, F, L, IsGreaterEqualFFL(x, y))
    BINARY(LAndF, F, F, L, LogicalAndFFL(x, y))
    BINARY(LOrF, F, F, L, LogicalOrFFL(x, y))
    BINARY(CallFFL, F, F, L, reinterpret_cast<LONG (*)(float, float)>(op->computation)(x, y))
    UNARY(CopyL, L, L, x)
    UNARY(NegL, L, L, MinusLL(x))
    UNARY(NotL, L, L, LogNegationLL(x))
    UNARY(ComplL, L, L, BitComplementLL(x))
    UNARY(CallLL, L, L, reinterpret_cast<LONG (*)(LONG)>(op->computation)(x))
    UNARY(CopyF, F, F, x)
    UNARY(NegF, F, F, MinusFF(x))
    UNARY(SqrtF, F, F, FastSqrtFF(x))
    UNARY(CallFF, F, F, reinterpret_cast<float (*)(float)>(op->computation)(x))
    UNARY(ToLongF, F, L, LongFL(x))
    UNARY(NotF, F, L, LogNegationFL(x))
    UNARY(CallFL, F, L, reinterpret_cast<LONG (*)(float)>(op->computation)(x))
    UNARY(ToFloatL, L, F, FloatLF(x))
    UNARY(CallLF, L, F, reinterpret_cast<float (*)(LONG)>(op->computation)(x))

L_EndOkHeld:
    static_cast<CFlatChainLF*>(op->computation)->StoreKept();
    return res;
L_EndFailHeld:
    static_cast<CFlatChainLF*>(op->computation)->StoreKept();
    return 0;
// An assignment to a variable whose value the run holds, from a value the run holds or a
// temporary or constant.
L_AssignKeep:
    CHARGE();
    if (*op->x.valid == 0)
        GOTO(op->jump);
    KeepWrite(*op->kept, CellValue(op->x, op->ymode == kLCell));
    res = 1;
    GOTO(op->skip);
L_AssignLF : {
    CHARGE();
    auto* target = static_cast<CArgLongFloat*>(op->target);
    if (op->x.valid)
    {
        // A constant or a temporary.
        if (*op->x.valid == 0)
            GOTO(op->jump);
        target->WriteValue(CellValue(op->x, op->ymode == kLCell));
    }
    else if (op->xmode == kFObjConvBase && op->ymode == kLObjConvBase)
    {
        // A variable whose conversions are the package's: read once, written once.
        const LongFloatValue value = LF(op->x)->ReadValue();
        if (value.kind == LongFloatValue::kInvalid)
            GOTO(op->jump);
        if (value.kind == LongFloatValue::kOther)
        {
            if (target->IsLong())
                target->SetLong(ReadL(op->x, op->ymode));
            else
                target->SetFloat(ReadF(op->x, op->xmode));
        }
        else
        {
            target->WriteValue(value);
        }
    }
    else
    {
        if (!Valid(op->x))
            GOTO(op->jump);
        if (target->IsLong())
            target->SetLong(ReadL(op->x, op->ymode));
        else
            target->SetFloat(ReadF(op->x, op->xmode));
    }
    res = 1;
    GOTO(op->skip);
}
// A loop's counting round in a run that holds the variables' values: the increment of a held
// long counter by a constant (this step, an AddL of a cell and a constant assigned to the
// counter) and the loop's test of the counter against a constant (the step the increment
// goes on to, which starts the next round at once), in one step. Anything unusual (an armed
// budget, an invalid counter) takes the increment's own step.
#define COUNT(name, OPERATOR)                                                                                \
    L_##name:                                                                                                \
    {                                                                                                        \
        if (armed || *op->x.valid == 0) [[unlikely]]                                                         \
            goto L_AddLCells;                                                                                \
        res = 1;                                                                                             \
        const LONG value = PlusLLL(CellL(op->x), CellL(op->y));                                              \
        SetL(op->z, value);                                                                                  \
        /* The counter is valid (tested above): the write changes it unless the constant is 0. */            \
        Kept& counter = *op->kept;                                                                           \
        counter.changed |= counter.value.l != value;                                                         \
        counter.value.l = value;                                                                             \
        counter.written = true;                                                                              \
        op = reinterpret_cast<const Op*>(base + op->skip);                                                   \
        const LONG flag = Flag(value OPERATOR CellL(op->y));                                                 \
        SetL(op->z, flag);                                                                                   \
        /* Only another package's action marks a break, and a run that holds values has none. */             \
        if (!flag)                                                                                           \
            NEXT();                                                                                          \
        GOTO(op->jump);                                                                                      \
    }
    COUNT(CountLtL, <)
    COUNT(CountLeL, <=)
    COUNT(CountGtL, >)
    COUNT(CountGeL, >=)
    COUNT(CountNeL, !=)
#undef COUNT

#undef GUARDED
#undef COMPUTE2
#undef UNARY
#undef BINARY
#undef DONE
#undef FINISH_CELLS
#undef FINISH_HOT_WITH
#undef FINISH_WITH
#undef FINISH_HELD
#undef FINISH_HOT
#undef FINISH
#undef THEN_HELD
#undef CHARGE
#undef GOTO
#undef NEXT
#undef DISPATCH
}

int CFlatChainLF::GetStepCount() const
{
    return static_cast<int>(m_ops.size());
}

int CFlatChainLF::CountCalledActions() const
{
    int count = 0;
    for (const Op& op : m_ops)
    {
        if (op.code == kExec || op.code == kExecAll)
            ++count;
    }
    return count;
}

// ---------------------------------------------------------------- making

namespace
{
// Composed actions nested deeper than this run through their own Execute, so that making
// the form never recurses deeper than running the chain would.
constexpr int kMaxDepth = 64;
// A chain longer than this is taken for a chain that loops back on itself.
// (Its steps' byte offsets must stay within the ways' 32 bits.)
constexpr std::size_t kMaxSteps = ((std::size_t{1} << 31) - 1) / sizeof(CFlatChainLF::Op);

struct TooLarge
{};

// The form that holds the variables' values cannot be made for the chain.
struct NotKept
{};

// Steps that reach beyond the package's own computations (an action of its own, a function
// that may have effects, a division that reports through its action unless its divisor is a
// constant other than the forbidden one, see Binary): a variable whose value a run holds
// could be read or written there behind the run's back.
bool ReachesOut(Code code)
{
    switch (code)
    {
    case kExec:
    case kExecAll:
    case kAssignAction:
    case kIfSetInv:
    case kCallLLL:
    case kGuardLLL:
    case kCallFFF:
    case kGuardFFF:
    case kCallFFL:
    case kCallLL:
    case kCallFF:
    case kCallFL:
    case kCallLF:
        return true;
    default:
        return false;
    }
}

// The computations that run inline, by the function that holds them.
struct Inline
{
    void* computation;
    Code code;
};

template <class F> void* Address(F* function)
{
    return reinterpret_cast<void*>(function);
}

Code InlineCode(void* computation, const Inline* table, std::size_t count, Code otherwise)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if (table[i].computation == computation)
            return table[i].code;
    }
    return otherwise;
}
} // namespace

class CFlatChainLF::Builder
{
public:
    // With `kept`, the form that holds the variables' values, which are added there (throws
    // NotKept where it cannot be made).
    explicit Builder(std::vector<Op>& ops, std::deque<Kept>* kept = nullptr) : m_ops(ops), m_pKept(kept) {}

    void Top(CActionBase* first)
    {
        Label fail;
        Chain(first, fail, 0, true);
        Emit(kEndOk);
        Bind(fail);
        Emit(kEndFail);
        ThreadJumps();
    }

private:
    enum Field
    {
        kFail,
        kJumpField,
        kSkip,
        kOuterFail
    };

    // A place in the steps that steps may refer to before it is known.
    // A place in the steps that steps may refer to before it is known. The references
    // not yet resolved form a list through the fields themselves (each holds the next one,
    // as index * 4 + field), so a label needs no storage of its own.
    struct Label
    {
        int at = -1;
        std::int32_t uses = -1;
    };

    int Emit(Code code)
    {
        if (m_ops.size() >= kMaxSteps)
            throw TooLarge();
        if (m_pKept && ReachesOut(code))
            throw NotKept();
        Op op;
        op.code = code;
        m_ops.push_back(op);
        const int index = static_cast<int>(m_ops.size()) - 1;
        m_nLastLeaf = -1;
        // A composed action's own budget step goes with the first step of its parts.
        if (m_pOuterFail)
        {
            m_ops.back().charge |= kOuterStep;
            Refer(index, kOuterFail, *m_pOuterFail);
            m_pOuterFail = nullptr;
        }
        return index;
    }

    std::int32_t& FieldOf(int index, Field field)
    {
        Op& op = m_ops[static_cast<std::size_t>(index)];
        switch (field)
        {
        case kFail:
            return op.fail;
        case kJumpField:
            return op.jump;
        case kSkip:
            return op.skip;
        default:
            return op.outerFail;
        }
    }

    void Refer(int index, Field field, Label& label)
    {
        if (label.at >= 0)
        {
            FieldOf(index, field) = label.at;
            return;
        }
        FieldOf(index, field) = label.uses;
        label.uses = index * 4 + field;
    }

    void Bind(Label& label)
    {
        label.at = static_cast<int>(m_ops.size());
        for (std::int32_t use = label.uses; use >= 0;)
        {
            std::int32_t& field = FieldOf(use / 4, static_cast<Field>(use % 4));
            use = field;
            field = label.at;
        }
        label.uses = -1;
    }

    Op& At(int index) { return m_ops[static_cast<std::size_t>(index)]; }

    // A way that leads to a plain jump leads where the jump goes (a branch's end is often
    // the end of the statement around it).
    void ThreadJumps()
    {
        const auto follow = [this](std::int32_t& target) {
            for (int hops = 0; hops < 64 && target >= 0 && target < static_cast<int>(m_ops.size()) &&
                               m_ops[static_cast<std::size_t>(target)].code == kJump;
                 ++hops)
                target = m_ops[static_cast<std::size_t>(target)].jump;
        };
        for (Op& op : m_ops)
        {
            follow(op.fail);
            follow(op.jump);
            follow(op.skip);
            follow(op.outerFail);
        }
    }

    // A step that starts an action of a chain charges a budget step; its failure (and a
    // refused budget step) goes to the chain's failure label.
    void Start(int index, bool charged, Label& fail)
    {
        if (charged)
            At(index).charge |= kOwnStep;
        Refer(index, kFail, fail);
    }

    static bool KeepsExecuteAll(CActionBase* action)
    {
        return Keeps(VirtualEntry(action, &CActionBase::ExecuteAll), g_base.executeAll);
    }

    // The chain from `first`, as ExecuteAll runs it; `raw` when the chain's answer is the
    // answer of what holds it (a branch, the script), which is then exactly ExecuteAll's.
    // Answers whether that answer may be other than 0 or 1.
    bool Chain(CActionBase* first, Label& fail, int depth, bool raw)
    {
        if (!first)
            return false;
        if (!KeepsExecuteAll(first))
        {
            const int index = Emit(kExecAll);
            At(index).action = first;
            Refer(index, kFail, fail);
            return true;
        }
        int count = 0;
        bool lastMayAnswerMore = false;
        for (CActionBase* action = first; action; action = action->GetNext())
        {
            if (++m_nActions > kMaxSteps)
                throw TooLarge();
            lastMayAnswerMore = Action(action, fail, true, depth);
            ++count;
        }
        if (count == 1)
            return lastMayAnswerMore;
        // After more than one action ExecuteAll answers 1 for success.
        if (raw && lastMayAnswerMore)
            Emit(kRes1);
        return false;
    }

    // One action; answers whether it may answer other than 0 or 1.
    bool Action(CActionBase* action, Label& fail, bool charged, int depth)
    {
        const std::type_info& type = typeid(*action);
        if (Is<CActionLF2>(type) && Binary(static_cast<CActionLF2*>(action), fail, charged))
            return false;
        if (Is<CActionLF1>(type) && Unary(static_cast<CActionLF1*>(action), fail, charged))
            return false;
        const bool mayAnswerMore = Other(action, type, fail, charged, depth);
        // Only a numeric action's own step may compute an assignment's source.
        m_nLastLeaf = -1;
        return mayAnswerMore;
    }

    bool Other(CActionBase* action, const std::type_info& type, Label& fail, bool charged, int depth)
    {
        if (depth < kMaxDepth)
        {
            if (Is<CAssignAction>(type) || Is<CAssignActionArchive>(type))
                return Assignment(static_cast<CAssignAction*>(action), fail, charged, depth);
            if (Is<CIfAction>(type) || Is<CIfValidAction>(type) || Is<CIfSetInvAction>(type))
                return Conditional(static_cast<CIfAction*>(action), fail, charged, depth);
            if (Is<CForAction>(type))
                return Loop(static_cast<CForAction*>(action), fail, charged, depth);
        }
        if (Is<CActionLF0>(type) && Constant(static_cast<CActionLF0*>(action), fail, charged))
            return false;
        return Itself(action, fail, charged);
    }

    bool Itself(CActionBase* action, Label& fail, bool charged)
    {
        const int index = Emit(kExec);
        At(index).action = action;
        Start(index, charged, fail);
        return true;
    }

    // ---- operands

    // The value a run of the holding form keeps for a variable: every variable of that form
    // is held, so one that cannot be throws NotKept.
    Kept* KeptOf(CArgBase* arg)
    {
        if (!m_pKept)
            return nullptr;
        Cell cell;
        if (CellOf(arg, cell))
            return nullptr;
        const auto found = m_keptOf.find(arg);
        if (found != m_keptOf.end())
            return found->second;
        CArgLongFloat* numeric = AsLF(arg);
        if (!numeric || !numeric->HoldsWrites())
            throw NotKept();
        const bool isLong = numeric->IsLong() != 0;
        if (isLong == (numeric->IsFloat() != 0))
            throw NotKept();
        Kept& kept = m_pKept->emplace_back();
        kept.isLong = isLong;
        kept.arg = numeric;
        m_keptOf.emplace(arg, &kept);
        return &kept;
    }

    // A package's own cell, or in the holding form a variable's held value.
    bool CellFor(CArgBase* arg, Cell& cell)
    {
        if (CellOf(arg, cell))
            return true;
        Kept* kept = KeptOf(arg);
        if (!kept)
            return false;
        cell = {&kept->value, &kept->valid, kept->isLong, false};
        return true;
    }

    Operand ArgOperand(CArgBase* arg)
    {
        Operand operand;
        Cell cell;
        if (CellFor(arg, cell))
        {
            operand.p = cell.value;
            operand.valid = cell.valid;
        }
        else
        {
            operand.p = arg;
        }
        return operand;
    }

    static CArgLongFloat* AsLF(CArgBase* arg) { return dynamic_cast<CArgLongFloat*>(arg); }

    // How a float (long) letter of a function reads the argument. A held variable is read as
    // its cell only where that is what its class answers: its own type, or the other one
    // through the package's own conversion.
    Mode FloatRead(CArgBase* arg, bool converting)
    {
        if (Kept* held = KeptOf(arg);
            held &&
            (converting ? !Keeps(VirtualEntry(AsLF(arg), &CArgLongFloat::GetFloatConv), g_base.getFloatConv)
                        : held->isLong))
            throw NotKept();
        Cell cell;
        if (CellFor(arg, cell))
            return !cell.isLong ? kFCell : converting ? kFFromLCell : kFZero;
        if (!converting)
            return kFObj;
        return Keeps(VirtualEntry(AsLF(arg), &CArgLongFloat::GetFloatConv), g_base.getFloatConv)
                   ? kFObjConvBase
                   : kFObjConv;
    }

    Mode LongRead(CArgBase* arg, bool converting)
    {
        if (Kept* held = KeptOf(arg);
            held &&
            (converting ? !Keeps(VirtualEntry(AsLF(arg), &CArgLongFloat::GetLongConv), g_base.getLongConv)
                        : !held->isLong))
            throw NotKept();
        Cell cell;
        if (CellFor(arg, cell))
            return cell.isLong ? kLCell : converting ? kLFromFCell : kLZero;
        if (!converting)
            return kLObj;
        return Keeps(VirtualEntry(AsLF(arg), &CArgLongFloat::GetLongConv), g_base.getLongConv) ? kLObjConvBase
                                                                                               : kLObjConv;
    }

    Mode ConditionRead(CArgBase* arg)
    {
        if (KeptOf(arg) && !Keeps(VirtualEntry(AsLF(arg), &CArgLongFloat::ConditionOK), g_base.conditionOK))
            throw NotKept();
        Cell cell;
        if (CellFor(arg, cell))
            return cell.isLong ? kCondL : kCondF;
        CArgLongFloat* numeric = AsLF(arg);
        if (numeric && Keeps(VirtualEntry(numeric, &CArgLongFloat::ConditionOK), g_base.conditionOK))
            return kCondObjBase;
        return kCondObj;
    }

    // Which of a computation's steps reads operands of these modes: 0 the general one, then
    // cell and cell, variable and cell, cell and variable, variable and variable (and, made
    // by the caller, one variable as both operands).
    static constexpr int kTwoVariables = 4;
    static constexpr int kOneVariableTwice = 5;
    static int Shape(std::uint8_t xmode, bool xLong, std::uint8_t ymode, bool yLong)
    {
        const auto kind = [](std::uint8_t mode, bool isLong) {
            if (mode == (isLong ? kLCell : kFCell) || (!isLong && mode == kFFromLCell))
                return 0;
            if (mode == (isLong ? kLObj : kFObjConvBase))
                return 1;
            return 2;
        };
        static constexpr int kShapes[3][3] = {{1, 3, 0}, {2, 4, 0}, {0, 0, 0}};
        return kShapes[kind(xmode, xLong)][kind(ymode, yLong)];
    }

    // A result the step may write in place: a temporary of the result's letter.
    static bool ResultCell(CArgBase* result, bool isLong)
    {
        Cell cell;
        return CellOf(result, cell) && !cell.isConst && cell.isLong == isLong;
    }

    // ---- numeric actions

    bool Binary(CActionLF2* action, Label& fail, bool charged)
    {
        CFcn2_LongFloat* fcn = action->GetFcn();
        CArgBase* x = action->GetX();
        CArgBase* y = action->GetY();
        CArgBase* result = action->GetResult();
        if (!fcn || !x || !y || !result || !fcn->GetComputation())
            return false;
        const std::type_info& type = typeid(*fcn);
        const bool converting = fcn->IsConverting() != 0;
        void* computation = fcn->GetComputation();
        Code code;
        bool xLong = false;
        bool yLong = false;
        bool zLong = false;
        LONG forbiddenL = 0;
        float forbiddenF = 0.0f;
        if (Is<CFcn2_LLL>(type))
        {
            static const Inline table[] = {
                {Address(numset_calc::PlusLLL), kAddL},
                {Address(numset_calc::MinusLLL), kSubL},
                {Address(numset_calc::MultiLLL), kMulL},
                {Address(numset_calc::BitwiseAndLLL), kAndL},
                {Address(numset_calc::BitwiseOrLLL), kOrL},
                {Address(numset_calc::BitwiseXorLLL), kXorL},
                {Address(numset_calc::LogicalAndLLL), kLAndL},
                {Address(numset_calc::LogicalOrLLL), kLOrL},
                {Address(numset_calc::IsEqualLLL), kEqL},
                {Address(numset_calc::IsDifferentLLL), kNeL},
                {Address(numset_calc::IsLessLLL), kLtL},
                {Address(numset_calc::IsLessEqualLLL), kLeL},
                {Address(numset_calc::IsGreaterLLL), kGtL},
                {Address(numset_calc::IsGreaterEqualLLL), kGeL},
                {Address(numset_calc::MinLLL), kMinL},
                {Address(numset_calc::MaxLLL), kMaxL},
            };
            code = InlineCode(computation, table, std::size(table), kCallLLL);
            xLong = yLong = zLong = true;
        }
        else if (Is<CFcn2_LLLnonValueY>(type))
        {
            static const Inline table[] = {
                {Address(numset_calc::DivideLLL), kDivL},
                {Address(numset_calc::ModuloLLL), kModL},
            };
            code = InlineCode(computation, table, std::size(table), kGuardLLL);
            forbiddenL = static_cast<CFcn2_LLLnonValueY*>(fcn)->GetForbiddenValue();
            xLong = yLong = zLong = true;
        }
        else if (Is<CFcn2_FFF>(type))
        {
            static const Inline table[] = {
                {Address(numset_calc::PlusFFF), kAddF},  {Address(numset_calc::MinusFFF), kSubF},
                {Address(numset_calc::MultiFFF), kMulF}, {Address(numset_calc::MinFFF), kMinF},
                {Address(numset_calc::MaxFFF), kMaxF},
            };
            code = InlineCode(computation, table, std::size(table), kCallFFF);
        }
        else if (Is<CFcn2_FFFnonValueY>(type))
        {
            static const Inline table[] = {{Address(numset_calc::DivideFFF), kDivF}};
            code = InlineCode(computation, table, std::size(table), kGuardFFF);
            forbiddenF = static_cast<CFcn2_FFFnonValueY*>(fcn)->GetForbiddenValue();
        }
        else if (Is<CFcn2_FFL>(type))
        {
            static const Inline table[] = {
                {Address(numset_calc::IsEqualFFL), kEqF},
                {Address(numset_calc::IsDifferentFFL), kNeF},
                {Address(numset_calc::IsLessFFL), kLtF},
                {Address(numset_calc::IsLessEqualFFL), kLeF},
                {Address(numset_calc::IsGreaterFFL), kGtF},
                {Address(numset_calc::IsGreaterEqualFFL), kGeF},
                {Address(numset_calc::LogicalAndFFL), kLAndF},
                {Address(numset_calc::LogicalOrFFL), kLOrF},
            };
            code = InlineCode(computation, table, std::size(table), kCallFFL);
            zLong = true;
        }
        else
        {
            return false;
        }
        if (!ResultCell(result, zLong))
            return false;
        if (m_pKept && (code == kDivL || code == kModL || code == kDivF))
        {
            Cell divisor;
            if (!CellOf(y, divisor) || !divisor.isConst || divisor.isLong != yLong ||
                (yLong ? *static_cast<const LONG*>(divisor.value) == forbiddenL
                       : *static_cast<const float*>(divisor.value) == forbiddenF))
                throw NotKept();
        }
        const int index = Emit(code);
        Op& op = At(index);
        op.x = ArgOperand(x);
        op.y = ArgOperand(y);
        op.z = ArgOperand(result);
        op.xmode = xLong ? LongRead(x, converting) : FloatRead(x, converting);
        op.ymode = yLong ? LongRead(y, converting) : FloatRead(y, converting);
        int shape = Shape(op.xmode, xLong, op.ymode, yLong);
        // One variable as both operands (x * x) is read once, by a step of its own.
        if (shape == kTwoVariables && op.x.p == op.y.p)
            shape = kOneVariableTwice;
        op.code = static_cast<std::uint16_t>(code + shape);
        op.action = action;
        op.computation = computation;
        op.forbiddenL = forbiddenL;
        op.forbiddenF = forbiddenF;
        Start(index, charged, fail);
        m_nLastLeaf = index;
        return true;
    }

    bool Unary(CActionLF1* action, Label& fail, bool charged)
    {
        CFcn1_LongFloat* fcn = action->GetFcn();
        CArgBase* x = action->GetX();
        CArgBase* result = action->GetResult();
        if (!fcn || !x || !result || !fcn->GetComputation())
            return false;
        const std::type_info& type = typeid(*fcn);
        const bool converting = fcn->IsConverting() != 0;
        void* computation = fcn->GetComputation();
        Code code;
        bool xLong;
        bool zLong;
        if (Is<CFcn1_LL>(type))
        {
            static const Inline table[] = {
                {Address(numset_calc::LongLL), kCopyL},
                {Address(numset_calc::MinusLL), kNegL},
                {Address(numset_calc::LogNegationLL), kNotL},
                {Address(numset_calc::BitComplementLL), kComplL},
            };
            code = InlineCode(computation, table, std::size(table), kCallLL);
            xLong = zLong = true;
        }
        else if (Is<CFcn1_FF>(type))
        {
            static const Inline table[] = {
                {Address(numset_calc::FloatFF), kCopyF},
                {Address(numset_calc::MinusFF), kNegF},
                {Address(numset_calc::FloatSqrtFF), kSqrtF},
            };
            code = InlineCode(computation, table, std::size(table), kCallFF);
            xLong = zLong = false;
        }
        else if (Is<CFcn1_FL>(type))
        {
            static const Inline table[] = {
                {Address(numset_calc::LongFL), kToLongF},
                {Address(numset_calc::LogNegationFL), kNotF},
            };
            code = InlineCode(computation, table, std::size(table), kCallFL);
            xLong = false;
            zLong = true;
        }
        else if (Is<CFcn1_LF>(type))
        {
            static const Inline table[] = {{Address(numset_calc::FloatLF), kToFloatL}};
            code = InlineCode(computation, table, std::size(table), kCallLF);
            xLong = true;
            zLong = false;
        }
        else
        {
            return false;
        }
        if (!ResultCell(result, zLong))
            return false;
        const int index = Emit(code);
        Op& op = At(index);
        op.x = ArgOperand(x);
        op.z = ArgOperand(result);
        op.xmode = xLong ? LongRead(x, converting) : FloatRead(x, converting);
        op.code = static_cast<std::uint16_t>(code + Shape(op.xmode, xLong, kLCell, true));
        op.action = action;
        op.computation = computation;
        Start(index, charged, fail);
        m_nLastLeaf = index;
        return true;
    }

    // A named constant's action computes nothing: its result is the constant itself.
    bool Constant(CActionLF0* action, Label& fail, bool charged)
    {
        CFcn0_LongFloat* fcn = action->GetFcn();
        if (!fcn || !action->GetResult())
            return false;
        const std::type_info& type = typeid(*fcn);
        if (!Is<CFcn0_L>(type) && !Is<CFcn0_F>(type))
            return false;
        Start(Emit(kNop), charged, fail);
        return true;
    }

    // ---- composed actions

    // The composed action's own budget step, charged by the first step of its parts before
    // they take theirs. That step is only ever entered from the one before it.
    void ChargeFor(bool charged, Label& fail)
    {
        if (!charged)
            return;
        // A composed action that opens the parts of another one: the other's step first.
        if (m_pOuterFail)
            Emit(kCharge);
        m_pOuterFail = &fail;
    }

    bool Assignment(CAssignAction* action, Label& fail, bool charged, int depth)
    {
        if (!action->GetTarget() || !action->GetSource())
            return Itself(action, fail, charged);
        Label end;
        const bool mayAnswerMore = AssignmentBody(action, fail, charged, end, depth);
        Bind(end);
        return mayAnswerMore;
    }

    // The assignment and the else-assignments behind it, which run through Execute, not as
    // a chain (no budget step of their own).
    bool AssignmentBody(CAssignAction* action, Label& fail, bool charged, Label& end, int depth)
    {
        CArgBase* target = action->GetTarget();
        CArgBase* source = action->GetSource();
        // Where the assignment goes when its source is invalid.
        Label otherwise;
        bool numeric = false;
        Code code = kAssignAction;
        CArgLongFloat* numericTarget = AsLF(target);
        if (Is<CAssignAction>(typeid(*action)) && numericTarget && AsLF(source) &&
            Keeps(VirtualEntry(numericTarget, &CArgLongFloat::Assign), g_base.assign))
            numeric = true;
        if (numeric)
            code = kAssignLF;
        Kept* heldTarget = numeric ? KeptOf(target) : nullptr;
        if (heldTarget)
            code = kAssignKeep;
        if (CActionBase* chain = action->GetChain())
        {
            ChargeFor(charged, fail);
            charged = false;
            // A part chain that fails makes the source invalid; the assignment goes on.
            Label sourceInvalid;
            Label check;
            const int first = static_cast<int>(m_ops.size());
            Chain(chain, sourceInvalid, depth + 1, false);
            const int last = static_cast<int>(m_ops.size()) - 1;
            // The step that computes the source assigns it at once.
            if (numeric && last >= first && last == m_nLastLeaf && At(last).z.p == ArgOperand(source).p)
            {
                Op& computed = At(last);
                Cell temporary;
                computed.then = !heldTarget ? kThenAssign
                                : CellOf(source, temporary) && temporary.isLong == heldTarget->isLong
                                    ? kThenKeep
                                    : kThenKeepConv;
                if (heldTarget)
                    computed.kept = heldTarget;
                else
                    computed.target = target;
                computed.zfmode = FloatRead(source, true);
                computed.zlmode = LongRead(source, true);
                Refer(last, kJumpField, otherwise);
                Refer(last, kSkip, end);
            }
            else
            {
                Refer(Emit(kJump), kJumpField, check);
            }
            Bind(sourceInvalid);
            const int invalidate = Emit(kSourceInvalid);
            At(invalidate).x = ArgOperand(source);
            At(invalidate).kept = KeptOf(source);
            Bind(check);
        }
        bool mayAnswerMore = !numeric;
        const int index = Emit(code);
        Op& op = At(index);
        op.x = ArgOperand(source);
        if (heldTarget)
            op.kept = heldTarget;
        else
            op.target = target;
        op.action = action;
        if (numeric)
        {
            op.xmode = FloatRead(source, true);
            op.ymode = LongRead(source, true);
        }
        Start(index, charged, fail);
        Refer(index, kSkip, end);
        Refer(index, kJumpField, otherwise);
        Bind(otherwise);
        CAssignAction* alternative = action->GetElseAssign();
        if (!alternative)
        {
            const int invalidate = Emit(kTargetInvalid);
            At(invalidate).z = ArgOperand(target);
            At(invalidate).kept = KeptOf(target);
            return mayAnswerMore;
        }
        const std::type_info& type = typeid(*alternative);
        if (depth + 1 < kMaxDepth && (Is<CAssignAction>(type) || Is<CAssignActionArchive>(type)) &&
            alternative->GetTarget() && alternative->GetSource())
            return AssignmentBody(alternative, fail, false, end, depth + 1) || mayAnswerMore;
        Itself(alternative, fail, false);
        return true;
    }

    bool Conditional(CIfAction* action, Label& fail, bool charged, int depth)
    {
        CArgBase* condition = action->GetConditionArg();
        if (!condition)
            return Itself(action, fail, charged);
        const std::type_info& type = typeid(*action);
        const bool setInvalid = Is<CIfSetInvAction>(type);
        if (action->GetCondition())
        {
            ChargeFor(charged, fail);
            charged = false;
            Chain(action->GetCondition(), fail, depth + 1, false);
        }
        Label otherwise;
        Label end;
        Label invalid;
        const int last = static_cast<int>(m_ops.size()) - 1;
        Cell cell;
        if (action->GetCondition() && !Is<CIfValidAction>(type) && last >= 0 && last == m_nLastLeaf &&
            CellOf(condition, cell) && At(last).z.p == cell.value)
        {
            // The step that computes the condition branches at once.
            At(last).then = kThenBranch;
            At(last).zlmode = cell.isLong ? kCondL : kCondF;
            Refer(last, kJumpField, otherwise);
            Refer(last, kSkip, setInvalid ? invalid : end);
        }
        else
        {
            const int test = Emit(Is<CIfValidAction>(type) ? kIfValidTest : kIfTest);
            At(test).x = ArgOperand(condition);
            At(test).xmode = ConditionRead(condition);
            At(test).action = action;
            Start(test, charged, fail);
            Refer(test, kJumpField, otherwise);
            Refer(test, kSkip, setInvalid ? invalid : end);
        }
        bool mayAnswerMore = Chain(action->GetThen(), fail, depth + 1, true);
        if (action->GetElse() || setInvalid)
            Refer(Emit(kJump), kJumpField, end);
        Bind(otherwise);
        mayAnswerMore = Chain(action->GetElse(), fail, depth + 1, true) || mayAnswerMore;
        if (setInvalid)
        {
            Refer(Emit(kJump), kJumpField, end);
            Bind(invalid);
            const int invalidate = Emit(kIfSetInv);
            At(invalidate).action = action;
            Refer(invalidate, kJumpField, end);
        }
        Bind(end);
        return mayAnswerMore;
    }

    bool Loop(CForAction* action, Label& fail, bool charged, int depth)
    {
        CArgBase* condition = action->GetConditionArg();
        if (!condition)
            return Itself(action, fail, charged);
        const int start = Emit(kForStart);
        At(start).action = action;
        Start(start, charged, fail);
        Chain(action->GetInit(), fail, depth + 1, false);
        Chain(action->GetCondition(), fail, depth + 1, false);
        Label exit;
        Label top;
        const int test = Emit(kForTest);
        At(test).x = ArgOperand(condition);
        At(test).xmode = ConditionRead(condition);
        At(test).action = action;
        Refer(test, kJumpField, exit);
        Bind(top);
        Refer(Emit(kForCharge), kFail, fail);
        Label body;
        Bind(body);
        Chain(action->GetBody(), fail, depth + 1, false);
        const int increment = static_cast<int>(m_ops.size());
        Chain(action->GetIncrement(), fail, depth + 1, false);
        const int before = static_cast<int>(m_ops.size());
        Chain(action->GetCondition(), fail, depth + 1, false);
        const int last = static_cast<int>(m_ops.size()) - 1;
        Cell cell;
        if (action->GetCondition() && last >= before && last == m_nLastLeaf && CellOf(condition, cell) &&
            At(last).z.p == cell.value && !At(last).then)
        {
            // The step that computes the condition tests it and starts the next round: a
            // failure of that step's action is the loop's failure as well.
            At(last).then = kThenLoop;
            At(last).zlmode = cell.isLong ? kCondL : kCondF;
            At(last).loop = action;
            Refer(last, kJumpField, body);
            Count(increment, last);
            Bind(exit);
            return false;
        }
        const int loop = Emit(kForLoop);
        At(loop).x = ArgOperand(condition);
        At(loop).xmode = ConditionRead(condition);
        At(loop).action = action;
        Refer(loop, kJumpField, top);
        Bind(exit);
        return false;
    }

    // A held long counter incremented by a constant and tested against a constant: the
    // increment's step does both (see COUNT), the test's step stays for the other ways in.
    void Count(int increment, int test)
    {
        if (!m_pKept || increment >= test)
            return;
        Op& add = At(increment);
        const Op& compare = At(test);
        if (add.code != kAddLCells || add.then != kThenKeep || !add.kept || !add.kept->isLong ||
            add.x.p != &add.kept->value || add.xmode != kLCell || add.ymode != kLCell || add.skip != test ||
            compare.x.p != add.x.p || compare.xmode != kLCell || compare.ymode != kLCell)
            return;
        // The step asks no validity but the counter's: the increment and the bound must be
        // constants.
        if (add.y.valid != &g_alwaysValid || compare.y.valid != &g_alwaysValid)
            return;
        static constexpr struct
        {
            Code test;
            Code counting;
        } kCounting[] = {
            {kLtLCells, kCountLtL}, {kLeLCells, kCountLeL}, {kGtLCells, kCountGtL},
            {kGeLCells, kCountGeL}, {kNeLCells, kCountNeL},
        };
        for (const auto& pair : kCounting)
        {
            if (compare.code == pair.test)
                add.code = pair.counting;
        }
    }

    std::vector<Op>& m_ops;
    std::deque<Kept>* m_pKept;
    std::unordered_map<CArgBase*, Kept*> m_keptOf;
    std::size_t m_nActions = 0;
    Label* m_pOuterFail = nullptr;
    // The step of the numeric action emitted last, while nothing has been emitted after it.
    int m_nLastLeaf = -1;
};

std::unique_ptr<CFlatChain> CFlatChainLF::MakeFor(CActionBase* first)
{
    if (!first || !g_base.executeAll)
        return nullptr;
    // The steps are laid out in room kept from form to form on the thread and then copied
    // once at their final size: no growing copies of a long script's steps.
    thread_local std::vector<Op> scratch;
    scratch.clear();
    try
    {
        auto flat = std::make_unique<CFlatChainLF>();
        Builder(scratch).Top(first);
        flat->m_ops.assign(scratch.begin(), scratch.end());
        scratch.clear();
        // Holding the variables' values pays where a run reads them again and again: in loops.
        const bool loops = std::any_of(flat->m_ops.begin(), flat->m_ops.end(),
                                       [](const Op& op) { return op.code == kForStart; });
        if (loops)
        {
            try
            {
                Builder(scratch, &flat->m_kept).Top(first);
                if (!flat->m_kept.empty())
                {
                    flat->m_keptOps.assign(scratch.begin(), scratch.end());
                    for (Op& op : flat->m_keptOps)
                    {
                        if (op.code == kEndOk || op.code == kEndFail)
                        {
                            op.code = op.code == kEndOk ? kEndOkHeld : kEndFailHeld;
                            op.computation = flat.get();
                        }
                    }
                }
            }
            catch (const NotKept&)
            {}
            catch (const TooLarge&)
            {}
            if (flat->m_keptOps.empty())
                flat->m_kept.clear();
            scratch.clear();
        }
        static_assert(kMaxSteps * sizeof(Op) < std::size_t{1} << 31, "ways fit their fields");
        for (std::vector<Op>* ops : {&flat->m_ops, &flat->m_keptOps})
        {
            for (Op& op : *ops)
            {
                for (std::int32_t* way : {&op.fail, &op.jump, &op.skip, &op.outerFail})
                    *way = static_cast<std::int32_t>(static_cast<std::size_t>(*way) * sizeof(Op));
            }
        }
        for (std::vector<Op>* ops : {&flat->m_ops, &flat->m_keptOps})
        {
            if (!ops->empty())
                RunSteps(ops->data(), ops->size(), nullptr);
        }
        return flat;
    }
    catch (const TooLarge&)
    {
        scratch.clear();
        return nullptr;
    }
    catch (const std::bad_alloc&)
    {
        scratch.clear();
        return nullptr;
    }
}

namespace
{
CFlatChain::Maker g_previousMaker = nullptr;
bool g_installed = false;
} // namespace

void CFlatChainLF::Install()
{
    if (g_installed)
        return;
    // The base classes' own table entries, read once from objects of those classes.
    {
        CActionBase action;
        CArgLongFloat arg;
        g_base.executeAll = VirtualEntry(&action, &CActionBase::ExecuteAll);
        g_base.assign = VirtualEntry(&arg, &CArgLongFloat::Assign);
        g_base.getFloatConv = VirtualEntry(&arg, &CArgLongFloat::GetFloatConv);
        g_base.getLongConv = VirtualEntry(&arg, &CArgLongFloat::GetLongConv);
        g_base.conditionOK = VirtualEntry(&arg, &CArgLongFloat::ConditionOK);
    }
    g_previousMaker = CFlatChain::Install(&CFlatChainLF::MakeFor);
    g_installed = true;
}

void CFlatChainLF::Uninstall()
{
    if (!g_installed)
        return;
    CFlatChain::Install(g_previousMaker);
    g_previousMaker = nullptr;
    g_installed = false;
}
