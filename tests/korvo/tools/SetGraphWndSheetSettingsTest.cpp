// The trend graph settings: both blocks' default stored forms (golden bytes, their sizes), the
// record with its folders, older work-list files, the own archive folder's text following the
// language, and damaged blocks.
#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// Read at each call of the loader, so assigning another text here acts like a change of language.
const char* g_ownText = "Own archive";

// Knows a single text; for other ids it reports failure and leaves the output as it was.
BOOL LoadOwnText(UINT id, CString& out)
{
    if (id != CSetGraphWndSheetSettings::kOwnArchiveText)
        return FALSE;
    out = g_ownText;
    return TRUE;
}

class SetGraphWndSheetSettingsTest : public testing::Test
{
protected:
    // The loader in use is saved by the initialiser, before the body replaces it.
    SetGraphWndSheetSettingsTest() : m_previous(GetStringLoader())
    {
        // Reset here because a test may have left the text in the other language.
        g_ownText = "Own archive";
        SetStringLoader(&LoadOwnText);
    }
    ~SetGraphWndSheetSettingsTest() override
    {
        SetStringLoader(m_previous);
        // Both current settings are shared by the whole process and written by several tests, so
        // they go back to their defaults here.
        GetCurrentTrendGraphSettings() = TrendGraphSettings();
        GetCurrentTrendLimitSettings() = TrendLimitSettings();
    }

    StringLoader m_previous;
};

// Writes 60 bytes: five 32-bit values and eight single bytes make 28, then comes the face name in
// a field of 32. The offsets 76 + 60 and + 28 in the tests below build on this.
ArchiveBytes& DefaultFont(ArchiveBytes& bytes)
{
    bytes.I32(-13).I32(0).I32(0).I32(0).I32(0).U8(0).U8(0).U8(0).U8(0).U8(1).U8(2).U8(1).U8(0x22);
    std::string face("Arial");
    // Pads the five letters with 27 zero bytes, since the field has a constant width.
    face.resize(32, '\0');
    return bytes.Raw(Bytes(face.begin(), face.end()));
}

// Written out by hand and not through the settings class, so a change of the stored layout shows
// up. The parts are 28 + 16 + 32 = 76 bytes, four fonts with 240 and a tail of 40, together 356.
Bytes DefaultGraphBlock()
{
    ArchiveBytes bytes;
    bytes.Raw(Bytes(28, 0)).Raw(Bytes(16, 0));
    bytes.U32(0x0000FF).U32(0x00FF00).U32(0xFF0000).U32(0xFF00FF);
    bytes.U32(0xFFFFFF).U32(0xC0C0C0).U32(0x808000).U32(0x808080);
    for (int i = 0; i < 4; ++i)
        DefaultFont(bytes);
    bytes.U16(0).U16(1).U32(60).U32(0).U32(300).U32(3).I32(0).U16(1).U16(0).F32(0.0f).F32(0.0f).U32(1);
    return bytes.Get();
}

Bytes DefaultLimitBlock()
{
    // Five 32-bit values and one of 16 bits, 22 bytes in all.
    return ArchiveBytes().U32(0).U32(0x80).U32(0x80).U32(0x80).U32(0).U16(0).Get();
}

template <class Block> Bytes BlockBytes(const Block& block)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        block.Write(ar);
        // The archive buffers its output, so it has to be closed before the file's bytes are
        // copied below.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Lets an archive exception through to the caller, which the test of damaged blocks relies on.
template <class Block> void ReadBlock(Block& block, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the position at the end, where a read would find nothing.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    block.Read(ar);
}
} // namespace

TEST_F(SetGraphWndSheetSettingsTest, BlocksHaveTheirDefaultsAndFixedSizes)
{
    const TrendGraphSettings graph;
    // The size comes first and is fatal, so a wrong length is reported as such and not as a long
    // byte difference.
    ASSERT_EQ(DefaultGraphBlock().size(), TrendGraphSettings::kStoredSize);
    EXPECT_EQ(BlockBytes(graph), DefaultGraphBlock());
    const TrendLimitSettings limits;
    ASSERT_EQ(DefaultLimitBlock().size(), TrendLimitSettings::kStoredSize);
    EXPECT_EQ(BlockBytes(limits), DefaultLimitBlock());
}

