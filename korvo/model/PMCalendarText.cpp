// The text form of schedule items: one line of eleven fields per item (";" between them in a
// file, tabs in a text), the reader of such a line by the text form's version, the words of
// types and hardness, and the program-wide settings of the schedules' texts.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/MapWeekDayNameToIndex.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/ResKeyValueMap.h"
#include "lang/ids/Events.h"

#include "platform/base/StdioFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Turns schedule items into text lines and back. Writing passes down the tree from the root
// through lists and sets to the items, where one shared field list is joined with ";" for a file
// or tabs for a text. Reading handles one line for one item and cuts fields from the left in the
// order they are written. Which fields it expects depends on the program-wide text version, so
// that must be set before a line is read. Words for types and hardness come from the language
// resources, and the reader first passes them through alias tables.
constexpr UINT kTypePeriodicId = IDS_SCHEDULE_TYPE_PERIODIC;
constexpr UINT kTypeOnceId = IDS_SCHEDULE_TYPE_ONCE;
constexpr UINT kHardnessIds[] = {IDS_SCHEDULE_HARDNESS_FIXED, IDS_SCHEDULE_HARDNESS_VALUES,
                                 IDS_SCHEDULE_HARDNESS_FREE};
// Runs parallel to kHardnessIds: the word at an index stands for the value at the same index, both
// when writing and when reading, so the two arrays must change together.
constexpr LONG kHardnessByWord[] = {1, 2, 4};
constexpr UINT kNoEntryId = IDS_SCHEDULE_TEXT_NO_ENTRY;
constexpr UINT kBadEnableId = IDS_SCHEDULE_TEXT_BAD_ENABLE;
constexpr UINT kBadTypeId = IDS_SCHEDULE_TEXT_BAD_TYPE;
constexpr UINT kBadBeginId = IDS_SCHEDULE_TEXT_BAD_BEGIN;
constexpr UINT kBadValuesId = IDS_SCHEDULE_TEXT_BAD_VALUES;
constexpr UINT kMissingSeparatorId = IDS_SCHEDULE_TEXT_MISSING_SEPARATOR;
constexpr UINT kEmptyNameId = IDS_SCHEDULE_TEXT_EMPTY_NAME;
constexpr UINT kBadOffsetId = IDS_SCHEDULE_TEXT_BAD_OFFSET;
constexpr UINT kBadRepeatId = IDS_SCHEDULE_TEXT_BAD_REPETITION;
constexpr UINT kBadRepeatCountId = IDS_SCHEDULE_TEXT_BAD_REPEAT_COUNT;
constexpr UINT kBadEndId = IDS_SCHEDULE_TEXT_BAD_END;
constexpr UINT kBadHardnessId = IDS_SCHEDULE_TEXT_BAD_HARDNESS;
constexpr UINT kBadStartId = IDS_SCHEDULE_TEXT_BAD_START;

CString g_lineEnd = "\n";
// Decides how many fields ReadText expects: eight at 0, ten at 1 (window end and hardness added),
// eleven from 2 on (start sign added).
int g_textVersion = 0;

CString ResourceText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text = "???";
    return text;
}

CString RuleText(const CPMCalDate& rule)
{
    CString text;
    rule.Format(text);
    return text;
}

// The eleven fields of an item line.
std::vector<CString> ItemFields(const CPMCalendarItem& item)
{
    CString hardness;
    HardnessText(item.m_nHardness, hardness);
    // The order here is the line format, and ReadText takes the fields in the same order. The
    // ninth field formats the item itself, which carries its own begin rule. A repeat count of 0
    // or less is written as an empty field.
    return {item.m_bEnable > 0 ? CString("+") : CString("-"),
            item.m_pName ? item.m_pName->m_strName : CString(),
            RuleText(item.m_window.m_begin),
            RuleText(item.m_window.m_end),
            RuleText(item.m_window.m_repeat),
            ScheduleTypeText(item.m_nType),
            hardness,
            item.m_bStart ? CString("+") : CString("-"),
            RuleText(item),
            item.m_nRepeatCount > 0 ? FormatString("%d", static_cast<int>(item.m_nRepeatCount)) : CString(),
            item.GetValuesText()};
}

CString JoinFields(const std::vector<CString>& fields, char separator)
{
    CString line;
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        // Separators stand only between fields, so eleven fields get ten and the values at the end
        // have none after them. ReadText relies on this and takes the remainder of the line as the
        // values.
        if (i > 0)
            line += separator;
        line += fields[i];
    }
    return line;
}

// Cuts the next field off the rest of a line, trimmed; false when no ";" ends it.
bool NextField(CString& rest, CString& field)
{
    const int separator = rest.Find(';');
    // Leaves both rest and field as they were. An empty field before a ";" is still a success, so
    // callers must judge emptiness themselves.
    if (separator < 0)
        return false;
    field = rest.Left(separator);
    field.Trim();
    rest = rest.Mid(separator + 1);
    return true;
}

