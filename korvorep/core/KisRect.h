// CKisRect: the base of every report item: its rectangle at design size and on the screen,
// the names and archive identifiers of the variables it shows, its group, its band and page
// in the layout, its binding to run-time variables, and the virtual interface that the
// document, the layout view, printing and the evaluation engine call. The interface keeps its
// fixed order of operations; three reserved slots have no caller.
#pragma once

#include "korvorep/core/PMaker.h"

#include "platform/base/Object.h"
#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

class CArchive;
class CDC;
class CErrorMessage;
class CView;
class CWnd;

// The stored rectangle: top, left, bottom, right in screen pixels at zoom 1.
struct DesignRect
{
    SHORT top = 0;
    SHORT left = 0;
    SHORT bottom = 20;
    SHORT right = 20;
};

// The bands of a report page.
enum ReportBand : int
{
    bandBody = 0,
    bandHeader = 1,
    bandFooter = 2
};

class CKisRect : public CObject
{
    DECLARE_SERIAL(CKisRect)
public:
    CKisRect();
    // Copies as CopyBaseFrom does.
    CKisRect(const CKisRect& other);
    CKisRect& operator=(const CKisRect&) = delete;
    ~CKisRect() override;

    // ---- the virtual interface, in its order (after the object's own five)

    void Serialize(CArchive& ar) override;
    void AssertValid() const override {}
    void Dump(CDumpContext& dc) const override { (void)dc; }
    virtual void CopyFrom(const CKisRect* item);
    // Both rectangles from one: the design rectangle takes (top, left, bottom, right), each
    // held to 16 bits.
    virtual void SetRect(const RECT* rect);
    virtual const RECT* GetRect() const;
    virtual const DesignRect* GetDesignRect() const;
    // Inside the screen rectangle, edges included.
    virtual BOOL HitTest(int x, int y) const;
    virtual void Draw(CDC* dc, CView* view, int divisor);
    virtual CKisRect* Clone() const;
    virtual BOOL IsDynamic() const;
    virtual int GetBitmapCount() const;
    virtual int GetFontCount() const;
    virtual COLORREF GetTextColor() const;
    virtual COLORREF GetBkColor() const;
    virtual BOOL IsTransparent(int row) const;
    virtual WORD GetHorzAlign() const;
    virtual WORD GetVertAlign() const;
    virtual BOOL IsSingleLine() const;
    virtual LOGFONT* GetLogFont(int index);
    virtual void SetLogFont(int index, const LOGFONT* logFont);
    virtual CString GetBitmapName(int index) const;
    virtual void SetBitmapName(int index, const char* name);
    virtual void SetFont(int index, int number);
    virtual void SetBitmap(int index, int number);
    virtual int GetFont(int index) const;
    virtual int GetBitmap(int index) const;
    virtual BOOL IsLine() const;
    virtual BOOL IsResizable() const;
    virtual BOOL IsFixed() const;
    virtual void SetFixed(BOOL fixed);
    virtual BOOL EditProperties(CWnd* parent, int mode);
    virtual LONG Reserved34(LONG value);
    virtual int GetTypeId() const;
    virtual void RecalcMetrics();
    virtual BOOL NeedsRecalcMetrics() const;
    // The screen rectangle from the design rectangle and two factors.
    virtual void ScaleRect(float sx, float sy);
    // ScaleRect (the class's own), then the result becomes the design rectangle.
    virtual void RescaleDesignRect(float sx, float sy);
    virtual BOOL IsVariableOptional() const;
    virtual WORD GetGroupMode() const;
    virtual BOOL IsTrendGraph() const;
    virtual void SetPrinterDC(HDC dc);
    // Already bound: TRUE. Else bound by the variable name when the map holds it.
    virtual BOOL BindVariables(const CPMakerNameMap& variables);
    // Database mode, by archive identifier; always 1.
    virtual BOOL AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured);
    // Database mode, by name; always 1.
    virtual BOOL AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured);
    // Day-file mode: as AttachVariables, a new run-time variable also joins the read list.
    virtual BOOL AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                                       CPMakerReadList& readList);
    virtual void SetCatchWindow(LONG seconds);
    virtual void BeginInterval(DWORD time);
    virtual void ProcessRecord(DWORD previousTime, DWORD time, int previousKind, int kind);
    virtual void ProcessMessageRecord(DWORD time, int messageIndex, int kind, CErrorMessage* record);
    virtual void Reserved52();
    virtual BOOL IsDriven() const;
    virtual void ShareResultsWith(CKisRect* item);
    virtual void Reserved55(LONG value);
    virtual void GetValueText(CString& text, int row);
    virtual BOOL IsRowItem() const;
    virtual int GetRowCount() const;
    virtual int GetTextFont() const;
    virtual BOOL IsText() const;
    virtual BOOL IsDrivenValue() const;
    virtual void AddDrivenItem(CKisRect* item);
    virtual BOOL IsDateItem() const;
    virtual BOOL IsPageNumberItem() const;
    virtual BOOL IsSystemValueItem() const;
    virtual void EndInterval(DWORD time);
    virtual BOOL TestCondition();
    virtual void ClearResults();
    virtual BOOL HasSameSettings(const CKisRect* item) const;

    // ---- the base's own operations

    // Copies both rectangles, the names and identifiers, group, fixed, bound variable, result
    // source, leader, selector and flag bits 0 to 2 (not page, row or band).
    void CopyBaseFrom(const CKisRect* item);
    // The language library's display name of the item's type.
    CString GetTypeName() const;

    int GetBand() const { return (m_flags >> 3) & 3; }
    void SetBand(int band) { m_flags = static_cast<BYTE>((m_flags & ~0x18) | ((band & 3) << 3)); }
    BOOL HasResultSource() const { return (m_flags & kHasResultSource) != 0; }
    // Moves the item by whole pixels (both rectangles).
    void MoveBy(int dx, int dy);

    // ---- fields, in the base's order

    DesignRect m_designRect;
    RECT m_rect{0, 0, 20, 20};
    CString m_strVarName;
    CString m_strVarName2;
    LONG m_archiveId1 = 0;
    LONG m_archiveId2 = 0;
    WORD m_wGroup = 0;
    BYTE m_bFixed = 0;
    CPMaker* m_pVariable = nullptr;      // not owned
    CKisRect* m_pResultSource = nullptr; // not owned
    int m_nPage = 0;
    int m_nRow = -1;
    // The group's leader in the layout; the moved mark of an output item.
    BYTE m_bLeader = 0;
    int m_nVarSelector = 0;
    BYTE m_flags = 0;

    static constexpr BYTE kClassFlag = 0x01;
    static constexpr BYTE kHasResultSource = 0x02;
    static constexpr BYTE kSelfEvaluated = 0x04;
    static constexpr int kBaseTypeId = 2000;

protected:
    // Holds a design coordinate to 16 bits; a value beyond them is clamped and logged.
    static SHORT HoldToShort(LONG value);
};
