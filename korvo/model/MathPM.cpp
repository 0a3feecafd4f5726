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

CString CMathPM::MessageText(int index)
{
    CString text;
    m_errors.GetMsg(index, text);
    // The compiler names an unknown name by its source text up to the next token, blanks
    // after it included; the user is shown the name itself.
    CString name;
    m_errors.GetObjName(index, name);
    CString trimmed = name;
    trimmed.TrimRight();
    if (!trimmed.IsEmpty() && trimmed != name)
        text.Replace("'" + name + "'", "'" + trimmed + "'");
    return text;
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
    m_lastMessages.clear();
    if (m_compiler.Translate(&m_set))
    {
        compiled = 1;
        needCompile = FALSE;
        m_compiler.SetMathRun(this);
        // The runner keeps the compiled chain and the compiler's own temporaries; the
        // variables' set stays this object's.
        return TRUE;
    }
    for (int i = 0; i < m_errors.GetMsgCount(); ++i)
        m_lastMessages.push_back({std::max(0, m_errors.GetMsgPos(i)), MessageText(i)});
    std::stable_sort(m_lastMessages.begin(), m_lastMessages.end(),
                     [](const Message& a, const Message& b) { return a.position < b.position; });
    if (m_errors.GetMsgCount() > 0)
    {
        errorPos = std::max(0, m_errors.GetMsgPos(0));
        errorText = MessageText(0);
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
