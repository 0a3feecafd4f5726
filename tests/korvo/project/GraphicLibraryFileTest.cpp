// The graphic library file as the main program reads it: the header's version decides the
// form of every block, the fonts and bitmaps are entered into the application's tables with
// the objects' numbers turned into their slots, and a refused or damaged file leaves no
// library and nothing entered.
#include "korvo/project/GraphicLibraryFile.h"

#include "korvo/objects/MoveBitmap.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/Text.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/MyDocException.h"

#include "tests/korvo/objects/ObjectFixtures.h"

#include "platform/base/MemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{
using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

// The document side of a read: the load-time slots in the order the file gives them.
class SlotDocument : public korvo::test::RecordingDocument
{
public:
    // A read empties the lists when it ends, so what they held is copied first. The tests compare
    // the copies after the read has returned.
    void ClearLoadedFontsAndBitmaps() override
    {
        // A clear that finds both lists empty keeps the earlier copies; otherwise a second clear
        // in a row would wipe out what the tests want to see.
        if (!fontSlots.empty() || !bitmapSlots.empty())
        {
            seenFonts = fontSlots;
            seenBitmaps = bitmapSlots;
        }
        fontSlots.clear();
        bitmapSlots.clear();
    }
    // An entry without a font arrives as a null pointer and is recorded as an empty face name,
    // which keeps faces in step with the file's entries. Unlike the slots, faces is not emptied by
    // a clear.
    void AddLoadedFontSlot(const LOGFONT* font, WORD slot) override
    {
        fontSlots.push_back(slot);
        faces.push_back(font ? font->lfFaceName : "");
    }
    void AddLoadedBitmapSlot(const char*, WORD slot) override { bitmapSlots.push_back(slot); }
    std::vector<WORD> fontSlots, bitmapSlots, seenFonts, seenBitmaps;
    std::vector<std::string> faces;
};

// One font entry's record in the form of the version: 50 bytes with 16-bit fields, 60 bytes,
// or 92 bytes with a face name of 16-bit characters.
void FontRecord(ArchiveBytes& bytes, int version, bool wide, const std::string& face)
{
    // The five numeric fields open the record: the first, the height, is -13, the fifth, the
    // weight, is 700, and the rest are 0. They take 10 bytes before version 250 and 20 from then
    // on.
    for (int field = 0; field < 5; ++field)
    {
        const long long value = field == 0 ? -13 : field == 4 ? 700 : 0;
        // The mask keeps the low 16 bits, so -13 goes out as 0xFFF3 and reads back as -13 only
        // when taken as a signed 16-bit value.
        if (version < 250)
            bytes.U16(static_cast<unsigned>(value) & 0xFFFF);
        else
            bytes.I32(value);
    }
    // Eight single-byte fields are the same in each form, giving 10 + 8 + 32 = 50, 20 + 8 + 32 =
    // 60 and 20 + 8 + 64 = 92 bytes.
    for (int i = 0; i < 8; ++i)
        bytes.U8(0);
    // Shorter names are padded with zeros up to 32 characters. A name of exactly 32 leaves no
    // terminating zero, which the damaged-file test uses on purpose.
    for (std::size_t i = 0; i < 32; ++i)
    {
        const unsigned c = i < face.size() ? static_cast<unsigned char>(face[i]) : 0;
        if (wide && version >= 250)
            bytes.U16(c);
        else
            bytes.U8(c);
    }
}

// The header and the version are separate, so a file can announce one version while its blocks are
// written in the form of another: "KLB339" goes with blocks of 338, and "KLB099" with those of
// 100.
struct FileForm
{
    std::string header;               // the seven header bytes without the terminating zero
    int version;                      // the form the blocks are written in
    bool wideFonts;                   // bit 31 of the font count
    std::vector<std::string> fonts;   // "" = an entry without a font (from 248)
    std::vector<std::string> bitmaps; // "" = an entry without a bitmap (from 248)
};

