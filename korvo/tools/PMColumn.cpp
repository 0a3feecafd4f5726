/*
 * Turns variables into the cell texts of a list, one class for each column. A row object is a
 * CPMaker pointer passed as an integer. Text leaves by two ways: GetVariableText fills a single
 * cell, and AppendVariableText adds to a growing string. The readers of time, quality and value
 * lock the value mutex on the first way but not on the second, where the caller must hold it if
 * workers may be writing. The value column also takes typed text, either as a change object to be
 * applied later or as an immediate write.
 */
#include "korvo/tools/detail/PMColumn.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/ValueTexts.h"
#include "korvo/tools/detail/InpOverChange.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/SharedUtilities.h"

#include "lang/Resource.h"
#include "lang/ids/Tools.h"

#include "platform/base/Sync.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
// An unchecked cast: the rows of a list using these columns must hold CPMaker pointers and nothing
// else.
CPMaker* VariableOf(DWORD_PTR rowObject)
{
    return reinterpret_cast<CPMaker*>(rowObject);
}

// Communication workers write values while the lists read them.
CMutex& ValueMutex()
{
    return GetMainFrameState().m_valueMutex;
}

constexpr const char* kBlanks = " \t\r\n\v\f";

void TrimBlanks(CString& text)
{
    text.TrimRight(kBlanks);
    text.TrimLeft(kBlanks);
}

void AppendCString(const CString& text, std::string& out)
{
    out.append(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// As "%04X" formats it.
void AppendHex4(unsigned value, std::string& out)
{
    // to_chars writes lower case without padding, so both are added here: 47 gives "2f" and then
    // "002F". Longer numbers keep all their digits, as with the format.
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, 16);
    const std::size_t length = error == std::errc() ? static_cast<std::size_t>(end - digits) : 0;
    if (length < 4)
        out.append(4 - length, '0');
    for (std::size_t i = 0; i < length; ++i)
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
}

void DateText(LONG time, CString& text)
{
    // A time of -1 stands for no time and gives an empty cell, not a formatted date.
    if (time == -1)
        text.Empty();
    else
        text = CLocaleTime(time).FormatShortDate();
}

void TimeText(LONG time, CString& text)
{
    if (time == -1)
        text.Empty();
    else
        text = CLocaleTime(time).FormatTime(TRUE, TRUE, FALSE, FALSE);
}
} // namespace

