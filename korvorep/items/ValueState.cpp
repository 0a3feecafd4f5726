// The value state field: its stored form in every version, its rows, their bands and its
// drawing.
#include "korvorep/items/ValueState.h"

#include "korvorep/core/FloatArray.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/ItemText.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/ValueStatePropDlg.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <memory>

// Turns numbers into texts by bands, each with an upper limit, a text and a transparency flag at
// the same index of three arrays. ProcessRecord adds one row per call, BandOfRow finds a row's
// band through BandOf, and GetValueText and IsTransparent answer from that band; Draw uses the
// sample instead of a row. The limits and the sample are raw 32-bit patterns whose meaning depends
// on m_valueType, so they must be converted whenever the type changes. The setters keep the last
// band's limit equal to the upper limit.
IMPLEMENT_SERIAL_EXPLICIT(CValueState, CKisRect, 0)

namespace
{
// Files before it hold the band arrays as archived objects.
constexpr int kCountedArraysVersion = 248;
// Files before it hold no transparency per band: one bit for all of them.
constexpr int kBandTransparencyVersion = 234;
// Bit 26 of the first stored word, just above the two type bits. It is consulted for files older
// than kBandTransparencyVersion; storing leaves it 0.
constexpr DWORD kAllTransparentBit = 0x04000000u;

// A float limit toward zero, held to the long range (NaN gives 0).
LONG TruncateLimit(double value)
{
    const double truncated = std::trunc(value);
    if (std::isnan(truncated))
        return 0;
    // The clamp must come before the cast, because converting a double outside the long range is
    // undefined. So 3e9 gives 2147483647, and -2.7, already truncated, gives -2.
    return static_cast<LONG>(
        std::clamp(truncated, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

LONG SignExtendLow16(DWORD value)
{
    // The upper half is dropped and bit 15 becomes the sign: 0x0000FFFB gives -5 and 0x00010005
    // gives 5.
    return static_cast<SHORT>(static_cast<WORD>(value & 0xFFFF));
}

// One archived array that old files hold, owned here while it is copied out; it leaves the
// archive's index with it, so that no later reference can reach it.
template <class Array>
std::unique_ptr<Array, void (*)(Array*)> ReadOldArray(CArchive& ar, const CRuntimeClass* arrayClass)
{
    CObject* object = ReadOwnedObject(ar, arrayClass, FALSE);
    ar.ForgetObject(object);
    // The deleter works on the concrete array type, so the array is freed when the caller's scope
    // ends, also when a later read throws.
    return {static_cast<Array*>(object), [](Array* array) { delete array; }};
}
} // namespace

CValueState::CValueState()
{
    SetDefaultLogFont(&m_logFont);
    // A row item of its group drives it; the engine never evaluates it by itself.
    m_flags |= kHasResultSource;
    CString text;
    text.LoadString(kTypeId);
    // The three arrays start with one entry each, since the rest of the class counts on equal
    // lengths and at least one band.
    m_bandTexts.push_back(text);
    m_bandLimits.push_back(100.0f);
    m_bandTransparent.push_back(0);
}

CValueState::CValueState(const CValueState& other) : CKisRect(other)
{
    CopyFrom(&other);
}

CValueState::~CValueState() = default;

void CValueState::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CKisRect::Serialize(ar);
        const DWORD first = (m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_valueType & 3) << 24);
        const DWORD second = (m_bkColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                             (static_cast<DWORD>(m_vAlign & 3) << 26);
        ar << first << second << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth);
        ar << m_lowerLimit << m_upperLimit << static_cast<SHORT>(m_fontIndex);
        // The font description is stored only when the font index is -1. Reading makes the same
        // test on the index it has just read, so the two must change together.
        if (m_fontIndex == -1)
            WriteStoredLogFont(ar, m_logFont);
        ar.WriteCount(static_cast<DWORD>(m_bandLimits.size()));
        for (float limit : m_bandLimits)
            ar << std::bit_cast<DWORD>(limit);
        ar.WriteCount(static_cast<DWORD>(m_bandTexts.size()));
        for (const CString& text : m_bandTexts)
            ar << text;
        ar.WriteCount(static_cast<DWORD>(m_bandTransparent.size()));
        for (BYTE flag : m_bandTransparent)
            ar << flag;
        return;
    }
    // Read into a copy: a damaged record leaves the field as it was.
    CValueState read(*this);
    // The call names the base class because a plain Serialize on the copy would come back into
    // this function.
    read.CKisRect::Serialize(ar);
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT font = 0;
    ar >> first >> second >> height >> width >> read.m_lowerLimit >> read.m_upperLimit >> font;
    read.m_textColour = first & 0xFFFFFF;
    read.m_valueType = static_cast<LONG>((first >> 24) & 3);
    read.m_bkColour = second & 0xFFFFFF;
    read.m_hAlign = static_cast<WORD>((second >> 24) & 3);
    read.m_vAlign = static_cast<WORD>((second >> 26) & 3);
    read.m_fontHeight = height;
    read.m_fontWidth = width;
    read.m_fontIndex = font;
    if (read.m_fontIndex == -1)
        read.m_logFont = ReadStoredLogFont(ar, version >= kWideLogFontVersion);
    std::vector<float> limits;
    std::vector<CString> texts;
    std::vector<BYTE> transparent;
    if (version >= kCountedArraysVersion)
    {
        DWORD count = ar.ReadCount();
        // The count is checked against the bytes left before anything is stored, so a damaged
        // count can't fill memory. The product is made in 64 bits: 0x40000000 limits times 4 would
        // wrap to 0 in 32 bits and pass.
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * 4);
        for (DWORD i = 0; i < count; ++i)
        {
            DWORD bits = 0;
            ar >> bits;
            limits.push_back(std::bit_cast<float>(bits));
        }
        count = ar.ReadCount();
        // A stored text takes at least one byte for its length, so the count itself is the least
        // number of bytes that must follow.
        ar.RequireAvailable(count);
        for (DWORD i = 0; i < count; ++i)
        {
            CString text;
            ar >> text;
            RequireStoredText(ar, text);
            texts.push_back(text);
        }
        count = ar.ReadCount();
        ar.RequireAvailable(count);
        for (DWORD i = 0; i < count; ++i)
        {
            BYTE flag = 0;
            ar >> flag;
            transparent.push_back(flag);
        }
    }
    else
    {
        // A float array of our own or a plain word array hold the same bits.
        auto limitArray = ReadOldArray<CDWordArray>(ar, RUNTIME_CLASS(CDWordArray));
        for (int i = 0; i < limitArray->GetSize(); ++i)
            limits.push_back(std::bit_cast<float>(limitArray->GetAt(i)));
        auto textArray = ReadOldArray<CStringArray>(ar, RUNTIME_CLASS(CStringArray));
        RequireStoredTexts(ar, *textArray);
        for (int i = 0; i < textArray->GetSize(); ++i)
            texts.push_back(textArray->GetAt(i));
        // Versions from 234 to 247 hold one flag per band in an array. Older ones repeat the
        // single bit for each limit: three limits with the bit set give 1, 1, 1.
        if (version >= kBandTransparencyVersion)
        {
            auto flags = ReadOldArray<CByteArray>(ar, RUNTIME_CLASS(CByteArray));
            for (int i = 0; i < flags->GetSize(); ++i)
                transparent.push_back(flags->GetAt(i));
        }
        else
            transparent.assign(limits.size(), (first & kAllTransparentBit) ? 1 : 0);
    }
    // One limit, text and flag per band, and at least one band.
    if (limits.empty() || texts.size() != limits.size() || transparent.size() != limits.size())
        throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    read.m_bandLimits = std::move(limits);
    read.m_bandTexts = std::move(texts);
    read.m_bandTransparent = std::move(transparent);
    // Values of the time of 16-bit numbers: whole numbers of their low 16 bits.
    if (read.m_valueType == 0)
    {
        // Both limits are converted together with the type, so a stored 0x0000FFFB counts as -5
        // from here on and not as 65531.
        read.m_lowerLimit = static_cast<DWORD>(SignExtendLow16(read.m_lowerLimit));
        read.m_upperLimit = static_cast<DWORD>(SignExtendLow16(read.m_upperLimit));
        read.m_valueType = kLong;
    }
    // The field takes over the new state only here, after the reads and checks that can throw.
    CopyFrom(&read);
}

