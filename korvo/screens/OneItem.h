// COneItem: a library item, a named composite of graphic objects with its own design and
// screen rectangles; CCaraGl: the line item, an item without objects that is drawn as a line
// with a pen. Here are their stored forms, copies, rectangles, the line's geometry and what the
// document needs of the objects they hold; drawing, hit tests and the property dialogs come
// with the screens.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"

class COneItem : public CObject
{
    DECLARE_SERIAL(COneItem)
public:
    // Item flags.
    static constexpr BYTE kResizable = 0x01;
    static constexpr BYTE kFixed = 0x02;

    COneItem() = default;
    // Deletes every object, then the array.
    ~COneItem() override;
    COneItem(const COneItem&) = delete;
    COneItem& operator=(const COneItem&) = delete;

    // Name, design rectangle (8 bytes), screen rectangle (16 bytes), item flags (1 byte), the
    // object array as an archived object (null while the item has none). Older files are read
    // by the project file version. Every object read must be a new graphic object; an object
    // of a class this program does not know fails with the archive's error.
    void Serialize(CArchive& ar) override;

    // A new item with a new array and a clone of each object in order, stopping at the first
    // object that cannot be cloned; name, rectangles, item flags 0-1 and run flags 0-2 copied.
    virtual COneItem* Clone() const;
    virtual BOOL IsLine() const;

    int GetObjectCount() const { return m_pObjects ? m_pObjects->GetSize() : 0; }
    CKisRect* GetObject(int index) const { return static_cast<CKisRect*>(m_pObjects->GetAt(index)); }
    // Takes ownership; creates the array when the item has none.
    void AddObject(CKisRect* object);

    // Whether any object uses a font number or a bitmap number.
    BOOL HasFonts() const;
    BOOL HasBitmaps() const;
    // RecalcMetrics of every object that asks for it; AfterLoad of every object.
    virtual void RecalcMetrics();
    void AfterLoad();

    // The screen rectangle, then every object laid out in it (Layout, or with the plain rule
    // LayoutRect).
    void SetRect(const RECT& rect);
    void SetRectPlain(const RECT& rect);
    // The design rectangle from the rectangle (cut to 16 bits); the screen rectangle keeps its
    // left and top and its scale to the design. The objects are not laid out.
    void SetDesignRect(const RECT& rect);
    RECT* GetRect() { return &m_rect; }
    DESIGNRECT* GetDesignRect() { return &m_rcDesign; }
    BOOL IsFixed() const { return (m_nItemFlags & kFixed) != 0; }
    virtual BOOL IsResizable() const { return (m_nItemFlags & kResizable) != 0; }

    CString m_strName;
    DESIGNRECT m_rcDesign = {0, 0, 20, 20};
    RECT m_rect = {0, 0, 20, 20};
    BYTE m_nItemFlags = 0;
    BYTE m_nRunFlags = 0;           // run time only
    CObArray* m_pObjects = nullptr; // owned, with its CKisRect objects

protected:
    void CopyItemFieldsTo(COneItem& copy) const;
    void DeleteObjects();
};

class CCaraGl : public COneItem
{
    DECLARE_SERIAL(CCaraGl)
public:
    // m_nWidth: bits 0-6 the width in pixels, bit 7 transparent gaps.
    static constexpr BYTE kWidthMask = 0x7F;
    static constexpr BYTE kTransparentGaps = 0x80;
    // m_nStyle: bits 0-5 the pen style, bits 6-7 the direction of the line.
    static constexpr BYTE kStyleMask = 0x3F;
    static constexpr int kDirectionShift = 6;

    // A new line is named "Line".
    CCaraGl();

    // The item's fields, then two words: the line colour with m_nWidth in the top byte, the
    // gap colour with m_nStyle in the top byte. Lines of files of version 221 and older get
    // their direction from the screen rectangle, which is then normalised.
    void Serialize(CArchive& ar) override;
    COneItem* Clone() const override;
    BOOL IsLine() const override;
    BOOL IsResizable() const override;
    void RecalcMetrics() override;

    int GetDirection() const { return m_nStyle >> kDirectionShift; }
    // The two end points of the line inside the screen rectangle, by the direction.
    void GetEndPoints(CPoint& first, CPoint& second) const;
    // Chooses the direction from the points and sets both rectangles to the points' bounding
    // box grown by the margin.
    void SetEndPoints(const CPoint& first, const CPoint& second);

    COLORREF m_crLine = 0;
    COLORREF m_crGap = 0xFFFFFF;
    BYTE m_nWidth = 0x81;
    BYTE m_nStyle = 0;

private:
    int GetMargin() const { return (m_nWidth & kWidthMask) / 2 + 1; }
};

// Reads an array of owned items or objects stored as an archived object: null (when the
// container may have none; the result is then null) or a new object array whose elements are
// new objects of `elementClass`. The caller owns the result; on an exception nothing is left.
CObArray* LoadOwnedArrayOrNull(CArchive& ar, const CRuntimeClass* elementClass, BOOL allowNull);
// Deletes every element of an owned array and the array itself.
void DeleteOwnedArray(CObArray* array);