// Trims the caller's text in place. Blank text asks for the value to be invalidated; text that is
// not entirely one number in range leaves the result's initial kind. from_chars ignores the
// locale, so the decimal separator is a point, and "1.5" is refused for a long variable because
// the parser stops before the end.
TypedValue ParseTypedValue(CString& text, BOOL isLong)
{
    TrimBlanks(text);
    TypedValue result;
    if (text.IsEmpty())
    {
        result.kind = TypedValueKind::Invalidate;
        return result;
    }
    const char* first = text.GetString();
    const char* last = first + text.GetLength();
    // A leading plus is a sign the number parsers do not take themselves.
    const char* start =
        (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ? first + 1 : first;
    if (isLong)
    {
        long long value = 0;
        const auto [end, error] = std::from_chars(start, last, value, 10);
        // Parsed in 64 bits first, so "3000000000" reads without error and is then refused by the
        // range test instead of being cut.
        if (error == std::errc() && end == last && value >= INT32_MIN && value <= INT32_MAX)
        {
            result.kind = TypedValueKind::Long;
            result.longValue = static_cast<LONG>(value);
        }
        return result;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(start, last, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which isfinite turns away. The FLT_MAX test must
    // come before the cast, since converting a double beyond the range of float, such as 1e39, is
    // undefined.
    if (error == std::errc() && end == last && std::isfinite(value) && std::fabs(value) <= FLT_MAX)
    {
        result.kind = TypedValueKind::Float;
        result.floatValue = static_cast<float>(value);
    }
    return result;
}

// ---- CPMColumn

CPMColumn::CPMColumn(UINT captionId, int id, int width) : CListCtrlColumn(captionId, id, width)
{
    m_changes.reserve(17);
}

BOOL CPMColumn::ApplyText(DWORD_PTR rowObject, CString& text)
{
    return ApplyVariableText(VariableOf(rowObject), text);
}

void CPMColumn::GetCellText(DWORD_PTR rowObject, CString& text)
{
    GetVariableText(VariableOf(rowObject), text);
}

// The base column is read-only: no text is applied, no change object is made and the cell is
// empty. A column overrides just what it supports.
BOOL CPMColumn::ApplyVariableText(CPMaker*, CString&)
{
    return FALSE;
}

CInpOverChange* CPMColumn::ParseEditText(CPMaker*, CString&)
{
    return nullptr;
}

void CPMColumn::GetVariableText(CPMaker*, CString& text)
{
    text.Empty();
}

void CPMColumn::AppendCellText(DWORD_PTR rowObject, std::string& out, CString& cell)
{
    AppendVariableText(VariableOf(rowObject), out, cell);
}

// The way for columns without their own append version, such as station and buffer. The cell
// string is scratch space lent by the caller, so its old content is cleared first and nothing may
// rely on it afterwards.
void CPMColumn::AppendVariableText(CPMaker* variable, std::string& out, CString& cell)
{
    cell.Empty();
    GetVariableText(variable, cell);
    AppendCString(cell, out);
}

// ---- the columns

CPMColumn_Date::CPMColumn_Date() : CPMColumn(IDS_VARIABLE_COLUMN_DATE, 0, 100) {}

void CPMColumn_Date::GetVariableText(CPMaker* variable, CString& text)
{
    LONG time;
    {
        // Held only for reading the time; the slower formatting happens after the lock is
        // released, so writers wait less.
        CSingleLock lock(&ValueMutex(), TRUE);
        time = variable->GetValueTime();
    }
    DateText(time, text);
}

void CPMColumn_Date::AppendVariableText(CPMaker* variable, std::string& out, CString& cell)
{
    // Read without a lock, unlike GetVariableText. With no time the string stays as it is and the
    // scratch cell is not touched.
    const LONG time = variable->GetValueTime();
    if (time == -1)
        return;
    DateText(time, cell);
    AppendCString(cell, out);
}

CPMColumn_Time::CPMColumn_Time() : CPMColumn(IDS_VARIABLE_COLUMN_TIME, 1, 100) {}

void CPMColumn_Time::GetVariableText(CPMaker* variable, CString& text)
{
    LONG time;
    {
        CSingleLock lock(&ValueMutex(), TRUE);
        time = variable->GetValueTime();
    }
    TimeText(time, text);
}

void CPMColumn_Time::AppendVariableText(CPMaker* variable, std::string& out, CString& cell)
{
    const LONG time = variable->GetValueTime();
    if (time == -1)
        return;
    TimeText(time, cell);
    AppendCString(cell, out);
}

CPMColumn_Name::CPMColumn_Name() : CPMColumn(IDS_VARIABLE_COLUMN_NAME, 2, 100) {}

void CPMColumn_Name::GetVariableText(CPMaker* variable, CString& text)
{
    text = variable->GetText(kPMakerName);
}

void CPMColumn_Name::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    // std::string::append must not be given a null pointer, so a missing text adds nothing. The
    // unit, comment and item columns test for the same reason.
    if (const char* text = variable->GetText(kPMakerName))
        out.append(text);
}

CPMColumn_PhysicalUnit::CPMColumn_PhysicalUnit() : CPMColumn(IDS_VARIABLE_COLUMN_UNIT, 4, 100) {}

void CPMColumn_PhysicalUnit::GetVariableText(CPMaker* variable, CString& text)
{
    text = variable->GetText(kPhysicalUnit);
}

void CPMColumn_PhysicalUnit::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    if (const char* text = variable->GetText(kPhysicalUnit))
        out.append(text);
}

CPMColumn_Quality::CPMColumn_Quality() : CPMColumn(IDS_VARIABLE_COLUMN_QUALITY, 5, 100) {}

void CPMColumn_Quality::GetVariableText(CPMaker* variable, CString& text)
{
    // Unlike the time columns, this keeps the lock until the text is copied, because the quality
    // is read inside the call that makes the text.
    CSingleLock lock(&ValueMutex(), TRUE);
    text = variable->GetQualityText();
}

void CPMColumn_Quality::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    // The quality text comes as two pieces that are appended straight to the output, with no
    // string built in between.
    const char* phrase = nullptr;
    const char* suffix = nullptr;
    GetQualityTextParts(variable->GetQuality(), &phrase, &suffix);
    out.append(phrase);
    out.append(suffix);
}

CPMColumn_Comment::CPMColumn_Comment() : CPMColumn(IDS_VARIABLE_COLUMN_COMMENT, 6, 100) {}

void CPMColumn_Comment::GetVariableText(CPMaker* variable, CString& text)
{
    text = variable->GetText(kTextComment);
}

void CPMColumn_Comment::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    if (const char* text = variable->GetText(kTextComment))
        out.append(text);
}

