// Image lists: the table of lists by handle, each a strip of images with their transparent
// pixels clear, filled from bitmaps and drawn into device contexts and controls.
#include "platform/ui/ImageList.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/ImageListData.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Keeps image lists in a process-wide table from handle to shared record and works on them through
// that handle. Bitmaps are cut into ARGB images when added, with masked pixels stored as alpha 0,
// and drawing relies on that alpha alone to tell what is clear. A draw goes either straight into
// the context's pixels or, when it has no image, through a painter. CImageList holds one handle
// and forwards to the handle functions, so a null or destroyed handle simply finds no record
// there.
IMPLEMENT_DYNAMIC(CImageList, CObject)

namespace korvo::ui
{
namespace
{
// What one handle stands for. All images are cx by cy, which AddImages ensures, so drawing and the
// controls need no size for each image.
struct ImageListRecord
{
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int initial = 0;
    int grow = 0;
    COLORREF background = CLR_NONE;
    // One image after another, ARGB; transparent pixels have alpha 0.
    std::vector<QImage> images;
    // Pixmaps made for the controls, by index; dropped when the images change.
    std::map<int, QPixmap> pixmaps;
    // Overlay number -> image index.
    int overlays[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// Guards the table and the handle counter. Find releases it before returning, so it is not held
// while a record's fields are read or changed.
std::mutex g_mutex;
// Shared pointers let a function that has found its record go on using it even if the list is
// destroyed meanwhile.
std::map<HIMAGELIST, std::shared_ptr<ImageListRecord>> g_lists;
// Handles count on for the whole process, so a destroyed list's handle finds nothing.
std::uintptr_t g_nextHandle = 0x70000;

std::shared_ptr<ImageListRecord> Find(HIMAGELIST list)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_lists.find(list);
    return it == g_lists.end() ? nullptr : it->second;
}

// The images of a bitmap's image, cut into cx-wide pieces; pixels of `mask` made clear.
int AddImages(ImageListRecord& record, const QImage& bitmap, std::optional<QRgb> mask)
{
    // Nothing is appended on a -1 return, so the list is unchanged after a failure.
    if (bitmap.isNull() || record.cx <= 0 || record.cy <= 0)
        return -1;
    // Whole images only: a bitmap 70 wide with cx 16 gives 4 images, and the last 6 columns are
    // dropped.
    const int count = bitmap.width() / record.cx;
    if (count <= 0)
        return -1;
    const int first = static_cast<int>(record.images.size());
    for (int i = 0; i < count; ++i)
    {
        QImage image(record.cx, record.cy, QImage::Format_ARGB32);
        // A bitmap lower than cy leaves the remaining rows clear; rows beyond cy are not copied.
        image.fill(Qt::transparent);
        for (int y = 0; y < record.cy && y < bitmap.height(); ++y)
        {
            // The offset counts 32-bit pixels, so the bitmap must have four bytes a pixel, as
            // ImageOfBitmap provides. Image 2 of a 16-wide list starts at pixel 32 of the row.
            const auto* from = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y)) + i * record.cx;
            auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < record.cx; ++x)
            {
                // Alpha is forced to opaque so that 0 can mean only "masked"; the comparison with
                // the mask looks at the 24 colour bits alone.
                const QRgb pixel = from[x] | 0xFF000000u;
                to[x] = mask && (pixel & 0xFFFFFFu) == (*mask & 0xFFFFFFu) ? 0u : pixel;
            }
        }
        record.images.push_back(image);
    }
    // Cached pixmaps are dropped on each successful addition and made again when a control next
    // asks for them.
    record.pixmaps.clear();
    return first;
}

// Brings the bitmap to the 32-bit layout AddImages reads. An unknown handle gives a null image,
// which AddImages turns into -1.
QImage ImageOfBitmap(HBITMAP bitmap)
{
    const auto data = FindGdiObjectAs<BitmapData>(bitmap);
    return data ? data->image.convertToFormat(QImage::Format_RGB32) : QImage();
}
} // namespace

// Makes the pixmap on first request and keeps it in the record, so later requests for the same
// index share it. An unknown list or an index out of range gives a null pixmap.
QPixmap ImageListPixmap(HIMAGELIST list, int index)
{
    const auto record = Find(list);
    if (!record || index < 0 || index >= static_cast<int>(record->images.size()))
        return QPixmap();
    const auto it = record->pixmaps.find(index);
    if (it != record->pixmaps.end())
        return it->second;
    QPixmap pixmap = QPixmap::fromImage(record->images[static_cast<std::size_t>(index)]);
    record->pixmaps.emplace(index, pixmap);
    return pixmap;
}

// An unknown list gives a default QSize, which is invalid, rather than 0 x 0.
QSize ImageListIconSize(HIMAGELIST list)
{
    const auto record = Find(list);
    return record ? QSize(record->cx, record->cy) : QSize();
}
} // namespace korvo::ui

