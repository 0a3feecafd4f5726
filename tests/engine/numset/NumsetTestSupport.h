// What the numeric package's tests share: an error list that keeps the lines it is given, a
// runner that uses it, archive helpers for whole scripts and single objects, chains of
// actions built by hand, and a tree host that records what it is given.
#pragma once

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/evalcore/MathTreeBase.h"
#include "platform/base/MemFile.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CNumErrors : public CErrorBase
{
public:
    using CErrorBase::AddMsg;
    using CErrorBase::GetMsg;

    void AddMsg(CMsgBase* msg, const char* objName, int pos) override;
    int GetErrCount() override { return m_errors; }
    int GetMsgCount() override { return static_cast<int>(m_lines.size()); }
    void ClearAllErrors() override
    {
        m_lines.clear();
        m_positions.clear();
        m_errors = 0;
    }

    std::vector<std::string> m_lines;
    std::vector<int> m_positions;
    int m_errors = 0;
};

class CNumRunner : public CMathRunBase
{
public:
    CErrorBase* GetErrors() override { return &m_errors; }
    CArgSetBase* GetArgs() { return GetArgSet(); }
    CNumErrors m_errors;
};

// Records every addition as "parent > label".
class CNumTree : public CMathTreeBase
{
public:
    MathTreeItem Add(MathTreeItem parent, const char* label) override;
    MathTreeItem Add(MathTreeItem parent, CMathObject* object) override;
    std::vector<std::string> m_lines;

private:
    MathTreeItem Next(MathTreeItem parent, const std::string& label);
    std::vector<std::unique_ptr<int>> m_items;
};

namespace numtest
{
// The index of a virtual operation in its class's table. Member pointers to virtual
// operations hold 1 + the byte offset in the table.
template <class MemberPointer> std::ptrdiff_t Slot(MemberPointer member)
{
    static_assert(sizeof(MemberPointer) == 2 * sizeof(void*));
    std::uintptr_t raw;
    std::memcpy(&raw, &member, sizeof raw);
    return static_cast<std::ptrdiff_t>((raw - 1) / sizeof(void*));
}

std::vector<BYTE> Store(CMathRunBase& runner);
void Load(CMathRunBase& runner, const std::vector<BYTE>& bytes);
// One object written with the object archive, and read back (owned by the caller).
std::vector<BYTE> StoreObject(CObject* object);
CObject* LoadObject(const std::vector<BYTE>& bytes, const CRuntimeClass* expected);
// A new class record: tag 0xFFFF, schema, name length, name.
void AppendClass(std::vector<BYTE>& out, const char* name, WORD schema = 0);
void AppendString(std::vector<BYTE>& out, const char* text);
void AppendWord(std::vector<BYTE>& out, WORD value);
void AppendLong(std::vector<BYTE>& out, LONG value);
void AppendFloat(std::vector<BYTE>& out, float value);
// Links the actions in order; returns the first.
CActionBase* Chain(std::initializer_list<CActionBase*> actions);
} // namespace numtest
