// The error counter field: messages counted and timed, its row texts, its stored form and its
// drawing.
#include "korvorep/items/ErrorCounter.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/ErrorCounterDlg.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/MessageFilter.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"

// Sums messages up into rows while records are fed in, then turns a row into text on request.
// ProcessMessageRecord filters each record, finds or makes the message's row and counts or times
// it; EndInterval must follow the last record, so that periods still open are added before any
// text is read. The rows live in parallel vectors plus a map from text index to row, which have to
// grow and be cleared together. Readers go through ResultItem, which may lead to another counter's
// rows, while the output mode is always the field's own.
IMPLEMENT_SERIAL_EXPLICIT(CErrorCounter, CKisRect, 0)

namespace
{
constexpr int kFilterVersion = 310;
constexpr DWORD kTransparentBit = 1u << 26;
} // namespace

CErrorCounter::CErrorCounter()
{
    SetDefaultLogFont(&m_logFont);
    // A counter reads its own rows until ShareResultsWith points it elsewhere.
    m_pResultSource = this;
}

CErrorCounter::CErrorCounter(const CErrorCounter& other) : CKisRect(other)
{
    CopyFrom(&other);
    // CopyFrom does this only when the other counter was its own source; a new copy reads its own
    // rows in either case.
    m_pResultSource = this;
}

CErrorCounter::~CErrorCounter() = default;

void CErrorCounter::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The output mode fills bits 24 and 25 and the transparent flag sits just above them:
        // black text in mode 2, transparent, is stored as 0x06000000.
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_outputMode & 3) << 24) |
                            (m_transparent ? kTransparentBit : 0);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26);
        ar << first << second << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << static_cast<SHORT>(m_fontIndex) << m_classFilter << m_messageGroups;
        // The font itself is written only when no document font is referred to; reading tests the
        // same -1 to know whether it follows.
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT font = 0;
    BYTE classFilter = 0;
    WORD groups = 0;
    ar >> first >> second >> height >> width >> font;
    // Files older than this version have no filter bytes, so both stay 0; for the groups that
    // means no restriction. The bytes come before the font and must be read before it.
    if (version >= kFilterVersion)
        ar >> classFilter >> groups;
    if (font == -1)
        m_logFont = ReadStoredLogFont(ar, version >= kWideLogFontVersion);
    m_textColour = first & 0xFFFFFF;
    m_outputMode = static_cast<WORD>((first >> 24) & 3);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_fontHeight = height;
    m_fontWidth = width;
    m_fontIndex = font;
    m_classFilter = classFilter;
    m_messageGroups = groups;
}

// Takes over the rows and the map as well as the settings, so a copy made after an evaluation can
// print the same results.
void CErrorCounter::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CErrorCounter*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_rowCount = other->m_rowCount;
    m_outputMode = other->m_outputMode;
    m_counts = other->m_counts;
    m_activeTimes = other->m_activeTimes;
    m_openSince = other->m_openSince;
    m_textIndexes = other->m_textIndexes;
    m_rowOfText = other->m_rowOfText;
    m_messageGroups = other->m_messageGroups;
    m_classFilter = other->m_classFilter;
    CopyBaseFrom(other);
    // A source equal to the other item means it read its own rows; pointing at it would tie this
    // copy to that item's lifetime, so the copy reads the rows it has just received.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CErrorCounter::Clone() const
{
    return new CErrorCounter(*this);
}

void CErrorCounter::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

void CErrorCounter::ProcessMessageRecord(DWORD time, int textIndex, int kind, CErrorMessage* definition)
{
    // A group mask of 0 lets every message through; otherwise the message must share at least one
    // group bit with it.
    if (m_messageGroups != 0 && (MessageGroupWord(definition) & m_messageGroups) == 0)
        return;
    if (!ClassFilterPasses(m_classFilter, MessageClass(definition)))
        return;
    std::size_t row = 0;
    if (const auto found = m_rowOfText.find(textIndex); found != m_rowOfText.end())
    {
        row = found->second;
    }
    else
    {
        // The new row's number is the size before the push, and every vector gets one element so
        // that the number fits them all. The start is set to this record's time, so a message
        // first met at its end adds a period of length 0 and keeps a count of 0.
        row = m_textIndexes.size();
        m_textIndexes.push_back(textIndex);
        m_openSince.push_back(time);
        m_counts.push_back(0);
        m_activeTimes.push_back(0);
        m_rowOfText.emplace(textIndex, row);
        ++m_rowCount;
    }
    // Starts at 100, 200 and 230 with ends at 160 and 250 give a count of 3 and a time of 60 + 20
    // = 80: the start at 230 replaces the one at 200.
    switch (kind & 0xFFFF)
    {
    case 0x70:
        // A period still open is dropped: the message began again without ending.
        ++m_counts[row];
        m_openSince[row] = time;
        break;
    case 0x80:
        // A start of 0 marks a message that is not active, so a second end in a row adds nothing.
        if (m_openSince[row] != 0)
        {
            m_activeTimes[row] += time - m_openSince[row];
            m_openSince[row] = 0;
        }
        break;
    default:
        break;
    }
}

