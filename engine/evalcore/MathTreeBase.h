// CMathTreeBase: the interface through which a host window shows a script as a tree. The
// engine calls it from AddToTree; no part of the system implements it.
#pragma once

#include "engine/evalcore/MathObject.h"

class CMathTreeBase : public CMathObject
{
    DECLARE_DYNAMIC(CMathTreeBase)
public:
    // Both add a child under the item and return the new item (none by default).
    virtual MathTreeItem Add(MathTreeItem parent, const char* label);
    virtual MathTreeItem Add(MathTreeItem parent, CMathObject* object);
};
