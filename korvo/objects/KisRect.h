// CKisRect: the base of every graphic object a page shows. It keeps what all objects share
// (the design and screen rectangles, the layout rule between them, the blink, hidden and
// validity bytes), their stored base fields, and the one virtual interface through which the
// page view, the items, the run cycle, run start and the dialogs treat every object alike.
// The order of the virtual operations is part of the interface: every object class keeps it.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CArgLFBase;
class CComboBox;
class CDC;
class CEdit;
class CFont;
class COnePage;
class CWnd;

// A design rectangle: four signed 16-bit values in the order top, left, bottom, right.
struct DESIGNRECT
{
    SHORT top;
    SHORT left;
    SHORT bottom;
    SHORT right;
};

// Readers shared by the containers: a design rectangle and a screen rectangle in the layout
// of the file version being read (below 250: 16-bit left, top, right, bottom; 250 to 305: a
// 32-bit design rectangle cut to 16 bits; from 306 on the stored order). The design rectangle
// is written as 8 bytes top, left, bottom, right; the screen rectangle as 16 bytes.
void ReadDesignRect(CArchive& ar, int version, DESIGNRECT& design);
void ReadScreenRect(CArchive& ar, int version, RECT& rect);
void WriteDesignRect(CArchive& ar, const DESIGNRECT& design);

// The font slot an object whose font follows the zoom shows in its container: its font of
// design height and width zoomed as the container is shown against its design rectangle
// (`byHeight`: by the height ratio alone), added to the application's fonts when it differs
// from the slot's; the slot itself when the container has no design extent or the size is
// already right.
WORD ZoomedFontSlot(WORD font, LONG designHeight, LONG designWidth, const DESIGNRECT& containerDesign,
                    const RECT& containerRect, BOOL byHeight);
void WriteScreenRect(CArchive& ar, const RECT& rect);
// The rectangle's top, left, bottom and right, each cut to 16 bits.
DESIGNRECT MakeDesignRect(const RECT& rect);
// v + 0.5 truncated toward zero, within the 32-bit range.
LONG NearestLong(double value);

class CKisRect : public CObject
{
    DECLARE_SERIAL(CKisRect)
public:
    // Layout flags.
    static constexpr BYTE LAYOUT_SCALE = 0x01;
    static constexpr BYTE LAYOUT_UNIFORM = 0x02;
    static constexpr BYTE LAYOUT_KEEP_LEFT = 0x08;
    static constexpr BYTE LAYOUT_KEEP_RIGHT = 0x10;
    static constexpr BYTE LAYOUT_KEEP_TOP = 0x20;
    static constexpr BYTE LAYOUT_KEEP_BOTTOM = 0x40;
    // The layout bits that mean something; bits 2 and 7 travel with no object.
    static constexpr BYTE LAYOUT_MEANINGFUL = 0x7B;
    // Validity byte: bit 0 valid now, bit 7 valid at the last repaint.
    static constexpr BYTE VALID_NOW = 0x01;
    static constexpr BYTE VALID_PAINTED = 0x80;
    static constexpr BYTE VALID_SETTLED = VALID_NOW | VALID_PAINTED;

    CKisRect() = default;
    // Both rectangles, the meaningful layout bits and the three run-time bytes.
    CKisRect(const CKisRect& other);
    CKisRect& operator=(const CKisRect&) = delete;

    // ---- The virtual interface, in its binding order (after CObject's five) ----

    // The base fields: design rectangle (8 bytes), screen rectangle (16 bytes), layout flags
    // (1 byte). Older files are read by the project file version; files below 251 hold the
    // main variable's name between the rectangles, handed to SetMainVarName. The run-time
    // bytes start from their defaults after a read.
    void Serialize(CArchive& ar) override;

