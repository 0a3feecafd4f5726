// The trend graph: construction and copies, variable slots, the stored record by file
// version, and the settings it keeps consistent (curve count, time settings).
#include "korvo/objects/FullGraph.h"

#include "korvo/objects/GraphTimeSource.h"
#include "korvo/objects/GraphTimes.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/MyArrays.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "platform/base/Archive.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_SERIAL_EXPLICIT(CFullGraph, CKisRect, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kNamesVersion = 251;       // names in the record (read when V > 250)
constexpr int kCurvesVersion = 252;      // several curves (item 5 below it)
constexpr int kLimitsVersion = 235;      // limit colours and switches (V > 234)
constexpr int kSkippedWordEnd = 321;     // a skipped word for 234 < V < 321
constexpr int kLayersVersion = 255;      // layers and current curve (V > 254)
constexpr int kOptionsByteVersion = 316; // the whole top byte is the options byte
constexpr int kUnitStringVersion = 335;  // unit text as a string
constexpr int kViewOptionsVersion = 338; // view options
// Font number announcing that a font record follows the unit text.
constexpr WORD kInlineFont = 0xFFFF;
constexpr int kOldUnitBytes = 7;

void LogLine(const char* text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}
} // namespace

// Starts with one curve. Curves and dividers have one entry per curve; names and variables have
// one more, as slot 0 is the enabling variable and slot 1 the first curve. SetCurveCount and
// Serialize keep to these sizes.
CFullGraph::CFullGraph() : m_pXAxis(new CXAxis), m_pYAxis(new CYAxis)
{
    m_pXAxis->m_pOwner = this;
    m_pYAxis->m_pOwner = this;
    m_curves.Add(0x000000FF);
    m_dividers.Add(1);
    m_names.SetSize(2);
    m_vars.assign(2, nullptr);
    m_legend.push_back(RECT{0, 0, 0, 0});
}

// The history base starts fresh, and the copy gets axes of its own that CopyGraphSettings then
// fills, so no two graphs delete the same axis.
CFullGraph::CFullGraph(const CFullGraph& other)
    : CKisRect(other), ArchiveHistoryGraph(), m_pXAxis(new CXAxis), m_pYAxis(new CYAxis)
{
    m_pXAxis->m_pOwner = this;
    m_pYAxis->m_pOwner = this;
    CopyGraphSettings(other);
}

CFullGraph::~CFullGraph()
{
    // Copies made for a past window are the graph's own, whoever forgot to release them.
    ReleaseHistoryVariables();
    DeleteBuffers();
    delete m_pXAxis;
    delete m_pYAxis;
}

void CFullGraph::CopyGraphSettings(const CFullGraph& other)
{
    if (&other == this)
        return;
    m_curves.Copy(other.m_curves);
    m_dividers.Copy(other.m_dividers);
    m_layoutFlags = other.m_layoutFlags;
    m_textColour = other.m_textColour;
    m_boxColour = other.m_boxColour;
    m_backColour = other.m_backColour;
    m_frameColour = other.m_frameColour;
    m_gridColour = other.m_gridColour;
    m_plotColour = other.m_plotColour;
    m_boxFrameColour = other.m_boxFrameColour;
    m_innerLimitColour = other.m_innerLimitColour;
    m_outerLimitColour = other.m_outerLimitColour;
    std::copy(std::begin(other.m_limits), std::end(other.m_limits), std::begin(m_limits));
    m_limitLow = other.m_limitLow;
    m_limitHigh = other.m_limitHigh;
    std::copy(std::begin(other.m_limitSwitches), std::end(other.m_limitSwitches),
              std::begin(m_limitSwitches));
    m_limitsPresent = other.m_limitsPresent;
    m_gridLayer = other.m_gridLayer;
    m_currentCurve = other.m_currentCurve;
    m_limitLayer = other.m_limitLayer;
    m_gridFirst = other.m_gridFirst;
    m_limitZones = other.m_limitZones;
    m_nFont = other.m_nFont;
    m_boxFrameStyle = other.m_boxFrameStyle;
    m_plot = other.m_plot;
    m_timeBox = other.m_timeBox;
    m_toolStrip = other.m_toolStrip;
    m_legend = other.m_legend;
    m_legendWidth = other.m_legendWidth;
    m_span = other.m_span;
    m_shift = other.m_shift;
    m_interval = other.m_interval;
    m_cursorOffset = other.m_cursorOffset;
    m_options = other.m_options;
    m_viewOptions = other.m_viewOptions;
    m_lag = other.m_lag;
    // A copy holds no history copies, whatever the original does.
    m_runFlags = static_cast<BYTE>(other.m_runFlags & ~(kHistoryCopies | kFrozen));
    m_operation = other.m_operation;
    m_unitText = other.m_unitText;
    m_selected = other.m_selected;
    m_cursorIndex = other.m_cursorIndex;
    m_exactScale = other.m_exactScale;
    m_names.Copy(other.m_names);
    m_pYAxis->CopyFrom(*other.m_pYAxis);
    m_pXAxis->CopyFrom(*other.m_pXAxis);
    // Set again after copying, so that the axes refer to this graph and not to the one copied
    // from.
    m_pYAxis->m_pOwner = this;
    m_pXAxis->m_pOwner = this;
    // Variable pointers are not copied. Slots that remain keep this graph's pointers and added
    // slots are null; Clone and Serialize clear them all themselves.
    m_vars.resize(static_cast<std::size_t>(m_names.GetSize()), nullptr);
}

