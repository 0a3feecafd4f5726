// The error value field: which records it lists, the merging of text records, its row texts,
// its stored form and its drawing.
#include "korvorep/items/ErrorValue.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ErrorValueDlg.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/MessageFilter.h"
#include "korvorep/items/MomentText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Archive.h"

// Lists records one row at a time as they are fed in, and later prints one aspect of a row: its
// moment, its kind or its text. ProcessMessageRecord checks the record kind against the selection,
// filters messages, merges close text records and otherwise appends through AppendRow. Texts,
// times and kinds are parallel vectors, so a row number is valid in all three or in none. The
// readers take rows from ResultItem, which can be another field, and format them with this field's
// own output mode and mask.
IMPLEMENT_SERIAL_EXPLICIT(CErrorValue, CKisRect, 0)

namespace
{
constexpr int kMergeVersion = 223;
constexpr int kSecondTextVersion = 232;
constexpr int kFilterVersion = 310;
constexpr DWORD kTransparentBit = 1u << 28;

// The selection bit that lists a record kind; 0 for kinds the field never lists.
WORD SelectionOfKind(WORD kind)
{
    // The result may hold several bits, and a record is listed if the selection has at least one
    // of them. Kind 0xB0 is reached through three bits, one of which, kSelE0, also lists kind
    // 0xE0.
    switch (kind)
    {
    case 0x28:
    case 0x70:
    case 0x80:
        return CErrorValue::kSelMessages;
    case 0x20:
        return CErrorValue::kSelSection;
    case 0x50:
        return CErrorValue::kSelTexts;
    case 0x00:
    case 0x10:
        return CErrorValue::kSelRunMarks;
    case 0xA0:
        return CErrorValue::kSelA0;
    case 0xB0:
        return CErrorValue::kSelB0First | CErrorValue::kSelB0Second | CErrorValue::kSelE0;
    case 0xD0:
        return CErrorValue::kSelD0;
    case 0xE0:
        return CErrorValue::kSelE0;
    case 0xF0:
        return CErrorValue::kSelF0;
    case 0x08:
        return CErrorValue::kSel08;
    case 0x38:
        return CErrorValue::kSel38;
    default:
        return 0;
    }
}
} // namespace

CErrorValue::CErrorValue()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

CErrorValue::CErrorValue(const CErrorValue& other) : CKisRect(other)
{
    CopyFrom(&other);
    m_pResultSource = this;
}

CErrorValue::~CErrorValue() = default;

void CErrorValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The mode uses bits 24 and 25 and the transparent flag bit 28: black transparent text in
        // mode 3 is stored as 0x13000000.
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_outputMode & 3) << 24) |
                            (m_transparent ? kTransparentBit : 0);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26);
        // New fields were placed between the font index and the font record, so reading must take
        // them in just this order, each under its version test.
        ar << first << second << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << m_selection << static_cast<SHORT>(m_fontIndex) << m_mergeSeconds << m_classFilter
           << m_messageGroups;
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT height = 0;
    SHORT width = 0;
    WORD selection = 0;
    SHORT font = 0;
    BYTE merge = 0;
    BYTE classFilter = 0;
    WORD groups = 0;
    ar >> first >> second >> height >> width >> selection >> font;
    if (version >= kMergeVersion)
        ar >> merge;
    if (version >= kFilterVersion)
        ar >> classFilter >> groups;
    // Starts from the present font, so whatever the helper leaves untouched keeps its value.
    LOGFONT logFont = m_logFont;
    LONG useMask = 0;
    CString mask;
    ReadFontAndMask(ar, version, font, logFont, useMask, mask);
    // In these older files either 0xB0 bit is replaced by kSelE0, which makes ProcessMessageRecord
    // list both texts of such a record, and kind 0xE0 as well.
    if (version < kSecondTextVersion && (selection & (kSelB0First | kSelB0Second)) != 0)
        selection = static_cast<WORD>((selection & ~(kSelB0First | kSelB0Second)) | kSelE0);
    m_textColour = first & 0xFFFFFF;
    m_outputMode = static_cast<WORD>((first >> 24) & 3);
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_fontHeight = height;
    m_fontWidth = width;
    m_selection = selection;
    m_fontIndex = font;
    m_mergeSeconds = merge;
    m_classFilter = classFilter;
    m_messageGroups = groups;
    m_logFont = logFont;
    m_useMask = useMask;
    m_strMask = mask;
}

void CErrorValue::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CErrorValue*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_outputMode = other->m_outputMode;
    m_rowCount = other->m_rowCount;
    m_selection = other->m_selection;
    m_mergeSeconds = other->m_mergeSeconds;
    m_rowTexts = other->m_rowTexts;
    m_rowTimes = other->m_rowTimes;
    m_rowKinds = other->m_rowKinds;
    m_messageGroups = other->m_messageGroups;
    m_classFilter = other->m_classFilter;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // Only a field that read its own rows passes that on; a source that is a third field is not
    // redirected here.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CErrorValue::Clone() const
{
    return new CErrorValue(*this);
}

void CErrorValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

// The one place where rows are added, which keeps the three vectors and the counter in step.
void CErrorValue::AppendRow(DWORD time, int textIndex, WORD kind)
{
    m_rowTexts.push_back(textIndex);
    m_rowTimes.push_back(time);
    m_rowKinds.push_back(kind);
    ++m_rowCount;
}

