// What the tests of the script engine as a whole share: the packages of the program folder
// loaded as the program loads them, named long and float variables as the program's process
// variables are to scripts, and a script compiled with the compiler and message list the
// packages registered and run by a runner.
#pragma once

#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/MathRunBase.h"
#include "engine/evalcore/MsgBase.h"
#include "engine/evalcore/OperSetBase.h"
#include "engine/numset/ArgLongFloat.h"
#include "engine/numset/ArgSetLF.h"
#include "engine/transp/MathErr.h"
#include "platform/base/Archive.h"
#include "platform/base/DynamicLibrary.h"

#include <memory>
#include <string>
#include <vector>

// A named long or float variable with its validity, as the program's process variables
// are to scripts; stored with its name, type, value and validity.
class CScriptVar : public CArgLongFloat
{
    DECLARE_SERIAL(CScriptVar)
public:
    CScriptVar() = default;
    CScriptVar(const char* name, bool isLong, double value, BOOL valid)
        : m_name(name), m_isLong(isLong), m_long(static_cast<LONG>(value)),
          m_float(static_cast<float>(value)), m_valid(valid)
    {}

    const char* GetName() override { return m_name; }
    BOOL IsValid() override { return m_valid; }
    void SetInvalid() override { m_valid = FALSE; }
    BOOL IsLong() override { return m_isLong; }
    BOOL IsFloat() override { return !m_isLong; }
    LONG GetLong() override { return m_isLong ? m_long : 0; }
    float GetFloat() override { return m_isLong ? 0.0f : m_float; }
    LONG SetLong(LONG value) override
    {
        if (m_isLong)
        {
            m_long = value;
            m_valid = TRUE;
        }
        return value;
    }
    float SetFloat(float value) override
    {
        if (!m_isLong)
        {
            // A variable that lets a run hold its value keeps the value it has when given an
            // equal one (0.0 stays 0.0 when written -0.0), as process variables do.
            if (!(m_holds && m_valid && m_float == value))
                m_float = value;
            m_valid = TRUE;
        }
        return value;
    }
    BOOL HoldsWrites() override { return m_holds; }
    void Serialize(CArchive& ar) override
    {
        LONG isLong = m_isLong;
        LONG valid = m_valid;
        if (ar.IsStoring())
        {
            ar << m_name << isLong << m_long << m_float << valid;
            return;
        }
        ar >> m_name >> isLong >> m_long >> m_float >> valid;
        m_isLong = isLong != 0;
        m_valid = valid;
    }

    double Value() { return m_isLong ? m_long : m_float; }

    CString m_name;
    bool m_isLong = true;
    LONG m_long = 0;
    float m_float = 0.0f;
    BOOL m_valid = TRUE;
    bool m_holds = false;
};

// The script-engine part of a program start: the packages of the program folder.
class Packages
{
public:
    Packages()
    {
        // The user-interface layer of the program folder registers resource providers with
        // the base layer when it is loaded and cannot be unloaded again; the programs link
        // it, so held here it stays loaded as it does there.
        static HMODULE ui = LoadLibrary("KORVOUI.DLL");
        (void)ui;
        m_loaded = m_loader.InitMathInstance();
    }
    ~Packages() { m_loader.ExitMathInstance(); }

    bool Loaded() const { return m_loaded == 1; }
    CMathDLLs& Loader() { return m_loader; }

    // The operator set that NUMSET filed, found by its class name as the program finds it.
    COperSetBase* OperSet()
    {
        for (int i = 0; i < m_loader.m_aOperSets.GetSize(); ++i)
        {
            CMathObject* object = m_loader.m_aOperSets.GetAt(i);
            if (std::string(object->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
                return static_cast<COperSetBase*>(object);
        }
        return nullptr;
    }

private:
    CMathDLLs m_loader;
    int m_loaded = 0;
};

class CScriptRunner : public CMathRunBase
{
public:
    explicit CScriptRunner(CErrorBase* errors) : m_errors(errors) {}
    CErrorBase* GetErrors() override { return m_errors; }

private:
    CErrorBase* m_errors;
};

// A script: variables, the compiler and message list the packages registered, a runner.
class Script
{
public:
    explicit Script(Packages& packages)
        : m_opers(packages.OperSet()), m_compiler(static_cast<CCompilerBase*>(
                                           CCompilerBase::GetRegistered("CTranspiler")->CreateObject())),
          m_errors(static_cast<CErrorBase*>(CErrorBase::GetRegistered("CMathErr")->CreateObject())),
          m_runner(m_errors.get())
    {}
    ~Script()
    {
        m_runner.Clear();
        m_vars.DeleteAll();
    }

    CScriptVar* Long(const char* name, LONG value, BOOL valid = TRUE)
    {
        auto* var = new CScriptVar(name, true, value, valid);
        m_vars.AddArg(var);
        return var;
    }
    CScriptVar* Float(const char* name, double value, BOOL valid = TRUE)
    {
        auto* var = new CScriptVar(name, false, value, valid);
        m_vars.AddArg(var);
        return var;
    }
    CScriptVar* Var(const char* name) { return static_cast<CScriptVar*>(m_vars.GetArg(name)); }

    int Compile(const char* text)
    {
        m_text = text;
        if (!m_compiler->Translate(&m_vars, RUNTIME_CLASS(CArgSetLF), &m_text, m_opers, m_errors.get()))
            return 0;
        m_compiler->SetMathRun(&m_runner);
        return 1;
    }
    int Run() { return m_runner.Run(); }

    // "code text" of message `index`, its position and its display line.
    std::string Message(int index = 0)
    {
        auto* list = static_cast<CMathErr*>(m_errors.get());
        CMsgBase* msg = list->GetMsg(index);
        if (!msg)
            return "";
        CString text;
        msg->GetMsgString(text);
        return std::to_string(msg->GetCode()) + " " + text.GetString();
    }
    std::string Line(int index = 0)
    {
        CString line;
        m_errors->GetMsg(index, line);
        return line.GetString();
    }

    CArgSetLF m_vars;
    COperSetBase* m_opers;
    std::unique_ptr<CCompilerBase> m_compiler;
    std::unique_ptr<CErrorBase> m_errors;
    CScriptRunner m_runner;
    CString m_text;
};

// The bytes a runner stores of the script it holds.
std::vector<BYTE> StoreScript(CMathRunBase& runner);
