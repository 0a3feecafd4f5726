// CMathRunBase: running, debugging and stepping one script, and storing it.
#include "engine/evalcore/MathRunBase.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ArgSetBase.h"
#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/FlatChain.h"
#include "platform/base/Archive.h"
#include "platform/base/StdioFile.h"

#include <cstdio>

CMathRunBase::CMathRunBase() : m_pWatch(std::make_shared<Watch>()) {}

CMathRunBase::~CMathRunBase()
{
    // Virtual calls in a destructor reach this class's own Clear, as intended.
    CMathRunBase::Clear();
    m_pWatch->destroyed = true;
}

void CMathRunBase::Clear()
{
    Stop();
    ++m_pWatch->clears;
    m_pFlat.reset();
    CActionBase::Delete(m_pFirst);
    if (m_pArgs)
    {
        // The set destroys its arguments when it owns them.
        m_pArgs->DeleteAll();
        delete m_pArgs;
        m_pArgs = nullptr;
    }
    m_pActive = nullptr;
}

int CMathRunBase::Run()
{
    // The way of almost every run: a list to clear and a flat form still matching its chain.
    // Everything else is out of line, so that this way saves and restores little.
    CErrorBase* const errors = GetErrors();
    if (!errors) [[unlikely]]
        return m_pFirst ? 0 : 1;
    errors->ClearAllErrors();
    CFlatChain* const flat = m_pFlat.get();
    if (flat && m_pFirst && flat->IsCurrent()) [[likely]]
        return flat->Run(errors);
    return RunChain(errors);
}

int CMathRunBase::RunChain(CErrorBase* errors)
{
    if (!m_pFirst)
        return 1;
    m_pFlat.reset();
    // The chain changed since its flat form was made, or no form could be made: the chain
    // runs, and a form is made again by the first run that finds the chain unchanged since
    // the run before.
    const ULONGLONG edits = CActionBase::GetChainEdits();
    if (m_bRemake && edits == m_nEditsAtLastMiss)
    {
        m_bRemake = false;
        PrepareFlat();
        if (m_pFlat)
            return m_pFlat->Run(errors);
    }
    else if (edits != m_nEditsAtLastMiss)
    {
        m_nEditsAtLastMiss = edits;
        m_bRemake = true;
    }
    return m_pFirst->ExecuteAll(errors);
}

void CMathRunBase::PrepareFlat()
{
    m_pFlat = CFlatChain::Make(m_pFirst);
}

int CMathRunBase::RunCPP(const char* path)
{
    CCPPBase cpp;
    cpp.AddLine("BOOL Run()");
    cpp.AddLine("{ BOOL bOK=TRUE;");
    // A script with a statement that has no C++ form is written without it, and fails.
    int result = m_pFirst ? m_pFirst->ExecuteAllCPP(&cpp) : 1;
    if (cpp.m_nLeftOut > 0)
        result = 0;
    cpp.AddLine("  return bOK;");
    cpp.AddLine("};");

    // The file collects the functions of every call: it is appended to, never truncated. A
    // file that cannot be written fails the call, so that nobody takes a missing text for
    // a written one.
    FILE* file = path ? PathFopen(path, "a") : nullptr;
    if (!file)
        return 0;
    bool written =
        std::fputs("\n", file) >= 0 && std::fputs(cpp.m_strCode, file) >= 0 && std::fputs("\n", file) >= 0;
    written = std::fflush(nullptr) == 0 && written;
    written = std::fclose(file) == 0 && written;
    std::fflush(nullptr);
    return written ? result : 0;
}

int CMathRunBase::Debug()
{
    CErrorBase* errors = GetErrors();
    if (errors)
        errors->ClearAllErrors();
    if (!m_pActive && !m_pFirst)
        return 1;
    if (!errors)
        return 0;

    // Everything the message pump may run is checked through `watch` alone: the runner
    // itself may be gone.
    const std::shared_ptr<Watch> watch = m_pWatch;
    const ULONGLONG clears = watch->clears;
    const ULONGLONG self = ++watch->interruptions;
    constexpr int kGoOn = -1;
    auto interrupted = [&]() -> int {
        if (watch->destroyed || watch->clears != clears)
            return 0;
        if (watch->interruptions != self)
            return 1;
        return kGoOn;
    };

    CActionBase* resume = nullptr;
    if (m_pActive)
    {
        m_pActive->SetActive(0);
        resume = m_pActive->GetActiveSubAction();
    }
    else
    {
        CComposedAction::ResetStepStates(m_pFirst);
        m_pActive = m_pFirst;
    }

    int result = 1;
    while (CActionBase* current = m_pActive)
    {
        if (current->GetActiveSubAction() != resume && current->IsBrkPoint())
        {
            current->SetActive(1);
            return 1;
        }
        int done = 0;
        do
        {
            done = 0;
            result = current->StepOverTraceInto(errors, 0, done);
            if (const int end = interrupted(); end != kGoOn)
                return end;
            if (!result)
                return 0;
            CActionBase* part = current->GetActiveSubAction();
            if (part && part != resume && part->IsBrkPoint())
            {
                part->SetActive(1);
                return 1;
            }
            CMathObject::YYield();
            if (const int end = interrupted(); end != kGoOn)
                return end;
        } while (done != 1);
        m_pActive = current->GetNext();
        CMathObject::YYield();
        if (const int end = interrupted(); end != kGoOn)
            return end;
    }
    return result;
}