// The field's word through the alias table, then compared exactly with the language's words.
bool MatchWord(CResKeyValueMap& aliases, CString word, const UINT* ids, const LONG* values, int count,
               LONG& out)
{
    CString alias;
    // The alias is looked up once and its result is not looked up again. A word without an alias
    // is compared as it stands.
    if (aliases.Lookup(word, alias))
        word = alias;
    for (int i = 0; i < count; ++i)
    {
        CString text;
        if (text.LoadString(ids[i]) && text == word)
        {
            out = values[i];
            return true;
        }
    }
    return false;
}

// One decimal number above 0 within the 32-bit range.
bool ReadRepeatCount(const CString& field, LONG& count)
{
    if (field.IsEmpty())
    {
        // An empty field means no count and becomes -1, the counterpart of the empty field written
        // for counts of 0 or less.
        count = -1;
        return true;
    }
    LONGLONG value = 0;
    for (int i = 0; i < field.GetLength(); ++i)
    {
        const char c = field[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Testing after every digit keeps the 64-bit value from overflowing however long the field
        // is. 2147483647 passes, while 2147483648 is refused at its last digit.
        if (value > INT32_MAX)
            return false;
    }
    if (value < 1)
        return false;
    count = static_cast<LONG>(value);
    return true;
}

BOOL WriteNodes(const std::vector<CPMCalendarBase*>& nodes, CStdioFile& file)
{
    BOOL ok = TRUE;
    // The call stands before "&& ok" so that a failed node does not stop the later ones from being
    // written; the result is still FALSE.
    for (CPMCalendarBase* node : nodes)
        ok = node->WriteText(file) && ok;
    return ok;
}
} // namespace

// ---- writing

BOOL CPMCalendarItem::WriteText(CStdioFile& file)
{
    file.WriteString(" " + JoinFields(ItemFields(*this), ';') + "\n");
    return TRUE;
}

void CPMCalendarItem::AppendText(CString& text)
{
    text += JoinFields(ItemFields(*this), '\t') + "\n";
}

BOOL CPMCalendarItemSet::WriteText(CStdioFile& file)
{
    BOOL ok = TRUE;
    for (CPMCalendarItem* item : m_items)
        ok = item->WriteText(file) && ok;
    return ok;
}

void CPMCalendarItemSet::AppendText(CString& text)
{
    for (CPMCalendarItem* item : m_items)
        item->AppendText(text);
}

BOOL CPMCalendarItemPMaker::WriteText(CStdioFile& file)
{
    return WriteNodes(m_children, file);
}

void CPMCalendarItemPMaker::AppendText(CString& text)
{
    for (CPMCalendarBase* child : m_children)
        child->AppendText(text);
}

BOOL CPMCalendarItemSetArray::WriteText(CStdioFile& file)
{
    // Day words in the language library's names, which read back in every language; the
    // names the lists show are given back afterwards.
    struct NameSetScope
    {
        // Member initialisers run before the constructor's body, so this holds the name set that
        // was in use before the switch.
        int kept = CMapWeekDayNameToIndex::GetNameSet();
        NameSetScope() { CMapWeekDayNameToIndex::SetNameSet(CMapWeekDayNameToIndex::kResourceNames); }
        ~NameSetScope() { CMapWeekDayNameToIndex::SetNameSet(kept); }
    } scope;
    // The nodes are written while scope is still alive; its destructor restores the name set only
    // after the result has been computed.
    return WriteNodes(m_nodes, file);
}

// Unlike WriteText, this leaves the current name set in place.
void CPMCalendarItemSetArray::AppendText(CString& text)
{
    for (CPMCalendarBase* node : m_nodes)
        node->AppendText(text);
}

// ---- reading

