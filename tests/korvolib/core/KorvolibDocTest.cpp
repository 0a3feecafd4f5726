// The library document and its file: the golden bytes of a new library (the same fixture the
// main program's reader test reads), the read of every older layout by its version, refused
// and damaged files, the load-time font and bitmap lists, the used marks of the application's
// tables, a failed open that leaves a new library, and the save question.
#include "korvolib/core/KorvolibDoc.h"

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/Text.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/MyDocException.h"
#include "korvolib/core/LibraryFrameLink.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"

#include "platform/base/File.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
// The application side: its font and bitmap tables with the default slot 0 of each.
class TestApplication : public CObjectApplicationLink
{
public:
    // Slot 0 of both tables is filled before the application is installed, so code that reaches
    // the tables through the seam finds the default font and bitmap there.
    TestApplication()
    {
        tables.AddDefaultFontAndBitmap();
        // A second TestApplication made inside a test becomes the current one in the same way; the
        // save-and-read test uses this to stand for a program with other tables.
        m_installed.emplace(this);
    }
    ~TestApplication() override
    {
        // The seam is released first, so no caller can reach the tables through it while they are
        // being emptied.
        m_installed.reset();
        tables.DeleteAll();
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    // These tests work on tables and bytes and paint nothing, so the drawing resources are
    // answered with null.
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    CFontBitmapTables tables;

private:
    // Optional, so that the installation can start inside the constructor body, after the defaults
    // are in, and end in the destructor body, before the tables are emptied.
    std::optional<CSeam<CObjectApplicationLink>::CScoped> m_installed;
};

// The main window's side: the commands posted and the layouts stored.
class RecordingFrame : public CLibraryFrameLink
{
public:
    // The fixture holds this frame as a member, so it outlives the documents that the test bodies
    // make as locals.
    RecordingFrame() { CSeam<CLibraryFrameLink>::Install(this); }
    ~RecordingFrame() override { CSeam<CLibraryFrameLink>::Remove(this); }
    // Counts the call and leaves the document's layout fields alone, which is why the golden bytes
    // below hold zeros for the placements.
    void StoreLayout(CKorvolibDoc&) override { ++stored; }
    // Commands are kept in the order they were posted and never run, so a test can compare the
    // whole sequence.
    void PostCommand(UINT command) override { posted.push_back(command); }
    BOOL IsLayoutStored() override { return layoutStored; }
    std::vector<UINT> posted;
    BOOL layoutStored = TRUE;
    int stored = 0;
};

std::string FixturePath(const char* name)
{
    return std::string(KORVO_TEST_DATA_DIR) + "/data/" + name;
}

// A fixture that cannot be opened yields empty bytes, so the failure shows in the comparison that
// follows and not here.
Bytes ReadFixture(const char* name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the document's own store path into memory. This also makes the document ask the frame for
// its layout, which the golden test counts.
Bytes Saved(CKorvolibDoc& doc)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        // The archive buffers its output; without the close the last bytes would not yet be in the
        // memory file when they are copied below.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Reads straight through Serialize, without the message boxes and the fall-back to a new library
// that OnOpenDocument adds. Exceptions therefore reach the test.
void Load(CKorvolibDoc& doc, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end, where a load would find nothing.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    // The refusal of a newer file names the file from this field; the refused-files test checks
    // for exactly this name.
    ar.m_strFileName = "test.klb";
    doc.Serialize(ar);
}

// Writes a font as five numbers, eight single bytes and 32 face name bytes: 5 * 2 + 8 + 32 = 50
// bytes in the old layout, 5 * 4 + 8 + 32 = 60 in the current one.
void LogFontRecord(ArchiveBytes& bytes, const LOGFONT& font, bool old)
{
    for (const LONG value :
         {font.lfHeight, font.lfWidth, font.lfEscapement, font.lfOrientation, font.lfWeight})
    {
        // Keeps the low 16 bits, so a height of -16 is stored as 0xFFF0 and the reader has to
        // extend the sign to get it back.
        if (old)
            bytes.U16(static_cast<unsigned>(value) & 0xFFFF);
        else
            bytes.I32(value);
    }
    for (const BYTE value :
         {font.lfItalic, font.lfUnderline, font.lfStrikeOut, font.lfCharSet, font.lfOutPrecision,
          font.lfClipPrecision, font.lfQuality, font.lfPitchAndFamily})
        bytes.U8(value);
    // The whole face name field is written, including what follows the terminator, so the padding
    // counts in byte comparisons too.
    for (std::size_t i = 0; i < 32; ++i)
        bytes.U8(static_cast<unsigned char>(font.lfFaceName[i]));
}

// The fields other than face and height come from the default font, so two calls with equal
// arguments describe equal fonts.
LOGFONT Font(const char* face, LONG height)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    // strncpy pads with zeros up to the count, so nothing of the default face name stays behind a
    // shorter one.
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    font.lfHeight = height;
    return font;
}

// A library file in the layout of `version`: the layout block (no stored layout 0, views 2 with
// group 1 / item 3 in the first, bars 1, 0, 1), the discarded objects, the reserved word, the
// font entries (the default font, an empty entry, `face`), the bitmap entries ("", an empty
// entry) and one group "G" with one item "I" (design 1, 2, 3, 4; screen 10, 20, 30, 40) without
// objects. `faceFlag` is the flag byte of the `face` entry.
Bytes LibraryOfVersion(int version, const char* face = "Arial", const std::vector<Bytes>& texts = {},
                       unsigned faceFlag = 1)
{
    // Below 250 the numbers take 16 bits, from 250 on 32. The other version limits below are
    // independent of this one.
    const bool old = version < 250;
    ArchiveBytes bytes;
    char magic[8] = {};
    // Three digits with leading zeros, so version 99 becomes "KLB099". The loop below writes seven
    // bytes, the six characters and the terminating zero.
    std::snprintf(magic, sizeof magic, "KLB%03d", version);
    for (int i = 0; i < 7; ++i)
        bytes.U8(static_cast<unsigned char>(magic[i]));
    auto number = [&](long long value) {
        if (old)
            bytes.U16(static_cast<unsigned>(value) & 0xFFFF);
        else
            bytes.I32(value);
    };
    // Eleven numbers make one window placement. Seed 0 stands for an empty one; seed -5 gives -5,
    // -4, -3, -2 and so on up to 5, so each field can be told from its neighbours.
    auto placement = [&](int seed) {
        for (int i = 0; i < 11; ++i)
            number(seed ? seed + i : 0);
    };
    // Zero means that the file does have a stored layout; the frame's placement follows.
    number(0);
    placement(0);
    // The count of stored views. The file still carries eight placements whatever the count is.
    number(2);
    placement(-5); // negative positions survive the widening
    for (int i = 1; i < 8; ++i)
        placement(0);
    // Group numbers of the eight views, then their item numbers, then their scroll positions as x
    // and y pairs. Just the first view gets values.
    for (int i = 0; i < 8; ++i)
        number(i == 0 ? 1 : 0);
    for (int i = 0; i < 8; ++i)
        number(i == 0 ? 3 : 0);
    for (int i = 0; i < 8; ++i)
    {
        // A negative scroll position checks the sign extension from 16 bits a second time, away
        // from the placements.
        number(i == 0 ? -7 : 0);
        number(i == 0 ? 9 : 0);
    }
    // The three bar flags. The middle one is zero, so a reader that mixed up their order would be
    // noticed through m_bObjectBarShown.
    number(1);
    number(0);
    number(1);
    // Up to 315 an additional word array stands before the one that later files also have. Its
    // single element makes sure the reader consumes the contents and not just the header.
    if (version <= 315)
        bytes.Object("CWordArray").Count(1).U16(5);
    bytes.Object("CWordArray").Count(0);
    // From 207 on. A reader that expected this word in a 206 file would take the font count for it
    // and lose its place.
    if (version >= 207)
        number(1024);
    number(3);
    LOGFONT standard;
    SetDefaultLogFont(&standard);
    // From 248 on a flag byte stands before each font and bitmap entry, and an empty entry is that
    // byte alone.
    const bool flags = version >= 248;
    if (flags)
        bytes.U8(1);
    LogFontRecord(bytes, standard, old);
    if (flags)
        bytes.U8(0);
    else
        LogFontRecord(bytes, standard, old); // every entry carries its font before the flags
    if (flags)
        bytes.U8(faceFlag);
    // The third entry, number 2, is the one the font tests refer to.
    LogFontRecord(bytes, Font(face, -16), old);
    // Without flags an empty bitmap entry cannot be expressed, so the older layouts carry one
    // entry and the newer ones two.
    number(flags ? 2 : 1);
    if (flags)
        bytes.U8(1);
    bytes.Str("");
    if (flags)
        bytes.U8(0);
    bytes.Object("CObArray")
        .Count(1)
        .Object("COneLib")
        .Str("G")
        .Object("CObArray")
        .Count(1)
        .Object("COneItem")
        .Str("I");
    // Three forms of the same two rectangles. Below 306 the design rectangle is stored left, top,
    // right, bottom (2, 1, 4, 3), in 16 or 32 bits; from 306 it is top, left, bottom, right (1, 2,
    // 3, 4) in 16 bits. The screen rectangle keeps its order and changes only its width.
    if (old)
        bytes.U16(2).U16(1).U16(4).U16(3).U16(10).U16(20).U16(30).U16(40);
    else if (version < 306)
        bytes.I32(2).I32(1).I32(4).I32(3).I32(10).I32(20).I32(30).I32(40);
    else
        bytes.U16(1).U16(2).U16(3).U16(4).I32(10).I32(20).I32(30).I32(40);
    // The item's flag byte, followed by its object array, which may be stored as a null pointer
    // when there are no objects.
    bytes.U8(1);
    if (texts.empty())
        bytes.Null();
    else
    {
        // Texts in their own stored form, numbering their fonts by entry.
        bytes.Object("CObArray").Count(static_cast<unsigned>(texts.size()));
        for (const Bytes& text : texts)
            bytes.Object("CText").Raw(text);
    }
    return bytes.Get();
}

class KorvolibDocTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Message boxes are recorded and answered at once, so a test never waits for a user. The
        // hook refers to this fixture and has to be removed in TearDown, before the fixture is
        // gone.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            messages.push_back(request.text.GetString());
            return answer;
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        // The file version is shared by the whole process; a test that fails halfway must not hand
        // its version on to the next one.
        ResetFileVersions();
    }

    // The application and the frame are built before the test body runs, so both seams are in
    // place when a document's constructor looks for them.
    TestApplication application;
    RecordingFrame frame;
    std::vector<std::string> messages;
    int answer = IDNO;
};
} // namespace

