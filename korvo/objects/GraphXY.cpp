// The XY graph: its groups of variables and their slot numbering, preview data, value types,
// the stored record, drawing with clipping, and the run-time refresh.
#include "korvo/objects/GraphXY.h"
#include "korvo/objects/detail/GraphXYPropDlg.h"

#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/base/MsvcRand.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DC.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

IMPLEMENT_SERIAL_EXPLICIT(CGraphXY, CKisRect, 0)

namespace
{
// One generator serves the preview data of all graphs, so the values a graph gets depend on how
// many numbers were drawn before it.
MsvcRand g_previewRandom;

// A float as a long: truncated, held to the long range, 0 for no number.
LONG SaturatedLong(double value)
{
    // Tested first because comparisons with NaN are all false: it would pass both limits below and
    // reach the cast, whose result is then undefined.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    // The lowest long is written as a difference because 2147483648 does not fit an int before the
    // minus sign is applied.
    if (value <= -2147483648.0)
        return static_cast<LONG>(-2147483647 - 1);
    return static_cast<LONG>(value);
}

// Values are kept as 32 raw bits whose meaning depends on the graph's type. The long 3 becomes the
// bits of 3.0f, and 3.9f becomes the long 3. Going to float and back can lose digits: 16777217
// returns as 16777216.
DWORD ConvertBits(DWORD bits, int from, int to)
{
    if (from == to)
        return bits;
    if (to == CGraphXY::kTypeFloat)
        return std::bit_cast<DWORD>(static_cast<float>(static_cast<LONG>(bits)));
    return static_cast<DWORD>(SaturatedLong(std::bit_cast<float>(bits)));
}

// Entry range from … to held to a group's entries; FALSE when none remain.
bool HoldRange(int size, int& from, int& to)
{
    // With 5 entries, -2 to 9 becomes 0 to 4. An emptied group gives 0 to -1 and so FALSE, which
    // lets callers pass size - 1 without a test of their own.
    from = std::max(from, 0);
    to = std::min(to, size - 1);
    return from <= to;
}
} // namespace

MsvcRand& GraphPreviewRandom()
{
    return g_previewRandom;
}

// The same seed makes the same sequence of fills produce the same preview again.
void ResetGraphPreviewRandom()
{
    g_previewRandom.Seed(1);
}

// Keeps the four arrays parallel, as the other methods index them with one entry number. Entries
// that remain keep name, variable, value and validity; new ones are unnamed, unbound, 0 and
// invalid until a caller fills them.
void CGraphXY::VarGroup::Resize(int size)
{
    names.SetSize(size);
    vars.resize(static_cast<std::size_t>(size), nullptr);
    values.resize(static_cast<std::size_t>(size), 0);
    valid.resize(static_cast<std::size_t>(size), 0);
    names.FreeExtra();
    vars.shrink_to_fit();
    values.shrink_to_fit();
    valid.shrink_to_fit();
}

CGraphXY::CGraphXY()
{
    // The table starts with one entry, since Serialize refuses a record whose table is empty.
    m_colours.Add(0x00FF00);
    // SetSegmentCount leaves the range group's size alone, so the entry for the enable variable
    // has to be made here.
    m_groups[kRangeGroup].Resize(1);
    m_groups[kRangeGroup].valid[0] = 1;
    SetSegmentCount(1, TRUE);
    RecalcPlotRect();
}

CGraphXY::CGraphXY(const CGraphXY& other) : CKisRect(other)
{
    CopyGraphFields(other);
}

CGraphXY::~CGraphXY() = default;

// Shared by the copy constructor, CopyFrom and Serialize. A graph field left out here would be
// lost on copying and on loading. The base class's fields, such as m_rect, are the caller's
// business.
void CGraphXY::CopyGraphFields(const CGraphXY& other)
{
    if (&other == this)
        return;
    m_plot = other.m_plot;
    m_nSegments = other.m_nSegments;
    m_nOptions = other.m_nOptions;
    for (int g = 0; g < kGroupCount; ++g)
    {
        m_groups[g].names.Copy(other.m_groups[g].names);
        // The pointers are copied, not the variables, so both graphs then refer to the same ones.
        m_groups[g].vars = other.m_groups[g].vars;
        m_groups[g].values = other.m_groups[g].values;
        m_groups[g].valid = other.m_groups[g].valid;
    }
    m_colours.Copy(other.m_colours);
    m_lineColour = other.m_lineColour;
    m_background = other.m_background;
    m_frameColour = other.m_frameColour;
    m_nPenStyle = other.m_nPenStyle;
    m_nLineWidth = other.m_nLineWidth;
    m_minX = other.m_minX;
    m_minY = other.m_minY;
    m_maxX = other.m_maxX;
    m_maxY = other.m_maxY;
}

// ---- Numbers of the graph's type ----

double CGraphXY::ValueOf(DWORD bits) const
{
    // A double holds each long and each float exactly, so callers can calculate in doubles for
    // both types. The bits 0xFFFFFFFF read as a long give -1.0.
    return GetValueType() == kTypeFloat ? static_cast<double>(std::bit_cast<float>(bits))
                                        : static_cast<double>(static_cast<LONG>(bits));
}

