/*
 * Turns a movement key into a selection shift or a new pointer position, computed only from the
 * arguments, so the caller applies the result itself.
 */
#include "korvo/util/LayoutKeys.h"

#include "platform/ui/VirtualKeys.h"

#include <algorithm>

bool IsLayoutMovementKey(UINT key)
{
    // The eight movement keys have consecutive virtual key codes, from Page Up to the down arrow,
    // so one range test covers them.
    return key >= VK_PRIOR && key <= VK_DOWN;
}

SIZE NudgeStep(UINT key, const RECT& s, const RECT& v)
{
    switch (key)
    {
    case VK_LEFT:
        return SIZE{s.left > v.left ? -1 : 0, 0};
    case VK_RIGHT:
        return SIZE{s.right < v.right + 1 ? 1 : 0, 0};
    case VK_UP:
        return SIZE{0, s.top > v.top ? -1 : 0};
    case VK_DOWN:
        return SIZE{0, s.bottom < v.bottom + 1 ? 1 : 0};
    case VK_HOME:
        return SIZE{v.left - s.left, 0};
    case VK_END:
        return SIZE{v.right - s.right + 1, 0};
    case VK_PRIOR:
        return SIZE{0, v.top - s.top};
    case VK_NEXT:
        return SIZE{0, v.bottom - s.bottom + 1};
    default:
        return SIZE{0, 0};
    }
}

POINT PointerAfterKey(UINT key, POINT p, SIZE client)
{
    switch (key)
    {
    case VK_LEFT:
        --p.x;
        break;
    case VK_RIGHT:
        ++p.x;
        break;
    case VK_UP:
        --p.y;
        break;
    case VK_DOWN:
        ++p.y;
        break;
    case VK_HOME:
        p.x = 0;
        break;
    case VK_END:
        p.x = client.cx;
        break;
    case VK_PRIOR:
        p.y = 0;
        break;
    case VK_NEXT:
        p.y = client.cy;
        break;
    default:
        break;
    }
    // End sets x to the width, one past the last pixel; a width of 200 is brought back to 199. The
    // inner max keeps the upper bound at 0 for an empty area, since clamp needs ordered bounds.
    p.x = std::clamp<LONG>(p.x, 0, std::max<LONG>(client.cx - 1, 0));
    p.y = std::clamp<LONG>(p.y, 0, std::max<LONG>(client.cy - 1, 0));
    return p;
}
