// What the compiler tests share: a small numeric value type (a number that is a long or a
// float, with a validity flag) with its constants, temporaries and argument set; a record
// with members and an array with up to three indexes; operators that compute with them
// (prefix, binary, n-ary, without result) beside the engine's if and for operators; and a
// script fixture that compiles a text and runs it.
#pragma once

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/evalcore/OperBase.h"
#include "engine/evalcore/OperSet.h"
#include "engine/evalcore/ReferenceArg.h"
#include "engine/evalcore/ReferenceBase.h"
#include "engine/evalcore/TempArg.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transpiler.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace transptest
{
// Every test action appends its operator's name and a blank here when it runs.
std::string& Trace();
} // namespace transptest

class CTValue : public CArgBase
{
    DECLARE_DYNCREATE(CTValue)
public:
    CTValue() = default;
    CTValue(const char* name, double value, bool isFloat = false, BOOL valid = TRUE)
        : m_value(isFloat ? value : static_cast<double>(static_cast<LONG>(value))), m_float(isFloat),
          m_valid(valid), m_name(name)
    {}

    const char* GetName() override { return m_name; }
    const char* GetTypeText() override { return m_float ? "float" : "long"; }
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    void Clear() override { Set(0.0); }
    void SetTrueFalse(int value) override { Set(value ? 1.0 : 0.0); }
    BOOL ConditionOK() override { return m_value != 0.0; }
    BOOL CanBeIndex() override { return TRUE; }
    LONG GetIndexValue() override { return m_valid ? static_cast<LONG>(m_value) : -1; }
    CRuntimeClass* CheckAssignType(CArgBase* source) override;
    int Assign(CArgBase* source) override;
    void GetValueText(CString& out) override;
    double GetDouble() override { return m_value; }
    // Stores into the argument's own type (a long keeps the integer part) and makes it valid.
    void SetDouble(double value) override { Set(value); }

    void Set(double value)
    {
        m_value = m_float ? value : static_cast<double>(static_cast<LONG>(value));
        m_valid = TRUE;
    }

    double m_value = 0.0;
    bool m_float = false;
    BOOL m_valid = TRUE;
    CString m_name;
};

class CTConst : public CTValue
{
    DECLARE_DYNCREATE(CTConst)
public:
    using CTValue::CTValue;
    CTConst() = default;
    BOOL IsConst() override { return TRUE; }
};

class CTTemp : public CTValue, public CTempArg
{
    DECLARE_DYNCREATE(CTTemp)
public:
    explicit CTTemp(bool isFloat = false) : CTValue("", 0.0, isFloat, FALSE) {}
    const char* GetName() override { return CTempArg::GetName(); }
    const char* GetTypeText() override { return "temporary"; }
    BOOL IsTemp() override { return TRUE; }
};

// A string constant: a value that no operator of the tests takes.
class CTString : public CArgBase
{
    DECLARE_DYNCREATE(CTString)
public:
    CTString() = default;
    explicit CTString(const char* text) : m_text(text) {}
    const char* GetName() override { return m_text; }
    BOOL IsConst() override { return TRUE; }
    CString m_text;
};

// Makes the constants and temporaries of a compilation and owns every argument.
class CTArgSet : public CArgSet
{
    DECLARE_DYNCREATE(CTArgSet)
public:
    using CArgSet::AddArg;
    using CArgSetBase::AddConstArg;

    CTArgSet() { SetDeleteMembers(1); }
    ~CTArgSet() override { DeleteAll(); }
    CArgBase* AddConstArg(float value, const char* name) override;
    CArgBase* AddConstArg(LONG value, const char* name) override;
    CArgBase* AddConstArg(const char* text) override;
};

// A set of the tests that makes no constants at all.
class CTBareSet : public CArgSet
{
    DECLARE_DYNCREATE(CTBareSet)
public:
    CTBareSet() { SetDeleteMembers(1); }
    ~CTBareSet() override { DeleteAll(); }
};

// A value with the members "x" and "y" (one valid flag for both, the parent's).
class CTRecord : public CTValue
{
    DECLARE_DYNCREATE(CTRecord)
public:
    using CTValue::CTValue;
    CTRecord() = default;
    // A new member argument, which the compiler's temporary set then owns.
    CArgBase* GetMember(const char* name) override;
    double m_x = 0.0;
    double m_y = 0.0;
};