void CErrorValue::ProcessMessageRecord(DWORD time, int textIndex, int kind, CErrorMessage* definition)
{
    const WORD k = static_cast<WORD>(kind & 0xFFFF);
    // Kinds without a selection bit give 0 and drop out here, so the switch below sees listed
    // kinds only.
    if ((SelectionOfKind(k) & m_selection) == 0)
        return;
    switch (k)
    {
    case 0x28:
    case 0x70:
    case 0x80: {
        // A message that belongs to no group passes whatever the group setting is; one with groups
        // must share a bit with it.
        const WORD groupWord = MessageGroupWord(definition);
        if (groupWord != 0 && (groupWord & m_messageGroups) == 0)
            return;
        if (!ClassFilterPasses(m_classFilter, MessageClass(definition)))
            return;
        break;
    }
    case 0x50:
        // Only the last row is considered, so a record of another kind listed in between prevents
        // a merge. The sum is made in 64 bits because a time near the DWORD limit would wrap round
        // and refuse a merge that is due.
        if (!m_rowKinds.empty() && m_rowKinds.back() == 0x50 &&
            static_cast<ULONGLONG>(time) <= static_cast<ULONGLONG>(m_rowTimes.back()) + m_mergeSeconds &&
            MessagesShareHead(textIndex, m_rowTexts.back()))
        {
            // The row takes the newer time and text, so the span is measured from the latest
            // record: with 5 seconds, records at 100, 104 and 108 that share a head end as one row
            // at 108, though 108 is more than 5 after 100.
            m_rowTimes.back() = time;
            m_rowTexts.back() = textIndex;
            return;
        }
        break;
    case 0xB0: {
        // One record can give two rows with the same time. With both texts selected, index 40
        // makes rows with 40 and 41; with kSelB0Second alone the single row takes 40 itself. The
        // return keeps the common append below from adding another.
        BOOL firstAppended = FALSE;
        if (m_selection & (kSelB0First | kSelE0))
        {
            AppendRow(time, textIndex, k);
            firstAppended = TRUE;
        }
        if (m_selection & (kSelB0Second | kSelE0))
            AppendRow(time, firstAppended ? textIndex + 1 : textIndex, k);
        return;
    }
    default:
        break;
    }
    AppendRow(time, textIndex, k);
}

void CErrorValue::ClearResults()
{
    m_rowTexts.clear();
    m_rowTimes.clear();
    m_rowKinds.clear();
    m_rowCount = 0;
}

void CErrorValue::ShareResultsWith(CKisRect* item)
{
    const auto* other = dynamic_cast<const CErrorValue*>(item);
    // A field with another selection is refused, since its rows would come from other record
    // kinds. The accepted one is held by plain pointer and must stay alive while rows are read.
    if (!other || other == this || other->m_selection != m_selection)
        return;
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

// Stricter than the test in ShareResultsWith: groups and classes must match too. Merge time and
// output mode are not compared.
BOOL CErrorValue::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CErrorValue*>(item);
    return other && other->m_selection == m_selection && other->m_messageGroups == m_messageGroups &&
           other->m_classFilter == m_classFilter;
}

const CErrorValue* CErrorValue::ResultItem() const
{
    // Falls back to this field when the source is missing or of another type, so callers never get
    // null.
    const auto* source = dynamic_cast<const CErrorValue*>(m_pResultSource);
    return source ? source : this;
}

int CErrorValue::GetRowCount() const
{
    return static_cast<int>(ResultItem()->m_rowTexts.size());
}

void CErrorValue::GetValueText(CString& text, int row)
{
    text.Empty();
    const CErrorValue* source = ResultItem();
    if (row < 0)
        row = 0;
    // A negative row has already become 0, so this one test also covers a field with no rows,
    // which prints nothing.
    if (static_cast<std::size_t>(row) >= source->m_rowTexts.size())
        return;
    switch (m_outputMode)
    {
    // The mode is passed on, so the helper can tell the two forms of the moment apart; the mask is
    // this field's, even when the rows are shared.
    case 0:
    case 1:
        FormatMomentText(text, source->m_rowTimes[row], m_outputMode, m_useMask, m_strMask);
        break;
    case 2: {
        // Serves every kind not named below, so a listed record is never left without a name.
        UINT id = IDS_REP_MSG_CONFIGURATION;
        switch (source->m_rowKinds[row])
        {
        case 0x28:
            id = IDS_REP_ROW_MESSAGE;
            break;
        case 0x70:
            id = IDS_REP_ROW_START;
            break;
        case 0x80:
            id = IDS_REP_ROW_END;
            break;
        default:
            break;
        }
        text.LoadString(id);
        break;
    }
    case 3:
        GetArchiveMessageText(source->m_rowTexts[row], text);
        break;
    default:
        break;
    }
}

void CErrorValue::Draw(CDC* dc, CView*, int divisor)
{
    CString caption;
    // The caption is for a field without rows of its own, as in a layout before any evaluation.
    if (m_rowCount == 0)
        caption.LoadString(kTypeId);
    DrawFieldText(*this, dc, divisor, caption);
}

BOOL CErrorValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CErrorValueDlg>(*this, parent);
}
