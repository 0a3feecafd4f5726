// The multiple catch field: its binding, the changes caught over the records, its row texts,
// its stored form and its drawing.
#include "korvorep/items/CatchMult.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/CatchMultDlg.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/MomentText.h"
#include "korvorep/items/NumberFormat.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"

#include "korvo/util/StoredObjects.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"

// Compares the values of a list of named variables from record to record and keeps the changes as
// rows in parallel arrays. A binding method fills m_bound and m_watches from m_names;
// ProcessRecord then checks each bound variable against its watch, and AddRow appends the rows.
// The text methods read through ResultItem, so a field that shares results prints another field's
// rows in its own output mode and format. Binding has to come before the records; ClearResults
// drops rows and watches but keeps the binding.
IMPLEMENT_SERIAL_EXPLICIT(CCatchMult, CKisRect, 0)

namespace
{
constexpr int kModeByteVersion = 310;
constexpr int kMaskVersion = 314;
constexpr int kExtraFlagVersion = 317;
// In the first stored word bits 0 to 23 hold the text colour and bits 24 to 27 the value type, so
// the flags start at bit 28.
constexpr DWORD kTransparentBit = 1u << 28;
constexpr DWORD kAltFormatBit = 1u << 29;
} // namespace

CCatchMult::CCatchMult()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

CCatchMult::CCatchMult(const CCatchMult& other) : CKisRect(other)
{
    CopyFrom(&other);
    // CopyFrom makes the copy its own source only if the other field was its own. Here it is set
    // in either case, so a new copy reads the rows it holds itself.
    m_pResultSource = this;
}

CCatchMult::~CCatchMult() = default;

void CCatchMult::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Example: text colour 0x0000FF, value type 2 and transparent give 0x120000FF.
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_valueType & 0xF) << 24) |
                            (m_transparent ? kTransparentBit : 0) | (m_altFormat ? kAltFormatBit : 0);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26);
        // The order and the 16-bit sizes written here must match the reads in the loading half
        // below.
        ar << first << second << m_outputMode << static_cast<SHORT>(m_decimals)
           << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << static_cast<SHORT>(m_digits) << static_cast<SHORT>(m_fontIndex);
        // Index -1 marks a font described by m_logFont instead of a number; loading makes the same
        // test to know whether a description follows.
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
        ar.WriteCount(static_cast<DWORD>(m_names.size()));
        for (const CString& name : m_names)
            ar << name;
        ar << static_cast<BYTE>(m_useMask ? 1 : 0) << m_strMask << m_extraFlag;
        return;
    }
    const int version = GetReportFileVersion();
    // Loading fills locals and assigns the members only at the end, so a read that throws before
    // then leaves this class's members as they were.
    DWORD first = 0;
    DWORD second = 0;
    BYTE mode = 0;
    SHORT decimals = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    SHORT font = 0;
    ar >> first >> second;
    // Files before version 310 carry the output mode in bits 28 and 29 of the second word, so they
    // can only give modes 0 to 3.
    if (version >= kModeByteVersion)
        ar >> mode;
    else
        mode = static_cast<BYTE>((second >> 28) & 3);
    ar >> decimals >> height >> width >> digits >> font;
    LOGFONT logFont = m_logFont;
    if (font == -1)
        logFont = ReadStoredLogFont(ar, true);
    // Each name takes at least its length byte: a count beyond the bytes left is a damaged file,
    // not a reason to make that many names.
    const DWORD count = ar.ReadCount();
    ar.RequireAvailable(count);
    std::vector<CString> names(count);
    for (CString& name : names)
    {
        ar >> name;
        RequireStoredText(ar, name);
    }
    // These defaults stand for files too old to hold the values: no mask and an extra flag of 0.
    BYTE useMask = 0;
    CString mask;
    BYTE extra = 0;
    if (version >= kMaskVersion)
    {
        ar >> useMask >> mask;
        RequireStoredText(ar, mask);
    }
    if (version >= kExtraFlagVersion)
        ar >> extra;
    m_textColour = first & 0xFFFFFF;
    m_valueType = static_cast<LONG>((first >> 24) & 0xF);
    // Type 0 becomes 1, the value a new field has. Both would be caught as integers, but
    // HasSameSettings would treat them as different.
    if (m_valueType == 0)
        m_valueType = 1;
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_altFormat = (first & kAltFormatBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_outputMode = mode;
    m_decimals = decimals;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_fontIndex = font;
    m_logFont = logFont;
    m_names = std::move(names);
    m_useMask = useMask ? 1 : 0;
    m_strMask = mask;
    m_extraFlag = extra;
}

