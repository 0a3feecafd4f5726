// The report item base: its stored record in every format version, its rectangles, its
// bindings to run-time variables and the base behaviour of its interface.
#include "korvorep/core/KisRect.h"

#include "korvorep/core/ReportState.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <climits>
#include <cmath>

// Implements the base of the report items, many of whose virtual methods are neutral answers
// (nothing, zero, -1 or null) for a derived item to replace. Its position rests on two rectangles:
// a 16-bit design rectangle that goes into the file, and a 32-bit screen rectangle that ScaleRect
// derives from it. Loading branches on the report file version, while storing writes a single
// layout. BindVariables and the attach methods look up the variable name and leave a borrowed
// pointer to a run-time variable that the map owns.
IMPLEMENT_SERIAL(CKisRect, CObject, 0)

namespace
{
constexpr int kWideRecordVersion = 250;
constexpr int kSkippedWordFirst = 265;
constexpr int kSkippedWordLast = 315;
constexpr int kTopLeftOrderVersion = 306;
constexpr int kFixedByteVersion = 222;

LONG FloatToCoordinate(float value)
{
    const double truncated = std::trunc(static_cast<double>(value));
    // NaN fails both range comparisons below, so it is taken out first. Values out of range are
    // held at the ends because casting them to LONG would be undefined.
    if (std::isnan(truncated))
        return 0;
    if (truncated <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (truncated >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(truncated);
}
} // namespace

CKisRect::CKisRect() = default;

CKisRect::CKisRect(const CKisRect& other) : CObject(other)
{
    // The members already hold their initial values, so what CopyBaseFrom leaves out stays at
    // them: page 0, row -1, body band.
    CopyBaseFrom(&other);
}

CKisRect::~CKisRect() = default;

SHORT CKisRect::HoldToShort(LONG value)
{
    if (value >= SHRT_MIN && value <= SHRT_MAX)
        return static_cast<SHORT>(value);
    if (CLogErrorArray* log = GetProgramLog())
    {
        CString line;
        line.Format("A report item's position %ld lies beyond 16 bits; it is held at the edge.",
                    static_cast<long>(value));
        log->AddError(line);
    }
    return value < 0 ? SHRT_MIN : SHRT_MAX;
}

void CKisRect::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Loading takes this order back only for versions above 315: from 306 on the corners run
        // top, left, bottom, right in 16 bits, and after 315 no extra word follows the group.
        ar << m_strVarName << m_wGroup;
        ar << m_designRect.top << m_designRect.left << m_designRect.bottom << m_designRect.right;
        ar << m_bFixed;
        return;
    }
    const int version = GetReportFileVersion();
    ar >> m_strVarName;
    RequireStoredText(ar, m_strVarName);
    ar >> m_wGroup;
    // These four bytes must be consumed, or the later fields are read from the wrong place.
    // Version 300, for example, reads name, group, this word, four 32-bit corners starting with
    // left, and the fixed byte.
    if (version >= kSkippedWordFirst && version <= kSkippedWordLast)
    {
        DWORD skipped = 0;
        ar >> skipped;
    }
    if (version < kWideRecordVersion)
    {
        SHORT left = 0, top = 0, right = 0, bottom = 0;
        ar >> left >> top >> right >> bottom;
        m_designRect = DesignRect{top, left, bottom, right};
    }
    else if (version < kTopLeftOrderVersion)
    {
        LONG left = 0, top = 0, right = 0, bottom = 0;
        ar >> left >> top >> right >> bottom;
        m_designRect =
            DesignRect{HoldToShort(top), HoldToShort(left), HoldToShort(bottom), HoldToShort(right)};
    }
    else
    {
        ar >> m_designRect.top >> m_designRect.left >> m_designRect.bottom >> m_designRect.right;
    }
    m_bFixed = 0;
    if (version >= kFixedByteVersion)
        ar >> m_bFixed;
    // The screen rectangle is not stored; it starts at design size and stays so until ScaleRect or
    // SetRect changes it.
    m_rect = RECT{m_designRect.left, m_designRect.top, m_designRect.right, m_designRect.bottom};
}

void CKisRect::CopyFrom(const CKisRect*) {}

void CKisRect::SetRect(const RECT* rect)
{
    if (!rect)
        return;
    m_rect = *rect;
    // The screen rectangle keeps the full values, so beyond 16 bits the two differ: a right edge
    // of 40000 stays 40000 there and becomes 32767 here.
    m_designRect = DesignRect{HoldToShort(rect->top), HoldToShort(rect->left), HoldToShort(rect->bottom),
                              HoldToShort(rect->right)};
}

