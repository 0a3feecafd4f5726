// The counter field: its episodes and events over the records, its texts, its stored form and
// its drawing.
#include "korvorep/items/Counter.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/CounterDlg.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTimeSpan.h"

#include "platform/base/Archive.h"

// Counts how often a condition on a variable begins and, for a band, how long it holds. An
// evaluation needs ClearResults first, then ProcessRecord for the records in time order, then
// EndInterval once, which adds a still open episode and works out the percentage. m_active and
// m_episodeStart carry the open episode from record to record. For printing, GetValueText goes
// through FormatValue to ResultItem, which may be another counter with the same condition, while
// the output mode and mask stay this field's own.
IMPLEMENT_SERIAL_EXPLICIT(CCounter, CKisRect, 0)

CCounter::CCounter()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

CCounter::CCounter(const CCounter& other) : CKisRect(other)
{
    CopyFrom(&other);
    // The copy prints its own results even if the other counter was pointing to a shared source.
    m_pResultSource = this;
}

CCounter::~CCounter() = default;

void CCounter::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = FirstConditionWord(*this);
        // The output mode takes bits 28 and 29 of the second word, so mode 2 adds 0x20000000;
        // loading shifts it back by the same amount.
        const DWORD second = SecondConditionWord(*this) | (static_cast<DWORD>(m_outputMode & 3) << 28);
        ar << first << second;
        ar << static_cast<SHORT>(m_decimals) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_digits);
        ar << m_cond.limitB << m_cond.limitA << static_cast<SHORT>(m_fontIndex);
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT decimals = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT digits = 0;
    SHORT font = 0;
    // The order and widths must match the storing branch. The SHORT locals are needed because
    // extracting straight into the LONG members would take four bytes each instead of two.
    ar >> first >> second >> decimals >> height >> width >> digits;
    ar >> m_cond.limitB >> m_cond.limitA >> font;
    ReadConditionWords(*this, first, second);
    m_outputMode = static_cast<WORD>((second >> 28) & 3);
    // Only a band gets its time and percentage completed in EndInterval, so the other conditions
    // fall back to the count.
    if (m_cond.condition != ItemCondition::kBand)
        m_outputMode = kOutCount;
    // This has to follow the reading of the limits and the value type, since it works on what they
    // hold.
    if (m_cond.valueType == 0)
        m_cond.ReadOldLimits();
    m_decimals = decimals;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_fontIndex = font;
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
}

