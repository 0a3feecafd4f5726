// CComplexWindowPos: how the window of one page (or the main window) was placed, so that a
// project reopens its pages where the user left them: the restored rectangle, the view's
// scroll position, its zoom, the show state and a flag that the rectangle is valid.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/Types.h"

class CComplexWindowPos : public CObject
{
    DECLARE_SERIAL(CComplexWindowPos)
public:
    // Zoom 1.0, maximised, no valid rectangle; rectangle and scroll position zero.
    CComplexWindowPos() = default;

    // Rectangle (16 bytes: left, top, right, bottom), scroll position (8 bytes: x, y), zoom
    // (32-bit float), show state (32 bits), flags (8 bits); the same in every version.
    void Serialize(CArchive& ar) override;

    enum ShowState : LONG
    {
        showNormal = 1,
        showMinimized = 2,
        showMaximized = 3
    };
    static constexpr BYTE kRectValid = 0x01;

    RECT m_rect{};       // the window's rectangle in its normal (restored) state
    POINT m_scroll{};    // the page view's scroll position
    float m_zoom = 1.0f; // 1.0 is 100 percent
    LONG m_showState = showMaximized;
    BYTE m_flags = 0; // kRectValid: m_rect holds a placement
};