TEST_F(KorvolibDocTest, ANewLibraryAndItsGoldenBytes)
{
    CKorvolibDoc doc;
    ASSERT_EQ(doc.GetGroupCount(), 1);
    const COneLib& group = *doc.GetGroup(0);
    EXPECT_STREQ(group.m_strName.GetString(), "GROUP");
    ASSERT_EQ(group.GetItemCount(), 1);
    EXPECT_STREQ(group.GetItem(0)->m_strName.GetString(), "ITEM");
    // A library that was never saved has no stored layout; the save further down turns this to 0.
    EXPECT_EQ(doc.m_nNoStoredLayout, 1);
    EXPECT_EQ(doc.m_bContentChanged, 0);
    EXPECT_FALSE(doc.m_bAutoDelete);

    // The save has to ask the frame for the current layout once before it writes the layout block.
    const Bytes saved = Saved(doc);
    EXPECT_EQ(frame.stored, 1);
    ArchiveBytes expected;
    for (const char c : std::string("KLB338"))
        expected.U8(static_cast<unsigned char>(c));
    expected.U8(0).I32(0); // magic with its NUL; a written library has its layout
    for (int i = 0; i < 11; ++i)
        expected.I32(0);
    expected.I32(0);
    // Eight placements of 11 numbers, 8 group numbers, 8 item numbers and 8 scroll pairs: 88 + 8 +
    // 8 + 16 = 120 zeros, written although no view is stored.
    for (int i = 0; i < 8 * 11 + 8 + 8 + 16; ++i)
        expected.I32(0);
    expected.I32(1).I32(1).I32(1);
    // The current layout writes a single, empty word array and then the reserved word.
    expected.Object("CWordArray").Count(0).I32(1024);
    LOGFONT standard;
    SetDefaultLogFont(&standard);
    // One font entry, the default in slot 0, marked as present; the bitmap list below has the same
    // shape with an empty name.
    expected.I32(1).U8(1);
    LogFontRecord(expected, standard, false);
    expected.I32(1).U8(1).Str("");
    expected.Object("CObArray").Count(1).Object("COneLib").Str("GROUP").Object("CObArray").Count(1);
    expected.Object("COneItem")
        .Str("ITEM")
        .U16(20)
        .U16(20)
        .U16(60)
        .U16(60)
        .I32(20)
        .I32(20)
        .I32(60)
        .I32(60)
        .U8(1);
    // The writer stores an empty array for an item without objects, not a null pointer. The reader
    // has to take both, as the older layouts in the next test use the null form.
    expected.Object("CObArray").Count(0);
    EXPECT_EQ(saved, expected.Get());
    // The expected bytes above and the fixture on disk pin the same format, so a change to the
    // format has to touch both.
    EXPECT_EQ(saved, ReadFixture("NewLibrary.klb"));
    EXPECT_EQ(doc.m_nNoStoredLayout, 0);

    // Read back, it asks to restore the layout and nothing else.
    CKorvolibDoc read;
    // From here on the list shows just what the load posts.
    frame.posted.clear();
    Load(read, saved);
    EXPECT_EQ(frame.posted, std::vector<UINT>{CLibraryFrameLink::kRestoreLayoutCommand});
    EXPECT_EQ(read.GetReadVersion(), 338);
    // Saving what was read gives the same bytes, so the read drops nothing that the format
    // carries.
    EXPECT_EQ(Saved(read), saved);
}

