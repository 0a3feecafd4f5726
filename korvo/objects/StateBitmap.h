// CStateBitmap: shows one of several bitmaps by the value of a variable. Ascending thresholds
// divide the values into states; each state has a bitmap and a colour word whose high byte
// says whether the low 24 bits are a transparent colour. The object takes the size of its
// largest bitmap and keeps it when the page is rescaled.
#pragma once

#include "korvo/objects/detail/FloatArray.h"
#include "korvo/objects/detail/SingleVarObject.h"

#include "platform/base/Array.h"

class CStateBitmap : public CSingleVarObject
{
    DECLARE_SERIAL(CStateBitmap)
public:
    static constexpr int kTypeId = 2024;
    // Flags: the value type in bits 0-1, then the frame.
    static constexpr BYTE kValueTypeMask = 0x03;
    static constexpr BYTE kFrame = 0x04;
    // A colour word: the colour, and the high byte non-zero for a transparent bitmap (the
    // dialog sets and clears its lowest bit).
    static constexpr DWORD kColorMask = 0x00FFFFFF;
    static constexpr DWORD kTransparentMask = 0xFF000000;
    static constexpr DWORD kTransparent = 0x01000000;
    static constexpr DWORD kDefaultColorWord = 0xC0C0C0;
    static constexpr int kDefaultSize = 20;

    // One state (bitmap 0, light grey, opaque), long values with a frame; the layout keeps the
    // size and moves only the centre.
    CStateBitmap();
    CStateBitmap(const CStateBitmap& other);
    CStateBitmap& operator=(const CStateBitmap&) = delete;

    // After the base fields: the variable name, the bitmap ids, the colour words, the
    // thresholds, the flags. Older layouts are converted; a record whose states do not agree
    // (ids and colour words of one count n >= 1, n - 1 thresholds) or that names fewer
    // bitmap files than it needs is an archive error that leaves the object as it was.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    int GetBitmapCount() const override;
    void SetBitmap(int index, WORD number) override;
    WORD GetBitmap(int index) const override;
    BOOL IsResizable() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The top-left corner kept, the size of the largest bitmap of any state (20 x 20 without
    // any bitmap).
    void RecalcMetrics() override;

    int GetValueType() const override;
    int GetStateCount() const { return m_bitmaps.GetSize(); }
    // The state of a value of the object's type: 1 + the last threshold the value lies above,
    // 0 when above none.
    int GetStateOf(LongOrFloat value) const;
    int GetState() const { return GetStateOf(m_value); }
    // Converts the thresholds and the value to another value type and takes it.
    void ChangeValueType(int valueType);
    // n states (at least 1): fewer drop the last ones; new ones take the last threshold (0
    // without any) and the colour word and bitmap of state 0.
    void SetStateCount(int count);
    // Threshold k takes v, the earlier ones above v and the later ones below v move to v.
    void SetThreshold(int index, LongOrFloat value);
    // A value that shows the state: its upper limit, the type's largest value for the last.
    LongOrFloat PreviewValueOf(int state) const;

    CFloatArray m_thresholds;
    CDWordArray m_colors;
    CWordArray m_bitmaps;
    BYTE m_nFlags = kValueLong | kFrame;

private:
    void CopyStateFields(const CStateBitmap& other);
    void LoadLayout235(CArchive& ar, int version, CStringArray& bitmapNames);
    void LoadLayout234(CArchive& ar, CStringArray& bitmapNames);
};