// ---- Variable slots ----

const char* CFullGraph::GetVarName(int index)
{
    return index >= 0 && index < m_names.GetSize() ? m_names.GetAt(index).GetString() : nullptr;
}

CArgLFBase* CFullGraph::GetVar(int index)
{
    return index >= 0 && index < static_cast<int>(m_vars.size()) ? m_vars[static_cast<std::size_t>(index)]
                                                                 : nullptr;
}

void CFullGraph::SetVar(int index, CArgLFBase* variable)
{
    if (index >= 0 && index < static_cast<int>(m_vars.size()))
        m_vars[static_cast<std::size_t>(index)] = variable;
}

void CFullGraph::SetVarName(int index, const char* name)
{
    if (index >= 0 && index < m_names.GetSize())
        m_names.SetAt(index, name ? name : "");
}

int CFullGraph::GetVarCount()
{
    return m_names.GetSize();
}

// Names slot 1, the first curve, whichever curve is selected; GetMainVarIndex does follow the
// selection.
void CFullGraph::SetMainVarName(const char* name)
{
    SetVarName(1, name);
}

int CFullGraph::GetMainVarIndex(POINT)
{
    const int last = m_names.GetSize() - 1;
    // m_selected counts curves from 0 and slots count them from 1. With three curves there are
    // four names: selection 0 gives slot 1, selection 2 gives slot 3, and 5 is held to 3. The
    // inner max keeps the upper bound from falling below the lower one, which std::clamp does not
    // allow.
    return std::clamp(m_selected + 1, 1, std::max(last, 1));
}

CArgLFBase* CFullGraph::GetMainVar(POINT point)
{
    return GetVar(GetMainVarIndex(point));
}

CString CFullGraph::GetSlotName(int slot)
{
    // Slot 1 onwards: the curves, numbered as the property dialog numbers them.
    return slot == 0 ? SlotNameText(IDS_SLOT_ENABLE) : SlotNameText(IDS_SLOT_CURVE, slot);
}

int CFullGraph::HasEnableVar()
{
    return 1;
}

void CFullGraph::CopyFrom(const CKisRect* other)
{
    // The cast gives null for a null pointer as well as for another kind of object, and both leave
    // this graph untouched.
    const auto* graph = dynamic_cast<const CFullGraph*>(other);
    if (!graph)
        return;
    CopyGraphSettings(*graph);
    CopyBaseFrom(*graph);
}

// The caller owns the result. It knows its variables by name alone until SetVar fills the slots.
CKisRect* CFullGraph::Clone() const
{
    auto* clone = new CFullGraph(*this);
    std::fill(clone->m_vars.begin(), clone->m_vars.end(), nullptr);
    return clone;
}

