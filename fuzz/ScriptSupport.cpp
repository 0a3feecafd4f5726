// The script target's engine set-up and its variable class.
#include "fuzz/ScriptSupport.h"

#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperSetBase.h"

#include "platform/base/DynamicLibrary.h"

#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <string>

namespace
{
std::set<CScriptVar*> g_variables;

COperSetBase* g_opers = nullptr;
} // namespace

IMPLEMENT_SERIAL(CScriptVar, CArgLongFloat, 0)

CScriptVar::CScriptVar()
{
    g_variables.insert(this);
}

CScriptVar::CScriptVar(const char* name, bool isLong) : m_name(name), m_isLong(isLong)
{
    g_variables.insert(this);
}

CScriptVar::~CScriptVar()
{
    g_variables.erase(this);
}

LONG CScriptVar::SetLong(LONG value)
{
    if (m_isLong)
    {
        m_long = value;
        m_valid = TRUE;
    }
    return value;
}

float CScriptVar::SetFloat(float value)
{
    if (!m_isLong)
    {
        m_float = value;
        m_valid = TRUE;
    }
    return value;
}

void CScriptVar::Serialize(CArchive& ar)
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
    m_valid = valid != 0;
}

namespace korvo::fuzz
{
bool LoadScriptPackages()
{
    static bool loaded = [] {
        // The package scan loads the libraries of the program folder that define a package's
        // entry and lets go of those that give no package; the fuzzer keeps counting coverage
        // in every instrumented library it has seen, so none of them may be unmapped again.
        // The other programs' libraries in the folder are never loaded: their classes would
        // meet the program's own of the same names.
        std::error_code error;
        const auto folder = std::filesystem::canonical("/proc/self/exe", error).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("lib", 0) == 0 && entry.path().extension() == ".so" &&
                FileDefinesEntryPoint(entry.path().c_str(), "_GetMathDLL@0") != 0)
                (void)::dlopen(entry.path().c_str(), RTLD_NOW | RTLD_NODELETE);
        }
        // The user-interface layer registers providers with the base layer when it is loaded
        // and cannot be unloaded again; the programs link it, so it stays loaded here too.
        static HMODULE ui = LoadLibrary("KORVOUI.DLL");
        (void)ui;
        static CMathDLLs loader; // never unloaded: the class registries point into the packages
        if (loader.InitMathInstance() != 1)
            return false;
        for (int i = 0; i < loader.m_aOperSets.GetSize(); ++i)
        {
            CMathObject* object = loader.m_aOperSets.GetAt(i);
            if (std::string(object->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
                g_opers = static_cast<COperSetBase*>(object);
        }
        return g_opers != nullptr && CCompilerBase::GetRegistered("CTranspiler") &&
               CErrorBase::GetRegistered("CMathErr");
    }();
    return loaded;
}

std::unique_ptr<CErrorBase> NewErrorList()
{
    return std::unique_ptr<CErrorBase>(
        static_cast<CErrorBase*>(CErrorBase::GetRegistered("CMathErr")->CreateObject()));
}

bool CompileScript(const char* text, CArgSetLF& variables, CMathRunBase& runner, CErrorBase& errors)
{
    for (char name = 'a'; name <= 'h'; ++name)
        variables.AddArg(new CScriptVar(std::string(1, name).c_str(), true));
    for (char name = 'u'; name <= 'z'; ++name)
        variables.AddArg(new CScriptVar(std::string(1, name).c_str(), false));
    std::unique_ptr<CCompilerBase> compiler(
        static_cast<CCompilerBase*>(CCompilerBase::GetRegistered("CTranspiler")->CreateObject()));
    CString source(text);
    if (!compiler->Translate(&variables, RUNTIME_CLASS(CArgSetLF), &source, g_opers, &errors))
        return false;
    compiler->SetMathRun(&runner);
    return true;
}

void FreeScriptVariables()
{
    while (!g_variables.empty())
        delete *g_variables.begin();
}
} // namespace korvo::fuzz