void CCatchMult::CopyFrom(const CKisRect* item)
{
    // The cast gives null for a null item and for an item of another class, so both leave this
    // field unchanged.
    const auto* other = dynamic_cast<const CCatchMult*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_valueType = other->m_valueType;
    m_decimals = other->m_decimals;
    m_outputMode = other->m_outputMode;
    m_extraFlag = other->m_extraFlag;
    m_names = other->m_names;
    m_rowNames = other->m_rowNames;
    m_rowComments = other->m_rowComments;
    m_rowTimes = other->m_rowTimes;
    m_rowLongs = other->m_rowLongs;
    m_rowFloats = other->m_rowFloats;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    // The pointers are copied as they stand: both fields then watch the same CPMaker objects,
    // which neither owns.
    m_bound = other->m_bound;
    m_watches = other->m_watches;
    CopyBaseFrom(other);
    // A field that shows its own rows must leave the copy showing the copy's rows, so the pointer
    // is set to this object and not to the other one.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CCatchMult::Clone() const
{
    return new CCatchMult(*this);
}

void CCatchMult::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

void CCatchMult::ClearBinding()
{
    m_bound.clear();
    m_watches.clear();
}

// Adds to both arrays together, because CatchChanges walks them with one index. A new Watch has
// reprime and reportFirst set, so the variable's first valid value counts as a change.
void CCatchMult::BindFound(CPMaker* variable)
{
    m_bound.push_back(variable);
    m_watches.push_back(Watch{});
}

BOOL CCatchMult::BindVariables(const CPMakerNameMap& variables)
{
    ClearBinding();
    for (const CString& name : m_names)
    {
        // A name that is not found leaves no gap: with names A, B, C and B missing, m_bound[1] is
        // C. An index into m_bound is therefore not an index into m_names.
        if (const auto found = variables.find(name.Str()); found != variables.end())
            BindFound(found->second.get());
    }
    return m_bound.empty() ? FALSE : TRUE;
}

BOOL CCatchMult::AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured)
{
    ClearBinding();
    for (const CString& name : m_names)
    {
        // A name without a configured variable, or with archive id 0, is skipped, since the map is
        // keyed by that id.
        const auto known = configured.find(name.Str());
        if (known == configured.end() || !known->second || known->second->m_archiveId == 0)
            continue;
        const DWORD id = static_cast<DWORD>(known->second->m_archiveId);
        auto found = variables.find(id);
        // A variable already made under this id is shared; otherwise a copy of the configured one
        // is added. The map owns it, so the pointer kept in m_bound is good only as long as the
        // map's entry.
        if (found == variables.end())
            found = variables.emplace(id, std::make_unique<CPMaker>(*known->second)).first;
        BindFound(found->second.get());
    }
    // Unlike BindVariables, this returns TRUE even when no name could be bound.
    return TRUE;
}

BOOL CCatchMult::AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured)
{
    CPMakerReadList unused;
    // Binds the same way as the queued form; the list of newly made variables is simply dropped.
    return AttachVariablesQueued(variables, configured, unused);
}

BOOL CCatchMult::AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                                       CPMakerReadList& readList)
{
    ClearBinding();
    for (const CString& name : m_names)
    {
        if (const auto found = variables.find(name.Str()); found != variables.end())
        {
            BindFound(found->second.get());
            continue;
        }
        const auto known = configured.find(name.Str());
        if (known == configured.end() || !known->second)
            continue;
        // The raw pointer is taken twice before the move into the map, which leaves made null. A
        // name listed twice is found in the map the second time, so it is bound twice but queued
        // for reading once.
        auto made = std::make_unique<CPMaker>(*known->second);
        BindFound(made.get());
        readList.push_back(made.get());
        variables.emplace(name.Str(), std::move(made));
    }
    return TRUE;
}

void CCatchMult::MarkAllForRepriming()
{
    // After the results were cleared the marks are gone until the next binding: the span then
    // treats every variable as re-primed (its value only becomes the reference).
    m_watches.assign(m_bound.size(), Watch{1, 0, 0, 0.0f});
}

void CCatchMult::ProcessRecord(DWORD time, DWORD, int, int)
{
    if (m_bound.empty())
        return;
    // The step is a divisor in CatchChanges, so anything below 1 is raised to 1.
    m_recordStep = GetRecordStep();
    if (m_recordStep < 1)
        m_recordStep = 1;
    // ClearResults empties the watches while the binding stays, so the sizes can differ here; the
    // loop needs them equal.
    if (m_watches.size() != m_bound.size())
        MarkAllForRepriming();
    // Without a fresh snapshot nothing is compared. Marking each variable keeps the next valid
    // value from being compared with one from before the gap; reportFirst stays, so a first value
    // still pending can still make its row.
    if (IsSnapshotStale())
    {
        for (Watch& watch : m_watches)
            watch.reprime = 1;
        return;
    }
    // The type is tested once per record, which keeps the test out of the loop over the variables.
    if (m_valueType == 2)
        CatchChanges<true>(time);
    else
        CatchChanges<false>(time);
}