// A file of one group "Tanks" without items, written independently of the reader.
Bytes LibraryFile(const FileForm& form)
{
    ArchiveBytes bytes;
    for (char c : form.header)
        bytes.U8(static_cast<unsigned char>(c));
    bytes.U8(0);
    const int v = form.version;
    const bool longFields = v >= 250;
    // The long form adds up to 544 bytes and the short one to exactly half of that, 272. The
    // damaged-file test counts on 544 when it works out where the font count lies.
    const unsigned layout =
        longFields ? 4 + 44 + 4 + 352 + 32 + 32 + 64 + 12 : 2 + 22 + 2 + 176 + 16 + 16 + 32 + 6;
    // The filler is not zero, so the rows that must read successfully also show that the reader
    // accepts arbitrary content in this block.
    for (unsigned i = 0; i < layout; ++i)
        bytes.U8(0xA5);
    // Files before 316 carry one more object ahead of the discarded array. It is not empty, so a
    // reader that skipped only the tag and count would lose its place by the word 7.
    if (v < 316)
        bytes.Object("CWordArray").Count(1).U16(7);
    bytes.Object("CWordArray").Count(0);
    // The reserved word is missing up to version 206, has 16 bits from 207 to 249 and 32 bits from
    // 250.
    if (v > 206)
        longFields ? bytes.U32(1024) : bytes.U16(1024);
    // Bit 31 can mark wide fonts only in the 32-bit form; the 16-bit form leaves the flag out. One
    // wide font gives 0x80000001.
    const auto count = [&](std::size_t n, bool wide) {
        if (longFields)
            bytes.U32(static_cast<unsigned long long>(n) | (wide ? 0x80000000ull : 0));
        else
            bytes.U16(static_cast<unsigned>(n));
    };
    count(form.fonts.size(), form.wideFonts);
    for (const std::string& face : form.fonts)
    {
        // Before 248 there is no presence byte, so even an empty name has to be written as a full
        // record to keep the number of records equal to the count.
        if (v >= 248)
            bytes.U8(face.empty() ? 0 : 1);
        if (!face.empty() || v < 248)
            FontRecord(bytes, v, form.wideFonts, face);
    }
    count(form.bitmaps.size(), false);
    for (const std::string& name : form.bitmaps)
    {
        if (v >= 248)
            bytes.U8(name.empty() ? 0 : 1);
        if (!name.empty() || v < 248)
            bytes.Str(name);
    }
    // The groups come last in the file, after the fonts and bitmaps. Bytes cut from the end
    // therefore damage a group while the tables before it are still whole.
    bytes.Object("CObArray").Count(1).Object("COneLib").Str("Tanks").Null();
    return bytes.Get();
}

// Returns the version the file was read as and lets exceptions through to the caller. The memory
// file works directly on the caller's bytes; the cast only satisfies its constructor, since a
// loading archive does not write to them.
int Read(const Bytes& bytes, CObArray& libraries, CFontBitmapTables* tables)
{
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    return ReadGraphicLibrary(ar, libraries, tables);
}

// The array holds bare pointers and RemoveAll frees none of them, so each library is deleted
// first.
void DeleteAll(CObArray& libraries)
{
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
}

// A slot counts only if it holds a font and is marked as used; a face left behind in an unused
// slot is not a match.
bool TableHasFace(const CFontBitmapTables& tables, const char* face)
{
    for (int i = 0; i < tables.GetFontCount(); ++i)
    {
        const LOGFONT* font = tables.GetFontLog(i);
        if (font && tables.IsFontUsed(i) && std::strcmp(font->lfFaceName, face) == 0)
            return true;
    }
    return false;
}
} // namespace

