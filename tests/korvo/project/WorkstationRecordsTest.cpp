// The workstation layout file with the program's own records of the three operator tools and
// the OPC item dialog's rectangle: where they sit in the file, that they come back, and that a
// damaged file changes none of them (nor the trend graph window's current settings).
#include "korvo/project/WorkstationRecords.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Path.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::StoredBytes;

namespace
{
class Document : public WorkLayoutDocument
{
public:
    CString GetWorkLayoutPath() const override { return path; }
    int GetPageCount() const override { return 1; }
    BOOL UsesRelativePaths() const override { return FALSE; }
    CString GetProjectFolder() const override { return CString(); }
    CWorkLayout& GetWorkLayout() override { return layout; }
    BOOL IsLayoutFileBlocked() const override { return FALSE; }
    // Dropping the value keeps the document unblocked, so one load cannot influence the next when
    // a test loads several times.
    void SetLayoutFileBlocked(BOOL) override {}
    BOOL IsSavedState() const override { return FALSE; }
    BOOL KeepsWorkLayout() const override { return TRUE; }

    CString path;
    CWorkLayout layout;
};

class WorkstationRecordsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The byte helpers use this host path, while the document gets the same file in SystemPath
        // form.
        m_host = korvo::test::NewTestFolder() + "/plant.KWL";
        m_document.path = SystemPath(m_host);
        m_document.layout.SetDefaults(1);
        ResetRecords();
    }
    void TearDown() override
    {
        ResetRecords();
    }
    // Runs before and after each test. It leaves the current trend graph settings alone, so a test
    // that checks those must set them or load them itself.
    static void ResetRecords()
    {
        GetSystemSettingsSettings().SetDefaults();
        g_protokolSettings.SetDefaults();
        GetSetGraphWndSheetSettings().SetDefaults();
        SetOpcItemDialogLastRect(RECT{0, 0, 0, 0});
    }

    std::string m_host;
    Document m_document;
    CWorkstationRecords m_records;
};
} // namespace

TEST_F(WorkstationRecordsTest, RecordsFollowTheHeaderInOrderAndTheRectangleEndsTheFile)
{
    // Four different values make a swapped or shifted field show up in the last 16 bytes.
    SetOpcItemDialogLastRect(RECT{1, 2, 3, 4});
    ASSERT_TRUE(CWorkLayoutFile::Save(m_document, m_records, FALSE));
    const char* header = "KWL317";
    ArchiveBytes expected;
    // Seven bytes are the six characters of KWL317 and the terminating zero.
    expected.Raw(Bytes(header, header + 7))
        .Raw(StoredBytes(GetSystemSettingsSettings()))
        .Raw(StoredBytes(g_protokolSettings))
        .Raw(StoredBytes(GetSetGraphWndSheetSettings()));
    const Bytes file = korvo::test::ReadBytes(m_host);
    const Bytes& head = expected.Get();
    // Strictly greater, because the layout items lie between the records and the 16 bytes of the
    // rectangle. It also keeps the iterator ranges below inside the file.
    ASSERT_GT(file.size(), head.size() + 16);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(head.size())), head);
    EXPECT_EQ(Bytes(file.end() - 16, file.end()), ArchiveBytes().I32(1).I32(2).I32(3).I32(4).Get());
}

TEST_F(WorkstationRecordsTest, RecordsComeBack)
{
    GetSystemSettingsSettings().m_strPath = "PLANT\\B1";
    GetSystemSettingsSettings().m_nSwitches = CSystemSettingsSettings::kSortStationsByKind;
    g_protokolSettings.m_strReport = "daily.KRP";
    g_protokolSettings.m_nCatchCount = 5;
    GetSetGraphWndSheetSettings().m_strFolder = "archive2";
    GetSetGraphWndSheetSettings().m_graph.m_nSpan = 7200;
    SetOpcItemDialogLastRect(RECT{5, 6, 700, 800});
    ASSERT_TRUE(CWorkLayoutFile::Save(m_document, m_records, FALSE));

    // Without this reset the globals would still hold the saved values, and a load that did
    // nothing would pass.
    ResetRecords();
    CWorkstationRecords records;
    CWorkLayoutFile::Load(m_document, records, FALSE);
    EXPECT_EQ(GetSystemSettingsSettings().m_strPath, "PLANT\\B1");
    EXPECT_EQ(GetSystemSettingsSettings().m_nSwitches, CSystemSettingsSettings::kSortStationsByKind);
    EXPECT_EQ(g_protokolSettings.m_strReport, "daily.KRP");
    EXPECT_EQ(g_protokolSettings.m_nCatchCount, 5);
    EXPECT_EQ(GetSetGraphWndSheetSettings().m_strFolder, "archive2");
    EXPECT_EQ(GetSetGraphWndSheetSettings().m_graph.m_nSpan, 7200u);
    // Loading also hands the graph part of the record to the current settings, which this test
    // never sets directly.
    EXPECT_EQ(GetCurrentTrendGraphSettings().m_nSpan, 7200u);
    EXPECT_EQ(GetOpcItemDialogLastRect().bottom, 800);
}

