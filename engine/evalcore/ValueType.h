// CValueType: a named value type with a 16-bit identifier. The identifiers are written into
// stored scripts, so the four types of the engine are created by the library's start-up in
// a fixed order: float 1, long 2, string 3, ArgList 4; a package's own types follow.
#pragma once

#include "engine/evalcore/MathObject.h"
#include "platform/base/Array.h"

class CValueType : public CMathObject
{
    DECLARE_DYNAMIC(CValueType)
public:
    // Takes the identifier of a registered name, or registers the name under the next one.
    explicit CValueType(const char* name);

    const char* GetName() override;
    WORD GetID() const { return m_wID; }

    // The four types of the engine (valid once the library has started, which it does when
    // it is loaded).
    static CValueType* m_tFloat;
    static CValueType* m_tLong;
    static CValueType* m_tString;
    static CValueType* m_tArgList;

    static WORD FloatID();
    static WORD LongID();
    static WORD StringID();
    static WORD ArgListID();
    // The registered type names in registration order.
    static const CStringArray& GetTypeNames();
    static BOOL IsLF(WORD id);
    static BOOL IsLF(CArgBase* arg);
    static BOOL IsString(WORD id);
    static BOOL IsString(CArgBase* arg);
    // "???" for an identifier that is not registered.
    static const char* GetName(WORD id);
    // 0 for a name that is not registered.
    static WORD GetID(const char* name);
    static void* WordToPtr(WORD id) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id)); }
    static WORD PtrToWord(void* p) { return static_cast<WORD>(reinterpret_cast<std::uintptr_t>(p)); }

private:
    CValueType() = default;
    CString m_strName;
    WORD m_wID = 0;
};