using namespace korvo::ui;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto record = std::make_shared<ImageListRecord>();
    record->cx = cx;
    record->cy = cy;
    record->flags = flags;
    record->initial = initial;
    record->grow = grow;
    std::lock_guard lock(g_mutex);
    const auto handle = reinterpret_cast<HIMAGELIST>(g_nextHandle);
    // Handles step by 4 and are not taken back: the first is 0x70000, the next 0x70004.
    g_nextHandle += 4;
    g_lists.emplace(handle, std::move(record));
    return handle;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    // Declared outside the locked block so that, if this is the last reference, the images are
    // freed after the mutex is released.
    std::shared_ptr<ImageListRecord> gone;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_lists.find(list);
        if (it == g_lists.end())
            return FALSE;
        gone = std::move(it->second);
        g_lists.erase(it);
    }
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    const auto record = Find(list);
    return record ? static_cast<int>(record->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    const auto record = Find(list);
    if (!record || !cx || !cy)
        return FALSE;
    *cx = record->cx;
    *cy = record->cy;
    return TRUE;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask)
{
    const auto record = Find(list);
    if (!record)
        return -1;
    // Left empty for CLR_NONE, which makes AddImages keep every pixel opaque.
    std::optional<QRgb> clear;
    if (mask != CLR_NONE)
        clear = ToPixel(mask);
    return AddImages(*record, ImageOfBitmap(bitmap), clear);
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour)
{
    const auto record = Find(list);
    // CLR_NONE is also the answer for a list without a background, so it does not by itself tell
    // an unknown handle.
    if (!record)
        return CLR_NONE;
    const COLORREF old = record->background;
    record->background = colour;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list)
{
    const auto record = Find(list);
    return record ? record->background : CLR_NONE;
}

HIMAGELIST ImageList_LoadBitmap(LPCSTR resourceName, UINT resourceId, int cx, int grow, COLORREF mask)
{
    CBitmap bitmap;
    // The name wins when there is one; the number is used only with a null name.
    const BOOL loaded = resourceName ? bitmap.LoadBitmap(resourceName) : bitmap.LoadBitmap(resourceId);
    if (!loaded)
        return nullptr;
    BITMAP info{};
    bitmap.GetBitmap(&info);
    // The list takes its height from the bitmap. The division is guarded because arguments are
    // worked out before ImageList_Create can refuse a cx of 0; a bitmap 64 wide with cx 16 gives
    // an initial count of 4.
    const HIMAGELIST list = ImageList_Create(cx, info.bmHeight, mask != CLR_NONE ? ILC_MASK : ILC_COLOR,
                                             cx > 0 ? info.bmWidth / cx : 0, grow);
    // A bitmap narrower than cx yields no image, and the new list is destroyed rather than
    // returned empty.
    if (list && ImageList_AddMasked(list, bitmap, mask) < 0)
    {
        ImageList_Destroy(list);
        return nullptr;
    }
    return list;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dcHandle, int x, int y, UINT style)
{
    const auto record = Find(list);
    const auto dc = FindDeviceContext(dcHandle);
    if (!record || !dc || index < 0 || index >= static_cast<int>(record->images.size()))
        return FALSE;
    // Style 0x0200 names overlay 2. The base image is drawn by a second call with these bits
    // cleared, which ends the recursion.
    if (const UINT overlay = (style & ILD_OVERLAYMASK) >> 8)
    {
        const BOOL drawn = ImageList_Draw(list, index, dcHandle, x, y, style & ~ILD_OVERLAYMASK);
        const int over = record->overlays[overlay];
        // The overlay goes on with ILD_TRANSPARENT, otherwise the list's background colour would
        // fill its clear pixels and cover the base image. An unset overlay (-1) is skipped, and
        // the result is that of the base image.
        if (drawn && over >= 0 && over < static_cast<int>(record->images.size()))
            ImageList_Draw(list, over, dcHandle, x, y,
                           (style & ~(ILD_OVERLAYMASK | ILD_NORMAL)) | ILD_TRANSPARENT);
        return drawn;
    }
    // A shared copy: writing through scanLine while blending detaches it, so the stored image
    // keeps its colours.
    QImage image = record->images[static_cast<std::size_t>(index)];
    if (style & ILD_BLEND50)
    {
        const QRgb tint = ::GetSysColor(COLOR_HIGHLIGHT);
        const int tr = GetRValue(tint);
        const int tg = GetGValue(tint);
        const int tb = GetBValue(tint);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < image.height(); ++row)
        {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int column = 0; column < image.width(); ++column)
            {
                const QRgb p = line[column];
                // Clear pixels stay at alpha 0 for the test further down. For the others each
                // channel is averaged with the highlight: red 200 with 50 gives 125.
                if (qAlpha(p) != 0)
                    line[column] =
                        qRgba((qRed(p) + tr) / 2, (qGreen(p) + tg) / 2, (qBlue(p) + tb) / 2, qAlpha(p));
            }
        }
    }
    // Position in the surface's coordinates, with the context's origin added; the painter branch
    // takes the origin off again.
    const QPoint corner = dc->ToDevice(x, y) + dc->Origin();
    const QRegion clip = dc->EffectiveClip();
    const QRegion target = clip & QRect(corner, image.size());
    // Being wholly clipped away counts as success.
    if (target.isEmpty())
        return TRUE;
    // Where the image is clear ILD_NORMAL shows the list's background colour, if it has one.
    std::optional<QRgb> fill;
    if (!(style & ILD_TRANSPARENT) && record->background != CLR_NONE)
        fill = dc->DevicePixel(record->background);
    QImage* surface = dc->Image();
    if (!surface)
    {
        if (auto painter = dc->BeginPaint(target))
        {
            // The background must go down first, as drawImage leaves it showing only where the
            // image is clear.
            if (fill)
                painter->fillRect(QRect(corner - dc->Origin(), image.size()), QColor::fromRgb(*fill));
            painter->drawImage(corner - dc->Origin(), image);
        }
        return TRUE;
    }
    const bool mono = dc->IsMono();
    // Visits only the visible rectangles. Subtracting the corner leads back into the image: with
    // the corner at x 10, column 12 reads pixel 2.
    for (const QRect& r : target)
    {
        for (int row = r.top(); row <= r.bottom(); ++row)
        {
            const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(row - corner.y()));
            auto* to = reinterpret_cast<QRgb*>(surface->scanLine(row));
            for (int column = r.left(); column <= r.right(); ++column)
            {
                QRgb pixel = from[column - corner.x()];
                if (qAlpha(pixel) == 0)
                {
                    // No fill colour means the surface pixel stays as it is.
                    if (!fill)
                        continue;
                    pixel = *fill;
                }
                to[column] = mono ? ToMonoPixel(pixel) : (pixel | 0xFF000000u);
            }
        }
    }
    // The pixels were written directly, so the context is told which area changed once all
    // rectangles are done.
    dc->NotifyChanged(target.boundingRect(), clip);
    return TRUE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST list, int index, int overlay)
{
    const auto record = Find(list);
    // Slot 0 is refused because overlay bits of 0 mean "no overlay" when drawing.
    if (!record || overlay < 1 || overlay > 15 || index < 0 ||
        index >= static_cast<int>(record->images.size()))
        return FALSE;
    record->overlays[overlay] = index;
    return TRUE;
}

