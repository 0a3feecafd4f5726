// CMoveBitmap: a bitmap shown at one of a list of fixed places inside the object's rectangle,
// chosen by the value of the index variable. An operable one lets the operator pick a place
// with the mouse: the index of the nearest place is written to the variable.
#pragma once

#include "korvo/model/LongOrFloat.h"
#include "korvo/objects/detail/EnableVarObject.h"

class CMoveBitmap : public CEnableVarObject
{
    DECLARE_SERIAL(CMoveBitmap)
public:
    static constexpr int kTypeId = 2021;
    static constexpr int kCursorId = 5;
    static constexpr BYTE kOperable = 0x01;
    static constexpr BYTE kTransparent = 0x02;
    static constexpr BYTE kFrame = 0x04;
    static constexpr COLORREF kDefaultTransparent = 0xC0C0C0;

    // One place (0, 0), a frame.
    CMoveBitmap();
    CMoveBitmap(const CMoveBitmap& other);
    CMoveBitmap& operator=(const CMoveBitmap&) = delete;

    // A place word: x in the high half, y in the low half, both unsigned.
    static DWORD MakePlace(WORD x, WORD y) { return (static_cast<DWORD>(x) << 16) | y; }

    // After the base fields: both variable names (one name, the index variable's, in versions
    // 251 to 302), the transparent colour with the flags in the top byte, the bitmap id (0xFFFF:
    // the file name follows the places) and the places (an archived array up to version 234).
    // A stored list without places reads as one place (0, 0).
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* other) override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsOperable() override;
    int GetCursorId(POINT point) override;
    // Within 20 pixels of the rectangle: the index of the nearest place (the first of equally
    // near ones) is written to the index variable.
    BOOL MouseHit(int x, int y) override;
    int GetBitmapCount() const override;
    void SetBitmap(int index, WORD number) override;
    WORD GetBitmap(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    // The index variable's long value.
    BOOL Refresh() override;
    int GetValueType() const override;

    int GetPlaceCount() const { return m_places.GetSize(); }
    // n places (at least 1): fewer cut the list, more append places (0, 0).
    void SetPlaceCount(int count);
    // The current index limited to the list.
    int GetShownIndex() const;

    WORD m_nBitmap = 0;
    CDWordArray m_places;
    LONG m_nIndex = 0;
    COLORREF m_crTransparent = kDefaultTransparent;
    BYTE m_nFlags = kFrame;

private:
    void CopyMoveFields(const CMoveBitmap& other);
};
