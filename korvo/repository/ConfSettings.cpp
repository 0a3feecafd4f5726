// The numbered settings. Numbers the table names by their meaning keep it; the others carry the
// archive switches and the script options, each assigned by its default (the table's default
// and the field's agree for every number).
#include "korvo/repository/detail/ConfSettings.h"

#include "korvo/model/ArchiveSettings.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace
{
// Text settings travel as text rows, the other three forms as number rows. The reading and writing
// code tests only for Text; the width of a number follows from which member pointer is set.
enum class Form
{
    Whole32,
    Whole16,
    Flag,
    Text,
};

// Ties a setting number to the place of its value. Both directions, storing and applying, work
// from this one description, so a new setting needs just one table entry.
struct Setting
{
    WORD number;
    Form form;
    // Stores a row even when the value is 0, so that the zero is explicit and not inferred from a
    // missing row.
    bool always;
    // Exactly one of these is set.
    DWORD ArchiveSettings::*dword = nullptr;
    WORD ArchiveSettings::*word = nullptr;
    BOOL ArchiveSettings::*flag = nullptr;
    LONG ArchiveSettings::*along = nullptr;
    CString ArchiveSettings::*text = nullptr;
    // -1 means unused. Otherwise these three are indexes into ValueColumns, EventColumns and the
    // script options, which are arrays and so have no member pointer for each element.
    int valueColumn = -1;
    int eventColumn = -1;
    int option = -1;
    bool tableList = false;
};

Setting D(WORD n, DWORD ArchiveSettings::*f, bool always = false)
{
    Setting s{n, Form::Whole32, always};
    s.dword = f;
    return s;
}
Setting W(WORD n, WORD ArchiveSettings::*f)
{
    Setting s{n, Form::Whole16, false};
    s.word = f;
    return s;
}
Setting F(WORD n, BOOL ArchiveSettings::*f)
{
    Setting s{n, Form::Flag, false};
    s.flag = f;
    return s;
}
Setting L(WORD n, LONG ArchiveSettings::*f)
{
    Setting s{n, Form::Whole32, false};
    s.along = f;
    return s;
}
Setting T(WORD n, CString ArchiveSettings::*f)
{
    Setting s{n, Form::Text, false};
    s.text = f;
    return s;
}
Setting VC(WORD n, int column)
{
    Setting s{n, Form::Text, false};
    s.valueColumn = column;
    return s;
}
Setting EC(WORD n, int column)
{
    Setting s{n, Form::Text, false};
    s.eventColumn = column;
    return s;
}
Setting O(WORD n, int option)
{
    Setting s{n, Form::Whole32, false};
    s.option = option;
    return s;
}

// Built at the first call and unchanged afterwards, which keeps the pointers returned by Find
// valid for the life of the program.
const std::vector<Setting>& Settings()
{
    using A = ArchiveSettings;
    static const std::vector<Setting> table = [] {
        // The order of entries does not matter, since they are found by number. Numbers do not
        // follow the indexes everywhere: event column 0 is 945 while columns 1 to 6 are 923 to
        // 928, and script option 5 is 943 while option 4 is 944.
        std::vector<Setting> t = {
            D(900, &A::ArchiveStore),
            T(901, &A::ArchiveFolder),
            T(902, &A::DataSourceName),
            T(903, &A::UserName),
            F(907, &A::BackupValues),
            F(908, &A::BackupAsyncValues),
            F(909, &A::ArchiveValues),
            F(910, &A::ArchiveAsyncValues),
            F(911, &A::ArchiveEvents),
            F(912, &A::WideValueTables),
            F(913, &A::BackupEvents),
            T(914, &A::TimeMarkTable),
            T(915, &A::EventTable),
            T(916, &A::AsyncValueTable),
            VC(917, 0),
            VC(918, 1),
            VC(919, 2),
            VC(920, 3),
            VC(921, 4),
            EC(923, 1),
            EC(924, 2),
            EC(925, 3),
            EC(926, 4),
            EC(927, 5),
            EC(928, 6),
            F(929, &A::ValueTableOption),
            D(930, &A::KeyByName, true),
            D(931, &A::TimestampTime, true),
            F(932, &A::MillisecondTime),
            F(933, &A::BinaryRecords),
            O(934, 0),
            O(935, 1),
            F(936, &A::ArchiveTimeMarks),
            W(937, &A::ValuesPerTransaction),
            L(938, &A::ComputerId),
            W(939, &A::AsyncValuesPerTransaction),
            W(940, &A::RetryInterval),
            O(941, 2),
            O(942, 3),
            O(943, 5),
            O(944, 4),
            EC(945, 0),
            F(946, &A::TimeMarkOption),
            F(947, &A::SaveLastBlockTime),
        };
        // The table names form an array of texts stored as one joined text, so this entry has a
        // flag of its own in place of a member pointer.
        Setting list{922, Form::Text, false};
        list.tableList = true;
        t.push_back(list);
        return t;
    }();
    return table;
}

// Returns null for a number the table lacks, such as 904; both callers then pass over it.
const Setting* Find(WORD number)
{
    for (const Setting& s : Settings())
        if (s.number == number)
            return &s;
    return nullptr;
}
} // namespace

