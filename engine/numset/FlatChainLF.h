// CFlatChainLF: the numeric package's flat form of a chain of actions. The chain's actions
// become one array of steps with their arguments resolved: the package's own constants and
// temporaries are read and written in place (value and validity side by side), the common
// computations run inline, and the conditionals, loops and assignments of the engine become
// jumps. Anything else (an argument of another class, an action the package does not know,
// a refused value) goes through the same virtual operations the chain would call, so a run
// has the chain's effects, messages, results and budget steps.
#pragma once

#include "engine/evalcore/FlatChain.h"

#include <vector>

class CArgBase;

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

private:
    std::vector<Op> m_ops;
};