TEST_F(KorvolibDocTest, EveryOlderLayoutIsReadByItsVersion)
{
    // The versions stand on both sides of each limit: 206 and 207 for the reserved word, 247 and
    // 248 for the entry flags, 249 and 250 for the number width, 305 and 306 for the design
    // rectangle, 315 and 316 for the extra array.
    for (const int version : {99, 100, 206, 207, 247, 248, 249, 250, 305, 306, 315, 316, 338})
    {
        SCOPED_TRACE(version);
        CKorvolibDoc doc;
        frame.posted.clear();
        Load(doc, LibraryOfVersion(version));
        // A version below 100 is reported as 100, so 99 is read like the oldest known layout.
        EXPECT_EQ(doc.GetReadVersion(), version < 100 ? 100 : version);
        EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion) << "the file version is put back";
        ASSERT_EQ(doc.GetGroupCount(), 1);
        const COneItem& item = *doc.GetGroup(0)->GetItem(0);
        EXPECT_STREQ(item.m_strName.GetString(), "I");
        // Top 1 and right 4 come out the same for each version, although the stored order changes
        // at 306.
        EXPECT_EQ(item.m_rcDesign.top, 1);
        EXPECT_EQ(item.m_rcDesign.right, 4);
        EXPECT_EQ(item.m_rect.left, 10);
        EXPECT_EQ(item.m_rect.bottom, 40);
        EXPECT_EQ(doc.m_nStoredViews, 2);
        EXPECT_EQ(doc.m_viewGroups[0], 1);
        EXPECT_EQ(doc.m_viewItems[0], 3);
        EXPECT_EQ(doc.m_viewScroll[0].x, -7);
        EXPECT_EQ(doc.m_viewScroll[0].y, 9);
        // ptMinPosition.x is the fourth number of a placement, after length, flags and showCmd: -5
        // + 3 = -2. In the 16-bit files it is stored as 0xFFFE.
        EXPECT_EQ(doc.m_viewPlacements[0].ptMinPosition.x, -5 + 3);
        EXPECT_EQ(doc.m_bObjectBarShown, 0);
        // The layout is restored first; for any version but the current one the offer to save in
        // the new layout follows. The comparison covers the order as well.
        std::vector<UINT> expected{CLibraryFrameLink::kRestoreLayoutCommand};
        if (version != 338)
            expected.push_back(CLibraryFrameLink::kOfferResaveCommand);
        EXPECT_EQ(frame.posted, expected);
    }
}