// The collected rows are copied as well as the settings, so a clone finds the same bands for the
// same rows. The value type goes with them because it decides which value vector is read and how
// the limit bits are understood.
void CValueState::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CValueState*>(item);
    if (!other || other == this)
        return;
    m_textColour = other->m_textColour;
    m_bkColour = other->m_bkColour;
    m_logFont = other->m_logFont;
    m_hAlign = other->m_hAlign;
    m_vAlign = other->m_vAlign;
    m_fontHeight = other->m_fontHeight;
    m_fontWidth = other->m_fontWidth;
    m_fontIndex = other->m_fontIndex;
    m_valueType = other->m_valueType;
    m_upperLimit = other->m_upperLimit;
    m_lowerLimit = other->m_lowerLimit;
    m_bandTexts = other->m_bandTexts;
    m_bandLimits = other->m_bandLimits;
    m_bandTransparent = other->m_bandTransparent;
    m_validity = other->m_validity;
    m_longValues = other->m_longValues;
    m_floatValues = other->m_floatValues;
    m_sample = other->m_sample;
    CopyBaseFrom(other);
}

CKisRect* CValueState::Clone() const
{
    return new CValueState(*this);
}

void CValueState::SetLogFont(int, const LOGFONT* logFont)
{
    if (logFont)
        m_logFont = *logFont;
}