std::vector<ConfPropRow> SettingsToStore(const ArchiveSettings& a, const DWORD (&options)[6])
{
    std::vector<ConfPropRow> rows;
    // Walking the numbers and not the table gives the rows in ascending order, whatever order the
    // table is in.
    for (WORD n = 900; n <= 947; ++n)
    {
        const Setting* s = Find(n);
        if (!s)
            continue;
        if (s->form == Form::Text)
        {
            CString text;
            if (s->text)
                text = a.*(s->text);
            else if (s->valueColumn >= 0)
                text = a.ValueColumns[s->valueColumn];
            else if (s->eventColumn >= 0)
                text = a.EventColumns[s->eventColumn];
            else if (s->tableList)
            {
                std::vector<CString> names;
                for (INT_PTR i = 0; i < a.ValueTables.GetSize(); ++i)
                    names.push_back(a.ValueTables[i]);
                text = JoinTableNames(names);
            }
            if (!text.IsEmpty())
                rows.push_back(ConfPropRow::Text(n, text));
            continue;
        }
        // A 64-bit value holds both an unsigned 4294967295 and a negative LONG, and the double in
        // the row represents every 32-bit number exactly.
        long long value = 0;
        if (s->dword)
            value = a.*(s->dword);
        else if (s->word)
            value = a.*(s->word);
        else if (s->flag)
            value = (a.*(s->flag)) ? 1 : 0;
        else if (s->along)
            value = a.*(s->along);
        else if (s->option >= 0)
            value = options[s->option];
        // ArchiveStore at 0 writes no row, while KeyByName at 0 writes row 930 with the value 0.
        if (value != 0 || s->always)
            rows.push_back(ConfPropRow::Real(n, static_cast<double>(value)));
    }
    return rows;
}

// The first four letters give the generator's starting state and each following pair gives one
// byte, which is combined with the generator's next number. A text shorter than four letters
// yields an empty result.
CString UnscrambleArchivePassword(const CString& stored)
{
    const std::string text = stored.Str();
    if (text.size() < 4)
        return CString();
    // Letters stand for half bytes: A is 0, B is 1, and so on to P for 15.
    const auto value = [](char letter) { return static_cast<unsigned>(static_cast<int>(letter) - 'A'); };
    std::uint32_t state = 0;
    // The lowest half byte comes first, so a start of BCAA gives 1 + 2 * 16 = 33.
    for (int i = 0; i < 4; ++i)
        state += value(text[static_cast<std::size_t>(i)]) << (4 * i);
    state &= 0xFFFF;
    // The run-time library's generator, as the program that scrambled the text had it.
    const auto next = [&state] {
        // The state must wrap at 32 bits for the sequence to match, hence the unsigned type of
        // fixed width.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    };
    std::string password;
    // A single letter left over at the end is ignored.
    for (std::size_t i = 4; i + 1 < text.size(); i += 2)
    {
        // The low half comes first here too: the pair BE is 4 * 16 + 1 = 65. Dividing a number of
        // at most 32767 by 128 leaves 0 to 255, one byte. The generator steps once per pair, so
        // pairs must be taken in order.
        const unsigned byte = (value(text[i + 1]) * 16 + value(text[i])) & 0xFF;
        password += static_cast<char>(byte ^ static_cast<unsigned>(next() / 128));
    }
    return CString(password.c_str());
}

// Changes only the settings that have a row, so the caller starts from the defaults. A failing row
// ends the work at once: earlier rows stay applied and Clamp has not run, so the settings should
// not be used after FALSE.
BOOL ApplySettings(ArchiveSettings& a, DWORD (&options)[6], const std::vector<ConfPropRow>& rows)
{
    for (const ConfPropRow& row : rows)
    {
        const Setting* s = Find(row.number);
        if (!s)
            continue;
        if ((s->form == Form::Text) != row.isText)
            return FALSE;
        if (row.isText)
        {
            if (s->text)
                a.*(s->text) = row.text;
            else if (s->valueColumn >= 0)
                a.ValueColumns[s->valueColumn] = row.text;
            else if (s->eventColumn >= 0)
                a.EventColumns[s->eventColumn] = row.text;
            else if (s->tableList)
            {
                // The stored list replaces the present one, so applying the same rows twice does
                // not double the names.
                a.ValueTables.RemoveAll();
                for (const CString& name : SplitTableNames(row.text))
                    a.ValueTables.Add(name);
            }
            continue;
        }
        // The range joins those of LONG and DWORD, so -1 and 4294967295 both pass. A value that is
        // not a number needs its own test because it compares false with both limits.
        if (!std::isfinite(row.real) || row.real < -2147483648.0 || row.real > 4294967295.0)
            return FALSE;
        // Fractions are cut toward zero: 3.9 becomes 3 and -0.5 becomes 0. The range check above
        // keeps this conversion defined.
        const auto value = static_cast<long long>(std::trunc(row.real));
        if (s->dword)
            a.*(s->dword) = static_cast<DWORD>(value);
        else if (s->word)
            a.*(s->word) = static_cast<WORD>(value & 0xFFFF);
        else if (s->flag)
            a.*(s->flag) = (value & 1) ? TRUE : FALSE;
        else if (s->along)
            a.*(s->along) = static_cast<LONG>(value);
        else if (s->option >= 0)
            options[s->option] = static_cast<DWORD>(value);
    }
    // Values outside their ranges are brought into them.
    a.Clamp();
    return TRUE;
}
