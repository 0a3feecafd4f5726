// Icons loaded from resources, and how a top-level window shows them.
#include "platform/ui/Icon.h"

#include "platform/base/LastError.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceImage.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Loads icons from module resources once per module and name, and puts them on Qt widgets.
// LoadIcon builds a LoadedIcon and files it in two maps, one from name to handle and one from
// handle to images; ShowWindowIcons uses the second to turn handles back into images. One mutex
// guards both maps, and entries are never removed, so a handle stays good once given out.
struct LoadedIcon
{
    QImage big;
    QImage small;
};

std::mutex g_iconMutex;
// By module and name ("#n" for a number, upper case: resource names compare without case).
std::map<std::pair<HINSTANCE, std::string>, HICON> g_iconsByName;
std::map<HICON, std::unique_ptr<LoadedIcon>> g_icons;

QImage ImageOf(HINSTANCE instance, LPCSTR name, int size)
{
    ResourceImage image;
    if (!LoadIconImage(instance, name, image, size) || image.width <= 0 || image.height <= 0)
        return QImage();
    QImage result(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            result.setPixel(x, y, image.Pixel(x, y));
    return result;
}
} // namespace

HICON LoadIcon(HINSTANCE instance, LPCSTR name)
{
    if (!instance || !name)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name))
                                           : std::string(name);
    // Folds ASCII letters only, so "Main" and "MAIN" share one entry; the number 5 has become
    // "#5".
    for (char& c : key)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    {
        // Held for the lookup only, so decoding below runs unlocked and two threads may load the
        // same icon at once.
        std::lock_guard lock(g_iconMutex);
        if (const auto found = g_iconsByName.find({instance, key}); found != g_iconsByName.end())
            return found->second;
    }
    auto icon = std::make_unique<LoadedIcon>();
    icon->big = ImageOf(instance, name, 32);
    if (icon->big.isNull())
        return nullptr;
    // Only the big image is required: without a small one the icon still loads, and its null image
    // is skipped when shown.
    icon->small = ImageOf(instance, name, 16);
    if (!icon->small.isNull() && (icon->small.width() != 16 || icon->small.height() != 16))
        icon->small = icon->small.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::lock_guard lock(g_iconMutex);
    // Another thread may have filed this icon meanwhile; its handle wins and this copy is freed,
    // so a name keeps one handle.
    if (const auto found = g_iconsByName.find({instance, key}); found != g_iconsByName.end())
        return found->second;
    // The handle is the icon's own address: unique while the program runs.
    const HICON handle = reinterpret_cast<HICON>(icon.get());
    g_icons.emplace(handle, std::move(icon));
    g_iconsByName.emplace(std::make_pair(instance, key), handle);
    return handle;
}

namespace korvo::ui
{
void ShowWindowIcons(QWidget* widget, HICON big, HICON small)
{
    if (!widget)
        return;
    QIcon shown;
    {
        std::lock_guard lock(g_iconMutex);
        for (const HICON handle : {big, small})
        {
            // A null or unknown handle is simply not found; if neither is known, the empty QIcon
            // set below clears the widget's own icon.
            const auto found = g_icons.find(handle);
            if (found == g_icons.end())
                continue;
            for (const QImage* image : {&found->second->big, &found->second->small})
                if (!image->isNull())
                    shown.addPixmap(QPixmap::fromImage(*image));
        }
    }
    widget->setWindowIcon(shown);
}
} // namespace korvo::ui
