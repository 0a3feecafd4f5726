// The station sheet's settings record: stored form (golden bytes), the layouts of older
// work-list files and damaged records.
#include "korvo/engineering/SystemSettingsSettings.h"

#include "korvo/util/FileVersions.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// Checks the settings record byte by byte in both directions: filled fields must store to exactly
// the expected bytes, and those bytes must load back to the same fields. The older layouts and the
// damaged records go through the same load, with the file version deciding which parts it expects.
class SystemSettingsSettingsTest : public testing::Test
{};

// Eight 32-bit values, the sheet's left, top, right and bottom, then the browse rectangle's; the
// third value, 610, is therefore m_rcSheet.right and the fifth, -5, m_rcBrowse.left.
ArchiveBytes Rects()
{
    return std::move(ArchiveBytes().I32(10).I32(20).I32(610).I32(420).I32(-5).I32(0).I32(200).I32(350));
}
} // namespace

TEST_F(SystemSettingsSettingsTest, DefaultsAndFilledStoredForms)
{
    CSystemSettingsSettings settings;
    EXPECT_EQ(StoredBytes(settings),
              ArchiveBytes().I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).Str("").U8(0).Get());

    settings.m_rcSheet = {10, 20, 610, 420};
    settings.m_rcBrowse = {-5, 0, 200, 350};
    // The escape \xA9 ends at P because P is no hex digit; a letter from A to F there would be
    // read into it.
    settings.m_strPath = "KOTEL\\DB1\\T\xC3\xA9PLOTA";
    settings.m_nSwitches = 0x0D; // page 3, stations by kind
    const Bytes expected = Rects().Str("KOTEL\\DB1\\T\xC3\xA9PLOTA").U8(0x0D).Get();
    EXPECT_EQ(StoredBytes(settings), expected);

    CSystemSettingsSettings back;
    LoadBytes(back, expected);
    EXPECT_EQ(back.m_rcSheet.right, 610);
    EXPECT_EQ(back.m_rcBrowse.left, -5);
    EXPECT_EQ(back.m_strPath, "KOTEL\\DB1\\T\xC3\xA9PLOTA");
    EXPECT_EQ(back.m_nSwitches, 0x0D);
    EXPECT_EQ(back.GetActivePage(), 3);

    back.SetDefaults();
    // The record was full before SetDefaults, so a stored field it failed to reset would show
    // against the new record.
    EXPECT_EQ(StoredBytes(back), StoredBytes(*std::make_unique<CSystemSettingsSettings>()));
}

TEST_F(SystemSettingsSettingsTest, OlderWorkListFiles)
{
    struct Case
    {
        int version;
        Bytes bytes;
        bool rects;
        BYTE switches;
    };
    const Case cases[] = {
        {313, Bytes{}, false, 0},
        {314, Rects().Str("S").Get(), true, 0},
        {315, Rects().Str("S").U8(2).Get(), true, 2},
        {317, Rects().Str("S").U8(2).Get(), true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SetLayoutFileVersion(c.version);
        CSystemSettingsSettings settings;
        // Non-default values first, so that a field the old layout lacks must be reset by the
        // load: at 314 the 0xFF has to become 0.
        settings.m_strPath = "OLD";
        settings.m_nSwitches = 0xFF;
        LoadBytes(settings, c.bytes);
        EXPECT_EQ(settings.m_rcSheet.right, c.rects ? 610 : 0);
        EXPECT_EQ(settings.m_strPath, c.rects ? "S" : "");
        EXPECT_EQ(settings.m_nSwitches, c.switches);
    }
}

TEST_F(SystemSettingsSettingsTest, DamagedRecordsAreArchiveErrors)
{
    // A two-byte character cut after its lead byte, a missing switches byte (complete at version
    // 314, so a later version must be in force here), and a record ending after one number.
    for (const Bytes& bytes :
         {Rects().Str("\xC3").U8(0).Get(), Rects().Str("S").Get(), ArchiveBytes().I32(1).Get()})
    {
        CSystemSettingsSettings settings;
        EXPECT_THROW(LoadBytes(settings, bytes), CArchiveException);
    }
}
