// Stored data of scripts and screens in parts, and the project's lists of bitmaps, sounds and
// fonts. Parts and list members read back are checked as file data are: parts numbered without
// gaps from 0 and as long as they say, members inside their list, fonts of their 60 bytes.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/repository/detail/ConfSettings.h"
#include "korvo/repository/detail/ConfStep.h"

#include "platform/db/Diagnostics.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// End of data and errors alike stop the fetch loops below, which is why each loop is followed by
// CheckResult on the last code.
bool IsRow(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Brings words, double words, indexes and sizes to one type, so that mixed values can stand in one
// braced argument list.
ConfArgument Num(long long value)
{
    return ConfArgument::Of(value);
}

// These numbers are stored as prop_num and tell apart kinds of data that share a table, so
// changing one would leave existing rows unread. The name lists share COMP_STRING_PROP with the
// settings and must stay below 900: SaveSettings deletes 900 to 947 there, and LoadSettings reads
// everything from 900 up.
constexpr int kScriptData = 600;
constexpr int kScreenData = 700;
constexpr int kBitmapNames = 701;
constexpr int kFontList = 702;
constexpr int kSoundNames = 520;

// Any kind other than 'M' is taken as a screen; an unknown letter is not refused.
int DataProperty(char kind)
{
    return kind == 'M' ? kScriptData : kScreenData;
}

// Writes the low byte first whatever the byte order of the machine. Going through DWORD makes the
// shifts work on plain bits: -12 is 0xFFFFFFF4 and is stored as F4 FF FF FF.
void PutLong(unsigned char* out, LONG value)
{
    const auto v = static_cast<DWORD>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reverses PutLong. The bits are put together unsigned and the last cast brings the sign back, so
// F4 FF FF FF gives -12 again. Four readable bytes are required.
LONG GetLong(const unsigned char* in)
{
    DWORD v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<DWORD>(in[i]) << (8 * i);
    return static_cast<LONG>(v);
}
} // namespace

// Lays the font out field by field instead of copying the structure: five longs in bytes 0 to 19,
// eight single-byte fields in 20 to 27 and the face name in 28 to 59. UnpackStoredFont relies on
// the same offsets, so the two must change together.
std::vector<unsigned char> PackStoredFont(const LOGFONT& font)
{
    std::vector<unsigned char> bytes(kConfFontSize, 0);
    const LONG longs[5] = {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight};
    for (int i = 0; i < 5; ++i)
        PutLong(&bytes[static_cast<std::size_t>(4 * i)], longs[i]);
    const BYTE flags[8] = {font.lfItalic,  font.lfUnderline,     font.lfStrikeOut,
                           font.lfCharSet, font.lfOutPrecision,  font.lfClipPrecision,
                           font.lfQuality, font.lfPitchAndFamily};
    std::memcpy(&bytes[20], flags, 8);
    std::memcpy(&bytes[28], font.lfFaceName, LF_FACESIZE);
    // The last byte belongs to the face name, so a name filling all 32 places is stored with 31
    // characters and an end.
    bytes[kConfFontSize - 1] = 0;
    return bytes;
}

// Reads up to byte 59 without looking at the length, so the caller must have checked it, as
// LoadFonts does.
LOGFONT UnpackStoredFont(const std::vector<unsigned char>& bytes)
{
    LOGFONT font{};
    font.lfHeight = GetLong(&bytes[0]);
    font.lfWidth = GetLong(&bytes[4]);
    font.lfEscapement = GetLong(&bytes[8]);
    font.lfOrientation = GetLong(&bytes[12]);
    font.lfWeight = GetLong(&bytes[16]);
    font.lfItalic = bytes[20];
    font.lfUnderline = bytes[21];
    font.lfStrikeOut = bytes[22];
    font.lfCharSet = bytes[23];
    font.lfOutPrecision = bytes[24];
    font.lfClipPrecision = bytes[25];
    font.lfQuality = bytes[26];
    font.lfPitchAndFamily = bytes[27];
    std::memcpy(font.lfFaceName, &bytes[28], LF_FACESIZE);
    // A face name without its end is cut at the last byte rather than read past it.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    return font;
}

// Replaces the object's script or screen data in the working version. All old parts go first;
// otherwise shorter new data would leave the tail of the old behind.
BOOL CConfDatabase::SaveData(char kind, DWORD objectId, const std::vector<unsigned char>& data)
{
    if (!EnsureConnected())
        return FALSE;
    const int property = DataProperty(kind);
    ConfStep step(*this);
    if (!step.Alloc("SaveData - Alloc1") ||
        !step.Execute(
            "DELETE FROM OBJ_RAW_PROP WHERE id_project=? AND id_version=0 AND id_object=? AND prop_num=?",
            {Num(writeProjectId), Num(objectId), Num(property)}, "SaveData - Exec1"))
        return FALSE;
    // Empty data are stored as no rows at all, which LoadData reads back as an empty result.
    if (data.empty())
        return TRUE;
    // A part size of 0 would divide by zero below. Empty data never get here, so they can be saved
    // without a part size.
    if (rawPartSize == 0)
        return Log("SaveData - Exec1", "the database gives no part size");
    // Parts of the part size; a length that is a whole multiple of it ends with an empty part.
    const std::size_t partSize = rawPartSize;
    // With a part size of 1000, 2500 bytes make 2500 / 1000 + 1 = 3 parts of 1000, 1000 and 500
    // bytes, while 2000 bytes make parts of 1000, 1000 and 0.
    const std::size_t parts = data.size() / partSize + 1;
    for (std::size_t part = 0; part < parts; ++part)
    {
        const std::size_t offset = part * partSize;
        // For the closing empty part the offset equals the data size, so the size is 0 and the
        // pointer passed stands just past the end.
        const std::size_t size = std::min(partSize, data.size() - offset);
        if (!step.ExecuteWithBytes(
                "INSERT INTO OBJ_RAW_PROP(id_project,id_version,id_object,prop_num,part_num,"
                "raw_size,item)      VALUES(?,0,?,?,?,?,?)",
                {Num(writeProjectId), Num(objectId), Num(property), Num(static_cast<long long>(part)),
                 Num(static_cast<long long>(size))},
                data.data() + offset, size, "SaveData - Exec1"))
            return FALSE;
    }
    return TRUE;
}

// Joins the parts in order into data. Finding no part is still a success with empty data;
// dataMissing turns TRUE only when fromBin is set as well. After a failure data may hold the parts
// read so far.
BOOL CConfDatabase::LoadData(char kind, DWORD objectId, BOOL fromBin, std::vector<unsigned char>& data,
                             BOOL* dataMissing)
{
    data.clear();
    if (dataMissing)
        *dataMissing = FALSE;
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("LoadData - Alloc1") ||
        !step.Execute(
            "SELECT raw_size,part_num,item FROM OBJ_RAW_PROP    WHERE id_project=? AND id_version=? AND "
            "id_object=? AND prop_num=?  ORDER BY part_num ASC",
            {Num(projectId), Num(versionId), Num(objectId), Num(DataProperty(kind))}, "LoadData - Exec1"))
        return FALSE;
    long long expected = 0;
    SQLRETURN rc;
    std::vector<unsigned char> bytes;
    while (IsRow(rc = step.Fetch()))
    {
        long long size = 0, part = 0;
        // A stored size may not exceed the part size of this database. When that size is not
        // known, the bound widens to the full 32-bit range.
        if (!step.Whole(1, 0, rawPartSize ? rawPartSize : 0xFFFFFFFFLL, size, "LoadData- Exec2") ||
            !step.Whole(2, 0, 0xFFFFFFFFLL, part, "LoadData- Exec2") ||
            !step.Bytes(3, bytes, "LoadData- Fetch2"))
            return FALSE;
        // Rows arrive sorted by part number, so one counter finds gaps and repeats alike: parts 0,
        // 1, 3 stop at 3 because 2 is expected, and 0, 1, 1 stop at the second 1. The bytes must
        // also match the size stored beside them.
        if (part != expected || static_cast<long long>(bytes.size()) != size)
            return Log("LoadData- Fetch2", "the stored data of object " +
                                               CString(std::to_string(objectId).c_str()) +
                                               " lack a part or hold one of the wrong size");
        data.insert(data.end(), bytes.begin(), bytes.end());
        ++expected;
    }
    if (!CheckResult(rc, step.Handle(), "LoadData - Exec1"))
        return FALSE;
    if (expected == 0 && fromBin && dataMissing)
        *dataMissing = TRUE;
    return TRUE;
}

