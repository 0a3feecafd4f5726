// Start and stop of the utility layer, the operating-system record and the per-thread time
// cache.
#include "korvo/util/Utilities.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/LastError.h"
#include "platform/base/Profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace
{
class UtilitiesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        UtilitiesStop();
        FreeThreadTimeCache();
        SetThreadTimeCacheSource(nullptr);
    }
};
} // namespace

TEST_F(UtilitiesTest, StartFillsTheCachesTheRecordAndTheRegionalFormats)
{
    WriteProfileString("intl", "sShortDate", "yyyy-MM-dd");
    WriteProfileString("intl", "sDate", "-");
    UtilitiesStart();
    EXPECT_EQ(GetSharedBrushCache().GetCount(), 47);
    EXPECT_EQ(GetSharedPenCache().GetCount(), 47);
    EXPECT_EQ(GetSystemInfo().filled, 1);
    EXPECT_EQ(GetLocaleFormats().dateFormat, "%Y-%m-%d");

    // Stop deletes what the caches made; the keys stay.
    HGDIOBJ red = nullptr;
    {
        CShareBrush brush(RGB(255, 0, 0));
        red = brush.m_hObject;
    }
    UtilitiesStop();
    EXPECT_EQ(GetObjectType(red), 0u);
    EXPECT_EQ(GetSharedBrushCache().GetCount(), 47);
}

TEST_F(UtilitiesTest, TheOperatingSystemRecordIsFilledOnce)
{
    LoadSystemInfo();
    const SystemInfoRecord& info = GetSystemInfo();
    EXPECT_EQ(info.filled, 1);
    EXPECT_EQ(info.version, 501u); // the platform reports 5.1
    EXPECT_EQ(info.build, 2600u);
    EXPECT_EQ(info.platform, 2u);
    EXPECT_EQ(std::strlen(info.servicePack), 0u);
    ASSERT_NE(info.userInterfaceLanguage, nullptr);
    EXPECT_EQ(info.userInterfaceLanguage(), GetUserDefaultUILanguage());
    EXPECT_TRUE(IsWindowsNT());
    const SystemInfoRecord* before = &info;
    LoadSystemInfo();
    EXPECT_EQ(&GetSystemInfo(), before);
}

TEST_F(UtilitiesTest, EachThreadHasItsOwnTimeCacheUntilItFreesIt)
{
    UtilitiesStart();
    ASSERT_TRUE(AllocThreadTimeCache());
    ThreadTimeCache* mine = GetThreadTimeCache();
    ASSERT_NE(mine, nullptr);
    EXPECT_FALSE(mine->valid); // no time converted yet
    EXPECT_EQ(GetThreadTimeCache(), mine);

    // Conversions go through it, and leave the caller's last error alone.
    SetLastError(1234);
    const CLocaleTime time(86400 * 3 + 3600);
    struct tm fields;
    ASSERT_NE(time.GetLocalTm(&fields), nullptr);
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_TRUE(mine->valid);
    EXPECT_EQ(mine->lastTime, 86400 * 3 + 3600);
    EXPECT_EQ(mine->localTm.tm_mday, fields.tm_mday);

    // A worker thread has a block of its own and frees it before it ends.
    ThreadTimeCache* workers = nullptr;
    bool freshAfterFree = false;
    std::thread worker([&] {
        EXPECT_TRUE(AllocThreadTimeCache());
        workers = GetThreadTimeCache();
        EXPECT_FALSE(workers->valid);
        CLocaleTime(1000).Format("%H");
        EXPECT_TRUE(workers->valid);
        FreeThreadTimeCache();
        freshAfterFree = !GetThreadTimeCache()->valid;
        FreeThreadTimeCache();
    });
    worker.join();
    EXPECT_NE(workers, mine);
    EXPECT_TRUE(freshAfterFree);
    // The main thread's block was left alone.
    EXPECT_TRUE(GetThreadTimeCache()->valid);
    EXPECT_EQ(GetThreadTimeCache()->lastTime, 86400 * 3 + 3600);

    FreeThreadTimeCache();
    FreeThreadTimeCache(); // nothing left to free
    EXPECT_FALSE(GetThreadTimeCache()->valid);
}

TEST_F(UtilitiesTest, FreeingBeforeAnyThreadHadACacheDoesNothing)
{
    FreeThreadTimeCache();
    SetLastError(77);
    FreeThreadTimeCache();
    EXPECT_EQ(GetLastError(), 77u);
}