// The inverse of ValueOf, with the loss the type brings: for a long graph 2.9 is stored as 2 and
// 3e9 as 2147483647.
DWORD CGraphXY::StoreValue(double value) const
{
    if (GetValueType() == kTypeFloat)
        return std::bit_cast<DWORD>(static_cast<float>(value));
    return static_cast<DWORD>(SaturatedLong(value));
}

// ---- Preview data ----

void CGraphXY::FillRandomCoordinate(VarGroup& group, int from, int to, DWORD min, DWORD max, BOOL cumulative)
{
    if (!HoldRange(group.Size(), from, to))
        return;
    // Range differences of longs need 33 bits.
    const double low = ValueOf(min);
    // If max lies below min the span is negative, and the values still fall between the two: 10
    // and 0 give a span of -10 and values from 10 down to 0.
    const double span = ValueOf(max) - low;
    const bool isLong = GetValueType() == kTypeLong;
    for (int i = from; i <= to; ++i)
    {
        const int r = g_previewRandom.Next();
        double value = 0;
        // Draw adds up the entries of a cumulative coordinate, so entry 0 is a position within the
        // range and the later ones are steps from -span to span. With a span of 100, a random 0
        // gives -100 and kMax gives 200 - 100 = 100.
        if (cumulative && i > 0)
            value = isLong ? std::trunc(static_cast<double>(static_cast<LONGLONG>(r) * 2 *
                                                            static_cast<LONGLONG>(span)) /
                                        MsvcRand::kMax) -
                                 span
                           : r * 2.0 * span / MsvcRand::kMax - span;
        else
            value = isLong ? low + std::trunc(static_cast<double>(static_cast<LONGLONG>(r) *
                                                                  static_cast<LONGLONG>(span)) /
                                              MsvcRand::kMax)
                           : low + r * span / MsvcRand::kMax;
        group.values[i] = StoreValue(value);
        group.valid[i] = 1;
        // The entry is unbound so that it holds preview data only; its name stays, as it does in
        // the other fills.
        group.vars[i] = nullptr;
    }
}

void CGraphXY::FillRandomX(int from, int to)
{
    FillRandomCoordinate(m_groups[kXGroup], from, to, m_minX, m_maxX, (m_nOptions & kXCumulative) != 0);
}

void CGraphXY::FillRandomY(int from, int to)
{
    FillRandomCoordinate(m_groups[kYGroup], from, to, m_minY, m_maxY, (m_nOptions & kYCumulative) != 0);
}

void CGraphXY::FillRandomVisibility(int from, int to)
{
    VarGroup& group = m_groups[kVisibilityGroup];
    if (!HoldRange(group.Size(), from, to))
        return;
    for (int i = from; i <= to; ++i)
    {
        // The integer division gives 0 for the lower half of the random numbers, 1 for the upper
        // half and 2 for kMax itself. Draw takes each value other than 0 as visible.
        group.values[i] = StoreValue((g_previewRandom.Next() * 2) / MsvcRand::kMax);
        group.valid[i] = 1;
        group.vars[i] = nullptr;
    }
}

void CGraphXY::FillRandomColours(int from, int to)
{
    VarGroup& group = m_groups[kColourGroup];
    if (!HoldRange(group.Size(), from, to))
        return;
    for (int i = from; i <= to; ++i)
    {
        double value = 0;
        // For colours by table index every entry gets index 0, the first colour of the table, and
        // no random number is used up.
        if (!(m_nOptions & kColourIndex))
            value = static_cast<double>(static_cast<LONGLONG>(g_previewRandom.Next()) * 16777215 /
                                        MsvcRand::kMax);
        group.values[i] = StoreValue(value);
        group.valid[i] = 1;
        group.vars[i] = nullptr;
    }
}

// ---- Shape ----

void CGraphXY::SetValueType(int type)
{
    type = type == kTypeFloat ? kTypeFloat : kTypeLong;
    const int from = GetValueType();
    if (type == from)
        return;
    // The type is switched as a whole: limits and all groups, the range group included, are
    // converted together, because ValueOf reads them all by the one type. Colours up to 0xFFFFFF
    // survive, but a float visibility of 0.5 becomes 0 and hides its segment until a new value is
    // read.
    for (DWORD* range : {&m_minX, &m_minY, &m_maxX, &m_maxY})
        *range = ConvertBits(*range, from, type);
    for (VarGroup& group : m_groups)
        for (DWORD& value : group.values)
            value = ConvertBits(value, from, type);
    // The type bits change last, after the stored values have been converted from the former type.
    m_nOptions = static_cast<WORD>((m_nOptions & ~kTypeMask) | type);
}