// ---- CImageList ----

CImageList::~CImageList()
{
    DeleteImageList();
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // A failed creation gives a null handle, which Attach turns into FALSE.
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    return Attach(ImageList_LoadBitmap(nullptr, bitmapId, cx, grow, mask));
}

BOOL CImageList::Create(LPCSTR bitmapName, int cx, int grow, COLORREF mask)
{
    return Attach(ImageList_LoadBitmap(bitmapName, 0, cx, grow, mask));
}

BOOL CImageList::Attach(HIMAGELIST list)
{
    // A handle already held is not replaced; Detach or DeleteImageList must come first.
    if (!list || m_hImageList)
        return FALSE;
    m_hImageList = list;
    return TRUE;
}

HIMAGELIST CImageList::Detach()
{
    const HIMAGELIST list = m_hImageList;
    // After this the destructor finds nothing to destroy, and the caller owns the list.
    m_hImageList = nullptr;
    return list;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    const BOOL result = ImageList_Destroy(m_hImageList);
    // Cleared even when the table no longer knew the handle, so the object can take a new list.
    m_hImageList = nullptr;
    return result;
}

int CImageList::GetImageCount() const
{
    return ImageList_GetImageCount(m_hImageList);
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    // A null bitmap gives -1, the same answer as a bitmap from which no image could be cut.
    return bitmap ? ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(bitmap->GetSafeHandle()), mask)
                  : -1;
}

COLORREF CImageList::SetBkColor(COLORREF colour)
{
    return ImageList_SetBkColor(m_hImageList, colour);
}

COLORREF CImageList::GetBkColor() const
{
    return ImageList_GetBkColor(m_hImageList);
}

BOOL CImageList::Draw(CDC* dc, int image, POINT point, UINT style)
{
    return dc ? ImageList_Draw(m_hImageList, image, dc->GetSafeHdc(), point.x, point.y, style) : FALSE;
}

BOOL CImageList::SetOverlayImage(int image, int overlay)
{
    return ImageList_SetOverlayImage(m_hImageList, image, overlay);
}
