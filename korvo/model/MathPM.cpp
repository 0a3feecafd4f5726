// The program's script runner over the process variables.
#include "korvo/model/MathPM.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/util/ProgramLog.h"

#include "engine/evalcore/ExecutionBudget.h"
#include "engine/numset/ArgSetLF.h"

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<CMathPM> g_runner;
} // namespace

CMathPM::CMathPM() = default;

CMathPM::~CMathPM()
{
    Reset();
}

void CMathPM::Init(void* owner)
{
    m_pOwner = owner;
    m_set.m_pArgs = &m_arguments;
    m_set.m_pErrors = &m_errors;
    m_set.m_pCompiler = &m_compiler;
    m_set.m_pArgClass = RUNTIME_CLASS(CArgSetLF);
    m_errors.SetMathSet(&m_set);
}

void CMathPM::Discard()
{
    m_arguments.DeleteAll();
    m_set.m_pText = nullptr;
    m_errors.ClearAllErrors();
    CMathRunBase::Clear();
}

BOOL CMathPM::Compile(const CPSortObArray& variables, CString& text, LONG& compiled, BOOL& needCompile,
                      int& errorPos, CString& errorText)
{
    if (!m_set.m_pArgs)
        Init(m_pOwner);
    if (compiled)
    {
        Discard();
        compiled = 0;
    }
    // The arguments of a compilation are the variables as they are now.
    m_arguments.DeleteAll();
    for (int i = 0; i < variables.GetSize(); ++i)
    {
        if (CPMaker* variable = variables.GetVariable(i))
            m_arguments.AddArg(new CArgPM(variable));
    }
    m_set.m_pText = &text;
    if (m_compiler.Translate(&m_set))
    {
        compiled = 1;
        needCompile = FALSE;
        m_compiler.SetMathRun(this);
        // The runner keeps the compiled chain and the compiler's own temporaries; the
        // variables' set stays this object's.
        return TRUE;
    }
    if (m_errors.GetMsgCount() > 0)
    {
        errorPos = std::max(0, m_errors.GetMsgPos(0));
        m_errors.GetMsg(0, errorText);
    }
    else
    {
        errorPos = 0;
        errorText = kNoMessageText;
    }
    Discard();
    return FALSE;
}

void CMathPM::Reset()
{
    Discard();
}

BOOL CMathPM::RunOnce()
{
    if (!CanRun())
        return TRUE;
    CExecutionBudget::Start(0, kRunBudgetMs);
    const int result = Run();
    const BOOL stopped = CExecutionBudget::IsExhausted();
    CExecutionBudget::Stop();
    if (stopped)
    {
        if (CLogErrorArray* log = GetProgramLog())
        {
            CString line;
            line.Format("Scripts: the run was stopped after %u ms", static_cast<unsigned>(kRunBudgetMs));
            log->AddError(line);
        }
        return FALSE;
    }
    return result != 0;
}

CMathPM& GetMathPM()
{
    if (!g_runner)
    {
        g_runner = std::make_unique<CMathPM>();
        g_runner->Init(nullptr);
    }
    return *g_runner;
}

void DestroyMathPM()
{
    g_runner.reset();
}