    // Variable slots, numbered from 0: the slot's name (null when none), the bound argument
    // (not owned), the display format of the shown value.
    virtual const char* GetVarName(int index);
    virtual CArgLFBase* GetVar(int index);
    virtual void SetVar(int index, CArgLFBase* variable);
    virtual void SetVarName(int index, const char* name);
    virtual int GetVarCount();
    virtual int GetValueFormat(int index);
    virtual void SetValueFormat(int index, int format);
    virtual BOOL HasValueFormat();
    virtual void SetMainVarName(const char* name);
    // The slot whose value is shown or set at an item-relative point (-1 none) and its
    // argument.
    virtual int GetMainVarIndex(POINT point);
    virtual CArgLFBase* GetMainVar(POINT point);
    virtual BOOL BlinksOnChange();
    // 0 good, 1 the variable's program-set state, 2 bad.
    virtual int GetValueState();
    // 1 when slot 0 is the enable variable.
    virtual int HasEnableVar();
    // One line per slot: the slot's name where the kind names it (GetSlotName), else the
    // enable variable's text for slot 0 of an object that has one, else the numbered variable
    // text (numbered from 0 without the enable variable).
    virtual void FillVarNames(CComboBox* combo);
    // What the kind calls a variable slot ("Enable", "Value", ...); empty where it names none.
    virtual CString GetSlotName(int slot);
    // Takes the fields of another object of the same class; the base has none to take.
    virtual void CopyFrom(const CKisRect* other);

    // The screen rectangle, and the design rectangle from its edges cut to 16 bits.
    virtual void SetRect(const RECT& rect);
    // The design rectangle from the rectangle's edges cut to 16 bits.
    virtual void SetDesignRect(const RECT& rect);
    virtual RECT* GetRect();
    virtual DESIGNRECT* GetDesignRect();
    // What the page view repaints when the object changed: a first and a second rectangle,
    // and an optional third one (null).
    virtual RECT* GetRepaintRect();
    virtual RECT* GetRepaintClipRect();
    virtual RECT* GetRepaintExtraRect();
    // 1 for an item-relative point within the screen rectangle, edges included.
    virtual BOOL HitTest(int x, int y);
    // Paints the object at its screen rectangle moved by the item's origin. The two values
    // after it pass through containers unchanged: the page view's scroll position (or the
    // origin of a partial-redraw buffer) or null, and the zoom factor (1.0 unzoomed, 0 from
    // a plain item draw).
    virtual void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom);
    // A new copy of the object; the base class has none (null).
    virtual CKisRect* Clone() const;
    virtual BOOL IsDynamic();
    virtual BOOL IsOperable();
    // Index into the application's object cursors at an item-relative point, -1 standard.
    virtual int GetCursorId(POINT point);
    // Operator input at item-relative points.
    virtual BOOL MouseHit(int x, int y);
    virtual void OnClick(int x, int y);
    virtual void OnRelease(int x, int y);
    virtual void OnClick2(int x, int y);
    virtual void OnRelease2(int x, int y);
    virtual BOOL HasAutoRepeat();
    virtual void OnAutoRepeat();

    // Font and bitmap numbers the object uses: indexes into the file's lists while a file is
    // read, into the application's tables afterwards. The base class uses none.
    virtual int GetBitmapCount() const;
    virtual int GetFontCount() const;
    virtual void SetFont(int index, WORD number);
    virtual void SetBitmap(int index, WORD number);
    virtual WORD GetFont(int index) const;
    virtual WORD GetBitmap(int index) const;

    virtual BOOL IsLine();
    virtual BOOL IsResizable();
    // The object's property dialog; nonzero when confirmed.
    virtual int EditProperties(CWnd* parent, int mode);
    // Flag 0: the property dialog on a copy (1 taken over, 2 not). Any other flag: the
    // variable join dialog (1 taken over with a change, 2 without one, 0 cancelled).
    virtual int LinkVariables(CWnd* parent, COnePage* page, int flag);
    virtual int GetTypeId() const;
    // Recomputes size-dependent values from the current fonts; the base has none.
    virtual void RecalcMetrics();
    virtual BOOL NeedsRecalcMetrics() const;
    virtual BOOL AllowsTextValue();
    virtual BOOL AllowsNumericValue();
    // Lays the object out in its container: the screen rectangle from the design rectangle by
    // the container's design and screen rectangles and the layout flags, each edge clamped to
    // the container. Classes may add to it; LayoutRect is the plain rule. A container without
    // design width (or height) is not scaled along that axis.
    virtual void Layout(const DESIGNRECT& containerDesign, const RECT& containerRect);
    // Kept for the interface's order; nothing calls it.
    virtual void ReservedOperation();
    // In-place value entry.
    virtual BOOL CanEditInPlace();
    virtual CFont* GetEditFont();
    virtual void InitInPlaceEdit(CEdit* edit);
    virtual void ApplyInPlaceEdit(CEdit* edit);
    // 1 when a shown value changed and the object must be repainted.
    virtual BOOL Refresh();
    // Called after the containing item was read.
    virtual void AfterLoad();
    virtual BOOL IsPageSwitch();
    virtual BOOL IsTrendGraph();
    virtual BOOL IsTemplateSwitch();
    // Forgets cached run-time state (run start, a new template instance).
    virtual void ResetRuntimeState(COnePage* page);
    virtual void UpdateAxisRange();
    // Marks cached drawing state stale.
    virtual void InvalidateCache();
    virtual BOOL AllowsVarSwitch();
    // A rectangle with mouse behaviour of its own (null: none).
    virtual RECT* GetHotRect();
    // Whether operator actions are allowed now.
    virtual BOOL IsEnabled();
