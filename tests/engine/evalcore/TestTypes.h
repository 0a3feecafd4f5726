// What the engine tests share until the numeric package exists: a small value type (a long
// with a validity flag), actions that compute with it, a set that owns its arguments, an
// error list and a runner that uses it, a tree host that records what it is given, and
// the slot of a virtual operation in its class's table.
#pragma once

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/evalcore/MathTreeBase.h"
#include "engine/evalcore/MsgBase.h"
#include "platform/base/MemFile.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace evaltest
{
// The index of a virtual operation in its class's table (the two destructor entries count
// as two). Member pointers to virtual operations hold 1 + the byte offset in the table.
template <class MemberPointer> std::ptrdiff_t Slot(MemberPointer member)
{
    static_assert(sizeof(MemberPointer) == 2 * sizeof(void*));
    std::uintptr_t raw;
    std::memcpy(&raw, &member, sizeof raw);
    return static_cast<std::ptrdiff_t>((raw - 1) / sizeof(void*));
}

// Every action of the tests appends its tag here when it runs.
std::string& Trace();
} // namespace evaltest

class CTestArg : public CArgBase
{
    DECLARE_SERIAL(CTestArg)
public:
    using CArgBase::GetValueText;
    using CArgBase::SerializeValue;

    CTestArg() = default;
    CTestArg(const char* name, LONG value, BOOL valid = TRUE) : m_value(value), m_valid(valid), m_name(name)
    {}

    const char* GetName() override { return m_name; }
    const char* GetTypeText() override { return "test"; }
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    void Clear() override { Set(0); }
    void SetTrueFalse(int value) override { Set(value != 0 ? 1 : 0); }
    BOOL ConditionOK() override { return m_value != 0; }
    BOOL CanBeIndex() override { return TRUE; }
    LONG GetIndexValue() override { return m_value; }
    CRuntimeClass* CheckAssignType(CArgBase* source) override;
    // Copies value and validity of another test argument.
    int Assign(CArgBase* source) override;
    void GetValueText(CString& out) override;
    CValueType* GetValueType() override;
    int SerializeValue(CArchive& ar) override;
    // Name, value, validity.
    void Serialize(CArchive& ar) override;

    void Set(LONG value)
    {
        m_value = value;
        m_valid = TRUE;
    }

    LONG m_value = 0;
    BOOL m_valid = TRUE;
    CString m_name;
};

// An argument of another class with the same value records, for the archive assignment.
class CTestOtherArg : public CTestArg
{
    DECLARE_SERIAL(CTestOtherArg)
public:
    using CTestArg::CTestArg;
    CTestOtherArg() = default;
};

// result = a + b, or invalid when a or b is invalid; appends "+" to the trace.
class CTestAddAction : public CActionBase
{
    DECLARE_SERIAL(CTestAddAction)
public:
    using CActionBase::Set;
    using CActionBase::SetInvalid;

    CTestAddAction() = default;
    CTestAddAction(CArgBase* result, CArgBase* a, CArgBase* b) : m_pResult(result), m_pA(a), m_pB(b) {}
    int Execute(CErrorBase* errors) override;
    void SetInvalid() override;
    CArgBase* GetResult() override { return m_pResult; }
    void SetResult(CArgBase* result) override { m_pResult = result; }
    void Set(CArgBase* a, CArgBase* b) override
    {
        m_pA = a;
        m_pB = b;
    }
    void NullPointers() override;
    // a, b, result, next.
    void Serialize(CArchive& ar) override;

    CArgBase* m_pResult = nullptr;
    CArgBase* m_pA = nullptr;
    CArgBase* m_pB = nullptr;
};

// result = (a < b), or invalid when a or b is invalid; appends "<" to the trace.
class CTestLessAction : public CTestAddAction
{
    DECLARE_SERIAL(CTestLessAction)
public:
    using CTestAddAction::CTestAddAction;
    CTestLessAction() = default;
    int Execute(CErrorBase* errors) override;
};

// Appends its tag to the trace and returns its result (0 makes the chain fail).
class CTestStep : public CActionBase
{
    DECLARE_SERIAL(CTestStep)
public:
    CTestStep() = default;
    explicit CTestStep(const char* tag, int result = 1) : m_tag(tag), m_result(result) {}
    const char* GetName() override { return m_tag; }
    int Execute(CErrorBase* errors) override;
    // Tag, result, next.
    void Serialize(CArchive& ar) override;

    CString m_tag;
    LONG m_result = 1;
};

// Calls a function when it runs (for tests that act while a script runs).
class CTestCallAction : public CActionBase
{
    DECLARE_DYNCREATE(CTestCallAction)
public:
    CTestCallAction() = default;
    explicit CTestCallAction(void (*call)()) : m_call(call) {}
    int Execute(CErrorBase*) override
    {
        if (m_call)
            m_call();
        return 1;
    }
    void (*m_call)() = nullptr;
};

class CTestArgSet : public CArgSet
{
    DECLARE_DYNCREATE(CTestArgSet)
public:
    CTestArgSet() { SetDeleteMembers(1); }
    ~CTestArgSet() override { DeleteAll(); }
};

class CTestErrors : public CErrorBase
{
    DECLARE_DYNAMIC(CTestErrors)
public:
    using CErrorBase::AddMsg;
    using CErrorBase::GetMsg;

    void AddMsg(CMsgBase* msg, const char* objName, int pos) override;
    int GetErrCount() override { return m_errors; }
    int GetWarCount() override { return m_warnings; }
    void ClearAllErrors() override;
    int GetMsgCount() override { return static_cast<int>(m_lines.size()); }
    void GetMsg(int index, CString& out) override
    {
        out = m_lines.at(static_cast<std::size_t>(index)).c_str();
    }

    std::vector<std::string> m_lines;
    int m_errors = 0;
    int m_warnings = 0;
    int m_clears = 0;
};

class CTestRunner : public CMathRunBase
{
public:
    CErrorBase* GetErrors() override { return &m_errors; }
    CTestErrors m_errors;
};

// Records every addition as "parent > label" with the items numbered in order of creation.
class CTestTree : public CMathTreeBase
{
public:
    MathTreeItem Add(MathTreeItem parent, const char* label) override;
    MathTreeItem Add(MathTreeItem parent, CMathObject* object) override;
    std::vector<std::string> m_lines;

private:
    MathTreeItem Next(MathTreeItem parent, const std::string& label);
    std::vector<std::unique_ptr<int>> m_items;
};

namespace evaltest
{
std::vector<BYTE> Bytes(CMemFile& file);
std::unique_ptr<CMemFile> FileOf(const std::vector<BYTE>& bytes);
// A chain of actions, linked in order; returns the first.
CActionBase* Chain(std::initializer_list<CActionBase*> actions);
// The C++ text a chain emits at level 0 (ExecuteAllCPP), and the chain's answer.
std::string EmitCPP(CActionBase* chain, int* answer = nullptr);
// The C++ text of the assignment "target = source" without parts, its heading `level`
// levels deep.
std::string AssignCPP(int level, const char* target, const char* source);
} // namespace evaltest
