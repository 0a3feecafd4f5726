// CMathViews: a workbench's view kinds, none in the base.
#include "engine/evalcore/MathViews.h"

IMPLEMENT_DYNCREATE(CMathViews, CMathObject)
IMPLEMENT_MATH_REGISTRY(CMathViews)

CRuntimeClass* CMathViews::GetRuntimeClass(int)
{
    return nullptr;
}

CDocTemplate* CMathViews::CreateTemplate(int, CRuntimeClass*, CRuntimeClass*)
{
    return nullptr;
}

const char* CMathViews::GetName()
{
    return "MathViews";
}