int CMathRunBase::Stop()
{
    CComposedAction::ResetStepStates(m_pFirst);
    m_pActive = nullptr;
    ++m_pWatch->interruptions;
    return 1;
}

int CMathRunBase::StepOverTraceInto(int stepOver)
{
    if (CActionBase* current = m_pActive)
    {
        const std::shared_ptr<Watch> watch = m_pWatch;
        const ULONGLONG clears = watch->clears;
        const ULONGLONG self = ++watch->interruptions;
        int done = 0;
        // The step's own result shows only through the error list and its effects.
        current->StepOverTraceInto(GetErrors(), stepOver, done);
        if (watch->destroyed || watch->clears != clears || watch->interruptions != self)
            return 1;
        if (done == 1)
        {
            m_pActive = current->GetNext();
            if (m_pActive)
                m_pActive->SetActive(1);
        }
        return 1;
    }

    CErrorBase* errors = GetErrors();
    if (!errors)
        return 0;
    errors->ClearAllErrors();
    if (m_pArgs)
    {
        const LONG count = m_pArgs->GetCount();
        for (LONG i = 0; i < count; ++i)
        {
            if (CArgBase* arg = m_pArgs->GetArg(i))
                arg->SetInvalid();
        }
    }
    m_pActive = m_pFirst;
    if (!m_pActive)
        return 0;
    CComposedAction::ResetStepStates(m_pFirst);
    ++m_pWatch->interruptions;
    m_pActive->SetActive(1);
    return 1;
}

int CMathRunBase::StepOverTraceIntoLine(int)
{
    return 0;
}

int CMathRunBase::StepOver()
{
    return StepOverTraceInto(1);
}

int CMathRunBase::TraceInto()
{
    return StepOverTraceInto(0);
}

int CMathRunBase::StepOverLine()
{
    return StepOver();
}

int CMathRunBase::TraceIntoLine()
{
    return TraceInto();
}

void CMathRunBase::SetToRun(CActionBase* first, CArgSetBase* args)
{
    if (m_pActive)
        m_pActive->SetActive(0);
    // Handing the runner what it already holds must not destroy it.
    if (first == m_pFirst)
        m_pFirst = nullptr;
    if (args == m_pArgs)
        m_pArgs = nullptr;
    Clear();
    m_pFirst = first;
    m_pArgs = args;
    PrepareFlat();
}

void CMathRunBase::SetErrors(CErrorBase*) {}

void CMathRunBase::SetToDebug(CMathSet*) {}

BOOL CMathRunBase::CanRun()
{
    return TRUE;
}

BOOL CMathRunBase::CanDebug()
{
    return TRUE;
}

BOOL CMathRunBase::IsRunning()
{
    return FALSE;
}

CActionBase* CMathRunBase::GetFirstAction()
{
    return m_pFirst;
}

CActionBase* CMathRunBase::GetActiveAction()
{
    return m_pActive;
}

CErrorBase* CMathRunBase::GetErrors()
{
    return nullptr;
}

void CMathRunBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pFirst);
        ar.WriteObject(m_pArgs);
        return;
    }
    Clear();
    CMathObjectTracker tracker;
    CActionBase* first = nullptr;
    CArgSetBase* args = nullptr;
    try
    {
        CMathObject::SerializePtr(ar, first);
        args = static_cast<CArgSetBase*>(ar.ReadObject(RUNTIME_CLASS(CArgSetBase)));
        // Temporaries and constants belong to the set that made them (AddTempArg,
        // AddConstArg), so a stored script lists each in its set, unless a function read
        // with the script took the constant over. One that nothing owns would belong to
        // nothing: the data is damaged.
        for (CMathObject* object : tracker.GetObjects())
        {
            if (!object->IsKindOf(RUNTIME_CLASS(CArgBase)))
                continue;
            auto* arg = static_cast<CArgBase*>(object);
            if ((arg->IsTemp() || arg->IsConst()) && !tracker.IsMarkedOwned(arg) &&
                (!args || !args->DeleteMembers() || args->GetIdx(arg) < 0))
                AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        }
    }
    catch (...)
    {
        tracker.DestroyAll();
        throw;
    }
    m_pFirst = first;
    m_pArgs = args;
    PrepareFlat();
}
