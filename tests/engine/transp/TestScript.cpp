// The shared test types of the compiler tests.
#include "tests/engine/transp/TestScript.h"

#include "engine/evalcore/ArgList.h"
#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/MsgBase.h"
#include "engine/evalcore/OperIf.h"

#include <cmath>

// Implements a small numeric language for the compiler tests: values, records, arrays, operators
// and the fixture that runs a script. CTScript::Compile hands the variables, operators and text to
// the compiler, which asks a CTOper to translate each use; Make checks the operands and builds a
// CTAction with a CTTemp for the result. At run time the action reads its operands through
// ValueOf, calls the operator's function and stores the number. The trace of executed operators is
// one string shared by all scripts, and constructing a CTScript empties it.
IMPLEMENT_DYNCREATE(CTValue, CArgBase)
IMPLEMENT_DYNCREATE(CTConst, CTValue)
IMPLEMENT_DYNCREATE(CTTemp, CTValue)
IMPLEMENT_DYNCREATE(CTString, CArgBase)
IMPLEMENT_DYNCREATE(CTArgSet, CArgSet)
IMPLEMENT_DYNCREATE(CTBareSet, CArgSet)
IMPLEMENT_DYNCREATE(CTRecord, CTValue)
IMPLEMENT_DYNCREATE(CTArray, CTValue)
IMPLEMENT_DYNAMIC(CTAction, CActionBase)
IMPLEMENT_DYNAMIC(CTOper, COperBase)
IMPLEMENT_DYNCREATE(CTOperSet, COperSet)

std::string& transptest::Trace()
{
    // Made on the first call and kept until the program ends, so callers share one string and may
    // append to it through the reference.
    static std::string trace;
    return trace;
}

namespace
{
bool IsValue(CArgBase* arg)
{
    // Refuses null, strings and argument lists. Members and array elements pass, although they are
    // not CTValue objects.
    return arg && !dynamic_cast<CTString*>(arg) && !arg->IsArgList();
}

bool IsFloatArg(CArgBase* arg)
{
    // The flag exists on CTValue alone. For members and elements the cast gives null and the
    // answer is false, so an operator with only such operands makes a long result.
    auto* value = dynamic_cast<CTValue*>(arg);
    return value && value->m_float;
}

// Members "x" and "y" of a record.
class CTMember : public CMemberBase
{
public:
    explicit CTMember(const char* name) : CMemberBase(name) {}
    double& Field(CArgBase* parent)
    {
        // The cast is unchecked: members must be attached to a CTRecord, as CTRecord::GetMember
        // does by passing itself.
        auto* record = static_cast<CTRecord*>(parent);
        return std::string(GetName()) == "x" ? record->m_x : record->m_y;
    }
    int SetValue(CArgBase* parent, CArgBase* source) override
    {
        Field(parent) = ValueOf(source);
        return 1;
    }
    BOOL IsCompatible(CArgBase* source) override { return IsValue(source); }
};

CTMember g_memberX("x");
CTMember g_memberY("y");

class CTIndex : public CIndexBase
{
public:
    explicit CTIndex(int dims) : m_dims(dims) {}
    int GetDim() override { return m_dims; }
    int GetIndex(CArgBase*, int, CArgBase* indexArg, int& index) override
    {
        // A missing index becomes -1, the same number an invalid value gives, so one range check
        // refuses both. Indexes 0 to 3 are accepted, and the output is written even when the
        // result is 0.
        index = indexArg ? static_cast<int>(indexArg->GetIndexValue()) : -1;
        return index >= 0 && index < 4;
    }
    int SetValue(CArgBase* parent, CArgBase* source, int i1, int i2, int i3) override
    {
        // Unused second and third indexes arrive negative and are raised to 0. For example, [2][1]
        // becomes At(2, 1, 0), which is cell (2 * 4 + 1) * 4 + 0 = 36 of 64.
        static_cast<CTArray*>(parent)->At(i1, std::max(i2, 0), std::max(i3, 0)) = ValueOf(source);
        return 1;
    }
    BOOL IsCompatible(CArgBase* source) override { return IsValue(source); }

private:
    int m_dims;
};

// One shared object for each number of dimensions. They hold no array themselves; the array comes
// in as the parent on each call.
CTIndex g_index1(1);
CTIndex g_index2(2);
CTIndex g_index3(3);
} // namespace

double ValueOf(CArgBase* arg)
{
    // Plain values are tried first, then members and elements, which fetch the number from their
    // parent at the time of the call. A change to the record or array is therefore seen by the
    // next read.
    if (auto* value = dynamic_cast<CTValue*>(arg))
        return value->m_value;
    if (auto* member = dynamic_cast<CMemberArgBase*>(arg))
        return static_cast<CTMember*>(member->GetMember())->Field(member->GetParent());
    if (auto* element = dynamic_cast<CIndexArgBase*>(arg))
    {
        int i1, i2, i3;
        // When the indexes cannot be worked out the element reads as 0 and the cells are not
        // touched.
        if (!element->GetIndexes(i1, i2, i3))
            return 0.0;
        return static_cast<CTArray*>(element->GetParent())->At(i1, std::max(i2, 0), std::max(i3, 0));
    }
    return 0.0;
}