TEST_F(KorvolibDocTest, ObjectsNameFontEntriesAndAnEmptyEntryNamesNoSlot)
{
    std::vector<Bytes> texts;
    // A stored object holds the number of a font entry in its file, not a slot of the
    // application's table. The three texts name the default font, the empty entry and Courier.
    for (const WORD entry : {WORD{0}, WORD{1}, WORD{2}})
    {
        CText text;
        text.SetFont(0, entry);
        // These bytes are in the current stored form, so they fit a library of version 338.
        texts.push_back(korvo::test::StoredBytes(text));
    }
    CKorvolibDoc doc;
    Load(doc, LibraryOfVersion(338, "Courier", texts));
    const COneItem& item = *doc.GetGroup(0)->GetItem(0);
    ASSERT_EQ(item.GetObjectCount(), 3);
    EXPECT_EQ(item.GetObject(0)->GetFont(0), 0);
    // The empty entry has no font behind it, so the number becomes 0xFFFF and not the default slot
    // 0.
    EXPECT_EQ(item.GetObject(1)->GetFont(0), 0xFFFF);
    // The slot depends on what the table already holds, so the test follows it to the font and
    // doesn't expect a fixed number.
    const WORD courier = item.GetObject(2)->GetFont(0);
    ASSERT_NE(application.tables.GetFontLog(courier), nullptr);
    EXPECT_STREQ(application.tables.GetFontLog(courier)->lfFaceName, "Courier");
    EXPECT_TRUE(application.tables.IsFontUsed(courier));
}

// Any flag but 0 marks a present entry, as the main program reads the same file: its record is
// read, and the objects that name it find its font.
TEST_F(KorvolibDocTest, AnEntryFlagOtherThanOneStillMarksAPresentEntry)
{
    CText text;
    text.SetFont(0, 2);
    CKorvolibDoc doc;
    // The flag of the Courier entry is 2. A reader that compared it with 1 would skip the record
    // and take its bytes for the entries that follow.
    Load(doc, LibraryOfVersion(338, "Courier", {korvo::test::StoredBytes(text)}, 2));
    const COneItem& item = *doc.GetGroup(0)->GetItem(0);
    ASSERT_EQ(item.GetObjectCount(), 1);
    const WORD courier = item.GetObject(0)->GetFont(0);
    ASSERT_NE(application.tables.GetFontLog(courier), nullptr);
    EXPECT_STREQ(application.tables.GetFontLog(courier)->lfFaceName, "Courier");
}