// Each call adds one entry to m_validity and one to the value vector of the current type, so the
// same index means the same row in both. An invalid value is added too, since leaving it out would
// shift later rows. A validity of 0 means valid.
void CValueState::ProcessRecord(DWORD, DWORD, int kind, int)
{
    const BYTE stateKind = static_cast<BYTE>(kind & 0xFF);
    if (m_pVariable)
    {
        // After a start record every variable is invalid, whatever its own mark says.
        m_validity.push_back(stateKind != 0 ? static_cast<WORD>(m_pVariable->m_noValue & 0xFFFF) : 1);
        if (m_valueType == kFloat)
            m_floatValues.push_back(m_pVariable->GetScaledFloat());
        else
            m_longValues.push_back(m_pVariable->GetScaledLong());
        return;
    }
    // Without a variable the row still exists, marked invalid and with a zero in its place.
    m_validity.push_back(1);
    if (m_valueType == kFloat)
        m_floatValues.push_back(0.0f);
    else
        m_longValues.push_back(0);
}

// Swapping with an empty vector gives the memory back; clear() would be free to keep it for the
// next run.
void CValueState::ClearResults()
{
    std::vector<WORD>().swap(m_validity);
    std::vector<LONG>().swap(m_longValues);
    std::vector<float>().swap(m_floatValues);
}

// A band holds the values above the limit before it, up to and including its own. With limits 10,
// 20 and 30, the value 20 is in band 1 and 20.5 in band 2. The result is -1 only when there are no
// bands.
int CValueState::BandOf(DWORD valueBits) const
{
    const int bands =
        static_cast<int>(std::min({m_bandLimits.size(), m_bandTexts.size(), m_bandTransparent.size()}));
    if (bands == 0)
        return -1;
    // Both types are compared as double, which holds each 32-bit whole number exactly.
    auto asNumber = [this](DWORD bits) {
        return m_valueType == kFloat ? static_cast<double>(std::bit_cast<float>(bits))
                                     : static_cast<double>(static_cast<LONG>(bits));
    };
    double value = asNumber(valueBits);
    const double lower = asNumber(m_lowerLimit);
    const double upper = asNumber(m_upperLimit);
    // Values outside the limits are moved to the nearest one, so they fall into an outer band
    // instead of none. A NaN passes every comparison as false and ends in band 0.
    if (value < lower)
        value = lower;
    if (value > upper)
        value = upper;
    int band = 0;
    // The search runs downward, so the highest limit below the value decides.
    for (int i = bands - 1; i >= 0; --i)
    {
        if (static_cast<double>(m_bandLimits[static_cast<std::size_t>(i)]) < value)
        {
            band = i + 1;
            break;
        }
    }
    // The last limit is a float and can be rounded below a long upper limit: 16777217 is held
    // there as 16777216. The value 16777217 then gives one band too many, which is brought back to
    // the last one.
    return band >= bands ? bands - 1 : band;
}