BOOL CPMCalendarItem::ReadText(const CString& line, CPMNameArray& names, CString& error)
{
    // Set in advance so that each plain return after a failed NextField reports a missing
    // separator. Other failures replace it through fail. The text also stays after a successful
    // read, so only the return value tells success.
    error = ResourceText(kMissingSeparatorId);
    auto fail = [&error](UINT id) {
        error = ResourceText(id);
        return FALSE;
    };
    // The sign must be the very first character. WriteText puts a blank before it, so such a line
    // has to arrive here without that blank.
    if (line.IsEmpty() || (line[0] != '+' && line[0] != '-'))
        return fail(kBadEnableId);
    const LONG enable = line[0] == '+' ? 1 : 0;
    CString rest = line.Mid(1);
    rest.TrimLeft();
    // The ";" after the sign is optional: "+;name;" and "+name;" give the same name field.
    if (!rest.IsEmpty() && rest[0] == ';')
    {
        rest = rest.Mid(1);
        rest.TrimLeft();
    }

    const int version = GetPMCalendarTextVersion();
    CString field;
    if (!NextField(rest, field))
        return FALSE;
    if (field.IsEmpty())
        return fail(kEmptyNameId);
    // Checked before the name goes into the table. The message gets "?" in place of the unreadable
    // bytes.
    if (!IsValidUtf8(field.View()))
    {
        error.Format(kNoEntryId, "?");
        return FALSE;
    }
    CPMName* entry = names.AddName(field);
    if (CProjectDocumentState::VariableIndex* index = GetProjectDocumentState().m_pVariables)
    {
        if (CPMaker* variable = index->FindPMakerByName(field))
            entry->Bind(variable);
    }

    if (!NextField(rest, field))
        return FALSE;
    if (!m_window.m_begin.Parse(field))
        return fail(kBadOffsetId);
    if (version >= 1)
    {
        if (!NextField(rest, field))
            return FALSE;
        if (!m_window.m_end.Parse(field))
            return fail(kBadEndId);
    }
    else
    {
        // Lines of version 0 have no window end, so one left from earlier use of the item must not
        // remain.
        m_window.m_end.Clear();
    }
    if (!NextField(rest, field))
        return FALSE;
    if (!m_window.m_repeat.Parse(field))
        return fail(kBadRepeatId);

    if (!NextField(rest, field))
        return FALSE;
    LONG type = 0;
    const UINT typeIds[] = {kTypePeriodicId, kTypeOnceId};
    const LONG types[] = {kPeriodic, kOnce};
    if (!MatchWord(GetScheduleTypeAliases(), field, typeIds, types, 2, type))
        return fail(kBadTypeId);

    // Holds for version 0, whose lines carry no hardness word.
    LONG hardness = kHardnessAll;
    if (version >= 1)
    {
        if (!NextField(rest, field))
            return FALSE;
        if (!MatchWord(GetScheduleHardnessAliases(), field, kHardnessIds, kHardnessByWord, 3, hardness))
            return fail(kBadHardnessId);
    }
    LONG start = 0;
    if (version >= 2)
    {
        if (!NextField(rest, field))
            return FALSE;
        if (field != "+" && field != "-")
            return fail(kBadStartId);
        start = field == "+" ? 1 : 0;
    }

    CPMCalendarItem scratch; // the begin rule under the flags of the type read
    scratch.m_nType = type;
    // Must follow the type assignment and precede Parse, because the flags come from the type and
    // the rule is read under them.
    scratch.SetBeginFlagsFromType();
    if (!NextField(rest, field))
        return FALSE;
    if (!scratch.Parse(field))
        return fail(kBadBeginId);
    LONG repeatCount = -1;
    if (!NextField(rest, field))
        return FALSE;
    if (!ReadRepeatCount(field, repeatCount))
        return fail(kBadRepeatCountId);
    rest.TrimLeft();
    // Receives everything after the tenth ";" in version 2, without another search for a
    // separator.
    if (!SetValuesFromText(rest))
        return fail(kBadValuesId);

    m_bEnable = enable;
    m_bStart = start;
    m_nType = type;
    m_nHardness = hardness;
    m_nRepeatCount = repeatCount;
    m_pName = entry;
    // Needs m_nType already set, and so comes after the assignments above.
    SetBeginFlagsFromType();
    CopyBeginFrom(scratch);
    Normalize();
    return TRUE;
}

// ---- words and settings

BOOL HardnessText(LONG hardness, CString& text)
{
    for (int i = 0; i < 3; ++i)
    {
        if (kHardnessByWord[i] == hardness)
        {
            text = ResourceText(kHardnessIds[i]);
            return TRUE;
        }
    }
    text = "???";
    return FALSE;
}

CString ScheduleTypeText(LONG type)
{
    if (type == CPMCalendarItem::kPeriodic)
        return ResourceText(kTypePeriodicId);
    if (type == CPMCalendarItem::kOnce)
        return ResourceText(kTypeOnceId);
    return "???";
}

CString ScheduleValueText(double value)
{
    // Six digits as the lists show numbers, more only where six would change the value read
    // back.
    CString text;
    // 0.5 stays "0.5" at six digits. 1234567 would become 1.23457e+06, which reads back as
    // 1234570, so fifteen digits are used. Seventeen digits are enough for every finite double.
    for (int digits : {6, 15, 17})
    {
        text = FormatString("%.*g", digits, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

const CString& GetPMCalendarLineEnd()
{
    return g_lineEnd;
}

void SetPMCalendarLineEnd(const char* lineEnd)
{
    // A null pointer restores the default "\n".
    g_lineEnd = lineEnd ? lineEnd : "\n";
}

int GetPMCalendarTextVersion()
{
    return g_textVersion;
}

void SetPMCalendarTextVersion(int version)
{
    // Stored unchecked: ReadText compares with 1 and 2 only, so a negative version reads like 0
    // and a higher one like 2.
    g_textVersion = version;
}

void ResetPMCalendarSettings()
{
    g_lineEnd = "\n";
    // After a reset ReadText expects eight-field lines again, so the version must be set anew
    // before lines with all eleven fields are read.
    g_textVersion = 0;
    CMapWeekDayNameToIndex::Forget();
    CMapWeekDayNameToIndex::SetNameSet(CMapWeekDayNameToIndex::kTwoLetterNames);
    GetScheduleTypeAliases().Forget();
    GetScheduleHardnessAliases().Forget();
    SetRuleBeep(nullptr);
    ClearLocalMidnights();
}
