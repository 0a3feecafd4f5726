// The minimum/maximum field: its episodes and rows over the records, the rows' texts, sharing
// rows, its stored form and its drawing.
#include "korvorep/items/MinMaxValue.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/MinMaxValueDlg.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/Archive.h"

IMPLEMENT_SERIAL_EXPLICIT(CMinMaxValue, CKisRect, 0)

namespace
{
// Shares the first stored word with the condition's own bits, so neither may use the other's;
// moving it would make stored fields lose their setting.
constexpr DWORD kPeriodicBit = 0x40000000u;
} // namespace

CMinMaxValue::CMinMaxValue()
{
    SetDefaultLogFont(&m_logFont);
    // A field starts as its own result source; ResultItem() reads the rows through this pointer.
    m_pResultSource = this;
}

CMinMaxValue::CMinMaxValue(const CMinMaxValue& other) : CKisRect(other)
{
    // CopyFrom redirects the source only when the other item was its own source. A newly built
    // copy always reads its own rows, hence the assignment after it.
    CopyFrom(&other);
    m_pResultSource = this;
}

CMinMaxValue::~CMinMaxValue() = default;

// Stores the settings only, not the rows or the state of a run. Storing and loading must keep the
// same order and widths, as nothing in the stream marks the single fields.
void CMinMaxValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = FirstConditionWord(*this) | (m_periodic ? kPeriodicBit : 0);
        // The row mode takes bits 28 to 30 of the second word: mode 4 is stored as 0x40000000.
        const DWORD second = SecondConditionWord(*this) | (static_cast<DWORD>(m_rowMode & 7) << 28);
        // One byte is stored, which is enough for the dialog's limit of 30 seconds.
        ar << first << second << static_cast<BYTE>(m_catchWindow & 0xFF);
        ar << static_cast<SHORT>(m_decimals) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_digits);
        ar << m_cond.limitB << m_cond.limitA << static_cast<SHORT>(m_fontIndex) << m_period << m_maxDuration;
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    BYTE window = 0;
    SHORT decimals = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    SHORT font = 0;
    // The stream holds 16 bits for these, while the members are LONG. Extracting into the members
    // directly would take four bytes each and shift everything after them, hence the locals.
    ar >> first >> second >> window >> decimals >> height >> width >> digits;
    ar >> m_cond.limitB >> m_cond.limitA >> font >> m_period >> m_maxDuration;
    ReadConditionWords(*this, first, second);
    m_periodic = (first & kPeriodicBit) ? 1 : 0;
    m_rowMode = static_cast<WORD>((second >> 28) & 7);
    if (m_cond.valueType == 0)
        m_cond.ReadOldLimits();
    m_catchWindow = window;
    m_decimals = decimals;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_fontIndex = font;
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
    // The moments step by the period: a period of 0 would stop them at their first.
    if (m_period == 0)
    {
        m_period = 1;
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError("A minimum/maximum field of the report document has a period of 0; it is "
                          "read as 1 second.");
    }
}