CPMColumn_Type::CPMColumn_Type() : CPMColumn(IDS_VARIABLE_COLUMN_TYPE, 7, 100) {}

void CPMColumn_Type::GetVariableText(CPMaker* variable, CString& text)
{
    text = variable->GetTypeName();
}

void CPMColumn_Type::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    AppendCString(variable->GetTypeName(), out);
}

CPMColumn_Station::CPMColumn_Station() : CPMColumn(IDS_VARIABLE_COLUMN_STATION, 8, 100) {}

void CPMColumn_Station::GetVariableText(CPMaker* variable, CString& text)
{
    // A variable may have no block and a block no station; either gap gives an empty cell.
    CDbs* block = variable->GetOwner();
    CStation* station = block ? block->GetOwner() : nullptr;
    if (station)
        text = station->GetNameString();
    else
        text.Empty();
}

CPMColumn_Buffer::CPMColumn_Buffer() : CPMColumn(IDS_VARIABLE_COLUMN_BUFFER, 9, 100) {}

void CPMColumn_Buffer::GetVariableText(CPMaker* variable, CString& text)
{
    if (CDbs* block = variable->GetOwner())
        text = block->GetNameString();
    else
        text.Empty();
}

CPMColumn_Offset::CPMColumn_Offset() : CPMColumn(IDS_VARIABLE_COLUMN_OFFSET, 10, 100) {}

void CPMColumn_Offset::GetVariableText(CPMaker* variable, CString& text)
{
    // Must stay in step with AppendHex4, or a cell and its appended text would differ.
    text.Format("%04X", static_cast<unsigned>(variable->GetOffset()));
}

void CPMColumn_Offset::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    AppendHex4(static_cast<unsigned>(variable->GetOffset()), out);
}

CPMColumn_Bit::CPMColumn_Bit() : CPMColumn(IDS_VARIABLE_COLUMN_BIT, 11, 100) {}

void CPMColumn_Bit::GetVariableText(CPMaker* variable, CString& text)
{
    // Hexadecimal as well, so bit 10 shows as 000A.
    text.Format("%04X", static_cast<unsigned>(variable->GetBit()));
}

void CPMColumn_Bit::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    AppendHex4(static_cast<unsigned>(variable->GetBit()), out);
}

CPMColumn_DDE_OPC_Item::CPMColumn_DDE_OPC_Item() : CPMColumn(IDS_VARIABLE_COLUMN_ITEM, 12, 100) {}

void CPMColumn_DDE_OPC_Item::GetVariableText(CPMaker* variable, CString& text)
{
    text = variable->GetText(kDDEItemName);
}

void CPMColumn_DDE_OPC_Item::AppendVariableText(CPMaker* variable, std::string& out, CString&)
{
    if (const char* text = variable->GetText(kDDEItemName))
        out.append(text);
}

// ---- the value column

CPMColumn_Value::CPMColumn_Value() : CPMColumn(IDS_VARIABLE_COLUMN_VALUE, 3, 100) {}

// Must run before cells are drawn with a style from GetCellStyle, which hands out pointers to
// these two fonts. It can be called again when the list font changes.
void CPMColumn_Value::CreateFonts(CFont* listFont)
{
    LOGFONT logFont{};
    if (listFont && listFont->GetSafeHandle())
        listFont->GetLogFont(&logFont);
    else
        CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))->GetLogFont(&logFont);
    // The old fonts are released first, because a CFont must be empty before a new font is created
    // in it.
    m_fontNormal.DeleteObject();
    m_fontHeavy.DeleteObject();
    m_fontNormal.CreateFontIndirect(&logFont);
    // Weight 0 means the default weight and would still be 0 after the multiplication, so the
    // heavy font would look like the normal one. With 400 the result is 400 * 7 / 4 = 700, which
    // is bold.
    if (logFont.lfWeight == 0)
        logFont.lfWeight = FW_NORMAL;
    logFont.lfWeight = logFont.lfWeight * 7 / 4;
    m_fontHeavy.CreateFontIndirect(&logFont);
}

BOOL CPMColumn_Value::IsEditable(DWORD_PTR rowObject)
{
    return GetMainFrameState().CanSetValuesInLists() && VariableOf(rowObject)->CanUserWrite() > 0;
}

BOOL CPMColumn_Value::AcceptsUnchangedText(DWORD_PTR rowObject)
{
    CSingleLock lock(&ValueMutex(), TRUE);
    // In the bad state, leaving the text as it is still counts as input, so the user can confirm
    // the value shown.
    return VariableOf(rowObject)->GetValueState() == CPMaker::kStateBad;
}