// Replaces the whole list kept under one property number. The index of a name becomes its member
// number, so positions survive although empty names get no row: an empty name, "a", an empty name
// and "b" are stored as members 1 and 3.
BOOL CConfDatabase::SaveNameList(int property, const CStringArray& names, const char* label)
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc(label) ||
        !step.Execute(
            "DELETE FROM COMP_STRING_PROP WHERE id_project=? AND id_version=0 AND id_application=0 AND "
            "id_computer=0 AND prop_num=?",
            {Num(writeProjectId), Num(property)}, label))
        return FALSE;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
    {
        if (names[i].IsEmpty())
            continue;
        if (!step.Execute(
                "INSERT INTO COMP_STRING_PROP(id_project,id_version,id_application,id_computer,prop_num,"
                "member_num,item) VALUES(?,0,0,0,?,?,?)",
                {Num(writeProjectId), Num(property), Num(i), ConfArgument::OfText(names[i].GetString())},
                label))
            return FALSE;
    }
    return TRUE;
}

// Does not clear names: callers set up the starting entries, and rows are laid over them by member
// number. Numbers outside firstMember to maxMember make the load fail.
BOOL CConfDatabase::LoadNameList(int property, CStringArray& names, int firstMember, int maxMember,
                                 const char* label)
{
    ConfStep step(*this);
    // The order of these conditions matters, as the statement can be allocated only once the
    // connection stands.
    if (!EnsureConnected() || !step.Alloc(label) ||
        !step.Execute(
            "SELECT item,member_num FROM COMP_STRING_PROP    WHERE id_project=? AND id_version=? AND "
            "id_application=0 AND id_computer=0 AND prop_num=? ORDER BY member_num ASC",
            {Num(projectId), Num(versionId), Num(property)}, label))
        return FALSE;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        CString name;
        long long member = 0;
        if (!step.Text(1, name) || !step.Whole(2, firstMember, maxMember, member, label))
            return FALSE;
        // The list grows as needed, and skipped places become empty strings: member 5 in a list of
        // two makes six entries. The bounds checked above limit how far a stored number can
        // stretch it.
        names.SetAtGrow(static_cast<INT_PTR>(member), name);
    }
    return CheckResult(rc, step.Handle(), label);
}