// A 4 x 4 x 4 array of values, indexed with one, two or three indexes (missing ones are 0).
class CTArray : public CTValue
{
    DECLARE_DYNCREATE(CTArray)
public:
    using CTValue::CTValue;
    CTArray() = default;
    CArgBase* GetIndex(CArgBase* index1, CArgBase* index2, CArgBase* index3) override;
    double& At(int i1, int i2, int i3) { return m_cells[(i1 * 4 + i2) * 4 + i3]; }
    double m_cells[64] = {};
};

// The value of any argument of the tests: a value, a member or an element; 0 for others.
double ValueOf(CArgBase* arg);

// An action that calls a function of the operand values and writes its result (invalid
// when an operand is invalid); without a result it runs the function for its effect.
class CTAction : public CActionBase
{
    DECLARE_DYNAMIC(CTAction)
public:
    using Function = std::function<double(const std::vector<CArgBase*>&)>;
    CTAction(const char* name, Function function, std::vector<CArgBase*> args, CArgBase* result)
        : m_name(name), m_function(std::move(function)), m_args(std::move(args)), m_pResult(result)
    {}
    int Execute(CErrorBase* errors) override;
    CArgBase* GetResult() override { return m_pResult; }
    const char* GetName() override { return m_name; }

    CString m_name;
    Function m_function;
    std::vector<CArgBase*> m_args;
    CArgBase* m_pResult;
};

// An operator of the tests. Its forms: 0-ary, unary, binary, n-ary with counts from `minN`
// to `maxN`. It refuses a string operand ("Bad arg") and makes a float result when an operand
// is a float.
class CTOper : public COperBase
{
    DECLARE_DYNAMIC(CTOper)
public:
    enum Forms
    {
        zero = 1,
        unary = 2,
        binary = 4,
        nary = 8
    };
    CTOper(const char* name, int forms, CTAction::Function function, BOOL returns = TRUE, int minN = 1,
           int maxN = 8);

    BOOL Is0ary() override { return (m_forms & zero) != 0; }
    BOOL Is1ary() override { return (m_forms & unary) != 0; }
    BOOL Is2ary() override { return (m_forms & binary) != 0; }
    BOOL IsNary() override { return (m_forms & nary) != 0; }
    BOOL IsNary(int n) override;
    BOOL Returns() override { return m_returns; }
    int Translate0ary(CActionBase*& action, CArgBase* result) override;
    int Translate1ary(CActionBase*& action, CArgBase* arg, CArgBase* result) override;
    int Translate2ary(CActionBase*& action, CArgBase* a1, CArgBase* a2, CArgBase* result) override;
    int TranslateNary(CActionBase*& action, CArgArray* args, CArgBase* result) override;
    using COperBase::TranslateNary;

private:
    int Make(CActionBase*& action, std::vector<CArgBase*> args);

    int m_forms;
    CTAction::Function m_function;
    BOOL m_returns;
    int m_minN;
    int m_maxN;
};

// The operators of the tests, owned by the set: "+" and "-" (prefix and binary), "*", "/",
// "<", "==", "&&" (binary), "neg" and "sqr" (prefix), "pi" (0-ary), "sum" (1 to 8
// arguments), "add2" (exactly 2), "invalidate" (prefix, no result), "clearn" (any count, no
// result), and "if", "ifvalid", "ifsetinv", "for".
class CTOperSet : public COperSet
{
    DECLARE_DYNCREATE(CTOperSet)
public:
    CTOperSet();
    ~CTOperSet() override { DeleteAll(); }
    int DeleteMembers() override { return 1; }
};

class CTRunner : public CMathRunBase
{
public:
    CErrorBase* GetErrors() override { return &m_errors; }
    CMathErr m_errors;
};

// A script: variables, operators, messages, the compiler and a runner.
struct CTScript
{
    CTScript();
    ~CTScript();

    CTValue* Long(const char* name, LONG value, BOOL valid = TRUE);
    CTValue* Float(const char* name, double value, BOOL valid = TRUE);
    // Compiles into the runner; 1 on success.
    int Compile(const char* text);
    int Run() { return m_runner.Run(); }
    // Compile and run; false when either fails.
    bool CompileAndRun(const char* text) { return Compile(text) && Run(); }
    CTValue* Var(const char* name) { return static_cast<CTValue*>(m_vars.GetArg(name)); }
    // The first message: "code text" and its position, or "" and -1.
    std::string FirstMessage();
    int FirstPosition() { return m_errors.GetMsgPos(0); }
    std::string FirstName();

    CTArgSet m_vars;
    CTOperSet m_opers;
    CMathErr m_errors;
    CTranspiler m_compiler;
    CTRunner m_runner;
    CString m_text;
    CRuntimeClass* m_tempClass;
};