void CCounter::CopyFrom(const CKisRect* item)
{
    // An item of another type, a null pointer or the counter itself changes nothing.
    const auto* other = dynamic_cast<const CCounter*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_active = other->m_active;
    m_episodeStart = other->m_episodeStart;
    m_totalTime = other->m_totalTime;
    m_count = other->m_count;
    m_outputMode = other->m_outputMode;
    m_cond.condition = other->m_cond.condition;
    m_cond.valueType = other->m_cond.valueType;
    m_cond.limitA = other->m_cond.limitA;
    m_cond.limitB = other->m_cond.limitB;
    m_decimals = other->m_decimals;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // A counter that was its own source must not leave the copy pointing at it, or the copy would
    // print the other one's results.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CCounter::Clone() const
{
    return new CCounter(*this);
}

void CCounter::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

BOOL CCounter::TestCondition()
{
    return m_pVariable ? m_cond.Test(*m_pVariable) : FALSE;
}

void CCounter::ClearResults()
{
    m_cond.firstRecord = 1;
    m_active = 0;
    m_episodeStart = 0;
    m_totalTime = 0;
    m_count = 0;
    m_percentage = 0.0f;
}

void CCounter::CloseEpisode(DWORD time)
{
    // The start must still be set, so callers reset it only afterwards. The difference is
    // unsigned: a time before the start would wrap to a huge span.
    m_totalTime += time - m_episodeStart;
}

void CCounter::ProcessRecord(DWORD time, DWORD, int, int)
{
    if (!m_pVariable)
        return;
    // Without a valid, current value an open episode ends at this record's time, and the unknown
    // stretch after it is not counted. The condition then starts afresh, as after ClearResults.
    if (m_pVariable->IsInvalid() || IsSnapshotStale())
    {
        if (m_active)
        {
            CloseEpisode(time);
            m_active = 0;
            m_episodeStart = 0;
        }
        m_cond.firstRecord = 1;
        return;
    }
    const BOOL met = TestCondition();
    // A band counts on entry and adds time on exit. Met at 100, not met at 160 and met again at
    // 200 gives a count of 2 and a total of 60, with the second episode still open.
    if (m_cond.condition == ItemCondition::kBand)
    {
        if (m_active && !met)
        {
            CloseEpisode(time);
            m_active = 0;
            m_episodeStart = 0;
        }
        else if (!m_active && met)
        {
            m_episodeStart = time;
            ++m_count;
            m_active = 1;
        }
        return;
    }
    if (!met)
        return;
    // For changes, rises and falls each hit is an event of its own: it ends the span begun by the
    // previous one and opens the next, so m_active stays 1 between hits.
    if (m_active)
        CloseEpisode(time);
    m_episodeStart = time;
    ++m_count;
    m_active = 1;
}

void CCounter::EndInterval(DWORD time)
{
    if (m_cond.condition != ItemCondition::kBand)
        return;
    m_percentage = 0.0f;
    if (m_count == 0)
        return;
    // The open episode counts up to the end without being closed.
    if (m_episodeStart != 0)
        m_totalTime += time - m_episodeStart;
    const DWORD length = GetEvalDuration();
    // Multiplying in double avoids the 32-bit overflow that a large total times 100 would cause. A
    // total of 120 in an interval of 240 gives 50; an interval of length 0 leaves 0.
    if (length != 0)
        m_percentage = static_cast<float>(static_cast<double>(m_totalTime) * 100.0 / length);
}

void CCounter::ShareResultsWith(CKisRect* item)
{
    const auto* other = dynamic_cast<const CCounter*>(item);
    if (!other || other == this)
        return;
    // Variable, limits and condition must agree, but the output mode need not: one counter can
    // print the count and another the percentage of the same results.
    if (other->m_strVarName != m_strVarName || !m_cond.SameBand(other->m_cond) ||
        other->m_cond.condition != m_cond.condition)
        return;
    // The pointer is borrowed, so the other counter has to exist as long as this one prints.
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

BOOL CCounter::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CCounter*>(item);
    return other && other->m_strVarName == m_strVarName && m_cond.SameBand(other->m_cond);
}

const CCounter* CCounter::ResultItem() const
{
    // Follows a single link, and falls back to this counter when the source is null or no counter.
    const auto* source = dynamic_cast<const CCounter*>(m_pResultSource);
    return source ? source : this;
}

void CCounter::GetValueText(CString& text, int row)
{
    // Emptied first, so a field without a variable, or with an output mode FormatValue does not
    // know, prints nothing.
    text.Empty();
    if (!m_pVariable)
        return;
    FormatValue(text, row);
}

void CCounter::FormatValue(CString& text, int)
{
    const CCounter* source = ResultItem();
    switch (m_outputMode)
    {
    case kOutCount:
        if (m_useMask)
            FormatLongToString(text, static_cast<LONG>(source->m_count), m_strMask);
        else
            text.Format("%u", static_cast<unsigned>(source->m_count));
        break;
    case kOutTime:
        if (m_useMask)
            FormatLongToString(text, static_cast<LONG>(source->m_totalTime), m_strMask);
        else
            // All the hours: a total of more than a day is not folded into one.
            text = CLocaleTimeSpan(static_cast<LONGLONG>(source->m_totalTime)).FormatTime(TRUE, TRUE, TRUE);
        break;
    case kOutPercentage:
        if (m_useMask)
            FormatDoubleToString(text, source->m_percentage, m_strMask);
        else
            text.Format("%.3g", static_cast<double>(source->m_percentage));
        // Three significant digits, not three decimals: 12.345 prints as 12.3 and 0.045678 as
        // 0.0457.
        break;
    default:
        break;
    }
}

void CCounter::Draw(CDC* dc, CView*, int divisor)
{
    DrawFieldCaption(*this, dc, divisor);
}

BOOL CCounter::EditProperties(CWnd* parent, int)
{
    return EditTextField<CCounterDlg>(*this, parent);
}