// Entry 0 has to be empty. SaveNameList then writes no row for it, whereas a stored member 0 would
// be refused by LoadBitmaps.
BOOL CConfDatabase::SaveBitmaps(const CStringArray& names)
{
    return SaveNameList(kBitmapNames, names, "SaveBitmaps - Exec1");
}

BOOL CConfDatabase::LoadBitmaps(CStringArray& names)
{
    // Entry 0 is the empty bitmap; a number the rows skip stays an empty entry.
    names.RemoveAll();
    names.Add("");
    // The lowest member is 1, so no stored row can replace the empty bitmap put in above.
    return LoadNameList(kBitmapNames, names, 1, 0xFFFE, "LoadBitmaps- Fetch1");
}

BOOL CConfDatabase::SaveSound(const CStringArray& names)
{
    // The list has its 37 places; a longer one would not read back.
    if (names.GetSize() > kConfSoundCount)
        return Log("SaveSound - Exec1", "more sound names than the list's 37");
    return SaveNameList(kSoundNames, names, "SaveSound - Exec1");
}

// All places exist before the rows are read, so a sound without a row is an empty string rather
// than a missing index. With members limited to 0 to 36, the list can't grow past its size.
BOOL CConfDatabase::LoadSound(CStringArray& names)
{
    names.RemoveAll();
    names.SetSize(kConfSoundCount);
    return LoadNameList(kSoundNames, names, 0, kConfSoundCount - 1, "LoadSound - Fetch1");
}