const RECT* CKisRect::GetRect() const
{
    return &m_rect;
}

const DesignRect* CKisRect::GetDesignRect() const
{
    return &m_designRect;
}

BOOL CKisRect::HitTest(int x, int y) const
{
    return x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom;
}

void CKisRect::Draw(CDC*, CView*, int) {}

// The base makes no copy, so a caller must be ready for null from a type that does not override
// this.
CKisRect* CKisRect::Clone() const
{
    return nullptr;
}

BOOL CKisRect::IsDynamic() const
{
    return TRUE;
}

int CKisRect::GetBitmapCount() const
{
    return 0;
}

int CKisRect::GetFontCount() const
{
    return 0;
}

COLORREF CKisRect::GetTextColor() const
{
    return 0;
}

COLORREF CKisRect::GetBkColor() const
{
    return 0;
}

BOOL CKisRect::IsTransparent(int) const
{
    return FALSE;
}

WORD CKisRect::GetHorzAlign() const
{
    return 0;
}

WORD CKisRect::GetVertAlign() const
{
    return 0;
}

BOOL CKisRect::IsSingleLine() const
{
    return TRUE;
}

LOGFONT* CKisRect::GetLogFont(int)
{
    return nullptr;
}

void CKisRect::SetLogFont(int, const LOGFONT*) {}

CString CKisRect::GetBitmapName(int) const
{
    return CString();
}

void CKisRect::SetBitmapName(int, const char*) {}

void CKisRect::SetFont(int, int) {}

void CKisRect::SetBitmap(int, int) {}

int CKisRect::GetFont(int) const
{
    return -1;
}

int CKisRect::GetBitmap(int) const
{
    return -1;
}

BOOL CKisRect::IsLine() const
{
    return FALSE;
}

BOOL CKisRect::IsResizable() const
{
    return TRUE;
}

BOOL CKisRect::IsFixed() const
{
    return m_bFixed != 0;
}

void CKisRect::SetFixed(BOOL fixed)
{
    m_bFixed = fixed ? 1 : 0;
}

BOOL CKisRect::EditProperties(CWnd*, int)
{
    return FALSE;
}

LONG CKisRect::Reserved34(LONG)
{
    return 0;
}

int CKisRect::GetTypeId() const
{
    return kBaseTypeId;
}

void CKisRect::RecalcMetrics() {}

BOOL CKisRect::NeedsRecalcMetrics() const
{
    return FALSE;
}

void CKisRect::ScaleRect(float sx, float sy)
{
    const float left = m_designRect.left;
    const float top = m_designRect.top;
    const float right = m_designRect.right;
    const float bottom = m_designRect.bottom;
    m_rect.left = FloatToCoordinate(left * sx + 0.5f);
    m_rect.top = FloatToCoordinate(top * sy + 0.5f);
    // The last pixel, right - 1, is scaled and 1 is added back. With sx 2, left 10 and right 20
    // give 20.5 and 39.5, cut to 20 and 39; with factor 1, corners that are not negative come back
    // unchanged.
    m_rect.right = FloatToCoordinate((right - 1.0f) * sx + 1.5f);
    m_rect.bottom = FloatToCoordinate((bottom - 1.0f) * sy + 1.5f);
}

void CKisRect::RescaleDesignRect(float sx, float sy)
{
    ScaleRect(sx, sy);
    // The rounded result is the new starting size, so repeated calls compound and the former
    // design size is lost.
    m_designRect = DesignRect{HoldToShort(m_rect.top), HoldToShort(m_rect.left), HoldToShort(m_rect.bottom),
                              HoldToShort(m_rect.right)};
}

BOOL CKisRect::IsVariableOptional() const
{
    return FALSE;
}

WORD CKisRect::GetGroupMode() const
{
    return 0;
}

BOOL CKisRect::IsTrendGraph() const
{
    return FALSE;
}

void CKisRect::SetPrinterDC(HDC) {}

BOOL CKisRect::BindVariables(const CPMakerNameMap& variables)
{
    // An existing binding is kept without looking at the name, so after a change of m_strVarName
    // the pointer must be cleared before binding again.
    if (m_pVariable)
        return TRUE;
    const auto found = variables.find(m_strVarName.Str());
    if (found == variables.end())
        return FALSE;
    m_pVariable = found->second.get();
    return TRUE;
}