void CGraphXY::SetSegmentCount(int n, BOOL refillAll)
{
    n = std::clamp(n, 1, kMaxSegments);
    // In the order of the group numbers. A segment joins two points, so 3 segments need 4 X and 4
    // Y entries but 3 visibilities and 3 colours. A group that its option switches off has none.
    const int sizes[kGroupCount] = {
        m_groups[kRangeGroup].Size(),           (m_nOptions & kXFromIndex) ? 0 : n + 1,
        (m_nOptions & kYFromIndex) ? 0 : n + 1, (m_nOptions & kAllVisible) ? 0 : n,
        (m_nOptions & kOneColour) ? 0 : n,
    };
    int former[kGroupCount];
    // Starts after the range group, whose size SetFixedRanges decides.
    for (int g = kXGroup; g < kGroupCount; ++g)
    {
        // The first entry to fill. Going from 3 to 5 segments keeps X entries 0 to 3 with their
        // variables and fills 4 and 5. Going from 5 to 3 gives the range 4 to 3, which HoldRange
        // rejects, so nothing is overwritten. With refillAll the fill starts at 0 and unbinds
        // every entry.
        former[g] = refillAll ? 0 : std::min(m_groups[g].Size(), sizes[g]);
        m_groups[g].Resize(sizes[g]);
    }
    m_nSegments = n;
    FillRandomX(former[kXGroup], sizes[kXGroup] - 1);
    FillRandomY(former[kYGroup], sizes[kYGroup] - 1);
    FillRandomVisibility(former[kVisibilityGroup], sizes[kVisibilityGroup] - 1);
    FillRandomColours(former[kColourGroup], sizes[kColourGroup] - 1);
}

namespace
{
// Switches a group off (emptied) or on (sized and filled) with its option bit.
template <class Fill>
void SwitchGroup(CGraphXY::VarGroup& group, WORD& options, WORD bit, BOOL off, int size, Fill fill)
{
    // Setting the state a group already has must change nothing, or its names and variables would
    // be lost.
    if (((options & bit) != 0) == (off != FALSE))
        return;
    if (off)
    {
        // Names, variables and values go with the entries; switching the group on again starts
        // with unnamed entries and new preview data.
        group.Resize(0);
        options |= bit;
    }
    else
    {
        options &= static_cast<WORD>(~bit);
        // The size comes before the fill, as the fill functions leave an empty group untouched.
        group.Resize(size);
        fill(0, size - 1);
    }
}
} // namespace

// Without X entries, Draw spreads the points evenly over the width by their index; SetYFromIndex
// does the same over the height.
void CGraphXY::SetXFromIndex(BOOL on)
{
    SwitchGroup(m_groups[kXGroup], m_nOptions, kXFromIndex, on, m_nSegments + 1,
                [this](int from, int to) { FillRandomX(from, to); });
}

void CGraphXY::SetYFromIndex(BOOL on)
{
    SwitchGroup(m_groups[kYGroup], m_nOptions, kYFromIndex, on, m_nSegments + 1,
                [this](int from, int to) { FillRandomY(from, to); });
}

// While the group is off, Draw takes every segment as visible.
void CGraphXY::SetNoVisibility(BOOL on)
{
    SwitchGroup(m_groups[kVisibilityGroup], m_nOptions, kAllVisible, on, m_nSegments,
                [this](int from, int to) { FillRandomVisibility(from, to); });
}

// While the group is off, each segment is drawn in m_lineColour.
void CGraphXY::SetSingleColour(BOOL on)
{
    SwitchGroup(m_groups[kColourGroup], m_nOptions, kOneColour, on, m_nSegments,
                [this](int from, int to) { FillRandomColours(from, to); });
}

void CGraphXY::SetFixedRanges(BOOL fixedX, BOOL fixedY)
{
    VarGroup& range = m_groups[kRangeGroup];
    // One entry holds just the enable variable; five add the two limits of both axes. All four
    // limit entries exist even when only one axis is variable, so that the entry numbers stay the
    // same.
    range.Resize(fixedX && fixedY ? 1 : 5);
    for (int i = 0; i < range.Size(); ++i)
    {
        // Every call unbinds the whole group, the enable variable included, even if the options do
        // not change. Names of remaining entries are kept, and the limits used for drawing, m_minX
        // to m_maxY, are not touched.
        range.vars[i] = nullptr;
        range.values[i] = 1;
        range.valid[i] = 1;
    }
    m_nOptions = static_cast<WORD>((m_nOptions & ~(kXFixed | kYFixed)) | (fixedX ? kXFixed : 0) |
                                   (fixedY ? kYFixed : 0));
}

// Returns TRUE if the validity or the value of at least one entry changed, which tells Refresh's
// caller whether the picture is out of date.
BOOL CGraphXY::ReadVariables(VarGroup& group, int from, int to)
{
    if (!HoldRange(group.Size(), from, to))
        return FALSE;
    const bool isLong = GetValueType() == kTypeLong;
    BOOL changed = FALSE;
    for (int i = from; i <= to; ++i)
    {
        CArgLFBase* variable = group.vars[i];
        // An unbound entry of a group in use has no value.
        const BYTE valid = ValueStateOf(variable) == 0 ? 1 : 0;
        // A change of validity counts by itself, because it can make a segment appear or vanish
        // while the value stays the same.
        if (valid != group.valid[i])
        {
            group.valid[i] = valid;
            changed = TRUE;
        }
        // An invalid entry keeps its last value, and its variable is not asked for one.
        if (!valid)
            continue;
        const DWORD value =
            isLong ? static_cast<DWORD>(variable->GetLong()) : std::bit_cast<DWORD>(variable->GetFloat());
        // Floats are compared as bits, so a NaN that stays the same does not count as a change at
        // every refresh.
        if (value != group.values[i])
        {
            group.values[i] = value;
            changed = TRUE;
        }
    }
    return changed;
}

// ---- Variable slots ----

