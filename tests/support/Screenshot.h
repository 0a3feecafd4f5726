// Pictures of windows that tests take: written into the test's own folder (the path comes
// back, for pixel probes) and kept where KORVO_SCREENSHOT_DIR names a folder.
#pragma once

#include "platform/base/Path.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageFile.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvo::test
{
inline std::string SaveScreenshot(HWND hwnd, const std::string& name)
{
    const std::string path = NewTestFolder() + "/" + name;
    SaveWindowToPng(hwnd, SystemPath(path));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(hwnd, SystemPath(std::string(keep) + "/" + name));
    return path;
}

// One picture of a window with the top-level windows that lie over it (an owned modeless
// window, a pop-up), each drawn where it is on the screen, clipped to the first window.
inline std::string SaveScreenshotWithOwned(HWND hwnd, std::initializer_list<HWND> above,
                                           const std::string& name)
{
    const std::string base = SaveScreenshot(hwnd, name);
    PngPicture picture(base);
    if (picture.IsEmpty())
        return base;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(picture.Width()) * picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            pixels[static_cast<std::size_t>(y) * picture.Width() + x] = picture.Pixel(x, y);
    RECT frame{};
    ::GetWindowRect(hwnd, &frame);
    int index = 0;
    for (HWND window : above)
    {
        if (!::IsWindowVisible(window))
            continue;
        const PngPicture part(SaveScreenshot(window, name + "." + std::to_string(index++) + ".png"));
        RECT placed{};
        ::GetWindowRect(window, &placed);
        for (int y = 0; y < part.Height(); ++y)
            for (int x = 0; x < part.Width(); ++x)
            {
                const int tx = placed.left - frame.left + x;
                const int ty = placed.top - frame.top + y;
                if (tx >= 0 && ty >= 0 && tx < picture.Width() && ty < picture.Height())
                    pixels[static_cast<std::size_t>(ty) * picture.Width() + tx] = part.Pixel(x, y);
            }
    }
    CBitmap bitmap;
    if (bitmap.CreateBitmap(picture.Width(), picture.Height(), 1, 32, pixels.data()))
    {
        SaveBitmapToPng(bitmap, SystemPath(base));
        if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
            SaveBitmapToPng(bitmap, SystemPath(std::string(keep) + "/" + name));
    }
    return base;
}
} // namespace korvo::test
