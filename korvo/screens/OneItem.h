// COneItem: a library item, a named composite of graphic objects with its own design and
// screen rectangles; CCaraGl: the line item, an item without objects that is drawn as a line
// with a pen. Both keep one virtual interface (the page view, the editor, the run cycle and
// the dialogs use it), whose order the line item keeps.
#pragma once

#include "korvo/objects/ItemRecord.h"
#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"

class CDC;
class COnePage;
class CWnd;

class COneItem : public CObject
{
    DECLARE_SERIAL(COneItem)
public:
    // Item flags (stored).
    static constexpr BYTE kResizable = 0x01;
    static constexpr BYTE kFixed = 0x02;
    // Run flags (run time only): an object's variable is in its program-set state, cleared
    // at run start, the item holds dynamic objects.
    static constexpr BYTE kMarked = 0x01;
    static constexpr BYTE kRunStartCleared = 0x02;
    static constexpr BYTE kDynamic = 0x04;

    COneItem() = default;
    // Deletes every object, then the array.
    ~COneItem() override;
    COneItem(const COneItem&) = delete;
    COneItem& operator=(const COneItem&) = delete;

    // ---- The virtual interface, in its binding order (after CObject's five) ----

    // Name, design rectangle (8 bytes), screen rectangle (16 bytes), item flags (1 byte), the
    // object array as an archived object (null while the item has none). Older files are read
    // by the project file version. Every object read must be a new graphic object; an object
    // of a class this program does not know fails with the archive's error.
    void Serialize(CArchive& ar) override;

    // Marks the item when a dynamic object's variable is in its program-set state and keeps
    // each dynamic object's "valid now" bit; returns the marked bit.
    virtual BOOL UpdateValueStates();
    // Settles the validity byte of every dynamic object (valid and painted, or neither).
    virtual void NormalizeValueStates();
    // Refresh of every object, all of them; nonzero when any shown value changed.
    virtual BOOL Refresh();
    // A new item with a new array and a clone of each object in order, stopping at the first
    // object that cannot be cloned; name, rectangles, item flags 0-1 and run flags 0-2 copied.
    virtual COneItem* Clone() const;
    // Only between items of the same object count (an item and its own clone): each object
    // takes the other's, then name, rectangles, item flags 0-1 and run flags 0-2. Otherwise
    // nothing changes.
    virtual void CopyFrom(const COneItem* other);
    virtual RECT* GetRect();
    virtual DESIGNRECT* GetDesignRect();
    // A page point within the screen rectangle, edges included.
    virtual BOOL HitTest(int x, int y);
    virtual BOOL IsResizable() const;
    virtual BOOL IsFixed() const;
    virtual void SetFixed(BOOL fixed);
    // The screen rectangle, then every object laid out in it (Layout, or with the plain rule
    // LayoutRect).
    virtual void SetRect(const RECT& rect);
    virtual void SetRectPlain(const RECT& rect);
    // The design rectangle from the rectangle (cut to 16 bits); the screen rectangle keeps its
    // left and top and its scale to the design. The objects are not laid out.
    virtual void SetDesignRect(const RECT& rect);
    virtual void SetResizable(BOOL resizable);
    // RecalcMetrics of every object that asks for it.
    virtual void RecalcMetrics();
    // Every object not hidden in the blink phase, at the item's screen origin; a marked item
    // is then crossed out in the inverting mode.
    virtual void Draw(CDC* dc);
    // The same, handing the page view's scroll point (or null) and zoom to every object.
    virtual void DrawEx(CDC* dc, const POINT* scroll, float zoom);
    virtual BOOL IsLine() const;
    // The item join dialog on a clone: 0 cancelled, else bit 0 and bit 1 the dialog's two
    // change flags.
    virtual int EditProperties(CWnd* parent, COnePage* page);
    // Whether any object uses a font number or a bitmap number.
    virtual BOOL HasFonts() const;
    virtual BOOL HasBitmaps() const;
    // AfterLoad of every object.
    virtual void AfterLoad();

    // ---- Objects ----
    int GetObjectCount() const { return m_pObjects ? m_pObjects->GetSize() : 0; }
    CKisRect* GetObject(int index) const { return static_cast<CKisRect*>(m_pObjects->GetAt(index)); }
    // Takes ownership; creates the array when the item has none.
    void AddObject(CKisRect* object);
    BOOL IsMarked() const { return (m_nRunFlags & kMarked) != 0; }

    CString m_strName;
    DESIGNRECT m_rcDesign = {0, 0, 20, 20};
    RECT m_rect = {0, 0, 20, 20};
    BYTE m_nItemFlags = 0;
    BYTE m_nRunFlags = 0;           // run time only
    CObArray* m_pObjects = nullptr; // owned, with its CKisRect objects

protected:
    void CopyItemFieldsTo(COneItem& copy) const;
    void DeleteObjects();
    void DrawObjects(CDC* dc, const POINT* scroll, float zoom);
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
    // A line has no objects: no value states, nothing to refresh.
    BOOL UpdateValueStates() override;
    void NormalizeValueStates() override;
    BOOL Refresh() override;
    COneItem* Clone() const override;
    // From another line: rectangles, item flags 0-1, the four line fields and the name.
    void CopyFrom(const COneItem* other) override;
    // A page point near the line: within the margin of the end points' box, and within the
    // margin of the line by integer arithmetic along its longer extent.
    BOOL HitTest(int x, int y) override;
    BOOL IsResizable() const override;
    void RecalcMetrics() override;
    // The line with a shared pen of its style, colour and width (never wider than the screen
    // rectangle is wide or high); gaps of a styled line are filled with the gap colour unless
    // they are transparent.
    void Draw(CDC* dc) override;
    void DrawEx(CDC* dc, const POINT* scroll, float zoom) override;
    BOOL IsLine() const override;
    // The line property dialog on a clone: 1 taken over, 0 cancelled.
    int EditProperties(CWnd* parent, COnePage* page) override;

    int GetDirection() const { return m_nStyle >> kDirectionShift; }
    int GetWidth() const { return m_nWidth & kWidthMask; }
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
    int GetMargin() const { return GetWidth() / 2 + 1; }
    void DrawLine(CDC* dc);
};

