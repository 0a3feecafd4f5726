// CDrawBase and CDrawObject: the do-nothing drawing surface.
#include "engine/evalcore/DrawBase.h"

// Gives each drawing operation a neutral body: setters and drawing calls drop their arguments,
// queries return null or zero, and only the coordinate conversions pass a value through. No state
// is kept, so a value that was set cannot be read back. A working surface has to override matching
// setters and getters together.
IMPLEMENT_DYNCREATE(CDrawBase, CMathObject)
IMPLEMENT_MATH_REGISTRY(CDrawBase)
IMPLEMENT_DYNAMIC(CDrawObject, CMathObject)

void CDrawBase::Add(CDrawObject*) {}
void CDrawBase::Clear() {}
void CDrawBase::Draw(CDC*, CScrollView*) {}

CDC* CDrawBase::GetDC()
{
    // A caller that reaches this default gets null and must test for it before drawing.
    return nullptr;
}

CScrollView* CDrawBase::GetView()
{
    return nullptr;
}

int CDrawBase::GetMapMode()
{
    return 0;
}

void CDrawBase::SetMapMode(int) {}

LONG CDrawBase::GetCoordL()
{
    return 0;
}

LONG CDrawBase::GetCoordT()
{
    return 0;
}

LONG CDrawBase::GetCoordR()
{
    return 0;
}

LONG CDrawBase::GetCoordB()
{
    return 0;
}

void CDrawBase::SetCoordL(LONG) {}
void CDrawBase::SetCoordT(LONG) {}
void CDrawBase::SetCoordR(LONG) {}
void CDrawBase::SetCoordB(LONG) {}
void CDrawBase::SetCoord(LONG, LONG, LONG, LONG) {}
void CDrawBase::SetCoord(float, float, float, float) {}

float CDrawBase::GetRegionL()
{
    return 0.0f;
}

float CDrawBase::GetRegionT()
{
    return 0.0f;
}

float CDrawBase::GetRegionR()
{
    return 0.0f;
}

float CDrawBase::GetRegionB()
{
    return 0.0f;
}

void CDrawBase::SetRegionL(float) {}
void CDrawBase::SetRegionT(float) {}
void CDrawBase::SetRegionR(float) {}
void CDrawBase::SetRegionB(float) {}
void CDrawBase::SetRegion(float, float, float, float) {}

float CDrawBase::GetSizeW()
{
    return 0.0f;
}

float CDrawBase::GetSizeH()
{
    return 0.0f;
}

void CDrawBase::SetSizeW(float) {}
void CDrawBase::SetSizeH(float) {}
void CDrawBase::SetPenColorIdx(int) {}
void CDrawBase::SetPenColorRGB(COLORREF) {}
void CDrawBase::SetBrushColorIdx(int) {}
void CDrawBase::SetBrushColorRGB(COLORREF) {}

LONG CDrawBase::Xto(LONG x)
{
    // Coordinates map one to one here, without origin or scale.
    return x;
}

LONG CDrawBase::Yto(LONG y)
{
    return y;
}

LONG CDrawBase::Xto(float x)
{
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<LONG>(x);
}

LONG CDrawBase::Yto(float y)
{
    return static_cast<LONG>(y);
}

void CDrawObject::Draw(CDrawBase*) {}