// Adds the time up to the end of the interval for messages that are still active. The starts are
// left standing, so this belongs once at the end of an evaluation, before ClearResults.
void CErrorCounter::EndInterval(DWORD time)
{
    for (std::size_t row = 0; row < m_openSince.size(); ++row)
    {
        if (m_openSince[row] != 0)
            m_activeTimes[row] += time - m_openSince[row];
    }
}

void CErrorCounter::ClearResults()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<DWORD>().swap(m_counts);
    std::vector<DWORD>().swap(m_activeTimes);
    std::vector<DWORD>().swap(m_openSince);
    std::vector<int>().swap(m_textIndexes);
    m_rowOfText.clear();
    m_rowCount = 0;
}

// Keeps a plain pointer, so the other counter must outlive every reading of rows through this one.
// An item of another type and the counter itself are ignored.
void CErrorCounter::ShareResultsWith(CKisRect* item)
{
    if (!dynamic_cast<const CErrorCounter*>(item) || item == this)
        return;
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

// Compares only what decides which messages are counted; output mode and look do not change the
// rows.
BOOL CErrorCounter::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CErrorCounter*>(item);
    return other && other->m_messageGroups == m_messageGroups && other->m_classFilter == m_classFilter;
}

const CErrorCounter* CErrorCounter::ResultItem() const
{
    const auto* source = dynamic_cast<const CErrorCounter*>(m_pResultSource);
    return source ? source : this;
}

int CErrorCounter::GetRowCount() const
{
    return static_cast<int>(ResultItem()->m_textIndexes.size());
}

void CErrorCounter::GetValueText(CString& text, int row)
{
    text.Empty();
    const CErrorCounter* source = ResultItem();
    if (row < 0)
        row = 0;
    // A row whose message was never seen to start stays in the row count but prints as empty text,
    // whatever the output mode.
    if (static_cast<std::size_t>(row) >= source->m_textIndexes.size() || source->m_counts[row] == 0)
        return;
    switch (m_outputMode)
    {
    case kOutText:
        GetArchiveMessageText(source->m_textIndexes[row], text);
        break;
    case kOutCount:
        text.Format("%u", static_cast<unsigned>(source->m_counts[row]));
        break;
    case kOutTime:
        // All the hours: a message active for more than a day is not folded into one.
        text =
            CLocaleTimeSpan(static_cast<LONGLONG>(source->m_activeTimes[row])).FormatTime(TRUE, TRUE, TRUE);
        break;
    case kOutPercentage: {
        // The duration must be in the unit of the active times. 90 out of 3600 prints as 2.5, and
        // three significant digits turn 34.277 into 34.3; an interval of length 0 gives 0 instead
        // of a division by zero.
        const DWORD length = GetEvalDuration();
        const double share =
            length == 0 ? 0.0 : static_cast<double>(source->m_activeTimes[row]) * 100.0 / length;
        text.Format("%.3g", share);
        break;
    }
    default:
        break;
    }
}

void CErrorCounter::Draw(CDC* dc, CView*, int divisor)
{
    CString caption;
    // The caption, a string resource with the type id as its number, is loaded only while the
    // counter has no rows of its own.
    if (m_rowCount == 0)
        caption.LoadString(kTypeId);
    DrawFieldText(*this, dc, divisor, caption);
}

BOOL CErrorCounter::EditProperties(CWnd* parent, int)
{
    return EditTextField<CErrorCounterDlg>(*this, parent);
}