BOOL CKisRect::AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured)
{
    // The old binding is dropped first, so an unknown name or a zero archive id ends unbound
    // rather than on a former variable; the result is TRUE even then.
    m_pVariable = nullptr;
    const auto known = configured.find(m_strVarName.Str());
    if (known == configured.end() || !known->second || known->second->m_archiveId == 0)
        return TRUE;
    const DWORD id = static_cast<DWORD>(known->second->m_archiveId);
    auto found = variables.find(id);
    // Items with the same id share one run-time variable, copied from the configured one at the
    // first request. The map owns it and must outlive the item's use of the pointer.
    if (found == variables.end())
        found = variables.emplace(id, std::make_unique<CPMaker>(*known->second)).first;
    m_pVariable = found->second.get();
    return TRUE;
}

BOOL CKisRect::AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured)
{
    CPMakerReadList unused;
    return AttachVariablesQueued(variables, configured, unused);
}

BOOL CKisRect::AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                                     CPMakerReadList& readList)
{
    m_pVariable = nullptr;
    const std::string& name = m_strVarName.Str();
    // A variable already in the map is shared and not queued again, so the read list gets a
    // variable only from the call that creates it.
    if (const auto found = variables.find(name); found != variables.end())
    {
        m_pVariable = found->second.get();
        return TRUE;
    }
    const auto known = configured.find(name);
    if (known == configured.end() || !known->second)
        return TRUE;
    auto made = std::make_unique<CPMaker>(*known->second);
    // Both raw pointers are taken before the move, after which made is empty.
    m_pVariable = made.get();
    readList.push_back(made.get());
    variables.emplace(name, std::move(made));
    return TRUE;
}

void CKisRect::SetCatchWindow(LONG) {}

void CKisRect::BeginInterval(DWORD) {}

void CKisRect::ProcessRecord(DWORD, DWORD, int, int) {}

void CKisRect::ProcessMessageRecord(DWORD, int, int, CErrorMessage*) {}

void CKisRect::Reserved52() {}

BOOL CKisRect::IsDriven() const
{
    return (m_flags & kHasResultSource) != 0;
}

void CKisRect::ShareResultsWith(CKisRect*) {}

void CKisRect::Reserved55(LONG) {}

void CKisRect::GetValueText(CString& text, int)
{
    text.Empty();
}

BOOL CKisRect::IsRowItem() const
{
    return FALSE;
}

int CKisRect::GetRowCount() const
{
    return 0;
}

int CKisRect::GetTextFont() const
{
    return -1;
}

BOOL CKisRect::IsText() const
{
    return FALSE;
}

BOOL CKisRect::IsDrivenValue() const
{
    return FALSE;
}

void CKisRect::AddDrivenItem(CKisRect*) {}

BOOL CKisRect::IsDateItem() const
{
    return FALSE;
}

BOOL CKisRect::IsPageNumberItem() const
{
    return FALSE;
}

BOOL CKisRect::IsSystemValueItem() const
{
    return FALSE;
}

void CKisRect::EndInterval(DWORD) {}

BOOL CKisRect::TestCondition()
{
    return FALSE;
}

void CKisRect::ClearResults() {}

BOOL CKisRect::HasSameSettings(const CKisRect*) const
{
    return FALSE;
}

void CKisRect::CopyBaseFrom(const CKisRect* item)
{
    if (!item || item == this)
        return;
    m_designRect = item->m_designRect;
    m_rect = item->m_rect;
    m_strVarName = item->m_strVarName;
    m_strVarName2 = item->m_strVarName2;
    m_archiveId1 = item->m_archiveId1;
    m_archiveId2 = item->m_archiveId2;
    m_wGroup = item->m_wGroup;
    m_bFixed = item->m_bFixed;
    m_pVariable = item->m_pVariable;
    m_pResultSource = item->m_pResultSource;
    m_bLeader = item->m_bLeader;
    m_nVarSelector = item->m_nVarSelector;
    // Bits 3 and 4 hold this item's own band and stay: own flags 0x10 and the other's 0x0B give
    // 0x13, band 2 with the other's low bits.
    m_flags = static_cast<BYTE>((m_flags & ~0x07) | (item->m_flags & 0x07));
}

CString CKisRect::GetTypeName() const
{
    CString name;
    // The type id doubles as the string resource number, so a derived type needs only its own
    // GetTypeId and a string under that id.
    name.LoadString(static_cast<UINT>(GetTypeId()));
    return name;
}

void CKisRect::MoveBy(int dx, int dy)
{
    RECT moved = m_rect;
    moved.left += dx;
    moved.right += dx;
    moved.top += dy;
    moved.bottom += dy;
    // SetRect also rewrites the design rectangle from the moved screen rectangle, rather than
    // shifting the design corners by themselves.
    SetRect(&moved);
}