CRuntimeClass* CTValue::CheckAssignType(CArgBase* source)
{
    // A null class tells the caller that there is no action for assigning this source.
    return IsValue(source) ? RUNTIME_CLASS(CAssignAction) : nullptr;
}

int CTValue::Assign(CArgBase* source)
{
    if (!IsValue(source))
        return 0;
    // Set converts to the target's own type: 2.7 assigned to a long is stored as 2.
    Set(ValueOf(source));
    return 1;
}

void CTValue::GetValueText(CString& out)
{
    if (!m_valid)
        out = " *** ";
    else if (m_float)
        out.Format("%g", m_value);
    else
        out.Format("%d", static_cast<int>(m_value));
}

CArgBase* CTArgSet::AddConstArg(float value, const char* name)
{
    // The set owns the new constant: its constructor turns on deletion of members and its
    // destructor calls DeleteAll.
    auto* made = new CTConst(name, value, true);
    AddArg(made);
    return made;
}

CArgBase* CTArgSet::AddConstArg(LONG value, const char* name)
{
    auto* made = new CTConst(name, value, false);
    AddArg(made);
    return made;
}

CArgBase* CTArgSet::AddConstArg(const char* text)
{
    auto* made = new CTString(text);
    AddArg(made);
    return made;
}

CArgBase* CTRecord::GetMember(const char* name)
{
    // A null name is turned into an empty one, which matches neither member and so ends in null.
    const std::string member = name ? name : "";
    if (member == "x")
        return g_memberX.GetArg(this);
    if (member == "y")
        return g_memberY.GetArg(this);
    return nullptr;
}

CArgBase* CTArray::GetIndex(CArgBase* index1, CArgBase* index2, CArgBase* index3)
{
    // The last index given decides the number of dimensions, so a third index selects g_index3
    // without a look at the second.
    CTIndex& index = index3 ? g_index3 : index2 ? g_index2 : g_index1;
    return index.GetArg(this, index1, index2, index3);
}

int CTAction::Execute(CErrorBase*)
{
    transptest::Trace() += std::string(m_name) + " ";
    bool valid = true;
    // Validity is collected before the function runs, because a function may change its operands,
    // as "invalidate" does.
    for (CArgBase* arg : m_args)
        valid = valid && arg->IsValid();
    // Runs even when an operand is invalid. The result is then marked invalid instead of receiving
    // the number, but side effects and the trace entry still happen.
    const double value = m_function(m_args);
    if (!m_pResult)
        return 1;
    if (valid)
        m_pResult->SetDouble(value);
    else
        m_pResult->SetInvalid();
    return 1;
}

CTOper::CTOper(const char* name, int forms, CTAction::Function function, BOOL returns, int minN, int maxN)
    : COperBase(name, 30000), m_forms(forms), m_function(std::move(function)), m_returns(returns),
      m_minN(minN), m_maxN(maxN)
{}

BOOL CTOper::IsNary(int n)
{
    // Zero arguments are decided by the 0-ary form, not by the limits: "pi" accepts a count of 0
    // and "sum" does not.
    if (n == 0)
        return Is0ary();
    return IsNary() && n >= m_minN && n <= m_maxN;
}

int CTOper::Make(CActionBase*& action, std::vector<CArgBase*> args)
{
    // Clears the error state left by an earlier translation, since operator objects are reused.
    SetOK();
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        // Only operators with a result check their operands; "invalidate" and "clearn" take them
        // as they come.
        if (m_returns && !IsValue(args[i]))
        {
            SetArgError(static_cast<int>(i), errBadArg);
            return 0;
        }
    }
    CArgBase* result = nullptr;
    // Without a result the pointer stays null, and CTAction::Execute then skips the storing step.
    if (m_returns)
    {
        bool isFloat = false;
        for (CArgBase* arg : args)
            isFloat = isFloat || IsFloatArg(arg);
        result = new CTTemp(isFloat);
    }
    action = new CTAction(GetName(), m_function, std::move(args), result);
    return 1;
}

int CTOper::Translate0ary(CActionBase*& action, CArgBase*)
{
    if (!Is0ary())
    {
        SetOperError(errNot0ary);
        return 0;
    }
    return Make(action, {});
}

int CTOper::Translate1ary(CActionBase*& action, CArgBase* arg, CArgBase*)
{
    if (!Is1ary())
    {
        SetOK();
        SetOperError(errNotUnary);
        return 0;
    }
    return Make(action, {arg});
}

int CTOper::Translate2ary(CActionBase*& action, CArgBase* a1, CArgBase* a2, CArgBase*)
{
    if (!Is2ary())
    {
        SetOK();
        SetOperError(errNotBinary);
        return 0;
    }
    return Make(action, {a1, a2});
}