TEST_F(SetGraphWndSheetSettingsTest, FilledBlocksReadBackFieldByField)
{
    TrendGraphSettings graph;
    // The last of these bytes: rows of seven put it at 3 * 7 + 6 = 27, which is checked below.
    graph.m_reserved[3][6] = 'x';
    graph.m_curveColours[2] = 0x123456;
    // 900 is 0x0384, hence the bytes 0x84 and 0x03. They lie 8 bytes into the second font, behind
    // two 32-bit values.
    graph.m_fonts[1].lfEscapement = 900;
    std::strcpy(graph.m_fonts[3].lfFaceName, "DejaVu Sans Mono");
    graph.m_nHistory = 3;
    graph.m_nStart = 1600000000;
    graph.m_nSpan = 7200;
    graph.m_nCurves = 4;
    graph.m_nSumCurve = 1;
    graph.m_fAxisLow = -2.5f;
    graph.m_fAxisHigh = 100.0f;
    graph.m_nArchiveDelay = 5;
    const Bytes bytes = BlockBytes(graph);
    ASSERT_EQ(bytes.size(), TrendGraphSettings::kStoredSize);
    EXPECT_EQ(bytes[27], 'x');
    EXPECT_EQ(bytes[76 + 60 + 8], 0x84); // the time axis font's escapement, little-endian
    EXPECT_EQ(bytes[76 + 60 + 9], 0x03);

    TrendGraphSettings back;
    ReadBlock(back, bytes);
    EXPECT_EQ(back.m_curveColours[2], 0x123456u);
    EXPECT_EQ(back.m_fonts[1].lfEscapement, 900);
    EXPECT_STREQ(back.m_fonts[3].lfFaceName, "DejaVu Sans Mono");
    EXPECT_EQ(back.m_nStart, 1600000000u);
    EXPECT_EQ(back.m_nSpan, 7200u);
    EXPECT_EQ(back.m_nCurves, 4);
    EXPECT_EQ(back.m_nSumCurve, 1);
    EXPECT_EQ(back.m_fAxisLow, -2.5f);
    EXPECT_EQ(back.m_nArchiveDelay, 5u);

    TrendLimitSettings limits;
    limits.m_crOuter = 0xFF;
    limits.m_show[3] = 1;
    TrendLimitSettings limitsBack;
    ReadBlock(limitsBack, BlockBytes(limits));
    EXPECT_EQ(limitsBack.m_crOuter, 0xFFu);
    EXPECT_EQ(limitsBack.m_show[3], 1);
}

TEST_F(SetGraphWndSheetSettingsTest, DefaultsTakeTheCurrentGraphSettingsAndTheOwnFolder)
{
    // Values other than the defaults, so that taking over the current settings can be told from
    // merely constructing new ones.
    GetCurrentTrendGraphSettings().m_nSpan = 600;
    GetCurrentTrendLimitSettings().m_show[0] = 1;
    CSetGraphWndSheetSettings settings;
    settings.SetDefaults();
    EXPECT_EQ(settings.m_strFolder, "Own archive");
    ASSERT_EQ(settings.m_arrFolders.GetSize(), 1);
    EXPECT_EQ(settings.m_graph.m_nSpan, 600u);
    EXPECT_EQ(settings.m_limits.m_show[0], 1);

    GetCurrentTrendGraphSettings() = TrendGraphSettings();
    GetCurrentTrendLimitSettings() = TrendLimitSettings();
    // Called again on the same object: the stored count must still be 1, so the folder list is
    // replaced and not added to.
    settings.SetDefaults();
    // Also pins the order of the record: chosen folder, count and folders, graph block, limit
    // block.
    EXPECT_EQ(StoredBytes(settings), ArchiveBytes()
                                         .Str("Own archive")
                                         .Count(1)
                                         .Str("Own archive")
                                         .Raw(DefaultGraphBlock())
                                         .Raw(DefaultLimitBlock())
                                         .Get());
}

