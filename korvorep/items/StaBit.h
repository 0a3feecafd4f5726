// CStaBit: the bitmap item, an image from a bitmap file at its natural size. The image lives in
// the document's bitmap table; the item keeps the file name and the entry's index and takes the
// image's size (20 x 20 without one). The screen copies the table's image; the printer reads the
// file again so that it gets the full image.
#pragma once

#include "korvorep/core/KisRect.h"

class CStaBit : public CKisRect
{
    DECLARE_SERIAL(CStaBit)
public:
    CStaBit();
    CStaBit(const CStaBit& other);
    CStaBit& operator=(const CStaBit&) = delete;
    ~CStaBit() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() const override { return FALSE; }
    // Every bitmap slot is the item's one image.
    int GetBitmapCount() const override { return 1; }
    CString GetBitmapName(int) const override { return m_strFileName; }
    void SetBitmapName(int, const char* name) override { m_strFileName = name ? name : ""; }
    void SetBitmap(int, int number) override { m_bitmapIndex = number; }
    int GetBitmap(int) const override { return m_bitmapIndex; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    BOOL IsResizable() const override { return FALSE; }
    BOOL EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override { return kTypeId; }
    // The rectangle keeps its top-left corner and takes the image's size.
    void RecalcMetrics() override;
    WORD GetGroupMode() const override { return m_groupMode; }

    // The size of the image in the document's table; 0 x 0 when there is none.
    SIZE GetImageSize() const;
    // A file name typed or chosen: the same changes nothing; empty clears the image; another
    // is entered in the document's table, or, when it cannot be loaded, changes nothing.
    void ApplyFileName(const CString& name);

    static constexpr int kTypeId = 2002;
    static constexpr LONG kEmptySize = 20;

    CString m_strFileName;
    COLORREF m_bkColour = 0xC0C0C0;
    LONG m_bitmapIndex = -1;
    WORD m_groupMode = 0;
};