BOOL CFullGraph::IsDynamic()
{
    return TRUE;
}

BOOL CFullGraph::IsOperable()
{
    return TRUE;
}

// Number 0 is the graph's own font, 1 the Y axis's and 2 the X axis's; SetFont and GetFont must
// agree with this order.
int CFullGraph::GetFontCount() const
{
    return 3;
}

void CFullGraph::SetFont(int index, WORD number)
{
    if (index == 0)
        m_nFont = number;
    else if (index == 1)
        m_pYAxis->m_nFont = number;
    else if (index == 2)
        m_pXAxis->m_nFont = number;
}

WORD CFullGraph::GetFont(int index) const
{
    if (index == 0)
        return m_nFont;
    if (index == 1)
        return m_pYAxis->m_nFont;
    if (index == 2)
        return m_pXAxis->m_nFont;
    return 0;
}

int CFullGraph::GetTypeId() const
{
    return kTypeId;
}

BOOL CFullGraph::NeedsRecalcMetrics() const
{
    return TRUE;
}

BOOL CFullGraph::IsTrendGraph()
{
    return TRUE;
}

BOOL CFullGraph::AllowsVarSwitch()
{
    return FALSE;
}

RECT* CFullGraph::GetHotRect()
{
    return &m_plot;
}

RECT* CFullGraph::GetRepaintRect()
{
    return &m_repaint;
}

RECT* CFullGraph::GetRepaintClipRect()
{
    return &m_repaintClip;
}

RECT* CFullGraph::GetRepaintExtraRect()
{
    // The left edge doubles as the mark for no extra strip, which callers see as null.
    return m_repaintExtra.left == kNoStrip ? nullptr : &m_repaintExtra;
}

void CFullGraph::ResetRuntimeState(COnePage* page)
{
    // Saved on entering run time, so that InvalidateCache can put the same values back after they
    // have been changed.
    SaveTimeSettings();
    InitBuffers(PageTimeSourceOf(page));
}

// Counterpart of ResetRuntimeState: drops the buffers and history copies, unfreezes the graph,
// then returns to the saved time settings.
void CFullGraph::InvalidateCache()
{
    ClearBuffers();
    ReleaseHistoryVariables();
    m_runFlags &= static_cast<BYTE>(~kFrozen);
    RestoreTimeSettings();
}

void CFullGraph::SaveTimeSettings()
{
    m_savedDividers.Copy(m_dividers);
    m_savedSpan = m_span;
    m_savedShift = m_shift;
    m_savedInterval = m_interval;
    m_savedLag = m_lag;
    // Just this one bit of the options is saved, so restoring it leaves changes to the other
    // options in place.
    m_savedLagSwitch = static_cast<BYTE>(m_options & kSubtractLag);
}

void CFullGraph::RestoreTimeSettings()
{
    // Nothing was saved yet: the settings stay.
    if (m_savedDividers.GetSize() != m_curves.GetSize())
        return;
    m_dividers.Copy(m_savedDividers);
    m_span = m_savedSpan;
    m_shift = m_savedShift;
    m_interval = m_savedInterval;
    m_lag = m_savedLag;
    m_options = static_cast<BYTE>((m_options & ~kSubtractLag) | (m_savedLagSwitch & kSubtractLag));
}

// ---- Consistency ----