TEST_F(KorvolibDocTest, RefusedAndDamagedFilesLeaveNothingBehind)
{
    Bytes foreign = LibraryOfVersion(338);
    foreign[0] = 'X';
    Bytes cut = LibraryOfVersion(338);
    // The loss is at the very end, in the only item, so the font and bitmap lists have been read
    // by the time the bytes run out.
    cut.resize(cut.size() - 3);
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool newer;
    };
    const Case cases[] = {
        {"version 339", LibraryOfVersion(339), true},
        {"foreign magic", foreign, false},
        {"cut short in the groups", cut, false},
    };
    const int fontsBefore = application.tables.GetFontCount();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKorvolibDoc doc;
        // A newer version is refused with the document's own exception, which carries the file
        // name; a foreign or damaged file raises the archive's exception.
        if (c.newer)
        {
            try
            {
                Load(doc, c.bytes);
                ADD_FAILURE() << "read";
            }
            catch (const CMyDocException& e)
            {
                EXPECT_STREQ(e.m_strFileName.GetString(), "test.klb");
            }
        }
        else
        {
            EXPECT_THROW(Load(doc, c.bytes), CArchiveException);
        }
        // The read switches the shared file version while it runs, and has to put it back on the
        // way out of an exception too.
        EXPECT_EQ(GetProjectFileVersion(), kProjectFileVersion);
        // The library that was open stays whole.
        ASSERT_EQ(doc.GetGroupCount(), 1);
        EXPECT_STREQ(doc.GetGroup(0)->m_strName.GetString(), "GROUP");
        // The library that stayed has no objects. After the purge no slot above 0 may count as
        // used, or fonts of the refused file would be held for nobody.
        doc.PurgeFontsAndBitmaps(TRUE, TRUE, FALSE, FALSE);
        for (int i = 1; i < application.tables.GetFontCount(); ++i)
            EXPECT_FALSE(application.tables.IsFontUsed(i)) << i;
    }
    // The table may keep slots that the refused files added, but it must not lose any it had
    // before.
    EXPECT_GE(application.tables.GetFontCount(), fontsBefore);
}

TEST_F(KorvolibDocTest, FontEntriesBecomeTableSlotsAndEmptyEntriesNone)
{
    CKorvolibDoc doc;
    // The read keeps its load-time lists until the groups are remapped; look at them through an
    // object that numbers its font by the third entry.
    Bytes bytes = LibraryOfVersion(338, "Courier");
    Load(doc, bytes);
    const int courier = application.tables.AddFont(Font("Courier", -16));
    // An object added by the organiser from a pasted part numbers its fonts in the lists.
    auto* text = new CText;
    text->SetFont(0, 2);
    CObArray objects;
    objects.Add(text);
    // Each call appends to the load-time list, so the position of a call is the entry number: 0
    // and 1 have no slot, and 2 leads to Courier. The text above names entry 2.
    doc.AddLoadedFontSlot(nullptr, 0xFFFF);
    doc.AddLoadedFontSlot(nullptr, 0xFFFF);
    doc.AddLoadedFontSlot(nullptr, static_cast<WORD>(courier));
    // Turns entry numbers into table slots and then empties the lists, so a second remap of the
    // same objects cannot succeed by accident.
    doc.RemapObjectFontsAndBitmaps(objects);
    EXPECT_EQ(text->GetFont(0), courier);
    // A number beyond the lists has no slot; the lists are empty after a remap.
    text->SetFont(0, 0);
    doc.RemapObjectFontsAndBitmaps(objects);
    EXPECT_EQ(text->GetFont(0), 0xFFFF);
    // The array only points to the text, so the test has to delete it.
    delete text;

    // Equal fonts and names share their load-time number.
    EXPECT_EQ(doc.AddLoadedFont(Font("Arial", -12)), 0);
    EXPECT_EQ(doc.AddLoadedFont(Font("Tahoma", -12)), 1);
    EXPECT_EQ(doc.AddLoadedFont(Font("Arial", -12)), 0);
    // The height takes part in the comparison: Arial at -13 is a third font, although its face is
    // already listed.
    EXPECT_EQ(doc.AddLoadedFont(Font("Arial", -13)), 2);
    // Bitmap names are numbered apart from the fonts and start at 0 again.
    EXPECT_EQ(doc.AddLoadedBitmap("a.bmp"), 0);
    EXPECT_EQ(doc.AddLoadedBitmap("b.bmp"), 1);
    EXPECT_EQ(doc.AddLoadedBitmap("a.bmp"), 0);
    doc.ClearLoadedFontsAndBitmaps();
}

