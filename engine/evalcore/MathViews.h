// CMathViews: what a script workbench offers as its views: the view class of each of its
// five kinds and the document template that opens one. A workbench files such an object
// with the package loader, and CEvalcoreApp makes its templates from the first one filed.
// The kinds are numbered 0 to 4; the workbench's document shows its errors in kind 2.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"

class CDocTemplate;

class CMathViews : public CMathObject
{
    DECLARE_DYNCREATE(CMathViews)
    DECLARE_MATH_REGISTRY()
public:
    enum
    {
        kViewKinds = 5,
        kErrorView = 2
    };

    using CMathObject::GetRuntimeClass;
    // The view class of a kind; none for a kind that is not offered.
    virtual CRuntimeClass* GetRuntimeClass(int kind);
    // A new template that opens a view of the kind in a frame of `frameClass` on a document
    // of `docClass`; none for a kind that is not offered. The caller owns it.
    virtual CDocTemplate* CreateTemplate(int kind, CRuntimeClass* docClass, CRuntimeClass* frameClass);
    // "MathViews".
    const char* GetName() override;
};
