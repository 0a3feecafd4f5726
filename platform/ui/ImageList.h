// Image lists: a row of images of one size kept under one handle (HIMAGELIST), made from a
// bitmap cut into images of a given width, drawn into a device context (transparently where a
// mask colour was given), and shown by the list, tree and tab controls. CImageList is the
// class library's object over a handle; a handle is a number that is never reused, so a stale
// one finds nothing.
#pragma once

#include "platform/base/Object.h"
#include "platform/ui/CommCtrl.h"

class CBitmap;
class CDC;

// ImageList_Create flags: the colour depth is that of the bitmaps here; ILC_MASK keeps the
// mask colour of added bitmaps transparent.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// Drawing styles. ILD_NORMAL draws the list's background colour where an image is transparent
// (nothing when that colour is CLR_NONE); ILD_TRANSPARENT always leaves those pixels alone.
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_MASK = 0x0010;
// Half the image's colour, half the highlight colour (a selected item's image).
constexpr UINT ILD_BLEND50 = 0x0004;
// Bits 8-11 name an overlay (1-15, ImageList_SetOverlayImage) drawn over the image.
constexpr UINT ILD_OVERLAYMASK = 0x0F00;
constexpr UINT INDEXTOOVERLAYMASK(UINT overlay)
{
    return overlay << 8;
}

// ---- The handle functions ----
// An empty list of cx x cy images; `initial` and `grow` are kept as the growth steps.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Appends the images of a bitmap (its width cut into images of the list's width, a partial
// one at the end left out); with a mask colour (not CLR_NONE) its pixels are transparent.
// Returns the index of the first new image, -1 when none could be added.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP bitmap, COLORREF mask);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// A list of cx-wide images from a bitmap resource of the current resource module; the mask
// colour as in ImageList_AddMasked. Null when the bitmap is missing.
HIMAGELIST ImageList_LoadBitmap(LPCSTR resourceName, UINT resourceId, int cx, int grow, COLORREF mask);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// Makes image `index` the overlay with number `overlay` (1-15).
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int index, int overlay);

class CImageList : public CObject
{
    DECLARE_DYNAMIC(CImageList)
public:
    CImageList() = default;
    // Destroys the list it holds (not one it only wraps: Detach that first).
    ~CImageList() override;
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }

    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // From bitmap resource `bitmapId` (or name) of the current resource module: images cx
    // pixels wide (as high as the bitmap), `mask` transparent (CLR_NONE: none).
    BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    BOOL Create(LPCSTR bitmapName, int cx, int grow, COLORREF mask);
    // Takes a handle to hold (FALSE when this object holds one already) and lets go of it.
    BOOL Attach(HIMAGELIST list);
    HIMAGELIST Detach();
    BOOL DeleteImageList();

    int GetImageCount() const;
    int Add(CBitmap* bitmap, COLORREF mask);
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    BOOL SetOverlayImage(int image, int overlay);
    BOOL Draw(CDC* dc, int image, POINT point, UINT style);
};