// Replaces the stored font list. The slot number becomes the member number and a null slot gets no
// row, so the other fonts keep their places. A packed font fits one part, hence the fixed part
// number 0.
BOOL CConfDatabase::SaveFonts(const std::vector<const LOGFONT*>& fonts)
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("SaveFonts- Alloc1") ||
        !step.Execute(
            "DELETE FROM COMP_RAW_PROP WHERE id_project=? AND id_version=0 AND id_application=0 AND "
            "id_computer=0 AND prop_num=?",
            {Num(writeProjectId), Num(kFontList)}, "SaveFonts - Exec1"))
        return FALSE;
    for (std::size_t slot = 0; slot < fonts.size(); ++slot)
    {
        if (!fonts[slot])
            continue;
        const std::vector<unsigned char> bytes = PackStoredFont(*fonts[slot]);
        if (!step.ExecuteWithBytes(
                "INSERT INTO COMP_RAW_PROP(id_project,id_version,id_application,      "
                "id_computer,prop_num,member_num,part_num,raw_size,item) VALUES(?,0,0,0,?,?,0,?,?)",
                {Num(writeProjectId), Num(kFontList), Num(static_cast<long long>(slot)), Num(kConfFontSize)},
                bytes.data(), bytes.size(), "SaveFonts - Exec1"))
            return FALSE;
    }
    return TRUE;
}

// Rebuilds the slots from the member numbers, leaving null where no row exists. The list ends at
// the highest stored member: fonts in slots 0 and 2 of a list of four come back as three slots,
// with slot 1 null.
BOOL CConfDatabase::LoadFonts(std::vector<std::unique_ptr<LOGFONT>>& fonts)
{
    fonts.clear();
    ConfStep step(*this);
    if (!EnsureConnected() || !step.Alloc("LoadFonts - Alloc1") ||
        !step.Execute("SELECT member_num,item FROM COMP_RAW_PROP    WHERE id_project=? AND id_version=? AND "
                      "id_application=0 AND id_computer=0 AND prop_num=? ORDER BY member_num ASC",
                      {Num(projectId), Num(versionId), Num(kFontList)}, "LoadFonts - Exec1"))
        return FALSE;
    SQLRETURN rc;
    std::vector<unsigned char> bytes;
    while (IsRow(rc = step.Fetch()))
    {
        long long member = 0;
        if (!step.Whole(1, 0, 0xFFFE, member, "LoadFonts - Fetch1") ||
            !step.Bytes(2, bytes, "LoadFonts - Fetch1"))
            return FALSE;
        // This must come before unpacking, which indexes the bytes without a check of its own.
        if (bytes.size() != static_cast<std::size_t>(kConfFontSize))
            return Log("LoadFonts - Fetch1", "a stored font is not of its 60 bytes");
        // Resized only upward, so a row can't cut off slots already filled. Member 2 in an empty
        // list makes three slots, the first two null.
        if (fonts.size() <= static_cast<std::size_t>(member))
            fonts.resize(static_cast<std::size_t>(member) + 1);
        fonts[static_cast<std::size_t>(member)] = std::make_unique<LOGFONT>(UnpackStoredFont(bytes));
    }
    return CheckResult(rc, step.Handle(), "LoadFonts - Fetch1");
}