void CMinMaxValue::CopyFrom(const CKisRect* item)
{
    // Null, an item of another class and the item itself are all ignored, leaving this field as it
    // was.
    const auto* other = dynamic_cast<const CMinMaxValue*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_active = other->m_active;
    m_periodic = other->m_periodic;
    m_afterRows = other->m_afterRows;
    m_episodeStart = other->m_episodeStart;
    m_catchWindow = other->m_catchWindow;
    m_maxDuration = other->m_maxDuration;
    m_startCounter = other->m_startCounter;
    m_recordStep = other->m_recordStep;
    // Only the pointers are copied: both fields then drive the same items, and ClearResults() on
    // either one clears those items.
    m_drivenItems = other->m_drivenItems;
    m_rowTimes = other->m_rowTimes;
    m_rowKinds = other->m_rowKinds;
    m_rowMode = other->m_rowMode;
    m_period = other->m_period;
    // The reference values are the run's own.
    m_cond.condition = other->m_cond.condition;
    m_cond.valueType = other->m_cond.valueType;
    m_cond.limitA = other->m_cond.limitA;
    m_cond.limitB = other->m_cond.limitB;
    m_cond.firstRecord = other->m_cond.firstRecord;
    m_previousLongs = other->m_previousLongs;
    m_previousFloats = other->m_previousFloats;
    m_longValues = other->m_longValues;
    m_floatValues = other->m_floatValues;
    m_decimals = other->m_decimals;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // Without this the field would not be sure to read the rows just copied into it, but might
    // read those of the other item.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CMinMaxValue::Clone() const
{
    return new CMinMaxValue(*this);
}

void CMinMaxValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

BOOL CMinMaxValue::TestCondition()
{
    return m_pVariable ? m_cond.Test(*m_pVariable) : FALSE;
}

void CMinMaxValue::ClearResults()
{
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // of a long run.
    std::vector<DWORD>().swap(m_rowTimes);
    std::vector<WORD>().swap(m_rowKinds);
    if (IsFloat())
    {
        std::vector<float>().swap(m_floatValues);
        std::vector<float>().swap(m_previousFloats);
    }
    else
    {
        std::vector<LONG>().swap(m_longValues);
        std::vector<LONG>().swap(m_previousLongs);
    }
    // The driven items hold rows matching this field's, so both have to be emptied together.
    for (CKisRect* item : m_drivenItems)
        item->ClearResults();
    m_active = 0;
    m_afterRows = 0;
    m_startCounter = 0;
    m_episodeStart = 0;
    // The next record counts as the first again. m_nextMoment needs no reset, since ProcessRecord
    // reads it only after a start row has set it.
    m_cond.firstRecord = 1;
}

// The one place where rows are added: moment, kind, value and previous value go in together, so
// one index describes one row in all four vectors. Driven items get the times of the record being
// processed, not the row's moment.
void CMinMaxValue::AppendRow(DWORD moment, WORD kind, DWORD time, DWORD nextTime, int stateKind, int nextKind)
{
    if (IsFloat())
    {
        m_floatValues.push_back(m_valueFloat);
        m_previousFloats.push_back(m_previousFloat);
    }
    else
    {
        m_longValues.push_back(m_valueLong);
        m_previousLongs.push_back(m_previousLong);
    }
    m_rowTimes.push_back(moment);
    m_rowKinds.push_back(kind);
    for (CKisRect* item : m_drivenItems)
        item->ProcessRecord(time, nextTime, stateKind, nextKind);
}

// Adds a row for each multiple of the period up to and including t, all with the current record's
// value. With a period of 60, a next moment of 120 and t = 250, the rows are 120, 180 and 240, and
// 300 is next.
void CMinMaxValue::CatchUp(DWORD t, WORD kind, DWORD time, DWORD nextTime, int stateKind, int nextKind)
{
    while (m_nextMoment <= t)
    {
        AppendRow(static_cast<DWORD>(m_nextMoment), kind, time, nextTime, stateKind, nextKind);
        // A step of 0 would keep this loop running for ever.
        m_nextMoment += m_period ? m_period : 1;
    }
}

// Compares with the last row added, not with the last record; without rows the answer is FALSE.
BOOL CMinMaxValue::LastValueEquals() const
{
    if (IsFloat())
        return !m_floatValues.empty() && m_floatValues.back() == m_valueFloat;
    return !m_longValues.empty() && m_longValues.back() == m_valueLong;
}

// Takes one record: reads the value, tests the condition and adds the rows that follow from it.
// The band branch follows an episode from start to end; the other conditions treat every record
// that meets them as a new start. The episode state lives in members between calls, so records
// must arrive in order of time.
void CMinMaxValue::ProcessRecord(DWORD time, DWORD nextTime, int stateKind, int nextKind)
{
    if (!m_pVariable)
        return;
    m_recordStep = static_cast<WORD>(GetRecordStep());
    // The step is a divisor below, so 0 becomes 1.
    if (m_recordStep == 0)
        m_recordStep = 1;
    if (m_pVariable->IsInvalid() || IsSnapshotStale())
    {
        // A gap in the data drops the running episode without an end row. Rows and start counter
        // stay, and the next usable record counts as a first one.
        m_cond.firstRecord = 1;
        m_active = 0;
        m_afterRows = 0;
        return;
    }
    if (IsFloat())
        m_valueFloat = m_pVariable->GetScaledFloat();
    else
        m_valueLong = m_pVariable->GetScaledLong();
    // The value read once serves the row and the test.
    const BOOL met = IsFloat() ? m_cond.TestFloat(m_valueFloat) : m_cond.TestLong(m_valueLong);
    const DWORD t = time;
    const ULONGLONG period = m_period ? m_period : 1;
    // Without thinning no division at every record.
    const BOOL listed = m_recordStep == 1 || m_startCounter % m_recordStep == 0;
    const auto overDuration = [&] {
        // A maximum of 0 means no limit. The comparison is strict: with a start at 100 and a
        // maximum of 60, t = 160 is still inside and 161 is over. The subtraction is unsigned, so
        // t must not lie before the start.
        return m_maxDuration != 0 && static_cast<DWORD>(t - m_episodeStart) > m_maxDuration;
    };
    const auto startRow = [&] {
        AppendRow(t, kRowStart, time, nextTime, stateKind, nextKind);
        // The next multiple strictly after t: with a period of 60, both 120 and 130 give 180, so
        // the start moment is not sampled again. The period is 64 bits wide, which keeps the sum
        // from wrapping.
        m_nextMoment = t - (t % period) + period;
    };
    // Tells whether this record's value becomes the previous value of later rows. Branches that
    // clear it keep the older one.
    bool finish = true;
    if (m_cond.condition == ItemCondition::kBand)
    {
        if (!m_active && met)
        {
            ++m_startCounter;
            // Set for skipped episodes as well; otherwise the next record inside the band would be
            // counted as another start.
            m_active = 1;
            m_episodeStart = t;
            if (m_startCounter % m_recordStep == 0)
                startRow();
        }
        else if (m_active && met)
        {
            if (!listed)
                finish = false;
            else if (m_periodic)
            {
                // Past the maximum only the samples stop. The episode stays active, so leaving the
                // band still adds its end row.
                if (overDuration())
                {
                    m_afterRows = 0;
                    finish = false;
                }
                else
                {
                    m_afterRows = 1;
                    if (t >= m_nextMoment)
                        CatchUp(t, kRowSample, time, nextTime, stateKind, nextKind);
                }
            }
        }
        else if (m_active && !met)
        {
            m_active = 0;
            m_afterRows = 0;
            if (!listed)
                finish = false;
            else
            {
                // Past the maximum duration the running rows have stopped; the end does not
                // catch up on them either.
                if (m_periodic && !overDuration())
                {
                    // Samples after the end need a maximum duration, counted from the start of the
                    // episode; without one nothing would stop them.
                    if (m_maxDuration != 0)
                        m_afterRows = 1;
                    // Strict, unlike CatchUp: a moment equal to t is not sampled here because the
                    // end row below carries t. With a period of 60, a next moment of 120 and an
                    // end at 180, this adds 120 and then the end row at 180.
                    while (t > m_nextMoment)
                    {
                        AppendRow(static_cast<DWORD>(m_nextMoment), kRowSample, time, nextTime, stateKind,
                                  nextKind);
                        m_nextMoment += period;
                    }
                }
                AppendRow(t, kRowEnd, time, nextTime, stateKind, nextKind);
            }
        }
        else if (!listed)
            finish = false;
        else if (m_afterRows && m_periodic)
        {
            if (overDuration())
            {
                m_afterRows = 0;
                finish = false;
            }
            else if (m_nextMoment < t && t <= m_nextMoment + m_catchWindow && LastValueEquals())
                finish = false;
            else if (t >= m_nextMoment)
                CatchUp(t, kRowAfterSample, time, nextTime, stateKind, nextKind);
        }
    }
    else if (met)
    {
        ++m_startCounter;
        // A start skipped by the step leaves the state alone, so the samples of the last listed
        // start go on.
        if (m_startCounter % m_recordStep == 0)
        {
            startRow();
            m_active = 1;
            m_episodeStart = t;
        }
    }
    else if (m_active && m_periodic)
    {
        const BOOL change = m_cond.condition == ItemCondition::kChange;
        // A change holds for no time: without a maximum duration its first quiet record ends it.
        if (change ? static_cast<DWORD>(t - m_episodeStart) > m_maxDuration : overDuration())
        {
            // The closing row is a sample at the record's own time, not at a multiple of the
            // period.
            AppendRow(t, kRowSample, time, nextTime, stateKind, nextKind);
            m_active = 0;
            finish = false;
        }
        else if (!change && m_nextMoment < t && t <= m_nextMoment + m_catchWindow && LastValueEquals())
            finish = false;
        else if (t >= m_nextMoment)
            CatchUp(t, kRowSample, time, nextTime, stateKind, nextKind);
    }
    if (finish)
    {
        m_previousLong = m_valueLong;
        m_previousFloat = m_valueFloat;
    }
}

void CMinMaxValue::ShareResultsWith(CKisRect* item)
{
    const auto* other = dynamic_cast<const CMinMaxValue*>(item);
    if (!other || other == this)
        return;
    // The variable, band and condition must agree. Row mode and number format may differ, since
    // GetRowText() takes those from this field and only the rows from the source.
    if (other->m_strVarName != m_strVarName || !m_cond.SameBand(other->m_cond) ||
        other->m_cond.condition != m_cond.condition)
        return;
    // The pointer is not owned: the item must live as long as this field reads rows through it.
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

BOOL CMinMaxValue::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CMinMaxValue*>(item);
    return other && other->GetTypeId() == GetTypeId() && other->m_strVarName == m_strVarName &&
           m_cond.SameBand(other->m_cond);
}

// Falls back to this field when the source is null or of another class. Only one step is taken;
// the source's own source is not followed.
const CMinMaxValue* CMinMaxValue::ResultItem() const
{
    const auto* source = dynamic_cast<const CMinMaxValue*>(m_pResultSource);
    return source ? source : this;
}

int CMinMaxValue::GetRowCount() const
{
    return ResultItem()->RowCount();
}

NumberFormat CMinMaxValue::NumberFormatOf() const
{
    return NumberFormat{m_digits, m_decimals, m_altFormat, m_useMask, m_strMask};
}

void CMinMaxValue::GetValueText(CString& text, int row)
{
    text.Empty();
    if (ResultItem()->RowCount() == 0)
        return;
    GetRowText(text, row);
}

void CMinMaxValue::GetRowText(CString& text, int row)
{
    text.Empty();
    const CMinMaxValue* source = ResultItem();
    if (row < 0)
        row = 0;
    if (row >= source->RowCount())
        return;
    const auto index = static_cast<std::size_t>(row);
    const DWORD moment = source->m_rowTimes[index];
    switch (m_rowMode)
    {
    case kModeDate:
    case kModeTime:
        // With a mask the moment is formatted as a number, and the locale's date or time form is
        // not used.
        if (m_useMask)
            FormatLongToString(text, static_cast<LONG>(moment), m_strMask);
        else if (m_rowMode == kModeDate)
            text = CLocaleTime(static_cast<LONGLONG>(moment)).FormatDate();
        else
            text = CLocaleTime(static_cast<LONGLONG>(moment)).FormatTime(TRUE, TRUE, FALSE, FALSE);
        break;
    case kModeValue:
    case kModePrevious: {
        const bool previous = m_rowMode == kModePrevious;
        // The rows are the result item's, in its value type (the same as this one's when shared).
        if (source->IsFloat())
        {
            const auto& values = previous ? source->m_previousFloats : source->m_floatValues;
            // The row check above covers the moments only. The values are in the vectors of the
            // type that was set when the rows were added, so a type changed since then leaves the
            // text empty here.
            if (index < values.size())
                text = FormatFloatNumber(values[index], NumberFormatOf());
        }
        else
        {
            const auto& values = previous ? source->m_previousLongs : source->m_longValues;
            if (index < values.size())
                text = FormatLongNumber(values[index], NumberFormatOf(), TRUE);
        }
        break;
    }
    case kModeKind: {
        // The end text is the starting value, so kRowEnd and any unknown kind fall through to it.
        UINT id = IDS_REP_ROW_END;
        switch (source->m_rowKinds[index])
        {
        case kRowStart:
            id = IDS_REP_ROW_START;
            break;
        case kRowSample:
            id = IDS_REP_ROW_SAMPLE;
            break;
        case kRowAfterSample:
            id = IDS_REP_ROW_AFTER_SAMPLE;
            break;
        default:
            break;
        }
        text.LoadString(id);
        break;
    }
    // The three stored bits can also hold modes 5 to 7; these leave the text empty.
    default:
        break;
    }
}

void CMinMaxValue::Draw(CDC* dc, CView*, int divisor)
{
    DrawFieldCaption(*this, dc, divisor);
}

BOOL CMinMaxValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CMinMaxValueDlg>(*this, parent);
}