TEST(GraphicLibraryFileTest, TheHeadersVersionDecidesTheFormOfEveryBlock)
{
    // In the row for 338 the first font has a record and must get a slot in the tables, while the
    // second has presence byte 0 and must be reported as 0xFFFF with an empty face.
    const struct
    {
        const char* name;
        FileForm form;
        int version;                 // 0: refused
        std::vector<WORD> fontSlots; // 0 stands for "a slot of the tables", 0xFFFF for none
        std::vector<std::string> faces;
    } rows[] = {
        {"338",
         {"KLB338", 338, false, {"DejaVu Sans", ""}, {"", "nofile.bmp"}},
         338,
         {0, 0xFFFF},
         {"DejaVu Sans", ""}},
        {"099 is read as 100",
         {"KLB099", 100, false, {"DejaVu Serif"}, {"a.bmp"}},
         100,
         {0},
         {"DejaVu Serif"}},
        {"247: 16-bit counts, 50-byte fonts, no presence bytes",
         {"KLB247", 247, false, {"Mono A", "Mono B"}, {}},
         247,
         {0, 0},
         {"Mono A", "Mono B"}},
        {"250 with wide fonts",
         {"KLB250", 250, true, {"", "Wide Face"}, {""}},
         250,
         {0xFFFF, 0},
         {"", "Wide Face"}},
        {"315: the older discarded object still there",
         {"KLB315", 315, false, {"Old"}, {}},
         315,
         {0},
         {"Old"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SlotDocument document;
        korvo::test::ObjectApplication application(&document);
        // The project's own version is set before the read and compared afterwards: reading a
        // library of version 247, say, must return 247 and still leave the global version as it
        // was.
        SetProjectFileVersion(kProjectFileVersion);
        CObArray libraries;
        EXPECT_EQ(Read(LibraryFile(row.form), libraries, &application.tables), row.version);
        EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion);
        ASSERT_EQ(libraries.GetSize(), 1);
        EXPECT_EQ(static_cast<COneLib*>(libraries[0])->m_strName, "Tanks");
        // The sizes must agree before the loop below uses the row's indexes on the slots that were
        // seen.
        ASSERT_EQ(document.seenFonts.size(), row.fontSlots.size());
        for (std::size_t i = 0; i < row.fontSlots.size(); ++i)
        {
            // No particular slot number is expected, because the tables may already hold other
            // fonts. The slot is looked up and the face found there is compared.
            if (row.fontSlots[i] == 0xFFFF)
                EXPECT_EQ(document.seenFonts[i], 0xFFFF);
            else
                EXPECT_STREQ(application.tables.GetFontLog(document.seenFonts[i])->lfFaceName,
                             row.faces[i].c_str());
        }
        EXPECT_EQ(document.faces, row.faces);
        // A read leaves the document's load-time lists empty.
        EXPECT_TRUE(document.fontSlots.empty());
        DeleteAll(libraries);
    }
}

TEST(GraphicLibraryFileTest, ForeignNewerAndDamagedFilesLeaveNoLibraryAndNothingEntered)
{
    const FileForm good{"KLB338", 338, false, {"DejaVu Sans"}, {"x.bmp"}};
    Bytes faceWithoutEnd = LibraryFile({"KLB338", 338, false, {std::string(32, 'F')}, {}});
    Bytes hugeFontCount = LibraryFile(good);
    // The font count sits after header, layout block, the discarded array and the reserved word.
    const std::size_t countAt = 7 + 544 + (6 + 10) + 2 + 4;
    // The offset is 7 + 544 + 16 + 2 + 4 = 573, where 16 is the tag and name of the discarded
    // array. Finding the single font's 1 there confirms the sum before the byte is changed.
    ASSERT_EQ(hugeFontCount[countAt], 1);
    // Setting the highest byte turns the count into 0x7F000001, over two thousand million fonts.
    // Bit 31 stays clear, so the value is not taken for the wide-font flag.
    hugeFontCount[countAt + 3] = 0x7F;
    Bytes cutInTheGroups = LibraryFile(good);
    // The fonts and bitmaps are complete here and only the group is cut short, so this row checks
    // that entries already read do not stay in the tables.
    cutInTheGroups.resize(cutInTheGroups.size() - 3);
    Bytes foreignClass = LibraryFile(good);
    const std::string onelib = "COneLib";
    auto at = std::search(foreignClass.begin(), foreignClass.end(), onelib.begin(), onelib.end());
    ASSERT_NE(at, foreignClass.end());
    // The replacement has seven characters like the name it covers, so the name length in the tag
    // still fits and only the class is wrong.
    std::copy_n("CObArra", 7, at);
    // The discarded object made an object array holding a group: its group would be nobody's.
    Bytes groupsInTheDiscardedObject = LibraryFile(good);
    const std::string words = "CWordArray";
    // At version 338 the older object is not written, so the first match is the discarded array.
    auto discarded = std::search(groupsInTheDiscardedObject.begin(), groupsInTheDiscardedObject.end(),
                                 words.begin(), words.end());
    ASSERT_NE(discarded, groupsInTheDiscardedObject.end());
    // The class tag (0xFFFF, schema, name length) before the name, the empty count after it.
    const auto tagStart = discarded - 6;
    const Bytes array =
        ArchiveBytes().Object("CObArray").Count(1).Object("COneLib").Str("Ghost").Null().Get();
    groupsInTheDiscardedObject.erase(tagStart, discarded + static_cast<std::ptrdiff_t>(words.size()) + 2);
    groupsInTheDiscardedObject.insert(tagStart, array.begin(), array.end());

    constexpr int kAnyArchiveCause = -1;
    // The header chooses the expected exception: null means an archive exception with the given
    // cause, anything else the newer-version exception, for which the cause is not compared.
    const struct
    {
        const char* name;
        Bytes bytes;
        int archiveCause;   // the archive exception's cause (any: kAnyArchiveCause)
        const char* header; // else the newer-version exception with this header
    } rows[] = {
        {"foreign magic", LibraryFile({"KPR338", 338, false, {"DejaVu Sans"}, {}}),
         CArchiveException::badIndex, nullptr},
        {"339", LibraryFile({"KLB339", 338, false, {"DejaVu Sans"}, {}}), 0, "KLB339"},
        {"999", LibraryFile({"KLB999", 338, false, {}, {}}), 0, "KLB999"},
        {"face name without its end", faceWithoutEnd, CArchiveException::generic, nullptr},
        {"font count beyond the data", hugeFontCount, kAnyArchiveCause, nullptr},
        {"cut in the groups", cutInTheGroups, kAnyArchiveCause, nullptr},
        {"a group of a foreign class", foreignClass, CArchiveException::badClass, nullptr},
        {"groups in the discarded object", groupsInTheDiscardedObject, CArchiveException::badClass, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        SlotDocument document;
        korvo::test::ObjectApplication application(&document);
        // The application may start with fonts of its own; only slots added after this point are
        // checked for leftovers.
        const int fontsBefore = application.tables.GetFontCount();
        CObArray libraries;
        bool thrown = false;
        try
        {
            Read(row.bytes, libraries, &application.tables);
        }
        catch (const CArchiveException& error)
        {
            thrown = true;
            EXPECT_EQ(row.header, nullptr);
            if (row.archiveCause != kAnyArchiveCause)
            {
                EXPECT_EQ(error.m_cause, row.archiveCause);
            }
        }
        catch (const CMyDocException& error)
        {
            thrown = true;
            ASSERT_NE(row.header, nullptr);
            EXPECT_EQ(error.m_nKind, CMyDocException::newerVersion);
            EXPECT_EQ(error.m_strFileName, row.header);
            EXPECT_NE(std::string(error.GetErrorText()).find(row.header), std::string::npos);
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(libraries.GetSize(), 0);
        EXPECT_FALSE(TableHasFace(application.tables, "DejaVu Sans"));
        // The table may have grown during the failed read, but each slot added must hold no font.
        for (int i = fontsBefore; i < application.tables.GetFontCount(); ++i)
            EXPECT_EQ(application.tables.GetFontLog(i), nullptr);
        for (int i = 1; i < application.tables.GetBitmapCount(); ++i)
            EXPECT_TRUE(application.tables.GetBitmapName(i).IsEmpty());
        EXPECT_TRUE(document.fontSlots.empty());
    }
}

TEST(GraphicLibraryFileTest, ItemsWrittenFromOneProgramsTablesReferToTheSameFontsAndBitmapsInAnother)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString square = korvo::test::WriteBitmap(folder, "square.bmp", 4, 4, [](int, int) { return 0; });
    // The memory file is declared outside the writer's block, so it outlives the writing
    // application and its tables. Only the stored bytes reach the reader.
    CMemFile file;
    {
        korvo::test::ObjectApplication writer;
        // This font is not used by the item; it moves the one that is used further along the
        // writer's table.
        writer.AddFont("DejaVu Sans Mono", -9);
        const int font = writer.AddFont("DejaVu Serif", -11);
        const int bitmap = writer.tables.AddBitmap(square);
        CObArray libraries;
        auto* library = new COneLib;
        library->m_strName = "Pumps";
        auto* item = new COneItem;
        item->m_strName = "Pump";
        auto* button = new CSetValue;
        button->SetRect(RECT{0, 0, 40, 20});
        button->m_nFont = static_cast<WORD>(font);
        button->m_nBitmap = static_cast<WORD>(bitmap);
        item->AddObject(button);
        library->AddItem(item);
        libraries.Add(library);
        CArchive ar(&file, CArchive::store);
        WriteGraphicLibrary(ar, libraries, writer.tables);
        // Closing flushes the archive's buffer into the memory file, whose bytes are copied after
        // this block.
        ar.Close();
        DeleteAll(libraries);
    }
    const Bytes bytes(file.GetData(), file.GetData() + file.GetLength());
    // The length 7 is given so that the terminating zero is compared too; the literal alone would
    // end after six characters.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 7), std::string("KLB338\0", 7));

    korvo::test::ObjectApplication reader;
    // The reader's table starts with a different font, so the checks below compare the face and
    // the bitmap name behind the slots and not the numbers.
    reader.AddFont("DejaVu Sans", -20);
    CObArray libraries;
    EXPECT_EQ(Read(bytes, libraries, &reader.tables), 338);
    ASSERT_EQ(libraries.GetSize(), 1);
    auto* library = static_cast<COneLib*>(libraries[0]);
    EXPECT_EQ(library->m_strName, "Pumps");
    ASSERT_EQ(library->GetItemCount(), 1);
    auto* button = dynamic_cast<CSetValue*>(library->GetItem(0)->GetObject(0));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(reader.tables.GetFontLog(button->m_nFont)->lfFaceName, "DejaVu Serif");
    EXPECT_EQ(reader.tables.GetBitmapName(button->m_nBitmap), square);
    EXPECT_NE(reader.tables.GetBitmap(button->m_nBitmap), nullptr);
    DeleteAll(libraries);
}

// An object whose file named a font or bitmap it did not hold is left without a slot (65535).
// Stored, that number would announce an inline font record or bitmap name, and the written
// library would not read back: it is written as the default slot instead.
TEST(GraphicLibraryFileTest, ObjectsLeftWithoutASlotAreWrittenWithTheDefaultOne)
{
    korvo::test::ObjectApplication application;
    application.AddFont("DejaVu Serif", -11);
    CObArray libraries;
    auto* library = new COneLib;
    library->m_strName = "Pumps";
    auto* item = new COneItem;
    item->m_strName = "Pump";
    auto* button = new CSetValue;
    auto* text = new CText;
    auto* picture = new CStaBit;
    auto* moving = new CMoveBitmap;
    // The loops use each object's own counts, so a class without fonts or without bitmaps passes
    // through them unchanged.
    for (CKisRect* object : std::initializer_list<CKisRect*>{button, text, picture, moving})
    {
        object->SetRect(RECT{0, 0, 40, 20});
        for (int f = 0; f < object->GetFontCount(); ++f)
            object->SetFont(f, 0xFFFF);
        for (int b = 0; b < object->GetBitmapCount(); ++b)
            object->SetBitmap(b, 0xFFFF);
        item->AddObject(object);
    }
    library->AddItem(item);
    libraries.Add(library);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        WriteGraphicLibrary(ar, libraries, application.tables);
        ar.Close();
    }
    DeleteAll(libraries);

    const Bytes bytes(file.GetData(), file.GetData() + file.GetLength());
    CObArray again;
    // The same application's tables serve for reading back. An announced inline record that was
    // not there would put the rest of the stream out of step, so the version, the group and all
    // four objects must come back.
    ASSERT_EQ(Read(bytes, again, &application.tables), 338);
    ASSERT_EQ(again.GetSize(), 1);
    const COneItem* read = static_cast<COneLib*>(again[0])->GetItem(0);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetObjectCount(), 4);
    for (int o = 0; o < read->GetObjectCount(); ++o)
    {
        const CKisRect* object = read->GetObject(o);
        SCOPED_TRACE(object->GetRuntimeClass()->m_lpszClassName);
        for (int f = 0; f < object->GetFontCount(); ++f)
            EXPECT_EQ(object->GetFont(f), 0);
        // The button's bitmap number has no inline form: its 65535 is kept as it is.
        if (object->GetBitmapCount() == 1)
        {
            EXPECT_EQ(object->GetBitmap(0), dynamic_cast<const CSetValue*>(object) ? 0xFFFF : 0);
        }
    }
    DeleteAll(again);
}