// Row -1 stands for the first row. A row that is out of range or marked invalid gives -1, which
// callers must test before using it as an index.
int CValueState::BandOfRow(int row) const
{
    if (row == -1)
        row = 0;
    if (row < 0 || row >= static_cast<int>(m_validity.size()) ||
        m_validity[static_cast<std::size_t>(row)] != 0)
        return -1;
    const auto index = static_cast<std::size_t>(row);
    // SetValueType doesn't convert collected rows, so after a change of type the other vector can
    // be shorter than m_validity; the size test then gives no band.
    if (m_valueType == kFloat)
        return index < m_floatValues.size() ? BandOf(std::bit_cast<DWORD>(m_floatValues[index])) : -1;
    return index < m_longValues.size() ? BandOf(static_cast<DWORD>(m_longValues[index])) : -1;
}

void CValueState::GetValueText(CString& text, int row)
{
    const int band = BandOfRow(row);
    text = band < 0 ? CString() : m_bandTexts[static_cast<std::size_t>(band)];
}

// A row without a band counts as opaque.
BOOL CValueState::IsTransparent(int row) const
{
    const int band = BandOfRow(row);
    return band < 0 ? FALSE : m_bandTransparent[static_cast<std::size_t>(band)] != 0;
}

void CValueState::Draw(CDC* dc, CView*, int divisor)
{
    // Without a font of the document nothing at all, not even the background.
    if (m_fontIndex == -1)
        return;
    // The sample is read as bits of the current type, just like the limits, and no collected row
    // is needed.
    const int band = BandOf(m_sample);
    const CString text = band < 0 ? CString() : m_bandTexts[static_cast<std::size_t>(band)];
    const BOOL transparent = band < 0 ? FALSE : m_bandTransparent[static_cast<std::size_t>(band)] != 0;
    DrawItemText(dc, DivideRect(m_rect, divisor), text, m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(m_hAlign) |
                     VertAlignFormat(m_vAlign),
                 m_textColour, m_bkColour, transparent);
}

double CValueState::LimitValue(DWORD bits) const
{
    return m_valueType == kFloat ? static_cast<double>(std::bit_cast<float>(bits))
                                 : static_cast<double>(static_cast<LONG>(bits));
}

// The reverse of LimitValue. For the float type 2.5 keeps its value, while for the long type it is
// stored as 2.
DWORD CValueState::LimitBits(double value) const
{
    return m_valueType == kFloat ? std::bit_cast<DWORD>(static_cast<float>(value))
                                 : static_cast<DWORD>(TruncateLimit(value));
}

void CValueState::SetValueType(LONG type)
{
    if (type != kLong && type != kFloat)
        return;
    if (type != m_valueType)
    {
        // The three numbers are decoded before the type changes. Afterwards the bits of 100.0f
        // would be read as the long 1120403456. Going from float to long turns an upper limit of
        // 99.7 into 99.
        const double lower = LimitValue(m_lowerLimit);
        const double upper = LimitValue(m_upperLimit);
        const double sample = LimitValue(m_sample);
        m_valueType = type;
        m_lowerLimit = LimitBits(lower);
        m_upperLimit = LimitBits(upper);
        m_sample = LimitBits(sample);
    }
    // This also runs when the type stays the same, so the last band's limit again matches the
    // upper limit as stored.
    if (!m_bandLimits.empty())
        m_bandLimits.back() = static_cast<float>(LimitValue(m_upperLimit));
}