BOOL CGraphXY::MapVarSlot(int slot, VarGroup*& group, int& entry)
{
    // Slots number the variables in use without gaps: the enable variable, X, Y, colour,
    // visibility, then the limits of the variable axes. With 2 segments, all groups on and both
    // axes variable, X has slots 1 to 3, Y 4 to 6, colour 7 and 8, visibility 9 and 10, MinX and
    // MaxX 11 and 12, MinY and MaxY 13 and 14. GetVarCount and FillVarNames must keep to the same
    // order and number.
    if (slot < 0)
        return FALSE;
    if (slot == 0)
    {
        group = &m_groups[kRangeGroup];
        entry = kEnableEntry;
        return TRUE;
    }
    slot -= 1;
    // Colour comes before visibility here, unlike in the group numbers.
    for (int g : {kXGroup, kYGroup, kColourGroup, kVisibilityGroup})
    {
        const int size = m_groups[g].Size();
        if (slot < size)
        {
            group = &m_groups[g];
            entry = slot;
            return TRUE;
        }
        // The slot becomes relative to the next group. An emptied group takes no slots, so all
        // later numbers move down when one is switched off.
        slot -= size;
    }
    VarGroup& range = m_groups[kRangeGroup];
    if (range.Size() < 5)
        return FALSE;
    // A fixed axis takes no slots either: with X fixed, the example above has MinY at slot 11.
    const bool xVariable = !(m_nOptions & kXFixed);
    const bool yVariable = !(m_nOptions & kYFixed);
    if (xVariable)
    {
        if (slot < 2)
        {
            group = &range;
            // Reaches the upper limit with slot 1, so its entry has to follow the lower limit's
            // directly; the same holds for Y below.
            entry = kMinXEntry + slot;
            return TRUE;
        }
        slot -= 2;
    }
    if (yVariable && slot < 2)
    {
        group = &range;
        entry = kMinYEntry + slot;
        return TRUE;
    }
    return FALSE;
}

// Null means that there is no such slot; a slot without a name gives an empty string.
const char* CGraphXY::GetVarName(int index)
{
    VarGroup* group = nullptr;
    int entry = 0;
    return MapVarSlot(index, group, entry) ? group->names.GetAt(entry).GetString() : nullptr;
}

CArgLFBase* CGraphXY::GetVar(int index)
{
    VarGroup* group = nullptr;
    int entry = 0;
    return MapVarSlot(index, group, entry) ? group->vars[static_cast<std::size_t>(entry)] : nullptr;
}

// Only the pointer is stored. The entry's value and validity stay as they were until ReadVariables
// reads the new variable.
void CGraphXY::SetVar(int index, CArgLFBase* variable)
{
    VarGroup* group = nullptr;
    int entry = 0;
    if (MapVarSlot(index, group, entry))
        group->vars[static_cast<std::size_t>(entry)] = variable;
}

void CGraphXY::SetVarName(int index, const char* name)
{
    VarGroup* group = nullptr;
    int entry = 0;
    if (MapVarSlot(index, group, entry))
        group->names.SetAt(entry, name ? name : "");
}

// One more than the last slot MapVarSlot accepts: 1 + 3 + 3 + 2 + 2 + 4 = 15 for its example of 2
// segments.
int CGraphXY::GetVarCount()
{
    int count = 1 + m_groups[kXGroup].Size() + m_groups[kYGroup].Size() + m_groups[kColourGroup].Size() +
                m_groups[kVisibilityGroup].Size();
    if (m_groups[kRangeGroup].Size() >= 5)
    {
        if (!(m_nOptions & kXFixed))
            count += 2;
        if (!(m_nOptions & kYFixed))
            count += 2;
    }
    return count;
}

int CGraphXY::GetMainVarIndex(POINT)
{
    // Slot 1 is the first X variable, or the first Y variable when X comes from the index.
    return 1;
}

CArgLFBase* CGraphXY::GetMainVar(POINT)
{
    return GetVar(1);
}

int CGraphXY::GetValueState()
{
    return 0;
}

int CGraphXY::HasEnableVar()
{
    return 1;
}

// Adds the lines in the slot order of MapVarSlot, so in an empty, unsorted combo box the line
// number is the slot number.
void CGraphXY::FillVarNames(CComboBox* combo)
{
    CString enableText;
    enableText.LoadString(IDS_ENABLE_VARIABLE);
    combo->AddString(enableText);
    // Indexed by group number; the range group has no format because the loop does not visit it.
    static const char* const kFormats[] = {nullptr, "X_%d", "Y_%d", "Vis_%d", "Col_%d"};
    for (int g : {kXGroup, kYGroup, kColourGroup, kVisibilityGroup})
        for (int i = 0; i < m_groups[g].Size(); ++i)
        {
            CString line;
            line.Format(kFormats[g], i);
            combo->AddString(line);
        }
    if (m_groups[kRangeGroup].Size() < 5)
        return;
    if (!(m_nOptions & kXFixed))
    {
        combo->AddString("MinX");
        combo->AddString("MaxX");
    }
    if (!(m_nOptions & kYFixed))
    {
        combo->AddString("MinY");
        combo->AddString("MaxY");
    }
}

// ---- Copies and the object's traits ----