TEST_F(KorvolibDocTest, ObjectsKeepTheirFontsThroughSaveAndReadAndOnlyTheirSlotsAreWritten)
{
    CKorvolibDoc doc;
    const int arial = application.tables.AddFont(Font("Arial", -16));
    // No object refers to this font, so the save must leave its used bits at zero.
    const int unused = application.tables.AddFont(Font("Tahoma", -20));
    auto* text = new CText;
    text->SetFont(0, static_cast<WORD>(arial));
    COneItem& item = *doc.GetGroup(0)->GetItem(0);
    // The item takes over the object; the test doesn't delete it.
    item.AddObject(text);
    item.AddObject(new CRamec);
    const Bytes saved = Saved(doc);
    // Saving marks the slots that objects use; the marks decide which fonts go into the file.
    EXPECT_NE(application.tables.GetFontUsedBits(arial) & CFontBitmapTables::kUsedByObjects, 0);
    EXPECT_EQ(application.tables.GetFontUsedBits(unused), 0);

    // A program with other fonts in its tables gives the text the slot of its own Arial.
    TestApplication other;
    const int tahoma = other.tables.AddFont(Font("Tahoma", -20));
    CKorvolibDoc read;
    Load(read, saved);
    const COneItem& readItem = *read.GetGroup(0)->GetItem(0);
    ASSERT_EQ(readItem.GetObjectCount(), 2);
    // The number in the file was translated twice: from the first program's slot to the file's
    // entry, then from the entry to a slot here. The font has to be the same; the slot number need
    // not be.
    const WORD slot = readItem.GetObject(0)->GetFont(0);
    ASSERT_NE(other.tables.GetFontLog(slot), nullptr);
    EXPECT_STREQ(other.tables.GetFontLog(slot)->lfFaceName, "Arial");
    // The new library purged the Tahoma nothing used; its slot went to the read's Arial.
    for (int i = 0; i < other.tables.GetFontCount(); ++i)
    {
        const LOGFONT* font = other.tables.GetFontLog(i);
        // A slot can be empty, so the font is checked for null before its face is compared.
        EXPECT_FALSE(other.tables.IsFontUsed(i) && font && std::strcmp(font->lfFaceName, "Tahoma") == 0) << i;
    }
    (void)tahoma;
    // The destructor empties the tables again, so DeleteAll has to bear a second call.
    other.tables.DeleteAll();
}