// Stores the settings and script options as numbered rows, numbers and texts in separate tables.
// Both tables are cleared before the first insert, so settings that are no longer stored leave
// nothing behind.
BOOL CConfDatabase::SaveSettings(const ArchiveSettings& settings, const DWORD (&scriptOptions)[6])
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("SaveSettings - Alloc1"))
        return FALSE;
    for (const char* table : {"COMP_REAL_PROP", "COMP_STRING_PROP"})
    {
        // A table name can't be a statement parameter, so it is joined into the text, from the two
        // fixed names above. The number range keeps the delete away from the bitmap and sound
        // lists in the same table.
        const std::string sql =
            std::string("DELETE FROM ") + table +
            " WHERE id_project=? AND id_version=0 AND id_application=0 AND id_computer=0 AND "
            "prop_num>=900 AND prop_num<=947";
        if (!step.Execute(sql.c_str(), {Num(writeProjectId)}, "SaveBitmaps - Exec1"))
            return FALSE;
    }
    // The member number runs on across both tables, so a text following two numbers gets 3.
    // LoadSettings goes by prop_num and doesn't read it.
    long long member = 0;
    for (const ConfPropRow& row : SettingsToStore(settings, scriptOptions))
    {
        // Numbers are stored whole: the cast drops a fraction, so 2.9 would be stored as 2.
        const ConfArgument item =
            row.isText ? ConfArgument::OfText(row.text.GetString()) : Num(static_cast<long long>(row.real));
        if (!step.Execute(row.isText ? "INSERT INTO COMP_STRING_PROP(id_project,id_version,id_application,"
                                       "id_computer,prop_num,member_num,item) VALUES(?,0,0,0,?,?,?)"
                                     : "INSERT INTO COMP_REAL_PROP (id_project,id_version,    id_application,"
                                       "id_computer,prop_num,member_num,item) VALUES(?,0,0,0,?,?,?)",
                          {Num(writeProjectId), Num(row.number), Num(++member), item}, "SaveBitmaps - Exec1"))
            return FALSE;
    }
    return TRUE;
}

// Gathers the rows of both tables first and applies them together, so a failed read returns before
// settings or scriptOptions are touched.
BOOL CConfDatabase::LoadSettings(ArchiveSettings& settings, DWORD (&scriptOptions)[6],
                                 CString* archivePassword)
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("LoadSettings - Alloc1"))
        return FALSE;
    std::vector<ConfPropRow> rows;
    for (const bool texts : {false, true})
    {
        // The query has a lower bound only, so rows numbered above 947 reach ApplySettings too,
        // although SaveSettings does not delete them.
        if (!step.Execute(texts ? "SELECT item,prop_num FROM COMP_STRING_PROP WHERE        id_project=? AND "
                                  "id_version=? AND id_application=0 AND id_computer=0 AND prop_num >= ?"
                                : "SELECT item,prop_num FROM COMP_REAL_PROP WHERE        id_project=? AND "
                                  "id_version=? AND id_application=0 AND id_computer=0 AND prop_num >= ?",
                          {Num(projectId), Num(versionId), Num(900)}, "LoadSettings - Exec1"))
            return FALSE;
        SQLRETURN rc;
        while (IsRow(rc = step.Fetch()))
        {
            ConfPropRow row;
            long long number = 0;
            if (texts)
            {
                if (!step.Text(1, row.text))
                    return FALSE;
                row.isText = true;
            }
            else
            {
                long long value = 0;
                // The range takes in signed as well as unsigned 32-bit values, so -1 and
                // 4294967295 both pass and stay distinct. A double holds all of them exactly.
                if (!step.Whole(1, INT32_MIN, 0xFFFFFFFFLL, value, "LoadSettings - Exec1"))
                    return FALSE;
                row.real = static_cast<double>(value);
            }
            if (!step.Whole(2, 0, 0xFFFF, number, "LoadSettings - Exec1"))
                return FALSE;
            row.number = static_cast<WORD>(number);
            rows.push_back(row);
        }
        if (!CheckResult(rc, step.Handle(), "LoadSettings - Exec1"))
            return FALSE;
        step.Reuse();
    }
    if (!ApplySettings(settings, scriptOptions, rows))
        return Log("LoadSettings - Exec1", "a setting holds a value of the wrong kind");
    // The password is handed out only to a caller that asks for it. It is emptied first, so
    // without a stored text row the caller gets an empty string rather than an old value.
    if (archivePassword)
    {
        archivePassword->Empty();
        for (const ConfPropRow& row : rows)
            if (row.number == kConfArchivePasswordSetting && row.isText)
                *archivePassword = UnscrambleArchivePassword(row.text);
    }
    return TRUE;
}