void CGraphXY::CopyFrom(const CKisRect* other)
{
    // The cast also gives null for an object of another class, and then nothing is copied.
    const auto* graph = dynamic_cast<const CGraphXY*>(other);
    if (!graph || graph == this)
        return;
    CopyGraphFields(*graph);
    CopyBaseFrom(*graph);
}

CKisRect* CGraphXY::Clone() const
{
    return new CGraphXY(*this);
}

void CGraphXY::SetRect(const RECT& rect)
{
    CKisRect::SetRect(rect);
    // m_plot is derived from m_rect and must follow each change of it.
    RecalcPlotRect();
}

void CGraphXY::RecalcPlotRect()
{
    // Thick lines reach beyond m_rect, so the area to repaint is larger: a width of 3 adds 2 on
    // each side, and a width of 1 adds nothing.
    const int grow = m_nLineWidth - 1;
    m_plot = RECT{m_rect.left - grow, m_rect.top - grow, m_rect.right + grow, m_rect.bottom + grow};
}

RECT* CGraphXY::GetRect()
{
    // The grown rectangle, not m_rect, which Draw uses for the scales and the background.
    return &m_plot;
}

RECT* CGraphXY::GetRepaintRect()
{
    return &m_plot;
}

BOOL CGraphXY::IsDynamic()
{
    return TRUE;
}

BOOL CGraphXY::IsOperable()
{
    return (m_nOptions & kOperable) != 0;
}

int CGraphXY::GetCursorId(POINT)
{
    return 1;
}

BOOL CGraphXY::IsResizable()
{
    return TRUE;
}

int CGraphXY::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CGraphXYPropDlg>(*this, parent, mode);
}

int CGraphXY::GetTypeId() const
{
    return kTypeId;
}

void CGraphXY::RecalcMetrics() {}

BOOL CGraphXY::NeedsRecalcMetrics() const
{
    return TRUE;
}

BOOL CGraphXY::AllowsNumericValue()
{
    return TRUE;
}

BOOL CGraphXY::AllowsVarSwitch()
{
    return TRUE;
}

BOOL CGraphXY::IsEnabled()
{
    // This entry exists in both layouts of the range group, so no size test is needed.
    return IsEnabledBy(m_groups[kRangeGroup].vars[kEnableEntry]);
}

void CGraphXY::GetValueText(CArgLFBase* variable, CString& text)
{
    text.Empty();
    if (ValueStateOf(variable) != 0)
        return;
    if (GetValueType() == kTypeFloat)
        text.Format("%g", static_cast<double>(variable->GetFloat()));
    else
        text.Format("%ld", static_cast<long>(variable->GetLong()));
}

// ---- Run time ----

void CGraphXY::ResetRuntimeState(COnePage*)
{
    // With every entry invalid, no value from before is drawn, and the next Refresh reports a
    // change for each variable it finds valid.
    for (VarGroup& group : m_groups)
        std::fill(group.valid.begin(), group.valid.end(), 0);
}

// Marks every entry as valid without reading a variable, so Draw shows the values the entries hold
// at the time.
void CGraphXY::InvalidateCache()
{
    for (VarGroup& group : m_groups)
        std::fill(group.valid.begin(), group.valid.end(), 1);
}

BOOL CGraphXY::Refresh()
{
    BOOL changed = FALSE;
    // Uses |= rather than a short-circuiting test, so that the remaining groups are still read
    // after a change has been found.
    for (int g : {kXGroup, kYGroup, kVisibilityGroup, kColourGroup})
        changed |= ReadVariables(m_groups[g], 0, m_groups[g].Size() - 1);
    VarGroup& range = m_groups[kRangeGroup];
    if (range.Size() >= 5)
    {
        if (!(m_nOptions & kXFixed))
        {
            changed |= ReadVariables(range, kMinXEntry, kMaxXEntry);
            // An invalid limit leaves the last good one in place; Draw looks at the validity first
            // and plots nothing until both limits of a variable axis are valid.
            if (range.valid[kMinXEntry])
                m_minX = range.values[kMinXEntry];
            if (range.valid[kMaxXEntry])
                m_maxX = range.values[kMaxXEntry];
        }
        if (!(m_nOptions & kYFixed))
        {
            changed |= ReadVariables(range, kMinYEntry, kMaxYEntry);
            if (range.valid[kMinYEntry])
                m_minY = range.values[kMinYEntry];
            if (range.valid[kMaxYEntry])
                m_maxY = range.values[kMaxYEntry];
        }
    }
    return changed;
}

// ---- Stored form ----