TEST_F(WorkstationRecordsTest, DamagedFileChangesNoRecord)
{
    GetSetGraphWndSheetSettings().m_graph.m_nSpan = 7200;
    g_protokolSettings.m_strReport = "written.KRP";
    ASSERT_TRUE(CWorkLayoutFile::Save(m_document, m_records, FALSE));
    // Each cut is taken from this full copy, so the damage does not add up from one round to the
    // next.
    const Bytes full = korvo::test::ReadBytes(m_host);

    // From here the globals differ from what was saved: kept.KRP against written.KRP, span 60
    // against 7200, and a rectangle of nines against zeros. Any value taken from the file would
    // show.
    g_protokolSettings.m_strReport = "kept.KRP";
    GetCurrentTrendGraphSettings().m_nSpan = 60;
    SetOpcItemDialogLastRect(RECT{9, 9, 9, 9});
    // Cut inside the records, just after them, and inside the rectangle.
    const size_t recordsEnd = 7 + StoredBytes(GetSystemSettingsSettings()).size() +
                              StoredBytes(g_protokolSettings).size() +
                              StoredBytes(GetSetGraphWndSheetSettings()).size();
    // The cut at 20 leaves 13 bytes after the header. The last cut loses just the final byte of
    // the rectangle, and even then the records read before it must not be applied.
    for (size_t cut : {size_t{20}, recordsEnd - 1, recordsEnd, full.size() - 1})
    {
        SCOPED_TRACE(cut);
        korvo::test::WriteBytes(m_host, Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
        CWorkstationRecords records;
        CWorkLayoutFile::Load(m_document, records, FALSE);
        EXPECT_EQ(g_protokolSettings.m_strReport, "kept.KRP");
        EXPECT_EQ(GetCurrentTrendGraphSettings().m_nSpan, 60u);
        EXPECT_EQ(GetOpcItemDialogLastRect().left, 9);
    }
}

// Unlike a damaged file, an old one loads successfully, and the settings it lacks go back to their
// defaults instead of keeping their earlier values.
TEST_F(WorkstationRecordsTest, OlderFilesCarryNoToolSettings)
{
    // Before 314 the file holds none of the three records: the layout items follow the header.
    GetSystemSettingsSettings().m_strPath = "BEFORE";
    g_protokolSettings.m_strReport = "before.KRP";
    ArchiveBytes b;
    const char* header = "KWL300";
    b.Raw(Bytes(header, header + 7));
    b.Object("CComplexWindowPos").I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).F32(1.0f).I32(3).U8(0);
    b.Object("CObArray").Count(1);
    // The zoom of 2.0 differs from the 1.0 of the object before the array, so the check below can
    // tell the page's placement from that one.
    b.Object("CComplexWindowPos").I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).F32(2.0f).I32(1).U8(1);
    b.Object("CDWordArray").Count(0).Object("CDWordArray").Count(0);
    b.I32(1).I32(1).I32(0).I32(1).I32(1);
    for (int i = 0; i < 8; ++i)
        b.I32(0);
    // The file ends with the data path, with no rectangle after it, and must still load.
    b.U32(CDockState::kMagic).U16(1).U16(0).I32(0).I32(0).Str("night.KDF");
    korvo::test::WriteBytes(m_host, b.Get());

    CWorkLayoutFile::Load(m_document, m_records, FALSE);
    EXPECT_EQ(GetSystemSettingsSettings().m_strPath, "");
    EXPECT_EQ(g_protokolSettings.m_strReport, "");
    ASSERT_EQ(m_document.layout.m_pagePlacements.GetSize(), 1);
    EXPECT_EQ(m_document.layout.m_pagePlacements.GetAt(0)->m_zoom, 2.0f);
    EXPECT_EQ(m_document.layout.m_layoutSwitches[1], 0);
    EXPECT_EQ(m_document.layout.m_openWindowCount, 1);
    EXPECT_EQ(m_document.layout.m_dataFilePath, "night.KDF");
}
