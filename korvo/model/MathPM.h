// CMathPM: the program's one script runner. It compiles the project's script text against the
// process variables (one CArgPM per variable, rebuilt at every compilation, so a script names
// variables directly: "Level = Level + 1;") and runs the compiled actions once per run cycle.
// A run is bounded by the engine's execution budget: a script that does not end is stopped
// with a program log line and the caller goes on.
#pragma once

#include "korvo/model/ArgPM.h"

#include "engine/evalcore/MathRunBase.h"
#include "engine/evalcore/MathSet.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transpiler.h"

#include "platform/base/String.h"

#include <vector>

class COperSetBase;
class CPSortObArray;

class CMathPM : public CMathRunBase
{
public:
    // The text a failed compilation reports when the compiler left no message.
    static constexpr const char* kNoMessageText = "Co se to tady stalo?";
    // Milliseconds one run may take before it is stopped.
    static constexpr DWORD kRunBudgetMs = 1000;

    CMathPM();
    ~CMathPM() override;

    // Points the context at the embedded set, message list and compiler, with the numeric
    // package's set class for the compiler's temporaries; the owner is the main frame.
    void Init(void* owner);
    void SetOperatorSet(COperSetBase* set) { m_set.m_pOpers = set; }
    COperSetBase* GetOperatorSet() const { return m_set.m_pOpers; }

    // Compiles `text` against the variables (in their order). A previous compilation (with
    // `compiled` set) is discarded first. On success `compiled` = 1, `needCompile` = 0 and
    // TRUE; on failure the first message's position (0 when negative) and text, or position 0
    // and kNoMessageText when there is none, and the runner is left empty.
    BOOL Compile(const CPSortObArray& variables, CString& text, LONG& compiled, BOOL& needCompile,
                 int& errorPos, CString& errorText);
    // Every message of the last failed compilation in the order of the text (position 0 when
    // negative); empty after a success.
    struct Message
    {
        int position;
        CString text;
    };
    const std::vector<Message>& GetLastMessages() const { return m_lastMessages; }

    // Empties the argument set, forgets the text, clears the messages and the run state.
    void Reset();

    // One run under the execution budget. FALSE when an action failed or the budget stopped
    // it (then a program log line says so).
    BOOL RunOnce();

    CErrorBase* GetErrors() override { return &m_errors; }
    CArgSetPM& GetArguments() { return m_arguments; }
    void* GetOwner() const { return m_pOwner; }

private:
    void Discard();
    // Message `index` of the error list with the name it quotes trimmed.
    CString MessageText(int index);

    CMathSet m_set;
    CMathErr m_errors;
    CTranspiler m_compiler;
    CArgSetPM m_arguments;
    void* m_pOwner = nullptr;
    std::vector<Message> m_lastMessages;
};

// The program's runner, made on first use.
CMathPM& GetMathPM();
// Destroys it (program end, and the program state's reset).
void DestroyMathPM();