void CGraphXY::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Only the names of the variables are stored. Values, validity and pointers are not, so a
        // loaded graph starts with preview data. The reading part must take the fields in exactly
        // this order and width.
        for (VarGroup& group : m_groups)
            group.names.Serialize(ar);
        m_colours.Serialize(ar);
        ar << static_cast<DWORD>(m_lineColour) << static_cast<DWORD>(m_background)
           << static_cast<DWORD>(m_frameColour);
        ar << static_cast<LONG>(m_nPenStyle) << static_cast<LONG>(m_nLineWidth)
           << static_cast<LONG>(m_nSegments);
        ar << m_nOptions << m_minX << m_minY << m_maxX << m_maxY;
        return;
    }
    // Read into a new graph first, so that a damaged record leaves this one as it was.
    CGraphXY read;
    for (VarGroup& group : read.m_groups)
    {
        group.names.Serialize(ar);
        RequireStoredTexts(ar, group.names);
        // Brings the other arrays to the number of names read, so that the group is parallel again
        // before it is fitted to the segment count.
        group.Resize(group.names.GetSize());
    }
    read.m_colours.Serialize(ar);
    DWORD line = 0, background = 0, frame = 0;
    LONG penStyle = 0, lineWidth = 0, segments = 0;
    ar >> line >> background >> frame >> penStyle >> lineWidth >> segments;
    ar >> read.m_nOptions >> read.m_minX >> read.m_minY >> read.m_maxX >> read.m_maxY;
    // Counts that size every group and the colour table come from the file: out of their
    // ranges the record is damaged.
    if (segments < 1 || segments > kMaxSegments || read.m_colours.GetSize() < 1 ||
        read.m_colours.GetSize() > kMaxColours)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    read.m_lineColour = line;
    read.m_background = background;
    read.m_frameColour = frame;
    // A pen style or line width out of range is replaced and the record still accepted, unlike the
    // counts above.
    read.m_nPenStyle = penStyle >= 0 && penStyle <= 4 ? penStyle : 0;
    read.m_nLineWidth = std::clamp<LONG>(lineWidth, 1, kMaxLineWidth);
    if ((read.m_nOptions & kTypeMask) != kTypeFloat)
        read.m_nOptions = static_cast<WORD>((read.m_nOptions & ~kTypeMask) | kTypeLong);
    // Both coordinates from the index would leave no points.
    if ((read.m_nOptions & kXFromIndex) && (read.m_nOptions & kYFromIndex))
        read.m_nOptions &= static_cast<WORD>(~kYFromIndex);
    // Has to follow the corrections of the options, because the group sizes depend on them. With 3
    // segments, 6 stored X names are cut to 4, and missing names become empty.
    read.SetSegmentCount(segments, TRUE);
    read.SetFixedRanges((read.m_nOptions & kXFixed) != 0, (read.m_nOptions & kYFixed) != 0);
    // CopyGraphFields takes over m_plot as well, so the temporary graph needs this graph's
    // rectangle to calculate it from.
    read.m_rcDesign = m_rcDesign;
    read.m_rect = m_rect;
    read.RecalcPlotRect();
    // The first change to this graph's own fields: an exception on the way here leaves them alone.
    CopyGraphFields(read);
}

// ---- Drawing ----

COLORREF CGraphXY::SegmentColour(int i) const
{
    const VarGroup& colours = m_groups[kColourGroup];
    // A segment without an entry of its own falls back to the line colour.
    if ((m_nOptions & kOneColour) || i < 0 || i >= colours.Size())
        return m_lineColour;
    const DWORD bits = colours.values[static_cast<std::size_t>(i)];
    const double value = ValueOf(bits);
    if (m_nOptions & kColourIndex)
    {
        const int count = m_colours.GetSize();
        if (count == 0)
            return 0;
        // No number is the first entry; others are held to the table.
        const double index = std::isnan(value) ? 0.0 : std::clamp(std::trunc(value), 0.0, count - 1.0);
        return m_colours.GetAt(static_cast<int>(index)) & 0xFFFFFF;
    }
    if (!std::isfinite(value))
        return 0;
    // Out-of-range numbers go to the nearest colour value: -5 gives 0 and 1e9 gives 0xFFFFFF.
    return static_cast<COLORREF>(std::clamp(std::trunc(value), 0.0, 16777215.0));
}

