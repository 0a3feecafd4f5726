// The time value field: its stored form in every version, its wanted moment, its catch, its
// texts and its drawing.
#include "korvorep/items/TimeValue.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/TextFieldLook.h"
#include "korvorep/items/TextFieldRecord.h"
#include "korvorep/items/TimeValuePropDlg.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"

#include "platform/base/Archive.h"

// Turns a start time and a few settings into one wanted moment, and picks the variable's value for
// it out of a stream of records. BeginInterval has to run first, because ProcessRecord measures
// its window from the moment computed there. A catch goes into the long or the float member and is
// marked with kClassFlag, which also ends the catching. GetValueText prints the moment or the
// number, taking the number from the field m_pResultSource points to, while Draw shows this
// field's own members.
IMPLEMENT_SERIAL_EXPLICIT(CTimeValue, CKisRect, 0)

namespace
{
// Files before it hold the time setting in 16 bits.
constexpr int kWideSettingVersion = 208;
// Files from it hold the catch window in a word of its own (before, in the first word).
constexpr int kCatchWindowWordVersion = 321;
// These flags share the first stored word with the 24-bit text colour. Bits 29 to 31 keep clear of
// bits 24 to 26, where older files hold the catch window.
constexpr DWORD kTransparentBit = 0x20000000u;
constexpr DWORD kAltFormatBit = 0x40000000u;
constexpr DWORD kShowValueBit = 0x80000000u;
constexpr LONGLONG kDay = 86400;
// Record kinds that catch at once inside the window, and the kind of the next record that does.
constexpr int kCatchKindA = 64;
constexpr int kCatchKindB = 80;
constexpr int kCatchNextKind = 16;
} // namespace

CTimeValue::CTimeValue()
{
    SetDefaultLogFont(&m_logFont);
    m_pResultSource = this;
}

// CopyFrom makes this object its own result source only if the copied field was its own, so the
// constructor does it for the remaining cases too.
CTimeValue::CTimeValue(const CTimeValue& other) : CKisRect(other)
{
    CopyFrom(&other);
    m_pResultSource = this;
}

CTimeValue::~CTimeValue() = default;

void CTimeValue::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        const DWORD first = (m_textColour & 0xFFFFFF) | (m_transparent ? kTransparentBit : 0) |
                            (m_altFormat ? kAltFormatBit : 0) | (m_showValue ? kShowValueBit : 0);
        // Four two-bit settings sit above the 24-bit background colour. With alignments 2 and 2,
        // time kind 1 and value type 2, the top byte is 0x02 + 0x08 + 0x10 + 0x80 = 0x9A.
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26) |
                             (static_cast<DWORD>(m_timeKind & 3) << 28) |
                             (static_cast<DWORD>(m_valueType & 3) << 30);
        ar << first << second;
        ar << static_cast<SHORT>(m_decimals) << static_cast<SHORT>(m_fontHeight)
           << static_cast<SHORT>(m_fontWidth) << static_cast<SHORT>(m_digits)
           << static_cast<SHORT>(m_fontIndex);
        ar << m_timeSetting << m_stepNumber;
        WriteFontAndMask(ar, m_fontIndex, m_logFont, m_useMask, m_strMask);
        ar << m_catchWindow;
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
    ar >> first >> second >> decimals >> height >> width >> digits >> font;
    // The 16-bit form is widened without a sign, so 40000 stays 40000. Reading the wrong width
    // would shift everything after it in the archive.
    if (version < kWideSettingVersion)
    {
        WORD setting = 0;
        ar >> setting;
        m_timeSetting = setting;
    }
    else
        ar >> m_timeSetting;
    ar >> m_stepNumber;
    m_textColour = first & 0xFFFFFF;
    m_transparent = (first & kTransparentBit) ? 1 : 0;
    m_altFormat = (first & kAltFormatBit) ? 1 : 0;
    m_showValue = (first & kShowValueBit) ? 1 : 0;
    m_bkColour = second & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((second >> 24) & 3);
    m_vAlign = static_cast<WORD>((second >> 26) & 3);
    m_timeKind = static_cast<WORD>((second >> 28) & 3);
    m_valueType = static_cast<LONG>((second >> 30) & 3);
    // Type 0 is neither long nor float, so it is loaded as long.
    if (m_valueType == 0)
        m_valueType = kLong;
    m_decimals = decimals;
    m_fontHeight = height;
    m_fontWidth = width;
    m_digits = digits;
    m_fontIndex = font;
    ReadFontAndMask(ar, version, m_fontIndex, m_logFont, m_useMask, m_strMask);
    // Older files have three bits for the window, 0 to 7 seconds: a top byte of 0x25 gives a
    // transparent field with a window of 5.
    if (version >= kCatchWindowWordVersion)
        ar >> m_catchWindow;
    else
        m_catchWindow = static_cast<WORD>((first >> 24) & 7);
}

void CTimeValue::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CTimeValue*>(item);
    if (!other || other == this)
        return;
    CopyTextFieldLook(*this, *other);
    m_altFormat = other->m_altFormat;
    m_digits = other->m_digits;
    m_showValue = other->m_showValue;
    m_timeKind = other->m_timeKind;
    m_stepNumber = other->m_stepNumber;
    m_catchWindow = other->m_catchWindow;
    m_wantedMoment = other->m_wantedMoment;
    m_timeSetting = other->m_timeSetting;
    m_caughtLong = other->m_caughtLong;
    m_caughtFloat = other->m_caughtFloat;
    m_valueType = other->m_valueType;
    m_decimals = other->m_decimals;
    m_useMask = other->m_useMask;
    m_strMask = other->m_strMask;
    CopyBaseFrom(other);
    // A field that is its own result item stays so: never a pointer to the copied field.
    if (other->m_pResultSource == other)
        m_pResultSource = this;
}