template <bool IsFloat> void CCatchMult::CatchChanges(DWORD time)
{
    // A record usually changes a few of the variables: the loop reads each cached value and
    // compares it, and the rows are made apart.
    CPMaker* const* bound = m_bound.data();
    Watch* watches = m_watches.data();
    const std::size_t count = m_bound.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        CPMaker& variable = *bound[i];
        Watch& watch = watches[i];
        if (variable.IsInvalid())
        {
            watch.reprime = 1;
            continue;
        }
        LONG longValue = 0;
        float floatValue = 0.0f;
        // A marked variable is not compared; only reportFirst decides. Example from a fresh watch:
        // 5, 5, 7, invalid, 9, 9, 4 counts changes at the first 5, at 7 and at 4, while the 9
        // after the gap only becomes the reference.
        bool changed = false;
        if constexpr (IsFloat)
        {
            floatValue = variable.GetScaledFloat();
            changed = watch.reprime ? watch.reportFirst != 0 : floatValue != watch.previousFloat;
            watch.previousFloat = floatValue;
        }
        else
        {
            longValue = variable.GetScaledLong();
            changed = watch.reprime ? watch.reportFirst != 0 : longValue != watch.previousLong;
            watch.previousLong = longValue;
        }
        if (watch.reprime)
        {
            watch.reprime = 0;
            watch.reportFirst = 0;
        }
        if (!changed)
            continue;
        // The counter runs over the changes of all the variables together. Starting from 0 with a
        // step of 3, changes 3, 6 and 9 make rows. A change passed over is not made up later, as
        // the reference has already moved on.
        ++m_changeCounter;
        if (m_recordStep != 1 && m_changeCounter % static_cast<DWORD>(m_recordStep) != 0)
            continue;
        AddRow(time, variable, longValue, floatValue);
    }
}

void CCatchMult::AddRow(DWORD time, const CPMaker& variable, LONG longValue, float floatValue)
{
    m_rowTimes.push_back(time);
    m_rowNames.push_back(variable.m_strName);
    m_rowComments.push_back(variable.m_strDescription.IsEmpty() ? variable.m_strName
                                                                : variable.m_strDescription);
    // Only the array of the field's value type grows; the other one falls behind m_rowTimes, which
    // is why GetRowText checks the size before reading a value.
    if (m_valueType == 2)
        m_rowFloats.push_back(floatValue);
    else
        m_rowLongs.push_back(longValue);
}

void CCatchMult::ClearResults()
{
    m_rowNames.clear();
    m_rowComments.clear();
    m_rowTimes.clear();
    m_rowLongs.clear();
    m_rowFloats.clear();
    m_watches.clear();
}

void CCatchMult::ShareResultsWith(CKisRect* item)
{
    if (item == this || !HasSameSettings(item))
        return;
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

// Output mode, digits and mask are left out: GetRowText takes them from the printing field, so
// fields that differ in them can still share rows.
BOOL CCatchMult::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CCatchMult*>(item);
    return other && other->m_extraFlag == m_extraFlag && other->m_valueType == m_valueType &&
           other->m_names == m_names;
}

// Falls back to this field when the source is null or of another class. One step is followed: the
// source's own m_pResultSource is not looked at.
const CCatchMult* CCatchMult::ResultItem() const
{
    const auto* source = dynamic_cast<const CCatchMult*>(m_pResultSource);
    return source ? source : this;
}

int CCatchMult::GetRowCount() const
{
    return static_cast<int>(ResultItem()->m_rowTimes.size());
}

void CCatchMult::GetValueText(CString& text, int row)
{
    if (ResultItem()->m_rowTimes.empty())
    {
        text.Empty();
        return;
    }
    GetRowText(text, row);
}

void CCatchMult::GetRowText(CString& text, int row)
{
    const CCatchMult* source = ResultItem();
    // The engine asks for row -1 of a field outside any group; such a field prints its first row.
    if (row < 0)
        row = 0;
    const auto index = static_cast<std::size_t>(row);
    if (index >= source->m_rowTimes.size())
    {
        text.Empty();
        return;
    }
    switch (m_outputMode)
    {
    case kOutDate:
    case kOutTime:
        text.Empty();
        FormatMomentText(text, source->m_rowTimes[index], m_outputMode, m_useMask, m_strMask);
        break;
    case kOutValue: {
        text.Empty();
        const NumberFormat format{m_digits, m_decimals, m_altFormat, m_useMask, m_strMask};
        if (m_valueType == 2 && index < source->m_rowFloats.size())
            text = FormatFloatNumber(source->m_rowFloats[index], format);
        else if (m_valueType != 2 && index < source->m_rowLongs.size())
            text = FormatLongNumber(source->m_rowLongs[index], format, TRUE);
        break;
    }
    case kOutName:
        text = source->m_rowNames[index];
        break;
    case kOutComment:
        text = source->m_rowComments[index];
        break;
    default:
        // An output mode no dialog sets prints nothing.
        text.Empty();
        break;
    }
}

void CCatchMult::Draw(CDC* dc, CView*, int divisor)
{
    DrawFieldCaption(*this, dc, divisor);
}

BOOL CCatchMult::EditProperties(CWnd* parent, int)
{
    return EditTextField<CCatchMultDlg>(*this, parent);
}