BOOL CGraphXY::ClipSegment(double x1, double y1, double x2, double y2, double width, double height,
                           POINT& first, POINT& second)
{
    // Strictly inside: a point on the border counts as outside and is found by the edge tests
    // below.
    auto inside = [&](double x, double y) { return 0 < x && x < width && 0 < y && y < height; };
    const bool in1 = inside(x1, y1);
    const bool in2 = inside(x2, y2);
    struct Found
    {
        // The position along the segment, 0 at its first point and 1 at its second; it restores
        // the direction at the end.
        double t, x, y;
    };
    Found found[2]{};
    int count = 0;
    // A segment through a corner meets two edges at the same point; dropping the repeat leaves
    // room for the real second end.
    auto add = [&](double t, double x, double y) {
        for (int k = 0; k < count; ++k)
            if (found[k].x == x && found[k].y == y)
                return;
        if (count < 2)
            found[count++] = Found{t, x, y};
    };
    if (!(in1 && in2))
    {
        // Both points beyond the same side means no contact. The comparisons are strict, so a
        // segment that runs along an edge goes on to the tests.
        if ((y1 > height && y2 > height) || (y1 < 0 && y2 < 0) || (x1 > width && x2 > width) ||
            (x1 < 0 && x2 < 0))
            return FALSE;
    }
    if (in1)
        add(0, x1, y1);
    if (in2)
        add(1, x2, y2);
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // Top, bottom, left, right: each crossing within the edge's length, or the part of the
    // segment that lies on the edge's line.
    auto horizontal = [&](double edge) {
        if (count == 2)
            return;
        // A parallel segment has no single crossing, and the division by dy below would be by
        // zero. It counts only if it lies on the edge, with the part between the corners.
        if (dy == 0)
        {
            if (y1 != edge)
                return;
            const double lo = std::max(std::min(x1, x2), 0.0);
            const double hi = std::min(std::max(x1, x2), width);
            if (lo > hi)
                return;
            // Keeps the ends in the segment's own direction, so that t rises from a to b. From x =
            // -50 to 50 along an edge, the part 0 to 50 gets t = 0.5 and 1.
            const bool forward = x2 >= x1;
            const double a = forward ? lo : hi;
            const double b = forward ? hi : lo;
            add(dx == 0 ? 0 : (a - x1) / dx, a, edge);
            add(dx == 0 ? 1 : (b - x1) / dx, b, edge);
            return;
        }
        const double t = (edge - y1) / dy;
        if (t < 0 || t > 1)
            return;
        const double x = x1 + t * dx;
        if (x >= 0 && x <= width)
            add(t, x, edge);
    };
    auto vertical = [&](double edge) {
        if (count == 2)
            return;
        if (dx == 0)
        {
            if (x1 != edge)
                return;
            const double lo = std::max(std::min(y1, y2), 0.0);
            const double hi = std::min(std::max(y1, y2), height);
            if (lo > hi)
                return;
            const bool forward = y2 >= y1;
            const double a = forward ? lo : hi;
            const double b = forward ? hi : lo;
            add(dy == 0 ? 0 : (a - y1) / dy, edge, a);
            add(dy == 0 ? 1 : (b - y1) / dy, edge, b);
            return;
        }
        const double t = (edge - x1) / dx;
        if (t < 0 || t > 1)
            return;
        const double y = y1 + t * dy;
        if (y >= 0 && y <= height)
            add(t, edge, y);
    };
    if (!(in1 && in2))
    {
        horizontal(height);
        horizontal(0);
        vertical(0);
        vertical(width);
    }
    // Fewer than two different points means a miss, a mere touch of a corner, or a segment of no
    // length.
    if (count < 2)
        return FALSE;
    // Points are found in the order of the tests, not along the segment. In a plot of 100 by 50,
    // (-50, 25) to (50, 25) first finds its inner end with t = 1, then the left edge at (0, 25)
    // with t = 0.5; the swap makes it run from 0 to 50.
    if (found[1].t < found[0].t)
        std::swap(found[0], found[1]);
    // Truncation after adding 0.4999 rounds to the nearest pixel, with an exact half going down:
    // 10.5 becomes 10 and 10.6 becomes 11. This works because clipped coordinates are not
    // negative.
    auto round = [](double v) { return static_cast<LONG>(v + 0.4999); };
    first = POINT{round(found[0].x), round(found[0].y)};
    second = POINT{round(found[1].x), round(found[1].y)};
    return TRUE;
}

