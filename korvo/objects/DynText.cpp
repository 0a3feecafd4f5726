// The dynamic text: its sources by display format, formatting, refresh and run-start rules,
// in-place entry, drawing, the font that follows the zoom, copies and the stored form with its
// older layouts.
#include "korvo/objects/DynText.h"
#include "korvo/objects/detail/DynTextPropDlg.h"

#include "korvo/model/PMaker.h"
#include "korvo/objects/ObjectArchive.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/EditWithDialog.h"
#include "korvo/objects/detail/VariableStates.h"
#include "korvo/util/DisplayMask.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "korvo/util/StoredObjects.h"
#include "lang/ids/Objects.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Archive.h"
#include "platform/base/Rect.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/GdiObject.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Shows one thing about a variable, picked by m_nFormat: its value, state, time, quality, a limit,
// a range constant, or its name, comment or unit. At run start ResetRuntimeState takes fixed
// content once and clears kDynamic; Refresh then reads only what can still change and reports
// whether it did. Numeric types keep m_value and format it when drawn. The text type keeps m_text
// ready and uses m_value only to remember the code that text was made from. In-place entry runs
// the other way, from typed text through the limits to the variable.
IMPLEMENT_SERIAL_EXPLICIT(CDynText, CKisRect, 0)

namespace
{
// Versions whose layouts changed.
constexpr int kFirstNamesVersion = 251;      // the variable names of the object itself
constexpr int kFirstMaskVersion = 315;       // the format mask
constexpr int kFirstByteFieldsVersion = 317; // one byte each for decimals and digits, the format

// Stands in the record for a font whose description follows, instead of a document font number.
constexpr WORD kInlineNumber = 0xFFFF;
constexpr DWORD kColorMask = 0x00FFFFFF;
// Also used when the value slot holds something other than a CPMaker; TimeText shows it as dashes.
constexpr LONG kNoTime = -1;

// printf into a string; the text is never cut, however long the conversion makes it.
void PrintTo(CString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The first pass either fits or returns the full length needed, since vsnprintf counts the
// characters it could not write. A result of 200 characters is cut in the small buffer and printed
// again into one of 201 bytes. The first pass uses up the argument list, so it has to be started
// anew for the second.
void PrintTo(CString& out, const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    // A negative length is a conversion error, not a size; the result is then empty.
    if (length < 0)
    {
        out.Empty();
        return;
    }
    if (static_cast<std::size_t>(length) < sizeof small)
    {
        out = small;
        return;
    }
    std::string large(static_cast<std::size_t>(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    large.resize(static_cast<std::size_t>(length));
    out = large.c_str();
}

// Every code other than 0 and 1, negative ones included, reads as not valid.
const char* StateText(LONG state)
{
    switch (state)
    {
    case 0:
        return "OK";
    case 1:
        return "Error";
    default:
        return "Not valid";
    }
}

CString TimeText(LONG time)
{
    if (time == kNoTime)
        return "- - -";
    const CLocaleTime when(static_cast<LONGLONG>(time));
    CString text = when.FormatShortDate();
    text += " ";
    text += when.FormatTime(TRUE, TRUE, FALSE, FALSE);
    return text;
}

// The parameter (limit) number of formats 5 to 10: format 5 is limit 5, format 10 limit 0.
int LimitOfFormat(int format)
{
    return CDynText::kFormatLimit0 - format;
}

bool IsLimitFormat(int format)
{
    return format >= CDynText::kFormatLimit5 && format <= CDynText::kFormatLimit0;
}

// A limit counts as referenced when its name text is present and not empty. Such a limit is read
// again at each refresh instead of being fixed at run start.
bool IsLimitReferenced(CPMaker& variable, int limit)
{
    const char* name = variable.GetText(kLoloName + limit);
    return name && *name;
}

// Takes the low 16 bits as a signed number: 0x0000FFF6 becomes -10, whatever the upper half held.
LongOrFloat SignExtended16(LongOrFloat value)
{
    return LongOrFloat::FromLong(static_cast<SHORT>(value.bits & 0xFFFF));
}

// The first "." or "," becomes the decimal point the "C" locale reads.
void NormaliseDecimalPoint(std::string& text)
{
    // Only the first one is replaced: "12,5" becomes "12.5", and text without a separator stays as
    // it is.
    const std::size_t at = text.find_first_of(".,");
    if (at != std::string::npos)
        text[at] = '.';
}
} // namespace

CDynText::CDynText()
{
    // One name for the value slot and one for the enable slot; Serialize refuses a record with any
    // other count.
    m_slots.names.SetSize(2);
}

CDynText::CDynText(const CDynText& other) : CKisRect(other)
{
    CopySettings(other);
}

// Takes the names but not the bound variables, which have to be set separately. The runtime flags
// are reset to kDynamic alone, so a pressed state, content fixed at run start and the prepared
// mask do not carry over, and the next FormatValue prepares the mask again when it needs it.
void CDynText::CopySettings(const CDynText& other)
{
    if (&other == this)
        return;
    m_nValueFlags = other.m_nValueFlags;
    m_nTextFlags = other.m_nTextFlags;
    m_textColor = other.m_textColor;
    m_bkColor = other.m_bkColor;
    m_nDecimals = other.m_nDecimals;
    m_nDigits = other.m_nDigits;
    m_nFontHeight = other.m_nFontHeight;
    m_nFontWidth = other.m_nFontWidth;
    m_nFont = other.m_nFont;
    m_upper = other.m_upper;
    m_lower = other.m_lower;
    m_value = other.m_value;
    m_text = other.m_text;
    m_slots.names.Copy(other.m_slots.names);
    m_nFormat = other.m_nFormat;
    m_mask = other.m_mask;
    m_preparedMask.Empty();
    m_nRuntime = kDynamic;
}

// ---- Stored form ----

CString CDynText::LimitMask(const CString& mask)
{
    // The limit counts bytes, and the text is UTF-8. If a two-byte character straddles the limit,
    // text[end] is its second byte, so the end moves back to its first byte and the whole
    // character is dropped.
    const std::string_view text = mask.View();
    if (text.size() <= static_cast<std::size_t>(kMaxMaskLength))
        return mask;
    std::size_t end = static_cast<std::size_t>(kMaxMaskLength);
    // Back to the start of the character that the limit would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return CString(std::string(text.substr(0, end)).c_str());
}

void CDynText::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        m_slots.names.Serialize(ar);
        // The colour takes the low 24 bits and the flags the top byte: colour 0x0000FF with flags
        // 0x05 is stored as 0x050000FF. Loading splits the words the same way.
        ar << static_cast<DWORD>((m_textColor & kColorMask) | (static_cast<DWORD>(m_nValueFlags) << 24));
        ar << static_cast<DWORD>((m_bkColor & kColorMask) | (static_cast<DWORD>(m_nTextFlags) << 24));
        ar << m_nDecimals << m_nFontHeight << m_nFontWidth << m_nDigits;
        ar << m_lower.bits << m_upper.bits << StoredSlotNumber(m_nFont);
        ar << m_mask;
        ar << m_nFormat;
        return;
    }
    // Read into a new text first, so that a damaged record leaves this one as it was.
    const int version = GetProjectFileVersion();
    CDynText read;
    // Older records hold no names at this place, so the names this object already has are carried
    // through to the final copy.
    read.m_slots.names.Copy(m_slots.names);
    if (version >= kFirstNamesVersion)
        read.m_slots.names.Serialize(ar);
    DWORD textWord = 0;
    DWORD backgroundWord = 0;
    ar >> textWord >> backgroundWord;
    // Fields that are one byte now were words in older records, of which the low byte counts:
    // 0x0103 gives 3. The width is chosen for each field because its neighbours in the sequence
    // kept theirs.
    auto readSmall = [&](BYTE& field) {
        if (version >= kFirstByteFieldsVersion)
        {
            ar >> field;
        }
        else
        {
            WORD wide = 0;
            ar >> wide;
            field = static_cast<BYTE>(wide & 0xFF);
        }
    };
    readSmall(read.m_nDecimals);
    ar >> read.m_nFontHeight >> read.m_nFontWidth;
    readSmall(read.m_nDigits);
    ar >> read.m_lower.bits >> read.m_upper.bits >> read.m_nFont;
    LOGFONT inlineFont{};
    // The description follows the font number directly and comes before the mask, so it must be
    // read here, though the font is registered only after the checks.
    if (read.m_nFont == kInlineNumber)
        inlineFont = ReadInlineFontRecord(ar, version);
    read.m_textColor = textWord & kColorMask;
    read.m_nValueFlags = static_cast<BYTE>(textWord >> 24);
    read.m_bkColor = backgroundWord & kColorMask;
    read.m_nTextFlags = static_cast<BYTE>(backgroundWord >> 24);
    // A record without a mask must not keep the flag either, or FormatValue would format numbers
    // by an empty mask.
    if (version >= kFirstMaskVersion)
        ar >> read.m_mask;
    else
        read.m_nTextFlags &= static_cast<BYTE>(~kUseMask);
    // Older records leave the format that a new text starts with.
    if (version >= kFirstByteFieldsVersion)
        ar >> read.m_nFormat;

    if (read.m_slots.names.GetSize() != 2)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredTexts(ar, read.m_slots.names);
    RequireStoredText(ar, read.m_mask);
    // Numbers beyond what the text can show are taken at the nearest end.
    if (read.m_nDecimals > kMaxDecimals)
        read.m_nDecimals = kMaxDecimals;
    if (read.m_nDigits > kMaxDigits)
        read.m_nDigits = kMaxDigits;
    // A format number outside the known range falls back to showing the value itself.
    if (read.m_nFormat >= kFormatCount)
        read.m_nFormat = kFormatValue;
    read.m_mask = LimitMask(read.m_mask);
    if (read.GetValueType() == 0)
    {
        // Texts written before value types existed held 16-bit limits.
        read.m_lower = SignExtended16(read.m_lower);
        read.m_upper = SignExtended16(read.m_upper);
        // The type is written into the flags once the limits are widened, so a later save stores
        // it and the next load does not extend the sign again.
        read.m_nValueFlags = static_cast<BYTE>((read.m_nValueFlags & ~kTypeMask) | kTypeLong);
    }
    // Left until the record has passed its checks, so that a refused one adds no font to the
    // document.
    if (read.m_nFont == kInlineNumber)
        read.m_nFont = static_cast<WORD>(AddDocFont(inlineFont));
    CopySettings(read);
}

// ---- Variables ----

const char* CDynText::GetVarName(int index)
{
    return m_slots.Name(index);
}

CArgLFBase* CDynText::GetVar(int index)
{
    // Any index other than the enable slot means the value slot, so a stray index cannot reach
    // outside the array. SetVar follows the same rule.
    return m_slots.vars[index == kEnableSlot ? kEnableSlot : kValueSlot];
}

void CDynText::SetVar(int index, CArgLFBase* variable)
{
    m_slots.vars[index == kEnableSlot ? kEnableSlot : kValueSlot] = variable;
}

void CDynText::SetVarName(int index, const char* name)
{
    m_slots.SetName(index, name);
}

int CDynText::GetVarCount()
{
    return 2;
}

int CDynText::GetValueFormat(int)
{
    return m_nFormat;
}

BOOL CDynText::FormatAllowsText(int format)
{
    switch (format)
    {
    case kFormatValue:
    case kFormatState:
    case kFormatTime:
    case kFormatQuality:
    case kFormatName:
    case kFormatComment:
    case kFormatUnit:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDynText::FormatAllowsNumber(int format)
{
    return (format >= kFormatValue && format <= kFormatQuality) || format == kFormatPhysicalMax ||
                   format == kFormatPhysicalMin
               ? TRUE
               : FALSE;
}

// The value type changes with the format only if the old format allowed the present type and the
// new one does not. A text-typed value switched to the physical maximum becomes a float, for
// instance. A format number out of range changes nothing.
void CDynText::SetValueFormat(int, int format)
{
    if (format < 0 || format >= kFormatCount)
        return;
    // Asked before m_nFormat is overwritten, because afterwards the old format is gone.
    const BOOL allowedText = FormatAllowsText(m_nFormat);
    const BOOL allowedNumber = FormatAllowsNumber(m_nFormat);
    m_nFormat = static_cast<BYTE>(format);
    const int type = GetValueType();
    if (allowedText && !FormatAllowsText(format) && type == kTypeText)
        SetValueType(kTypeFloat);
    else if (allowedNumber && !FormatAllowsNumber(format) && type != kTypeText)
        SetValueType(kTypeText);
}

// Keeps the limits and the value readable under the new type. Switching to text clears the numbers
// together with the digit, hexadecimal and mask settings. Between long and float the numbers are
// converted, because both types share the same 32 bits: a long 100 left as it is would read as a
// float of about 1.4e-43.
void CDynText::SetValueType(int type)
{
    if (type < kTypeLong || type > kTypeText)
        return;
    const int current = GetValueType();
    if (type == kTypeText)
    {
        m_lower = m_upper = m_value = LongOrFloat{};
        m_nDigits = 0;
        m_nDecimals = 0;
        m_nValueFlags &= static_cast<BYTE>(~kHexOrGeneral);
        m_nTextFlags &= static_cast<BYTE>(~kUseMask);
    }
    else if (current == kTypeText)
    {
        m_text.Empty();
    }
    else if (current != type)
    {
        ConvertValueType(current, type, &m_lower.bits);
        ConvertValueType(current, type, &m_upper.bits);
        ConvertValueType(current, type, &m_value.bits);
    }
    m_nValueFlags = static_cast<BYTE>((m_nValueFlags & ~kTypeMask) | type);
    // Only long values use the prepared mask, so after a change of type the next one prepares it
    // again.
    m_nRuntime &= static_cast<BYTE>(~kMaskPrepared);
}

BOOL CDynText::HasValueFormat()
{
    return TRUE;
}

void CDynText::SetMainVarName(const char* name)
{
    SetVarName(kValueSlot, name);
}

int CDynText::GetMainVarIndex(POINT)
{
    return kValueSlot;
}

CArgLFBase* CDynText::GetMainVar(POINT)
{
    return m_slots.vars[kValueSlot];
}

BOOL CDynText::BlinksOnChange()
{
    return BlinksOnChangeOf(m_slots.vars[kValueSlot]);
}

CPMaker* CDynText::ValueProcessVariable() const
{
    return dynamic_cast<CPMaker*>(m_slots.vars[kValueSlot]);
}

// The variable's own state counts only when its value is shown, and for a limit the state of the
// variable behind that limit. The other formats stay valid while a variable is bound, so that a
// bad state, for example, can itself be shown as valid content.
int CDynText::GetValueState()
{
    CArgLFBase* value = m_slots.vars[kValueSlot];
    if (!value)
        return CPMaker::kStateBad;
    if (m_nFormat == kFormatValue)
        return ValueStateOf(value);
    if (IsLimitFormat(m_nFormat))
    {
        CPMaker* variable = ValueProcessVariable();
        const int limit = LimitOfFormat(m_nFormat);
        // One bit for each limit: limit 3 is tested with 8. A constant limit has no variable of
        // its own that could fail, so it counts as valid.
        if (!variable || (variable->GetConstantMask() & (1u << limit)))
            return CPMaker::kStateValid;
        return ValueStateOf(variable->GetParameterVariable(limit));
    }
    return CPMaker::kStateValid;
}

CString CDynText::GetSlotName(int slot)
{
    return EnableOrValueSlotName(slot, IDS_SLOT_VALUE);
}

int CDynText::HasEnableVar()
{
    return 1;
}

BOOL CDynText::IsEnabled()
{
    CArgLFBase* enable = m_slots.vars[kEnableSlot];
    // Without an enable variable the text is always enabled. With one, only the value format can
    // be, and the variable then decides.
    if (!enable)
        return TRUE;
    if (m_nFormat != kFormatValue)
        return FALSE;
    return IsEnabledBy(enable);
}

// ---- Copies ----

void CDynText::CopyFrom(const CKisRect* other)
{
    // An object of another class gives only its base part.
    if (const auto* text = dynamic_cast<const CDynText*>(other))
        CopySettings(*text);
    if (other)
        CopyBaseFrom(*other);
}

CKisRect* CDynText::Clone() const
{
    return new CDynText(*this);
}

// ---- Formatting ----

void CDynText::FormatPlain(LongOrFloat value, CString& out) const
{
    const int digits = m_nDigits > kMaxDigits ? kMaxDigits : m_nDigits;
    const int decimals = m_nDecimals > kMaxDecimals ? kMaxDecimals : m_nDecimals;
    const bool alternative = (m_nValueFlags & kHexOrGeneral) != 0;
    if (GetValueType() == kTypeFloat)
    {
        // In the alternative form the decimals count significant digits: 1234.5 with 3 gives
        // "1.23e+03", where the plain form gives "1234.500".
        const double v = value.Float();
        if (alternative)
            PrintTo(out, "%.*g", decimals, v);
        else
            PrintTo(out, "%.*f", decimals, v);
        return;
    }
    const LONG v = value.Long();
    if (alternative)
    {
        // Printed unsigned, so a negative number appears as its 32-bit pattern: -1 gives
        // "FFFFFFFFH". With four digits, 26 gives "001AH".
        const unsigned bits = static_cast<unsigned>(v);
        if (digits == 0)
            PrintTo(out, "%XH", bits);
        else
            PrintTo(out, "%0*XH", digits, bits);
        return;
    }
    // With three digits, 7 gives "007", and -7 gives "-007" because the width grows to 4.
    if (digits == 0)
        PrintTo(out, "%d", static_cast<int>(v));
    else // the sign takes no digit place
        PrintTo(out, "%0*d", digits + (v < 0 ? 1 : 0), static_cast<int>(v));
}

void CDynText::FormatValue(LongOrFloat value, CString& out)
{
    // Masks apply to numbers only; the text type goes the plain way even if the flag is set.
    if (!(m_nTextFlags & kUseMask) || GetValueType() == kTypeText)
    {
        FormatPlain(value, out);
        return;
    }
    if (GetValueType() == kTypeFloat)
    {
        FormatFloatByMask(out, m_mask, static_cast<double>(value.Float()));
        return;
    }
    // Prepared once, at the first long value. The flag records the attempt, not its result, so a
    // mask whose preparation comes out empty is not prepared again each time; the original mask is
    // then used directly.
    if (!(m_nRuntime & kMaskPrepared))
    {
        FormatLongByMask(m_preparedMask, m_mask, 0, FALSE, TRUE);
        m_nRuntime |= kMaskPrepared;
    }
    if (!m_preparedMask.IsEmpty())
        FormatLongByMask(out, m_preparedMask, value.Long(), TRUE, FALSE);
    else
        FormatLongByMask(out, m_mask, value.Long(), FALSE, FALSE);
}

// Numbers are formatted anew at each call, while the text type returns what Refresh or
// ResetRuntimeState left in m_text.
CString CDynText::GetShownText()
{
    if (GetValueType() == kTypeText)
        return m_text;
    CString text;
    FormatValue(m_value, text);
    return text;
}

// Formats the current value of the variable passed in with this text's type and settings,
// regardless of m_nFormat and of the value last shown. The result is empty when that variable is
// not valid, and also for the text type when it is not a CPMaker.
void CDynText::GetValueText(CArgLFBase* variable, CString& text)
{
    text.Empty();
    if (ValueStateOf(variable) != CPMaker::kStateValid)
        return;
    switch (GetValueType())
    {
    case kTypeFloat:
        FormatValue(LongOrFloat::FromFloat(variable->GetFloat()), text);
        break;
    case kTypeText:
        if (auto* processVariable = dynamic_cast<CPMaker*>(variable))
            text = processVariable->GetValueText();
        break;
    default:
        FormatValue(LongOrFloat::FromLong(variable->GetLong()), text);
        break;
    }
}

// ---- Refresh and run start ----

BOOL CDynText::ReadNumber(int format, LongOrFloat& out)
{
    CArgLFBase* value = m_slots.vars[kValueSlot];
    CPMaker* variable = ValueProcessVariable();
    const bool asFloat = GetValueType() == kTypeFloat;
    // Whole-number codes are converted to the type of this text, since FormatValue reads m_value
    // by that type: state 1 is kept as 1.0 in a float text.
    auto integer = [&](LONG number) {
        out = asFloat ? LongOrFloat::FromFloat(static_cast<float>(number)) : LongOrFloat::FromLong(number);
    };
    switch (format)
    {
    case kFormatValue:
        out = asFloat ? LongOrFloat::FromFloat(value->GetFloat()) : LongOrFloat::FromLong(value->GetLong());
        return TRUE;
    case kFormatState:
        integer(ValueStateOf(value));
        return TRUE;
    case kFormatTime:
        integer(variable ? variable->GetValueTime() : kNoTime);
        return TRUE;
    case kFormatQuality:
        // Only a CPMaker has a quality of its own. For other variables it follows from the state:
        // good when valid, otherwise 0.
        integer(variable ? static_cast<LONG>(variable->GetQuality() & 0xFFFF)
                         : (ValueStateOf(value) == CPMaker::kStateValid ? CPMaker::kQualityGood : 0));
        return TRUE;
    default:
        if (!IsLimitFormat(format) || !variable)
            return FALSE;
        {
            const int limit = LimitOfFormat(format);
            out = asFloat ? LongOrFloat::FromFloat(variable->GetParamFloat(limit))
                          : LongOrFloat::FromLong(variable->GetParamLong(limit));
        }
        return TRUE;
    }
}

BOOL CDynText::TakeNumber(LongOrFloat value)
{
    // Bit patterns, so that a float that is no number does not count as changed every time.
    if (value == m_value)
        return FALSE;
    m_value = value;
    return TRUE;
}

// Returns TRUE only when the shown number or text has changed. Once ResetRuntimeState has fixed
// the content, it returns before touching the variable.
BOOL CDynText::Refresh()
{
    if (!(m_nRuntime & kDynamic))
        return FALSE;
    CArgLFBase* value = m_slots.vars[kValueSlot];
    if (!value)
        return FALSE;
    if (GetValueType() != kTypeText)
    {
        LongOrFloat number;
        return ReadNumber(m_nFormat, number) ? TakeNumber(number) : FALSE;
    }
    CPMaker* variable = ValueProcessVariable();
    // The texts of state, time and quality are made when their code changes, and also while
    // there is none yet: a new text's code 0 must not pass for the state "OK" already shown.
    auto takeCode = [&](LONG code, auto makeText) {
        if (code == m_value.Long() && !m_text.IsEmpty())
            return FALSE;
        m_value = LongOrFloat::FromLong(code);
        m_text = makeText(code);
        return TRUE;
    };
    switch (m_nFormat)
    {
    case kFormatValue: {
        CString text;
        // A CPMaker supplies its own text. Any other variable is printed as a whole number,
        // because FormatPlain treats every type but float as long.
        if (variable)
            text = variable->GetValueText();
        else
            FormatPlain(LongOrFloat::FromLong(value->GetLong()), text);
        if (text == m_text)
            return FALSE;
        m_text = text;
        return TRUE;
    }
    case kFormatState:
        return takeCode(ValueStateOf(value), [](LONG code) { return CString(StateText(code)); });
    case kFormatTime:
        return takeCode(variable ? variable->GetValueTime() : kNoTime, TimeText);
    case kFormatQuality: {
        const LONG quality = variable
                                 ? static_cast<LONG>(variable->GetQuality() & 0xFFFF)
                                 : (ValueStateOf(value) == CPMaker::kStateValid ? CPMaker::kQualityGood : 0);
        return takeCode(quality, [](LONG code) { return CPMaker::FormatQuality(static_cast<WORD>(code)); });
    }
    default:
        // These formats have no text to read while running. Leftover text is cleared, which counts
        // as a change just once.
        if (m_text.IsEmpty())
            return FALSE;
        m_text.Empty();
        return TRUE;
    }
}

// Converts the constant through the variable, which knows how the field is stored, into the type
// of this text. The default branch takes any remaining format as the physical minimum, so callers
// must settle the other formats first, as ResetRuntimeState does.
LongOrFloat CDynText::RangeConstant(CPMaker& variable, int format) const
{
    LongOrFloat field;
    switch (format)
    {
    case kFormatShowMax:
        field = variable.MaxShow;
        break;
    case kFormatShowMin:
        field = variable.MinShow;
        break;
    case kFormatValidMax:
        field = variable.ValidMax;
        break;
    case kFormatValidMin:
        field = variable.ValidMin;
        break;
    case kFormatPhysicalMax:
        field = variable.MaxEngineer;
        break;
    default:
        field = variable.MinEngineer;
        break;
    }
    return GetValueType() == kTypeFloat ? LongOrFloat::FromFloat(variable.ConstToFloat(field))
                                        : LongOrFloat::FromLong(variable.ConstToLong(field));
}

// The way out of the switch decides what follows: a return leaves the content to Refresh, while a
// break means it has been settled here and kDynamic is cleared. Setting the flag again is left to
// InvalidateCache or a copy of the settings.
void CDynText::ResetRuntimeState(COnePage*)
{
    CPMaker* variable = ValueProcessVariable();
    const bool text = GetValueType() == kTypeText;
    switch (m_nFormat)
    {
    case kFormatValue:
    case kFormatState:
        return;
    case kFormatTime:
    case kFormatQuality:
        if (text)
        {
            // The empty text is what forces the first refresh to build a new one. A variable
            // without a time also gives code -1, equal to the value set here, and still gets its
            // dashes because the text is empty.
            m_value = LongOrFloat::FromLong(-1);
            m_text.Empty();
        }
        return;
    case kFormatName:
    case kFormatComment:
    case kFormatUnit:
        if (text)
        {
            const int entry = m_nFormat == kFormatName      ? kPMakerName
                              : m_nFormat == kFormatComment ? kTextComment
                                                            : kPhysicalUnit;
            // A missing variable or a null text shows as an empty string.
            const char* shown = variable ? variable->GetText(entry) : nullptr;
            m_text = shown ? shown : "";
        }
        else
        {
            // A name, comment or unit has no number, so a numeric type shows zero.
            m_value = LongOrFloat{};
        }
        break;
    default:
        if (IsLimitFormat(m_nFormat))
        {
            const int limit = LimitOfFormat(m_nFormat);
            // A referenced limit can change while running, so it stays dynamic; a constant one is
            // read once below.
            if (variable && IsLimitReferenced(*variable, limit))
                return;
            if (text)
                m_text.Empty();
            else if (variable)
                m_value = GetValueType() == kTypeFloat
                              ? LongOrFloat::FromFloat(variable->GetParamFloat(limit))
                              : LongOrFloat::FromLong(variable->GetParamLong(limit));
        }
        else if (text)
        {
            m_text.Empty();
        }
        else if (variable)
        {
            // Without a CPMaker there is no constant to read, and the last number stays.
            m_value = RangeConstant(*variable, m_nFormat);
        }
        break;
    }
    // From here on Refresh returns at once and IsOperable gives FALSE.
    m_nRuntime &= static_cast<BYTE>(~kDynamic);
}

void CDynText::InvalidateCache()
{
    m_nRuntime |= kDynamic;
}

BOOL CDynText::IsDynamic()
{
    return (m_nRuntime & kDynamic) != 0;
}

// ---- Operator input ----

BOOL CDynText::IsOperable()
{
    // Content fixed at run start, such as a name, takes no input even when the operable flag is
    // set.
    return (m_nValueFlags & kOperable) && (m_nRuntime & kDynamic) ? TRUE : FALSE;
}

int CDynText::GetCursorId(POINT)
{
    return 3;
}

BOOL CDynText::MouseHit(int x, int y)
{
    // All four edges count as inside, unlike the Windows PtInRect, which leaves out the right and
    // bottom ones. The test also sets or clears the pressed flag, so it is more than a query.
    const bool inside = x >= m_rect.left && x <= m_rect.right && y >= m_rect.top && y <= m_rect.bottom;
    if (inside)
        m_nRuntime |= kPressed;
    else
        m_nRuntime &= static_cast<BYTE>(~kPressed);
    return inside ? TRUE : FALSE;
}

void CDynText::OnClick(int, int)
{
    m_nRuntime |= kPressed;
}

void CDynText::OnRelease(int, int)
{
    m_nRuntime &= static_cast<BYTE>(~kPressed);
}

BOOL CDynText::CanEditInPlace()
{
    return TRUE;
}

CFont* CDynText::GetEditFont()
{
    return GetAppFont(m_nFont);
}

void CDynText::InitInPlaceEdit(CEdit* edit)
{
    if (!edit)
        return;
    CString text;
    if (GetValueType() == kTypeText)
    {
        text = m_text;
    }
    else
    {
        // Plain form even when a mask is in use, so that ApplyInPlaceEdit can read the text back:
        // "1AH" is read as 26 because the conversion stops at the H, and a decimal comma is turned
        // back into a point.
        FormatPlain(m_value, text);
        if (GetValueType() == kTypeFloat)
            LocalizeDecimalSeparator(text);
    }
    edit->SetWindowText(text);
    // Selects the whole text, so that typing replaces it.
    edit->SendMessage(EM_SETSEL, 0, -1);
    edit->SendMessage(EM_SCROLLCARET, 0, 0);
}

void CDynText::ApplyInPlaceEdit(CEdit* edit)
{
    if (!edit)
        return;
    CString typed;
    edit->GetWindowText(typed);
    CArgLFBase* target = m_slots.vars[kValueSlot];
    const int type = GetValueType();
    if (type == kTypeText)
    {
        // The text goes to the variable only. m_text is left alone here and follows when Refresh
        // reads the variable again; without a CPMaker the entry has no effect.
        if (auto* variable = dynamic_cast<CPMaker*>(target))
            variable->ClearValue(typed);
        return;
    }
    std::string text(typed.View());
    const char* start = text.c_str();
    char* end = nullptr;
    if (type == kTypeFloat)
    {
        NormaliseDecimalPoint(text);
        start = text.c_str();
        const double number = std::strtod(start, &end);
        // Text without a number, and anything that reads as infinite or not a number, such as
        // "1e999", leaves both the value and the variable unchanged.
        if (end == start || !std::isfinite(number))
            return;
        // Compared as doubles, so that a number beyond the float range still meets a limit.
        // The upper limit first, then the lower one, also when they are out of order.
        double limited = number;
        // With an upper limit of 10 and a lower one of 20, a typed 15 becomes 10 and then 20, so
        // the lower limit has the last word.
        if (limited > static_cast<double>(m_upper.Float()))
            limited = m_upper.Float();
        if (limited < static_cast<double>(m_lower.Float()))
            limited = m_lower.Float();
        const LongOrFloat value = LongOrFloat::FromFloat(static_cast<float>(limited));
        // Set at once, so the new number can be drawn before the next refresh, and also when no
        // variable is bound.
        m_value = value;
        if (target)
            target->SetFloat(value.Float());
        return;
    }
    // Read in 64 bits: a number past 32 bits meets the limits like any other.
    const bool hex = (m_nValueFlags & kHexOrGeneral) != 0;
    // In hexadecimal, FFFFFFF6 is read as 4294967286 and turned into -10 below. A ninth digit
    // takes a positive number past that range, so it meets the upper limit instead.
    long long number = std::strtoll(start, &end, hex ? 16 : 10);
    if (end == start)
        return;
    // Eight hexadecimal digits are the 32-bit pattern the text shows for negative values.
    if (hex && number > 0x7FFFFFFFLL && number <= 0xFFFFFFFFLL)
        number = static_cast<LONG>(static_cast<DWORD>(number));
    if (number > m_upper.Long())
        number = m_upper.Long();
    if (number < m_lower.Long())
        number = m_lower.Long();
    // Both limits are LONG values, so the number fits 32 bits by now and the cast loses nothing.
    const LONG clamped = static_cast<LONG>(number);
    m_value = LongOrFloat::FromLong(clamped);
    if (target)
        target->SetLong(clamped);
}

// ---- Drawing ----

void CDynText::Draw(CDC* dc, const POINT* origin, const POINT*, float)
{
    if (!dc)
        return;
    RECT r = m_rect;
    if (origin)
        ::OffsetRect(&r, origin->x, origin->y);
    const BOOL transparent = (m_nValueFlags & kTransparent) != 0;
    // The background colour matters only to opaque text, so the context keeps its own when the
    // text is transparent.
    if (!transparent)
        dc->SetBkColor(m_bkColor & kColorMask);
    dc->SetTextColor(m_textColor & kColorMask);
    if (CFont* font = GetAppFont(m_nFont))
    {
        CFont* previous = dc->SelectObject(font);
        // Numbers are formatted here at each drawing, so a changed mask or digit count shows
        // without a new value being read.
        const CString text = GetShownText();
        // The horizontal alignment sits in the lowest bits and needs no shift, while the vertical
        // one is moved down to them.
        DrawTextInRect(dc, &r, TRUE, m_nTextFlags & kHAlignMask, (m_nTextFlags & kVAlignMask) >> kVAlignShift,
                       transparent, 0, text, -1);
        dc->SelectObject(previous);
    }
    // Comes last so that it covers the text, and is drawn even if no font was found.
    if (!(m_nValidity & VALID_NOW))
        DrawInvalidOverlay(dc, &r);
}

// ---- Fonts ----

int CDynText::GetFontCount() const
{
    return 1;
}

void CDynText::SetFont(int, WORD number)
{
    // The index is ignored, as there is one font only.
    m_nFont = number;
}

WORD CDynText::GetFont(int) const
{
    return m_nFont;
}

void CDynText::Layout(const DESIGNRECT& containerDesign, const RECT& containerRect)
{
    LayoutWithFont(containerDesign, containerRect, m_nFont, m_nFontHeight, m_nFontWidth,
                   (m_nValueFlags & kFontFollowsZoom) != 0, (m_nValueFlags & kZoomByHeight) != 0);
}

// ---- Properties ----

int CDynText::EditProperties(CWnd* parent, int mode)
{
    return EditWithDialog<CDynTextPropDlg>(*this, parent, mode);
}

int CDynText::GetTypeId() const
{
    return kTypeId;
}

// Answers for the format now set; the static FormatAllowsText can also be asked about a format
// before it is taken, as SetValueFormat does.
BOOL CDynText::AllowsTextValue()
{
    return FormatAllowsText(m_nFormat);
}

BOOL CDynText::AllowsNumericValue()
{
    return FormatAllowsNumber(m_nFormat);
}
