// CDrawBase and CDrawObject: the drawing surface that a host could offer to scripts, and an
// object drawn on it. Declared for hosts with do-nothing operations; nothing in the system
// draws through them.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"

// Declares a drawing surface and the objects placed on it as two virtual interfaces that refer to
// each other: the surface accepts objects through Add, and an object's Draw receives the surface
// to draw on. A host supplies behaviour by overriding. The surface class declares no fields for
// coordinates, regions, colours or added objects, so a derived class has to hold them itself.
class CDC;
class CScrollView;
class CDrawObject;

class CDrawBase : public CMathObject
{
    // Allows creation through the runtime class, which the plain DECLARE_DYNAMIC of CDrawObject
    // does not.
    DECLARE_DYNCREATE(CDrawBase)
    DECLARE_MATH_REGISTRY()
public:
    virtual void Add(CDrawObject* object);
    virtual void Clear();
    virtual void Draw(CDC* dc, CScrollView* view);
    virtual CDC* GetDC();
    virtual CScrollView* GetView();
    virtual int GetMapMode();
    virtual void SetMapMode(int mode);
    virtual LONG GetCoordL();
    virtual LONG GetCoordT();
    virtual LONG GetCoordR();
    virtual LONG GetCoordB();
    virtual void SetCoordL(LONG value);
    virtual void SetCoordT(LONG value);
    virtual void SetCoordR(LONG value);
    virtual void SetCoordB(LONG value);
    virtual void SetCoord(LONG left, LONG top, LONG right, LONG bottom);
    // Overload chosen by argument type; a derived class that overrides just one form hides the
    // other unless it adds a using-declaration.
    virtual void SetCoord(float left, float top, float right, float bottom);
    virtual float GetRegionL();
    virtual float GetRegionT();
    virtual float GetRegionR();
    virtual float GetRegionB();
    virtual void SetRegionL(float value);
    virtual void SetRegionT(float value);
    virtual void SetRegionR(float value);
    virtual void SetRegionB(float value);
    virtual void SetRegion(float left, float top, float right, float bottom);
    virtual float GetSizeW();
    virtual float GetSizeH();
    virtual void SetSizeW(float value);
    virtual void SetSizeH(float value);
    virtual void SetPenColorIdx(int index);
    virtual void SetPenColorRGB(COLORREF color);
    virtual void SetBrushColorIdx(int index);
    virtual void SetBrushColorRGB(COLORREF color);
    virtual LONG Xto(LONG x);
    virtual LONG Yto(LONG y);
    virtual LONG Xto(float x);
    virtual LONG Yto(float y);
};

class CDrawObject : public CMathObject
{
    DECLARE_DYNAMIC(CDrawObject)
public:
    virtual void Draw(CDrawBase* surface);
};
