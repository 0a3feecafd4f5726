// The catch time field: its stored form in every version, the first wanted moment, catching
// moments from the spans of the archive, the texts of its rows, its drawing and its dialog.
#include "korvorep/items/CatchTime.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/CatchTimeDlg.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Archive.h"

IMPLEMENT_SERIAL_EXPLICIT(CCatchTime, CKisRect, 0)

namespace
{
constexpr int kLongDurationVersion = 209;
constexpr int kCatchWindowVersion = 321;
constexpr int kLongPeriodVersion = 323;
constexpr DWORD kSecondsPerDay = 86400;

constexpr BYTE kStart = 0x00;
constexpr BYTE kState10 = 0x10;
constexpr BYTE kValues = 0x40;
constexpr BYTE kTexts = 0x50;
constexpr BYTE kInvalidated = 0x60;

// The span was ended by a start, a record of kind 0x10 or variables made invalid: no fresh
// values ended it.
bool EndedWithoutValues(int kind)
{
    const BYTE k = static_cast<BYTE>(kind);
    return k == kStart || k == kState10 || k == kInvalidated;
}
} // namespace

CCatchTime::CCatchTime()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

CCatchTime::CCatchTime(const CCatchTime& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CCatchTime::~CCatchTime() = default;

void CCatchTime::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = (m_textColour & 0xFFFFFF) | (m_transparent ? 0x20000000u : 0);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26) |
                             (static_cast<DWORD>(m_timeMode & 3) << 28);
        ar << first << second;
        ar << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << static_cast<SHORT>(m_fontIndex);
        ar << m_timeSetting << m_period << m_duration;
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        ar << m_catchWindow;
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT font = 0;
    ar >> first >> second >> height >> width >> font >> m_timeSetting;
    if (version >= kLongPeriodVersion)
        ar >> m_period;
    else
    {
        WORD period = 0;
        ar >> period;
        m_period = period;
    }
    if (version >= kLongDurationVersion)
        ar >> m_duration;
    else
    {
        WORD duration = 0;
        ar >> duration;
        m_duration = duration;
    }
    m_textColour = first & 0xFFFFFF;
    m_transparent = (first & 0x20000000u) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_timeMode = static_cast<WORD>((second >> 28) & 3);
    m_fontHeight = height;
    m_fontWidth = width;
    m_fontIndex = font;
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
    if (version >= kCatchWindowVersion)
        ar >> m_catchWindow;
    else
        m_catchWindow = static_cast<WORD>((first >> 24) & 7);
    // Every step from one moment to the next divides by the period: a period of 0 cannot be
    // evaluated, and the field would stop at its first moment.
    if (m_period == 0)
    {
        m_period = 1;
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError(
                "A catch time field of the report document has a period of 0; it is read as 1 second.");
    }
}

void CCatchTime::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CCatchTime*>(item);
    if (!other || other == this)
        return;
    CopyBaseFrom(other);
    CopyTextFieldLook(*this, *other);
    m_moments = other->m_moments;
    m_driven = other->m_driven;
    m_timeMode = other->m_timeMode;
    m_catchWindow = other->m_catchWindow;
    m_wanted = other->m_wanted;
    m_timeSetting = other->m_timeSetting;
    m_duration = other->m_duration;
    m_limit = other->m_limit;
    m_durationLimit = other->m_durationLimit;
    m_period = other->m_period;
    m_begun = other->m_begun;
    m_firstRecord = other->m_firstRecord;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
}

CKisRect* CCatchTime::Clone() const
{
    return new CCatchTime(*this);
}

BOOL CCatchTime::IsTransparent(int) const
{
    return m_transparent != 0;
}

LOGFONT* CCatchTime::GetLogFont(int)
{
    return &m_logFont;
}

void CCatchTime::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

void CCatchTime::SetFont(int, int number)
{
    m_fontIndex = number;
}

BOOL CCatchTime::BindVariables(const CPMakerNameMap&)
{
    return TRUE;
}

void CCatchTime::SetCatchWindow(LONG seconds)
{
    m_catchWindow = static_cast<WORD>(seconds);
}

void CCatchTime::AddDrivenItem(CKisRect* item)
{
    if (item)
        m_driven.push_back(item);
}

void CCatchTime::ClearResults()
{
    std::vector<DWORD>().swap(m_moments);
    m_firstRecord = 1;
}

BOOL CCatchTime::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CCatchTime*>(item);
    return other && other->GetTypeId() == GetTypeId() && other->m_timeMode == m_timeMode &&
           other->m_period == m_period && other->m_duration == m_duration &&
           other->m_timeSetting == m_timeSetting && other->m_catchWindow == m_catchWindow;
}