TEST_F(SetGraphWndSheetSettingsTest, ReadingSetsTheCurrentGraphSettingsAndTheLanguagesText)
{
    TrendGraphSettings graph;
    graph.m_nInterval = 10;
    TrendLimitSettings limits;
    limits.m_show[1] = 1;
    struct Case
    {
        const char* folder;
        const char* expected;
    };
    // The own folder comes back in the new language, while a network path must stay as stored.
    for (const Case c : {Case{"Own archive", "Eigenes Archiv"}, Case{"\\\\pc\\arch", "\\\\pc\\arch"}})
    {
        SCOPED_TRACE(c.folder);
        // The round before ended with the German text.
        g_ownText = "Own archive";
        const Bytes bytes = ArchiveBytes()
                                .Str(c.folder)
                                .Count(2)
                                .Str("Own archive")
                                .Str("\\\\pc\\arch")
                                .Raw(BlockBytes(graph))
                                .Raw(BlockBytes(limits))
                                .Get();
        // The language changes between storing and loading. Entry 0 of the list has to follow it
        // and entry 1 must not.
        g_ownText = "Eigenes Archiv";
        CSetGraphWndSheetSettings settings;
        LoadBytes(settings, bytes);
        EXPECT_EQ(settings.m_strFolder, c.expected);
        ASSERT_EQ(settings.m_arrFolders.GetSize(), 2);
        EXPECT_EQ(settings.m_arrFolders.GetAt(0), "Eigenes Archiv");
        EXPECT_EQ(settings.m_arrFolders.GetAt(1), "\\\\pc\\arch");
        // Reading the record also replaces the process-wide settings, not just the record's own
        // blocks.
        EXPECT_EQ(GetCurrentTrendGraphSettings().m_nInterval, 10u);
        EXPECT_EQ(GetCurrentTrendLimitSettings().m_show[1], 1);
    }
}

TEST_F(SetGraphWndSheetSettingsTest, WorkListFilesBefore316HoldNoRecord)
{
    // One below the first version with the record. The empty input then loads only if nothing is
    // read from the archive.
    SetLayoutFileVersion(315);
    // This value turning up in the record shows that the defaults were taken from the current
    // settings.
    GetCurrentTrendGraphSettings().m_nShiftStep = 120;
    CSetGraphWndSheetSettings settings;
    // A leftover that loading has to overwrite.
    settings.m_strFolder = "X";
    LoadBytes(settings, Bytes{});
    EXPECT_EQ(settings.m_strFolder, "Own archive");
    EXPECT_EQ(settings.m_graph.m_nShiftStep, 120u);
}

TEST_F(SetGraphWndSheetSettingsTest, DamagedBlocksAreArchiveErrors)
{
    Bytes unterminated = DefaultGraphBlock();
    std::memset(unterminated.data() + 76 + 28, 'A', 32); // the first face name fills its field
    Bytes notUtf8 = DefaultGraphBlock();
    // 0xC3 opens a two-byte UTF-8 character and zero cannot continue it. The field still has its
    // end, so only the encoding is wrong.
    notUtf8[76 + 60 + 28] = 0xC3;
    notUtf8[76 + 60 + 29] = 0x00;
    Bytes cut = DefaultGraphBlock();
    // The fourth font takes up bytes 256 to 315, so the input ends in the middle of it.
    cut.resize(300);
    struct Case
    {
        const char* name;
        Bytes block;
        int cause;
    };
    const Case cases[] = {
        {"a face name without its end", unterminated, CArchiveException::generic},
        {"a face name that is not UTF-8", notUtf8, CArchiveException::generic},
        {"a block cut short", cut, CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrendGraphSettings graph;
        graph.m_nSpan = 1;
        try
        {
            ReadBlock(graph, c.block);
            // Reached only if reading did not throw. It is not fatal, so the remaining cases still
            // run.
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        EXPECT_EQ(graph.m_nSpan, 1u); // a damaged block changes nothing
    }
}