BOOL CPMColumn_Value::GetCellStyle(DWORD_PTR rowObject, CellStyle* style)
{
    CPMaker* variable = VariableOf(rowObject);
    // A pending change is looked up first and wins over the bad state, so the user sees the edit
    // even on a bad value. An invalidation keeps the normal font; a new number gets the heavy one.
    const auto found = m_changes.find(variable);
    if (found != m_changes.end())
    {
        style->flags |= CellStyle::kTextColour | CellStyle::kFont;
        style->textColour = kChangeColour;
        style->font =
            found->second->GetKind() == CInpOverChange::kKindInvalidate ? &m_fontNormal : &m_fontHeavy;
        return TRUE;
    }
    int state;
    {
        CSingleLock lock(&ValueMutex(), TRUE);
        state = variable->GetValueState();
    }
    if (state == CPMaker::kStateBad)
    {
        style->flags |= CellStyle::kTextColour | CellStyle::kFont;
        style->textColour = kBadColour;
        style->font = &m_fontNormal;
        return TRUE;
    }
    // Neither case applies: the style is untouched and the cell keeps the list's own look.
    return FALSE;
}

// Makes a change object and writes nothing to the variable itself. The caller receives the object
// from new; null means that the variable is not writable or the text does not parse.
CInpOverChange* CPMColumn_Value::ParseEditText(CPMaker* variable, CString& text)
{
    TrimBlanks(text);
    if (!variable->CanUserWrite())
        return nullptr;
    const TypedValue typed = ParseTypedValue(text, variable->IsLng());
    switch (typed.kind)
    {
    case TypedValueKind::Invalidate:
        // The caller's text is replaced, so that an emptied cell shows a mark for the pending
        // invalidation.
        text = "*";
        return new CInpOverChangeInvalidate(variable);
    case TypedValueKind::Long:
        return new CInpOverChangeLong(variable, typed.longValue);
    case TypedValueKind::Float:
        return new CInpOverChangeFloat(variable, typed.floatValue);
    case TypedValueKind::None:
        break;
    }
    return nullptr;
}

// Parses by the same rules as ParseEditText but acts at once. Invalidating reports success
// unconditionally, while the number cases pass on the answer of the write.
BOOL CPMColumn_Value::ApplyVariableText(CPMaker* variable, CString& text)
{
    TrimBlanks(text);
    if (!variable->CanUserWrite())
        return FALSE;
    const TypedValue typed = ParseTypedValue(text, variable->IsLng());
    switch (typed.kind)
    {
    case TypedValueKind::Invalidate:
        InvalidateVariable(*variable);
        return TRUE;
    case TypedValueKind::Long:
        return WriteVariableLong(*variable, typed.longValue);
    case TypedValueKind::Float:
        return WriteVariableFloat(*variable, typed.floatValue);
    case TypedValueKind::None:
        break;
    }
    return FALSE;
}

void CPMColumn_Value::GetVariableText(CPMaker* variable, CString& text)
{
    // One lock covers both the state test and the reading of the value, so a worker cannot change
    // the value between them.
    CSingleLock lock(&ValueMutex(), TRUE);
    ValueTextLocked(variable, text);
}

void CPMColumn_Value::AppendVariableText(CPMaker* variable, std::string& out, CString& cell)
{
    // A short cut for long values: the digits go straight to the output without a CString and
    // match what "%ld" gives. 24 characters hold any 64-bit number with its sign. Other values
    // take the common way below.
    if (variable->GetValueState() != CPMaker::kStateByProgram && variable->IsLng())
    {
        char digits[24];
        const auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, static_cast<long>(variable->GetLong()));
        if (error == std::errc())
            out.append(digits, end);
        return;
    }
    ValueTextLocked(variable, cell);
    AppendCString(cell, out);
}

// Takes no lock itself; the caller must hold the value mutex. The state is tested first, because a
// value in the by-program state is shown as empty whatever its type. Values neither long nor float
// give their own text.
void CPMColumn_Value::ValueTextLocked(CPMaker* variable, CString& text)
{
    const int state = variable->GetValueState();
    if (state == CPMaker::kStateByProgram)
        text.Empty();
    else if (variable->IsLng())
        text.Format("%ld", static_cast<long>(variable->GetLong()));
    else if (variable->IsFloat())
        FloatToString(variable->GetFloat(), text);
    else
        text = variable->GetValueText();
}
