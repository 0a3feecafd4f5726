// CFlatChainLF: the numeric package's flat form of a chain of actions. The chain's actions
// become one array of steps with their arguments resolved: the package's own constants and
// temporaries are read and written in place (value and validity side by side), the common
// computations run inline, and the conditionals, loops and assignments of the engine become
// jumps. Anything else (an argument of another class, an action the package does not know,
// a refused value) goes through the same virtual operations the chain would call, so a run
// has the chain's effects, messages, results and budget steps.
#pragma once

#include "engine/evalcore/FlatChain.h"

#include <deque>
#include <vector>

class CArgBase;
class CArgLongFloat;

class CFlatChainLF : public CFlatChain
{
public:
    CFlatChainLF();
    ~CFlatChainLF() override;

    int Run(CErrorBase* errors) override;

    // The maker the package installs while it is loaded.
    static std::unique_ptr<CFlatChain> MakeFor(CActionBase* first);
    static void Install();
    static void Uninstall();

    // The number of steps (for tests: a chain the package knows runs without calls of its
    // actions).
    int GetStepCount() const;
    int CountCalledActions() const;

    struct Operand;
    struct Op;
    class Builder;

    // A value held in place by one of the package's own argument classes.
    struct Cell
    {
        void* value = nullptr;
        int* valid = nullptr;
        bool isLong = false;
        bool isConst = false;
    };
    static bool CellOf(CArgBase* arg, Cell& cell);

    // A variable's value held by a run of the loop form (see m_keptOps): read as the run
    // starts, written in place, written back to the variable as it ends.
    struct Kept
    {
        union
        {
            LONG l;
            float f;
        } value{};
        int valid = 0;
        bool isLong = false;
        // Written in this run; a write changed the value or its validity.
        bool written = false;
        bool changed = false;
        CArgLongFloat* arg = nullptr;
    };

    // Whether runs may take the form that holds the variables' values.
    BOOL HoldsValues() const override { return m_keptOps.empty() ? FALSE : TRUE; }

private:
    // Runs the steps from `first` (a run holds no state of the form's own: the steps that end
    // the form that holds the variables' values write them back); with `fill`, gives that
    // many steps their code's address instead.
    static int RunSteps(Op* first, std::size_t fill, CErrorBase* errors);
    // The run of a chain with loops, which may take the form that holds the values.
    [[gnu::noinline]] int RunLoops(CErrorBase* errors);
    bool LoadKept();
    void StoreKept();

    std::vector<Op> m_ops;
    // A chain with loops whose variables all hold their writes (CArgLongFloat::HoldsWrites)
    // and that calls nothing outside the package also has a form whose steps read and write
    // the variables' values in m_kept. A run takes it when no budget is armed and every
    // variable still holds its writes; a loop round then asks no variable anything.
    std::vector<Op> m_keptOps;
    std::deque<Kept> m_kept;
};