namespace
{
// A 24-bit bottom-up bitmap file of the given size, every pixel white.
std::vector<unsigned char> BitmapFile(int width, int height)
{
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes and a row of 16,
    // a width of 7 gives 21 bytes and a row of 24.
    const int row = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> file;
    auto u16 = [&](unsigned v) {
        file.push_back(static_cast<unsigned char>(v));
        file.push_back(static_cast<unsigned char>(v >> 8));
    };
    auto u32 = [&](unsigned v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    file.push_back('B');
    file.push_back('M');
    // File size, reserved field, offset of the pixels and size of the info header. The pixels
    // start at 14 + 40 = 54, so the 5 by 3 picture makes a file of 54 + 16 * 3 = 102 bytes.
    for (const unsigned v : {54u + static_cast<unsigned>(row * height), 0u, 54u, 40u})
        u32(v);
    u32(static_cast<unsigned>(width));
    // A positive height makes the rows run from the bottom up.
    u32(static_cast<unsigned>(height));
    u16(1);
    u16(24);
    // No compression, the size of the pixel data, the resolution in both directions, and two zero
    // colour counts, as 24-bit pixels need no palette.
    for (const unsigned v : {0u, static_cast<unsigned>(row * height), 2835u, 2835u, 0u, 0u})
        u32(v);
    // The padding bytes are filled along with the pixels; readers skip them.
    file.insert(file.end(), static_cast<std::size_t>(row * height), 0xFF);
    return file;
}
} // namespace

// A library opened again shows its pictures as their files are now, also when the same file
// names were shown before.
TEST_F(KorvolibDocTest, AReopenedLibraryShowsItsChangedPictures)
{
    const std::string folder = korvo::test::NewTestFolder();
    korvo::test::WriteBytes(folder + "/tank.bmp", BitmapFile(5, 3));
    const std::string path = folder + "/tanks.klb";
    {
        // The inner scope ends this document before the file is opened, so the picture has to come
        // from the library file and not from an object still in memory.
        CKorvolibDoc doc;
        auto* picture = new CStaBit;
        picture->SetBitmap(0,
                           static_cast<WORD>(application.tables.AddBitmap(SystemPath(folder + "/tank.bmp"))));
        doc.GetGroup(0)->GetItem(0)->AddObject(picture);
        korvo::test::WriteBytes(path, Saved(doc));
    }
    CKorvolibDoc doc;
    // Goes from the group down to the table slot on each call, because opening the file again
    // replaces the groups and a kept pointer would be stale.
    const auto shownSize = [&] {
        const COneItem& item = *doc.GetGroup(0)->GetItem(0);
        // ASSERT macros return without a value and cannot stand in a lambda that returns a size,
        // so a wrong count is reported here and handled by the conditional below.
        EXPECT_EQ(item.GetObjectCount(), 1);
        CBitmap* bitmap = item.GetObjectCount() == 1
                              ? application.tables.GetBitmap(item.GetObject(0)->GetBitmap(0))
                              : nullptr;
        EXPECT_NE(bitmap, nullptr);
        return bitmap ? bitmap->GetBitmapDimension() : SIZE{};
    };
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_EQ(shownSize().cx, 5);
    // The same name with another size. Width and height both differ from the first picture, so a
    // bitmap kept from the first open cannot pass.
    korvo::test::WriteBytes(folder + "/tank.bmp", BitmapFile(7, 2));
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    const SIZE size = shownSize();
    EXPECT_EQ(size.cx, 7);
    EXPECT_EQ(size.cy, 2);
}

TEST_F(KorvolibDocTest, PrototypesByClassNameInOrder)
{
    CKorvolibDoc doc;
    // Prototypes are found by number, so their order is fixed: 3 is the frame and 5 the text.
    EXPECT_NE(dynamic_cast<CRamec*>(doc.GetPrototype(3)), nullptr);
    EXPECT_NE(dynamic_cast<CText*>(doc.GetPrototype(5)), nullptr);
    // Every registered class has its prototype; a class this build does not register (none
    // yet: the trend graph) leaves its slot empty.
    for (int i = 0; i < CKorvolibDoc::kPrototypeCount; ++i)
    {
        CKisRect* prototype = doc.GetPrototype(i);
        if (prototype)
        {
            EXPECT_TRUE(prototype->IsKindOf(RUNTIME_CLASS(CKisRect))) << i;
        }
    }
    // One past the last number answers null and doesn't read beyond the list.
    EXPECT_EQ(doc.GetPrototype(CKorvolibDoc::kPrototypeCount), nullptr);
}

TEST_F(KorvolibDocTest, AFailedOpenLeavesANewLibrary)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string path = folder + "/newer.klb";
    {
        // Version 339 is one above the current version, the smallest that has to be refused.
        const Bytes bytes = LibraryOfVersion(339);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    CKorvolibDoc doc;
    // A fresh library also names its group GROUP, so the name is changed first. Otherwise an old
    // library left in place would look like a new one.
    doc.GetGroup(0)->m_strName = "CHANGED";
    EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_EQ(doc.GetGroupCount(), 1);
    EXPECT_STREQ(doc.GetGroup(0)->m_strName.GetString(), "GROUP");
    // The prototypes have to be there after the reset as well.
    EXPECT_NE(doc.GetPrototype(3), nullptr);

    messages.clear();
    // A missing file takes the same path: the open answers FALSE and shows one message.
    EXPECT_FALSE(doc.OnOpenDocument((folder + "/missing.klb").c_str()));
    EXPECT_EQ(messages.size(), 1u);

    const std::string good = folder + "/good.klb";
    {
        const Bytes bytes = LibraryOfVersion(249);
        std::ofstream out(good, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    EXPECT_TRUE(doc.OnOpenDocument(good.c_str()));
    // Reading an older layout doesn't mark the library as changed, so closing it at once asks
    // nothing.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_STREQ(doc.GetGroup(0)->m_strName.GetString(), "G");
}

TEST_F(KorvolibDocTest, TheSaveQuestion)
{
    CKorvolibDoc doc;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(messages.empty()) << "an unchanged library asks nothing";
    doc.SetModifiedFlag(TRUE);
    // Cancel answers FALSE, which tells the caller not to close. No, further down, answers TRUE
    // without a save.
    answer = IDCANCEL;
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(messages.size(), 1u);
    answer = IDNO;
    EXPECT_TRUE(doc.SaveModified());

    // Yes saves under the path; a save that fails answers FALSE (closing stops).
    const std::string folder = korvo::test::NewTestFolder();
    const std::string path = folder + "/saved.klb";
    doc.SetPathName(path.c_str(), FALSE);
    // The flag is set again before each question, so the result doesn't depend on what the
    // previous answer did to it.
    doc.SetModifiedFlag(TRUE);
    answer = IDYES;
    EXPECT_TRUE(doc.SaveModified());
    std::ifstream saved(path, std::ios::binary);
    char magic[7] = {};
    saved.read(magic, 7);
    // The length is given explicitly, because the seventh byte is the terminating zero and a plain
    // literal would stop before it.
    EXPECT_EQ(std::string(magic, 7), std::string("KLB338\0", 7));
    // The folder doesn't exist, so the file cannot be created, and the failed save has to come
    // back as FALSE.
    doc.SetPathName((folder + "/no such folder/saved.klb").c_str(), FALSE);
    doc.SetModifiedFlag(TRUE);
    EXPECT_FALSE(doc.SaveModified());
}

TEST_F(KorvolibDocTest, TheLayoutRewriteTouchesOnlyACurrentFileAndOnlyItsBlock)
{
    const std::string folder = korvo::test::NewTestFolder();
    auto write = [](const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    struct Case
    {
        const char* name;
        int version;
        BOOL layoutStored;
        int structureChanged;
        bool rewritten;
    };
    // The first case meets all conditions; each of the others breaks one of them, so a failure
    // points at the condition that was missed.
    const Case cases[] = {
        {"current file", 338, TRUE, 0, true},
        {"older file", 249, TRUE, 0, false},
        {"option off", 338, FALSE, 0, false},
        {"groups added or removed", 338, TRUE, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name + ".klb";
        const Bytes before = LibraryOfVersion(c.version);
        write(path, before);
        CKorvolibDoc doc;
        doc.SetPathName(path.c_str(), FALSE);
        WINDOWPLACEMENT placement{};
        placement.rcNormalPosition = {1, 2, 300, 400};
        // The view is set in memory only. The rewrite has to carry it into the file without saving
        // the rest of this document, whose GROUP differs from the group "G" on disk.
        doc.SetViewPlacement(0, placement, 0, 0);
        doc.m_nStoredViews = 1;
        frame.layoutStored = c.layoutStored;
        doc.m_bStructureChanged = c.structureChanged;
        doc.RewriteLayoutBlock();
        const Bytes after = read(path);
        if (!c.rewritten)
        {
            EXPECT_EQ(after, before);
            continue;
        }
        // The block has a fixed size and is replaced in place. The equal length also keeps the
        // comparisons below within both buffers.
        ASSERT_EQ(after.size(), before.size());
        // The new block: the magic, no stored layout 0, the frame, one view at (1, 2)-(300, 400).
        const std::size_t block = 4 + 44 + 4 + 8 * 44 + 8 * 4 + 8 * 4 + 8 * 8 + 3 * 4;
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 7, after.begin()));
        EXPECT_TRUE(std::equal(before.begin() + 7 + block, before.end(), after.begin() + 7 + block));
        CKorvolibDoc reread;
        // A full read proves that the new block still fits the groups and lists behind it.
        Load(reread, after);
        EXPECT_EQ(reread.m_nStoredViews, 1);
        EXPECT_EQ(reread.m_viewPlacements[0].rcNormalPosition.right, 300);
        EXPECT_EQ(reread.m_nNoStoredLayout, 0);
    }
    // A missing file: nothing is made.
    CKorvolibDoc doc;
    frame.layoutStored = TRUE;
    // All other conditions for a rewrite hold here, so the missing file alone has to stop it.
    doc.SetPathName((folder + "/missing.klb").c_str(), FALSE);
    doc.RewriteLayoutBlock();
    EXPECT_FALSE(std::ifstream(folder + "/missing.klb").good());
}

TEST(KorvolibDocGroups, CloneLibraryGroupsIsAllOrNothing)
{
    CObArray groups;
    auto* group = new COneLib;
    group->m_strName = "A";
    auto* item = new COneItem;
    item->AddObject(new CRamec);
    group->AddItem(item);
    groups.Add(group);
    CObArray target;
    // The target starts with a group of its own. A size of 1 after the call shows that the copies
    // replace the old contents and are not added to them.
    target.Add(new COneLib);
    EXPECT_EQ(CloneLibraryGroups(target, groups), 1);
    ASSERT_EQ(target.GetSize(), 1);
    EXPECT_STREQ(static_cast<COneLib*>(target[0])->m_strName.GetString(), "A");
    item->AddObject(new CKisRect); // no copy
    // The failed copy leaves the target empty: neither the earlier copy of "A" nor a partial new
    // one stays.
    EXPECT_EQ(CloneLibraryGroups(target, groups), 0);
    EXPECT_EQ(target.GetSize(), 0);
    // The array doesn't own its groups, so they are deleted by this call. The target is already
    // empty and needs none.
    DeleteLibraryGroups(groups);
}
