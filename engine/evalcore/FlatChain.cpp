// CFlatChain: the maker slot and the check that a flat form still matches its chain.
#include "engine/evalcore/FlatChain.h"

#include "engine/evalcore/ActionBase.h"

#include <atomic>

namespace
{
std::atomic<CFlatChain::Maker> g_maker{nullptr};
}

// The count is taken before the maker reads the chain, so that a change made meanwhile
// (on another thread) leaves the form stale rather than wrong.
CFlatChain::CFlatChain() : m_nEdits(CActionBase::GetChainEdits()) {}

CFlatChain::~CFlatChain() = default;

CFlatChain::Maker CFlatChain::Install(Maker maker)
{
    return g_maker.exchange(maker);
}

std::unique_ptr<CFlatChain> CFlatChain::Make(CActionBase* first)
{
    const Maker maker = g_maker.load();
    if (!first || !maker)
        return nullptr;
    return maker(first);
}