void CGraphXY::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    RECT r = m_rect;
    if (origin)
        r = RECT{r.left + origin->x, r.top + origin->y, r.right + origin->x, r.bottom + origin->y};
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    if (!(m_nOptions & kNoBackground))
    {
        CShareBrush brush(m_background & 0xFFFFFF);
        dc->FillRect(&r, &brush);
    }
    if (m_nOptions & kFrame)
    {
        CSharePen framePen(PS_SOLID, 1, m_frameColour & 0xFFFFFF);
        CPen* old = dc->SelectObject(&framePen);
        DrawRectFrame(dc, &r);
        // The former pen must be back in the device context before framePen goes out of scope.
        dc->SelectObject(old);
    }
    dc->SetBkMode(TRANSPARENT);

    const VarGroup& range = m_groups[kRangeGroup];
    const bool xVariable = !(m_nOptions & kXFixed) && range.Size() >= 5;
    const bool yVariable = !(m_nOptions & kYFixed) && range.Size() >= 5;
    // An unknown limit leaves no scale, and equal limits would divide by zero below. Only the
    // background and the frame are shown then.
    if ((xVariable && (!range.valid[kMinXEntry] || !range.valid[kMaxXEntry])) ||
        (yVariable && (!range.valid[kMinYEntry] || !range.valid[kMaxYEntry])) || m_maxX == m_minX ||
        m_maxY == m_minY)
        return;

    const bool xIndex = (m_nOptions & kXFromIndex) != 0;
    const bool yIndex = (m_nOptions & kYFromIndex) != 0;
    const VarGroup& xs = m_groups[kXGroup];
    const VarGroup& ys = m_groups[kYGroup];
    const int points = xIndex ? ys.Size() : xs.Size();
    // A coordinate from the index divides by points - 1 and so needs two points. If both came from
    // the index, points would be 0 and nothing would be plotted.
    if (points >= 2 || (!xIndex && !yIndex))
    {
        const double minX = ValueOf(m_minX);
        const double minY = ValueOf(m_minY);
        // Pixels per unit: a width of 200 over the range 0 to 50 gives 4, while 5 points by index
        // lie 200 / 4 = 50 pixels apart.
        const double sx = xIndex ? double(width) / (points - 1) : width / (ValueOf(m_maxX) - minX);
        const double sy = yIndex ? double(height) / (points - 1) : height / (ValueOf(m_maxY) - minY);
        const VarGroup& visible = m_groups[kVisibilityGroup];
        const VarGroup& colours = m_groups[kColourGroup];
        const bool visibilityOn = !(m_nOptions & kAllVisible);
        const bool coloursOn = !(m_nOptions & kOneColour);
        const bool xSum = (m_nOptions & kXCumulative) && !xIndex;
        const bool ySum = (m_nOptions & kYCumulative) && !yIndex;

        CSharePen common;
        CSharePen segmentPen;
        COLORREF segmentColour = 0;
        bool haveSegmentPen = false;
        CPen* oldPen = nullptr;
        if (!coloursOn)
        {
            common.CreatePen(m_nPenStyle, m_nLineWidth, m_lineColour & 0xFFFFFF);
            oldPen = dc->SelectObject(&common);
        }
        else
            oldPen = dc->GetCurrentPen();

        // Thin solid segments that follow each other unbroken are drawn as one polyline: the same
        // pixels as a move and a line each (wide or patterned pens would join or dash across).
        const bool gather = m_nLineWidth == 1 && m_nPenStyle == 0;
        std::vector<POINT> chain;
        auto flush = [&] {
            if (chain.size() >= 2)
                dc->Polyline(chain.data(), static_cast<int>(chain.size()));
            // Polyline does not move the current position, so it is set to where a move and a line
            // would have left it.
            if (!chain.empty())
                dc->MoveTo(chain.back());
            chain.clear();
        };

        // Running sums of longs in 64 bits; of floats in doubles.
        double sumX = 0;
        double sumY = 0;
        double prevX = 0;
        double prevY = 0;
        bool prevValid = false;
        const int count = std::min(points, xIndex ? points : xs.Size());
        for (int i = 0; i < count; ++i)
        {
            double x = 0;
            bool valid = true;
            if (xIndex)
                x = i * sx;
            else
            {
                double v = ValueOf(xs.values[static_cast<std::size_t>(i)]);
                const bool ok = xs.valid[static_cast<std::size_t>(i)] != 0;
                if (xSum)
                {
                    // Without this step all later sums are unknown, so the curve ends here. An
                    // invalid entry of a plain coordinate only removes the segments that touch it.
                    if (!ok)
                        break;
                    // The entries 10, 5 and -3 give the positions 10, 15 and 12.
                    sumX += v;
                    v = sumX;
                }
                x = (v - minX) * sx;
                valid = valid && ok;
            }
            double y = 0;
            if (yIndex)
                y = i * sy;
            else
            {
                if (i >= ys.Size())
                    break;
                double v = ValueOf(ys.values[static_cast<std::size_t>(i)]);
                const bool ok = ys.valid[static_cast<std::size_t>(i)] != 0;
                if (ySum)
                {
                    if (!ok)
                        break;
                    sumY += v;
                    v = sumY;
                }
                y = (v - minY) * sy;
                valid = valid && ok;
            }
            // A coordinate that is no finite number has no place in the plot.
            valid = valid && std::isfinite(x) && std::isfinite(y);
            // Segment i - 1 joins the points i - 1 and i and needs both, so its visibility and
            // colour are at index i - 1.
            if (i >= 1 && valid && prevValid)
            {
                const std::size_t s = static_cast<std::size_t>(i - 1);
                bool shown = true;
                // A visibility or colour without a valid value hides the segment just as a
                // visibility of 0 does.
                if (visibilityOn)
                    shown = s < visible.valid.size() && visible.valid[s] && ValueOf(visible.values[s]) != 0.0;
                if (coloursOn)
                    shown = shown && s < colours.valid.size() && colours.valid[s];
                POINT a{};
                POINT b{};
                if (shown && ClipSegment(prevX, prevY, x, y, width, height, a, b))
                {
                    if (coloursOn)
                    {
                        const COLORREF colour = SegmentColour(i - 1);
                        if (!haveSegmentPen || colour != segmentColour)
                        {
                            // The gathered points belong to the former colour and must be drawn
                            // before its pen goes.
                            flush();
                            // A pen that is still selected cannot be deleted, so the original one
                            // takes its place first.
                            dc->SelectObject(oldPen);
                            segmentPen.DeleteObject();
                            segmentPen.CreatePen(m_nPenStyle, m_nLineWidth, colour);
                            dc->SelectObject(&segmentPen);
                            segmentColour = colour;
                            haveSegmentPen = true;
                        }
                    }
                    // Plot coordinates grow upwards from the lower edge, device coordinates
                    // downwards: with r.bottom at 150, a height of 30 becomes 120.
                    const POINT from{r.left + a.x, r.bottom - a.y};
                    const POINT to{r.left + b.x, r.bottom - b.y};
                    if (!gather)
                    {
                        dc->MoveTo(from);
                        dc->LineTo(to);
                    }
                    else
                    {
                        // A segment that starts where the last one ended continues its stretch.
                        if (chain.empty() || chain.back().x != from.x || chain.back().y != from.y)
                        {
                            // A gap, a hidden segment or a clipped end breaks the stretch; what
                            // has been gathered is drawn and a new one begins.
                            flush();
                            chain.push_back(from);
                        }
                        chain.push_back(to);
                    }
                }
            }
            // The unclipped position is kept, also outside the plot, so that the next segment
            // enters at the right place and slope.
            prevX = x;
            prevY = y;
            prevValid = valid;
        }
        // Draws the last stretch while its pen is still selected.
        flush();
        dc->SelectObject(oldPen);
    }
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}
