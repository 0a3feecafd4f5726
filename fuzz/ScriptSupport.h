// Compiled scripts for the script target and its seeds: the engine's packages loaded from
// the program folder as the program loads them, a named long or float variable class as the
// program's variables are to scripts, and compiling a text into a runner.
#pragma once

#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/ArgSetLF.h"

#include <memory>
#include <vector>

namespace korvo::fuzz
{
// Loads the packages once; false when they could not be loaded.
bool LoadScriptPackages();
// A new message list of the compiler package.
std::unique_ptr<CErrorBase> NewErrorList();
// Compiles `text` into `runner` over variables "a".."h" (longs) and "u".."z" (floats), which
// are added to `variables` (a set that owns them). False when the text does not compile.
bool CompileScript(const char* text, CArgSetLF& variables, CMathRunBase& runner, CErrorBase& errors);
// Frees every variable still alive (a stored script's variables belong to no one in it).
void FreeScriptVariables();
} // namespace korvo::fuzz

class CScriptVar : public CArgLongFloat
{
    DECLARE_SERIAL(CScriptVar)
public:
    CScriptVar();
    CScriptVar(const char* name, bool isLong);
    ~CScriptVar() override;

    const char* GetName() override { return m_name; }
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    BOOL IsLong() override { return m_isLong; }
    BOOL IsFloat() override { return !m_isLong; }
    LONG GetLong() override { return m_isLong ? m_long : 0; }
    float GetFloat() override { return m_isLong ? 0.0f : m_float; }
    LONG SetLong(LONG value) override;
    float SetFloat(float value) override;
    void Serialize(CArchive& ar) override;

    CString m_name;
    bool m_isLong = true;
    LONG m_long = 0;
    float m_float = 0.0f;
    BOOL m_valid = TRUE;
};

class CScriptRunner : public CMathRunBase
{
public:
    explicit CScriptRunner(CErrorBase* errors) : m_errors(errors) {}
    CErrorBase* GetErrors() override { return m_errors; }

private:
    CErrorBase* m_errors;
};