CKisRect* CTimeValue::Clone() const
{
    return new CTimeValue(*this);
}

void CTimeValue::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

// The sums are done in signed 64 bits and cut to 32 at the end. Midnight is the last multiple of
// 86400 in the time count, with no shift for a time zone.
void CTimeValue::BeginInterval(DWORD start)
{
    const LONGLONG s = start;
    const LONGLONG midnight = s - s % kDay;
    LONGLONG wanted = s;
    switch (m_timeKind)
    {
    case kTimeOfDay:
        // The day is the start's own, so the moment may lie before the start: start 200000 has
        // midnight 172800, and setting 3600 gives 176400.
        wanted = midnight + m_timeSetting;
        break;
    case kAfterStart:
        wanted = s + m_timeSetting;
        break;
    case kPeriodStep: {
        // A zero period counts as one second, which keeps the division below defined.
        const LONGLONG period = m_timeSetting ? m_timeSetting : 1;
        // The n-th multiple of the period after midnight that is not before the start.
        const LONGLONG steps = (s - midnight + period - 1) / period;
        // Adding period - 1 rounds the division up. A start 36420 seconds after midnight with
        // period 900 gives 37319 / 900 = 41 steps, so step 1 is 36900 and step 3 is 38700. A start
        // right on a multiple is itself step 1.
        wanted = midnight + (steps + static_cast<LONGLONG>(m_stepNumber) - 1) * period;
        break;
    }
    default:
        break;
    }
    m_wantedMoment = static_cast<DWORD>(wanted);
}

void CTimeValue::ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind)
{
    if (!m_pVariable || HasCaught())
        return;
    // Widened so that the window's end cannot wrap past the 32-bit range.
    const ULONGLONG wanted = m_wantedMoment;
    const ULONGLONG end = wanted + m_catchWindow;
    if (time > end)
        return;
    // With moment 1000 and window 10, a record at 1002 whose next is at 1008 waits, unless one of
    // the special kinds applies; the one at 1008 is taken if its next is past 1010. A record
    // before the moment counts only when the next one is already past the window, so the last
    // earlier value stands in.
    if (time >= wanted)
    {
        // Inside the window a later record inside it may still come: wait for it.
        if (kind != kCatchKindA && kind != kCatchKindB && nextTime <= end && nextKind != kCatchNextKind)
            return;
    }
    else if (nextTime <= end)
        return;
    // An invalid value is not caught: a later record may still be.
    if (m_pVariable->IsInvalid())
        return;
    if (m_valueType == kFloat)
        m_caughtFloat = m_pVariable->GetScaledFloat();
    else
        m_caughtLong = m_pVariable->GetScaledLong();
    m_flags = static_cast<BYTE>(m_flags | kClassFlag);
}

void CTimeValue::ShareResultsWith(CKisRect* item)
{
    const auto* other = dynamic_cast<const CTimeValue*>(item);
    if (!other || other == this)
        return;
    if (other->m_strVarName != m_strVarName || other->m_timeSetting != m_timeSetting ||
        other->m_timeKind != m_timeKind || other->m_stepNumber != m_stepNumber ||
        other->m_catchWindow != m_catchWindow)
        return;
    // The pointer is not owned, so the other field has to outlive its use here.
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}

NumberFormat CTimeValue::NumberFormatOf() const
{
    return NumberFormat{m_digits, m_decimals, m_altFormat, m_useMask, m_strMask};
}

CString CTimeValue::FormatMoment(DWORD moment, BOOL withMask) const
{
    CString text;
    if (withMask && m_useMask)
        FormatLongToString(text, static_cast<LONG>(moment), m_strMask);
    else
        text = CLocaleTime(static_cast<LONGLONG>(moment)).FormatTime(TRUE, TRUE, FALSE, FALSE);
    return text;
}

void CTimeValue::GetValueText(CString& text, int)
{
    text.Empty();
    if (!m_showValue)
    {
        text = FormatMoment(m_timeKind == kTimeOfDay ? m_timeSetting : m_wantedMoment, TRUE);
        return;
    }
    // A source that is null or of another class falls back to this field. The catch flag is then
    // tested on the source, because a sharing field's own flag may be unset.
    const auto* source = dynamic_cast<const CTimeValue*>(m_pResultSource);
    if (!source)
        source = this;
    if (!source->HasCaught())
        return;
    text = m_valueType == kFloat ? FormatFloatNumber(source->m_caughtFloat, NumberFormatOf())
                                 : FormatLongNumber(source->m_caughtLong, NumberFormatOf(), TRUE);
}

// Uses this field's own numbers without asking whether anything was caught, so the layout can show
// the sample typed into the dialog.
void CTimeValue::Draw(CDC* dc, CView*, int divisor)
{
    CString text;
    if (!m_showValue)
        // The time of day of the setting without the mask; a computed moment by the mask.
        text = m_timeKind == kTimeOfDay ? FormatMoment(m_timeSetting, FALSE)
                                        : FormatMoment(m_wantedMoment, TRUE);
    else
        text = m_valueType == kFloat ? FormatFloatNumber(m_caughtFloat, NumberFormatOf())
                                     : FormatLongNumber(m_caughtLong, NumberFormatOf(), TRUE);
    DrawItemText(dc, DivideRect(m_rect, divisor), text, m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(m_hAlign) |
                     VertAlignFormat(m_vAlign),
                 m_textColour, m_bkColour, m_transparent);
}

BOOL CTimeValue::EditProperties(CWnd* parent, int)
{
    return EditTextField<CTimeValuePropDlg>(*this, parent);
}