void CFullGraph::SetCurveCount(int n)
{
    n = std::clamp(n, 1, kMaxCurves);
    const int old = m_curves.GetSize();
    if (n < old)
    {
        m_curves.SetSize(n);
        m_dividers.SetSize(n);
    }
    else
    {
        const DWORD first = old > 0 ? m_curves.GetAt(0) : 0x000000FF;
        for (int i = old; i < n; ++i)
        {
            m_curves.Add(first);
            m_dividers.Add(1);
        }
    }
    m_names.SetSize(n + 1);
    m_vars.resize(static_cast<std::size_t>(n + 1), nullptr);
    // The current curve counts from 1, unlike m_selected, which counts from 0.
    if (m_currentCurve > n)
        m_currentCurve = static_cast<BYTE>(n);
    if (m_currentCurve < 1)
        m_currentCurve = 1;
    // When curves are removed, a layer above n - 1 moves down to it; otherwise the layer may be as
    // high as n. Going from four curves to two turns layer 4 into 1, while adding curves leaves it
    // as it is.
    if (m_gridLayer > n - 1 && n < old)
        m_gridLayer = static_cast<BYTE>(n - 1);
    if (m_limitLayer > n - 1 && n < old)
        m_limitLayer = static_cast<BYTE>(n - 1);
    m_gridLayer = static_cast<BYTE>(std::min<int>(m_gridLayer, n));
    m_limitLayer = static_cast<BYTE>(std::min<int>(m_limitLayer, n));
    if (m_selected >= n)
        m_selected = 0;
}

// Fits the time settings to each other and returns whether any of them was changed. The order
// matters: interval first, then span and shift, then the dividers that depend on both, and the lag
// last.
BOOL CFullGraph::NormaliseTimes(BOOL lagToo)
{
    const DWORD span = m_span;
    const DWORD interval = m_interval;
    const DWORD shift = m_shift;
    // An interval of 0 must be gone before the divisions further down.
    if (m_interval == 0 || m_interval > kMaxInterval)
        m_interval = std::clamp<DWORD>(m_interval, 1, kMaxInterval);
    unsigned s = m_span;
    unsigned i = m_interval;
    unsigned f = m_shift;
    FitGraphTimeSpan(s, i, f, kMaxSamples);
    m_span = s;
    m_interval = i;
    m_shift = f;
    BOOL changed = span != m_span || interval != m_interval || shift != m_shift;
    const unsigned samples = m_span / m_interval;
    // Taken as at least one sample, so the remainders below are defined; a shift below one
    // interval thereby forces the dividers to 1.
    const unsigned shiftSamples = std::max(1u, static_cast<unsigned>(m_shift / m_interval));
    for (int c = 0; c < m_dividers.GetSize(); ++c)
    {
        unsigned d = m_dividers.GetAt(c);
        const unsigned old = d;
        d = std::clamp(d, 1u, std::max(1u, std::min(samples / 2, shiftSamples)));
        // Lowers the divider until it divides both the span and the shift step evenly; 1 does so
        // at the latest. With 60 samples and 6 shift samples, divider 4 divides 60 but not 6, so
        // it becomes 3.
        while (d > 1 && (samples % d != 0 || shiftSamples % d != 0))
            --d;
        if (d != old)
        {
            m_dividers.SetAt(c, static_cast<WORD>(d));
            changed = TRUE;
        }
    }
    if (!lagToo)
        return changed;
    // The lag must stay below the interval: lag 5 with interval 5 becomes 4. With interval 1 it
    // becomes 0, which also switches the subtraction off below.
    if (m_lag >= m_interval)
    {
        m_lag = static_cast<BYTE>(std::min<DWORD>(m_interval - 1, 255));
        changed = TRUE;
    }
    if (m_lag == 0)
        m_options &= static_cast<BYTE>(~kSubtractLag);
    return changed;
}

// ---- Stored record ----