#ifdef KORVO_LIBRARY_BUILD
    // The library manager's lock against moving and resizing in the item editor; it lasts
    // while the library is open and is never stored.
    virtual BOOL IsFixed();
    virtual void SetFixed(BYTE fixed);
#endif
    virtual void LayoutRect(const DESIGNRECT& containerDesign, const RECT& containerRect);
    // The variable's value as the object shows it; the base gives an empty text.
    virtual void GetValueText(CArgLFBase* variable, CString& text);
    // Page and template switches: the target page (not owned) and its name.
    virtual COnePage* GetTargetPage();
    virtual void SetTargetPage(COnePage* page);
    virtual const char* GetTargetName();
    // The index of the object's text in a template's text list, -1 none.
    virtual int GetTextIndex();
    virtual void SetText(const char* text);

    // ---- Shared members ----

    // Takes both rectangles, the meaningful layout bits, the blink and hidden bytes of another
    // object; the copy's value counts as valid and painted. Every CopyFrom ends with it. (The
    // library manager's build takes the fixed flag in place of the three run-time bytes.)
    void CopyBaseFrom(const CKisRect& other);
    // The display name of the object's class (the string of its type id). A copy: the text
    // stays the caller's whatever is asked next.
    CString GetTypeName() const;
    // A slot name of the language library; with a number, the text is its format.
    static CString SlotNameText(UINT id, int number = -1);
    // "Enable" for slot 0, the value slot's name (valueId) for slot 1, none beyond.
    static CString EnableOrValueSlotName(int slot, UINT valueId);
    // Covers a rectangle with the application's pattern brush in the mask mode, so that the
    // object painted below shows through as not valid; the pen, brush and mode come back.
    static void DrawInvalidOverlay(CDC* dc, const RECT* rect);
    // The layout flags are edited in the library manager only (its dialog, with the stretch
    // box disabled for `sizeFixed` objects whose size follows their bitmap); the main program
    // leaves them alone.
    void EditLayoutFlags(CWnd* parent, int sizeFixed);
    // The base layout; then, for an object whose font follows the zoom (`followsZoom`), `font`
    // becomes the slot of its design size zoomed in the container (ZoomedFontSlot).
    void LayoutWithFont(const DESIGNRECT& containerDesign, const RECT& containerRect, WORD& font,
                        LONG designHeight, LONG designWidth, BOOL followsZoom, BOOL byHeight);

    DESIGNRECT m_rcDesign = {0, 0, 20, 20};
    RECT m_rect = {0, 0, 20, 20};
    BYTE m_bBlink = 0;
    BYTE m_bHidden = 0;
    BYTE m_nValidity = VALID_SETTLED;
    BYTE m_nLayout = LAYOUT_SCALE | LAYOUT_UNIFORM;
#ifdef KORVO_LIBRARY_BUILD
    BYTE m_bFixed = 0;
#endif
};