void CCatchTime::BeginInterval(DWORD start)
{
    // The engine begins the interval at every section of a day file; the first one counts.
    if (m_begun)
        return;
    const DWORD period = m_period ? m_period : 1;
    if (m_timeMode == 0)
        m_wanted = start + m_timeSetting;
    else if (m_timeMode == 1)
    {
        const DWORD intoDay = start % kSecondsPerDay;
        m_wanted = start - intoDay + m_timeSetting;
        // The time of day has passed at the start: the latest moment at or before the start that
        // lies whole periods after it.
        if (m_wanted < start)
            m_wanted = start - ((intoDay - m_timeSetting) % period);
    }
    m_limit = m_duration != 0 ? m_wanted + m_duration : 0xFFFFFFFFu;
    m_durationLimit = m_limit;
    m_begun = 1;
}

void CCatchTime::Advance()
{
    const DWORD period = m_period ? m_period : 1;
    m_wanted = m_wanted + period - (m_wanted % period);
}

void CCatchTime::Catch(DWORD moment, DWORD nextTime, int kind, int nextKind)
{
    for (CKisRect* item : m_driven)
        item->ProcessRecord(moment, nextTime, kind, nextKind);
    m_moments.push_back(moment);
}

void CCatchTime::ProcessRecord(DWORD a, DWORD b, int k1, int k2)
{
    const DWORD period = m_period ? m_period : 1;
    const DWORD window = m_catchWindow;
    if (m_firstRecord)
        m_limit = GetEvalEnd();
    for (;;)
    {
        if (m_duration != 0 && a > m_limit)
            return;
        switch (ClassifySpan(a, b, m_wanted, window))
        {
        case 4:
            return;
        case 1:
            // A later record inside the window gives the value, unless no fresh values ended the
            // span.
            if (IsSnapshotStale() || !EndedWithoutValues(k2))
                return;
            Catch(m_wanted, b, 1, k2);
            Advance();
            return;
        case 3: {
            if (IsSnapshotStale())
                return;
            const BYTE kind = static_cast<BYTE>(k1);
            if ((kind == kTexts && static_cast<BYTE>(k2) != kValues) || kind == kValues ||
                EndedWithoutValues(k2))
            {
                Catch(m_wanted, b, 1, k2);
                Advance();
            }
            return;
        }
        case 2: {
            // A long span fills every moment it covers with the same state, invalid rows when the
            // variables held no fresh state.
            const int valid = IsSnapshotStale() ? 0 : 1;
            if (b <= m_wanted + window)
                return;
            do
            {
                if (m_wanted + window > m_limit)
                    return;
                Catch(m_wanted, b, valid, k2);
                const DWORD before = m_wanted;
                Advance();
                if (m_wanted <= before)
                    return; // the last moment of the time range
            } while (b > m_wanted + window);
            return;
        }
        case 5:
        default: {
            // The wanted moment was missed.
            if (m_firstRecord && !IsSnapshotStale())
            {
                // From now on the duration limits the moments, not the end the reading had
                // reached at this record.
                m_firstRecord = 0;
                m_limit = m_durationLimit;
                m_moments.push_back(a);
                for (CKisRect* item : m_driven)
                    item->ProcessRecord(a, b, 1, k2);
            }
            const DWORD before = m_wanted;
            m_wanted = m_wanted - (m_wanted % period) + ((a - m_wanted) / period) * period;
            if (a > m_wanted + window || m_wanted == a)
                m_wanted += period;
            if (m_wanted < before)
                return; // past the end of the time range
            break;
        }
        }
    }
}

void CCatchTime::GetValueText(CString& text, int row)
{
    text.Empty();
    // A row outside the caught moments has no text (the engine asks for row -1 of a field
    // outside any group).
    if (row < 0 || row >= static_cast<int>(m_moments.size()))
        return;
    const DWORD moment = m_moments[static_cast<std::size_t>(row)];
    if (m_useMask)
        FormatLongToString(text, static_cast<LONG>(moment), m_strMask);
    else
        text = CLocaleTime(static_cast<LONGLONG>(moment)).FormatTime(TRUE, TRUE, FALSE, FALSE);
}

void CCatchTime::Draw(CDC* dc, CView*, int divisor)
{
    DrawItemText(dc, DivideRect(m_rect, divisor), GetTypeName(), m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(m_hAlign) |
                     VertAlignFormat(m_vAlign),
                 m_textColour, m_bkColour, m_transparent);
}

BOOL CCatchTime::EditProperties(CWnd* parent, int)
{
    return EditTextField<CCatchTimeDlg>(*this, parent);
}