void CFullGraph::Serialize(CArchive& ar)
{
    // The base part comes first in the record, and for older versions it also supplies the name
    // used further down.
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_names.Serialize(ar);
        // Colours need 24 bits, so the top byte carries the options: colour 0x123456 with options
        // 0x05 is stored as 0x05123456. Storing uses the newest layout, so this branch must match
        // the order in which the reading part takes that version.
        ar << static_cast<DWORD>((m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_options) << 24));
        ar << static_cast<DWORD>((m_boxColour & 0xFFFFFF) |
                                 (static_cast<DWORD>(m_boxFrameStyle & 0x0F) << 24));
        ar << static_cast<DWORD>(m_backColour) << static_cast<DWORD>(m_frameColour)
           << static_cast<DWORD>(m_gridColour) << static_cast<DWORD>(m_plotColour)
           << static_cast<DWORD>(m_boxFrameColour);
        // The inline number would make the reader expect a font record that is not written here,
        // so 0 goes out instead.
        ar << static_cast<WORD>(m_nFont == kInlineFont ? 0 : m_nFont);
        ar << static_cast<const CObject*>(m_pYAxis);
        ar << static_cast<const CObject*>(m_pXAxis);
        ar << m_span << m_shift << m_interval;
        ar << m_unitText;
        // Bits 24 to 27 hold the four shown switches and 29 to 31 the three flags; bit 28 stays
        // clear. Limits 0 and 2 shown with zones on give the top byte 0x25. Other bits of a limit
        // switch are not stored.
        DWORD limitWord = m_innerLimitColour & 0xFFFFFF;
        for (int j = 0; j < 4; ++j)
            if (m_limitSwitches[j] & kLimitShown)
                limitWord |= 1u << (24 + j);
        if (m_limitZones)
            limitWord |= 1u << 29;
        if (m_gridFirst)
            limitWord |= 1u << 30;
        if (m_exactScale)
            limitWord |= 1u << 31;
        ar << limitWord << static_cast<DWORD>(m_outerLimitColour);
        m_curves.Serialize(ar);
        m_dividers.Serialize(ar);
        ar << m_gridLayer << m_limitLayer << m_currentCurve << m_lag << m_viewOptions;
        return;
    }

    const int version = GetProjectFileVersion();
    // Read into a new graph first, so that a damaged record leaves this one as it was.
    CFullGraph read;
    if (version >= kNamesVersion)
    {
        read.m_names.Serialize(ar);
        RequireStoredTexts(ar, read.m_names);
    }
    else
    {
        // The base part handed the main variable's name to this graph.
        read.m_names.Copy(m_names);
    }
    DWORD textWord = 0, boxWord = 0, back = 0, frame = 0, grid = 0, plot = 0, boxFrame = 0;
    ar >> textWord >> boxWord >> back;
    DWORD onlyCurve = 0x000000FF;
    // The single curve's value sits between the back and frame colours, so it must be read here,
    // although it is used only after the limits.
    if (version < kCurvesVersion)
        ar >> onlyCurve;
    ar >> frame >> grid >> plot >> boxFrame;
    WORD font = 0;
    ar >> font;
    // The axes the new graph made are replaced by those of the record.
    {
        // Both axes are read into owners before the old ones are deleted. If the second read
        // throws, the first axis is freed and the temporary graph still has its own pair.
        std::unique_ptr<CObject> yAxis(ReadOwnedObject(ar, RUNTIME_CLASS(CYAxis), FALSE));
        std::unique_ptr<CObject> xAxis(ReadOwnedObject(ar, RUNTIME_CLASS(CXAxis), FALSE));
        delete read.m_pYAxis;
        delete read.m_pXAxis;
        read.m_pYAxis = static_cast<CYAxis*>(yAxis.release());
        read.m_pXAxis = static_cast<CXAxis*>(xAxis.release());
        read.m_pYAxis->m_pOwner = &read;
        read.m_pXAxis->m_pOwner = &read;
    }
    ar >> read.m_span >> read.m_shift >> read.m_interval;
    if (version < kUnitStringVersion)
    {
        // One byte longer than the field and zeroed, so a text that fills all seven bytes is still
        // terminated.
        char unit[kOldUnitBytes + 1] = {};
        if (ar.Read(unit, kOldUnitBytes) != kOldUnitBytes)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        read.m_unitText = unit;
    }
    else
    {
        ar >> read.m_unitText;
    }
    RequireStoredText(ar, read.m_unitText);
    // The font record lies behind the unit text, so the number can be settled no earlier than
    // here.
    if (font == kInlineFont)
    {
        const LOGFONT inlineFont = ReadInlineFontRecord(ar, version);
        font = static_cast<WORD>(AddDocFont(inlineFont));
    }
    read.m_nFont = font;
    if (version >= kLimitsVersion)
    {
        DWORD limitWord = 0, outer = 0;
        ar >> limitWord >> outer;
        read.m_innerLimitColour = limitWord & 0xFFFFFF;
        read.m_outerLimitColour = outer & 0xFFFFFF;
        for (int j = 0; j < 4; ++j)
            read.m_limitSwitches[j] = (limitWord >> (24 + j)) & 1 ? kLimitShown : 0;
        // Before this version the three top bits are not taken over, and the temporary graph keeps
        // its defaults.
        if (version >= kLayersVersion)
        {
            read.m_limitZones = (limitWord >> 29) & 1;
            read.m_gridFirst = (limitWord >> 30) & 1;
            read.m_exactScale = (limitWord >> 31) & 1;
        }
        // The value has no use, but it must be consumed or everything behind it would be read from
        // the wrong place.
        if (version < kSkippedWordEnd)
        {
            DWORD skipped = 0;
            ar >> skipped;
        }
    }
    if (version >= kCurvesVersion)
    {
        read.m_curves.Serialize(ar);
        read.m_dividers.Serialize(ar);
    }
    else
    {
        read.m_curves.SetSize(1);
        read.m_curves.SetAt(0, onlyCurve);
        read.m_dividers.SetSize(1);
        read.m_dividers.SetAt(0, 1);
    }
    if (version >= kLayersVersion)
        ar >> read.m_gridLayer >> read.m_limitLayer >> read.m_currentCurve;
    // From this version the lag has a byte of its own; for older ones it is taken from the text
    // colour's top byte below.
    if (version >= kOptionsByteVersion)
        ar >> read.m_lag;
    if (version >= kViewOptionsVersion)
        ar >> read.m_viewOptions;

    const BYTE top = static_cast<BYTE>(textWord >> 24);
    read.m_textColour = textWord & 0xFFFFFF;
    if (version < kOptionsByteVersion)
    {
        // The older byte is shared: the low three bits are options, the high four the lag, and bit
        // 3 is dropped. 0x53 gives options 3 and lag 5.
        read.m_options = top & 0x07;
        read.m_lag = static_cast<BYTE>(top >> 4);
    }
    else
    {
        read.m_options = top;
    }
    read.m_boxColour = boxWord & 0xFFFFFF;
    read.m_boxFrameStyle = static_cast<BYTE>((boxWord >> 24) & 0x0F);
    // Four bits can hold 0 to 15, but styles above 3 fall back to 0.
    if (read.m_boxFrameStyle > 3)
        read.m_boxFrameStyle = 0;
    read.m_backColour = back;
    read.m_frameColour = frame;
    read.m_gridColour = grid;
    read.m_plotColour = plot;
    read.m_boxFrameColour = boxFrame;

    // Counts that size the rings and the slots come from the file: out of their ranges the
    // record is damaged.
    const int n = read.m_curves.GetSize();
    // Three curves need three dividers and four names. This must precede the clamps below, which
    // rely on n being at least 1.
    if (n < 1 || n > kMaxCurves || read.m_dividers.GetSize() != n || read.m_names.GetSize() != n + 1)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    read.m_vars.assign(static_cast<std::size_t>(n + 1), nullptr);
    read.m_currentCurve = static_cast<BYTE>(std::clamp<int>(read.m_currentCurve, 1, n));
    read.m_gridLayer = static_cast<BYTE>(std::min<int>(read.m_gridLayer, n));
    read.m_limitLayer = static_cast<BYTE>(std::min<int>(read.m_limitLayer, n));
    // Times out of range are fitted and logged instead of refusing the record. FALSE leaves the
    // lag and its switch as stored.
    if (read.NormaliseTimes(FALSE))
        LogLine(
            CString("Trend graph: span, interval, shift step or dividers out of their ranges were fitted (") +
            (read.m_names.GetSize() > 1 ? read.m_names.GetAt(1).GetString() : "") + ")");
    // Up to here the work went into the temporary graph. What the record does not hold, such as
    // the plot rectangle, the legend and the selection, now takes a new graph's defaults.
    CopyGraphSettings(read);
    // CopyGraphSettings keeps the pointers of slots that remain, but those belonged to the
    // previous names, so they are cleared.
    m_vars.assign(static_cast<std::size_t>(m_names.GetSize()), nullptr);
    m_layoutFlags = 0;
}