int CTOper::TranslateNary(CActionBase*& action, CArgArray* args, CArgBase*)
{
    // A null array counts as no arguments.
    const int count = args ? args->GetSize() : 0;
    if (!IsNary(count))
    {
        SetOK();
        SetOperError(errNotNary);
        return 0;
    }
    // Copies the pointers, so the action keeps its own list and does not depend on the caller's
    // array.
    std::vector<CArgBase*> list;
    for (int i = 0; i < count; ++i)
        list.push_back(args->GetAt(i));
    return Make(action, std::move(list));
}

CTOperSet::CTOperSet()
{
    using Args = const std::vector<CArgBase*>&;
    // Reads with at(), so a function called with too few operands throws instead of reading past
    // the list.
    const auto v = [](Args a, std::size_t i) { return ValueOf(a.at(i)); };
    AddGroup("Arithmetic");
    // One object serves both forms; the function tells prefix from binary by the number of
    // operands.
    Add(new CTOper("+", CTOper::unary | CTOper::binary,
                   [v](Args a) { return a.size() == 1 ? v(a, 0) : v(a, 0) + v(a, 1); }));
    Add(new CTOper("-", CTOper::unary | CTOper::binary,
                   [v](Args a) { return a.size() == 1 ? -v(a, 0) : v(a, 0) - v(a, 1); }));
    Add(new CTOper("*", CTOper::binary, [v](Args a) { return v(a, 0) * v(a, 1); }));
    // Division by zero gives 0, which keeps the results of the tests finite.
    Add(new CTOper("/", CTOper::binary, [v](Args a) { return v(a, 1) == 0.0 ? 0.0 : v(a, 0) / v(a, 1); }));
    Add(new CTOper("<", CTOper::binary, [v](Args a) { return v(a, 0) < v(a, 1) ? 1.0 : 0.0; }));
    Add(new CTOper("==", CTOper::binary, [v](Args a) { return v(a, 0) == v(a, 1) ? 1.0 : 0.0; }));
    Add(new CTOper("&&", CTOper::binary,
                   [v](Args a) { return v(a, 0) != 0.0 && v(a, 1) != 0.0 ? 1.0 : 0.0; }));
    Add(new CTOper("neg", CTOper::unary, [v](Args a) { return -v(a, 0); }));
    Add(new CTOper("sqr", CTOper::unary, [v](Args a) { return v(a, 0) * v(a, 0); }));
    // With no operand there is no float, so the result is a long; 3.0 fits it exactly.
    Add(new CTOper("pi", CTOper::zero, [](Args) { return 3.0; }));
    Add(new CTOper("sum", CTOper::nary | CTOper::unary, [v](Args a) {
        double total = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            total += v(a, i);
        return total;
    }));
    // The limits 2 and 2 make "add2" accept exactly two arguments, so a call with one or three is
    // refused.
    Add(new CTOper(
        "add2", CTOper::nary, [v](Args a) { return v(a, 0) + v(a, 1); }, TRUE, 2, 2));
    Add(new CTOper(
        "invalidate", CTOper::unary,
        [](Args a) {
            // Acts on the operand itself. The returned 0 is dropped because the operator has no
            // result.
            a.at(0)->SetInvalid();
            return 0.0;
        },
        FALSE));
    Add(new CTOper(
        "clearn", CTOper::nary | CTOper::unary,
        [](Args a) {
            for (CArgBase* arg : a)
                arg->Clear();
            return 0.0;
        },
        FALSE, 1, 8));
    AddGroup("Special");
    Add(new COperIf);
    Add(new COperIfValid);
    Add(new COperIfSetInv);
    Add(new COperFor);
}

CTScript::CTScript() : m_tempClass(RUNTIME_CLASS(CTArgSet))
{
    transptest::Trace().clear();
}

CTScript::~CTScript() = default;

CTValue* CTScript::Long(const char* name, LONG value, BOOL valid)
{
    auto* made = new CTValue(name, value, false, valid);
    m_vars.AddArg(made);
    return made;
}

CTValue* CTScript::Float(const char* name, double value, BOOL valid)
{
    auto* made = new CTValue(name, value, true, valid);
    m_vars.AddArg(made);
    return made;
}

int CTScript::Compile(const char* text)
{
    // The compiler receives the address of this member, so the text stays available after the
    // caller's string is gone.
    m_text = text;
    // On failure the runner is left as it was, and the messages are in m_errors.
    if (!m_compiler.Translate(&m_vars, m_tempClass, &m_text, &m_opers, &m_errors))
        return 0;
    m_compiler.SetMathRun(&m_runner);
    return 1;
}

std::string CTScript::FirstMessage()
{
    CMsgBase* msg = m_errors.GetMsg(0);
    if (!msg)
        return "";
    CString text;
    msg->GetMsgString(text);
    return std::to_string(msg->GetCode()) + " " + text.GetString();
}

std::string CTScript::FirstName()
{
    CString name;
    m_errors.GetObjName(0, name);
    return name.GetString();
}