BOOL CValueState::SetLowerLimit(double value)
{
    const double first = m_bandLimits.empty() ? LimitValue(m_upperLimit) : m_bandLimits.front();
    // Written as a negated comparison so that NaN, for which it is false, is refused too. A
    // refused value leaves the field unchanged.
    if (!(value < first))
        return FALSE;
    m_lowerLimit = LimitBits(value);
    return TRUE;
}

BOOL CValueState::SetUpperLimit(double value)
{
    const std::size_t bands = m_bandLimits.size();
    // The upper limit must stay above the limit of the band before the last. With 10, 20 and 30,
    // 15 is refused; 25 is accepted and replaces the 30.
    const double below = bands >= 2 ? m_bandLimits[bands - 2] : LimitValue(m_lowerLimit);
    if (!(value > below))
        return FALSE;
    m_upperLimit = LimitBits(value);
    // The limit is read back from the stored bits, not taken from the argument: for the long type
    // 25.9 becomes 25 in both places.
    if (bands > 0)
        m_bandLimits.back() = static_cast<float>(LimitValue(m_upperLimit));
    return TRUE;
}

BOOL CValueState::SetBandLimit(int band, double value)
{
    const int bands = static_cast<int>(m_bandLimits.size());
    // The last band is refused because its limit belongs to SetUpperLimit; changing it here would
    // part the two.
    if (band < 0 || band >= bands - 1)
        return FALSE;
    const double below =
        band == 0 ? LimitValue(m_lowerLimit) : m_bandLimits[static_cast<std::size_t>(band - 1)];
    const double above = m_bandLimits[static_cast<std::size_t>(band + 1)];
    // The new limit must lie strictly between its neighbours, so the limits keep rising. In 10,
    // 20, 30 band 1 can become 25 but not 30.
    if (!(value > below && value < above))
        return FALSE;
    m_bandLimits[static_cast<std::size_t>(band)] = static_cast<float>(value);
    return TRUE;
}

BOOL CValueState::SetBandCount(int count)
{
    if (count < 1 || count > kMaxBands)
        return FALSE;
    const std::size_t before = m_bandLimits.size();
    const auto wanted = static_cast<std::size_t>(count);
    // Bands are dropped from the end, and the last one left then reaches up to the upper limit:
    // 10, 20, 30 cut to two bands become 10, 30.
    if (wanted < before)
    {
        m_bandLimits.resize(wanted);
        m_bandTexts.resize(wanted);
        m_bandTransparent.resize(wanted);
    }
    else if (wanted > before)
    {
        // The last band's range shared evenly by it and the new ones.
        const double from = before >= 2 ? m_bandLimits[before - 2] : LimitValue(m_lowerLimit);
        const double to = LimitValue(m_upperLimit);
        const std::size_t first = before == 0 ? 0 : before - 1;
        // Growing 10, 40 to four bands with an upper limit of 40 starts at index 1 with a step of
        // (40 - 10) / 3 = 10, giving 10, 20, 30, 40. The old last band keeps its text and flag but
        // gets the smaller limit; new bands start with an empty text and flag 0.
        const double step = (to - from) / static_cast<double>(wanted - first);
        m_bandLimits.resize(wanted);
        m_bandTexts.resize(wanted);
        m_bandTransparent.resize(wanted, 0);
        for (std::size_t i = first; i < wanted; ++i)
            m_bandLimits[i] = static_cast<float>(from + step * static_cast<double>(i - first + 1));
    }
    // Set from the stored limit in each case, so that rounding in the steps can't leave the last
    // band's limit beside it.
    m_bandLimits.back() = static_cast<float>(LimitValue(m_upperLimit));
    return TRUE;
}

BOOL CValueState::EditProperties(CWnd* parent, int)
{
    // Cancel ends with 0 and leaves the field as it was.
    return EditTextField<CValueStatePropDlg>(*this, parent);
}
