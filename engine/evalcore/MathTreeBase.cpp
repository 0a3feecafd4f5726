// CMathTreeBase: the do-nothing tree host.
#include "engine/evalcore/MathTreeBase.h"

// Answers each request to add a child, by label or by object, with no item.
IMPLEMENT_DYNAMIC(CMathTreeBase, CMathObject)

MathTreeItem CMathTreeBase::Add(MathTreeItem, const char*)
{
    return nullptr;
}

MathTreeItem CMathTreeBase::Add(MathTreeItem, CMathObject*)
{
    return nullptr;
}
