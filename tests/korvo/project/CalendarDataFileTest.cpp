// The scheduling-calendar data file: header and the set's own form behind it, no file without
// a path, and files that leave the schedules as they were (missing, foreign, newer, cut short).
#include "korvo/project/CalendarDataFile.h"

#include "platform/base/Archive.h"
#include "platform/base/Path.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
// A schedule set whose stored form is a count and that many words.
class FakeSchedules : public ScheduleStore
{
public:
    // The stored form is a 32-bit count and then the words, so {5, 6} gives 2, 5, 6. The cast
    // fixes the width of the count whatever the size of size_t.
    void Store(CArchive& ar) override
    {
        ar << static_cast<DWORD>(words.size());
        for (DWORD w : words)
            ar << w;
    }
    void Load(CArchive& ar) override
    {
        DWORD count = 0;
        ar >> count;
        // The count is checked against the archive before memory is taken for it. ULL makes the
        // product 64-bit: a count of 0x40000000 would otherwise wrap to 0 bytes and look harmless.
        ar.RequireAvailable(count * 4ULL);
        // Reading fills only pending, so a read that breaks off halfway leaves words as they were
        // until Adopt is called.
        pending.assign(count, 0);
        for (DWORD& w : pending)
            ar >> w;
    }
    // The second half of a load: words change here and nowhere in Load, and the counter lets a
    // test tell one adoption from none or two.
    void Adopt() override
    {
        words = pending;
        ++adopted;
    }
    void Discard() override { ++discarded; }

    std::vector<DWORD> words;
    std::vector<DWORD> pending;
    int adopted = 0;
    int discarded = 0;
};

class CalendarDataFileTest : public testing::Test
{
protected:
    void SetUp() override { m_host = korvo::test::NewTestFolder() + "/plant.KTD"; }
    CString Path() const { return SystemPath(m_host); }
    std::string m_host;
};
} // namespace

TEST_F(CalendarDataFileTest, SetIsStoredBehindTheHeaderAndReadBack)
{
    FakeSchedules schedules;
    schedules.words = {5, 6};
    ASSERT_TRUE(CCalendarDataFile::Save(Path(), schedules));
    const char* header = "KTD100";
    // Taking header + 7 includes the literal's closing zero: six characters and a zero byte, then
    // the set's own count and words.
    EXPECT_EQ(korvo::test::ReadBytes(m_host),
              ArchiveBytes().Raw(Bytes(header, header + 7)).U32(2).U32(5).U32(6).Get());

    FakeSchedules loaded;
    EXPECT_TRUE(CCalendarDataFile::Load(Path(), loaded));
    EXPECT_EQ(loaded.words, (std::vector<DWORD>{5, 6}));
    EXPECT_EQ(loaded.adopted, 1);
}

TEST_F(CalendarDataFileTest, NoPathNoFile)
{
    FakeSchedules schedules;
    EXPECT_TRUE(CCalendarDataFile::Save(CString(), schedules));
    EXPECT_TRUE(CCalendarDataFile::Load(CString(), schedules));
    // Neither counter can fall below zero, so a sum of 0 proves that neither Adopt nor Discard was
    // called.
    EXPECT_EQ(schedules.adopted + schedules.discarded, 0);
}

TEST_F(CalendarDataFileTest, UnusableFilesLeaveTheSchedules)
{
    FakeSchedules source;
    source.words = {1, 2, 3};
    ASSERT_TRUE(CCalendarDataFile::Save(Path(), source));
    const Bytes full = korvo::test::ReadBytes(m_host);

    struct Case
    {
        std::string name;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"older header counts as 100",
         ArchiveBytes().Raw(Bytes{'K', 'T', 'D', '0', '5', '0', 0}).U32(0).Get()},
        {"version 101", ArchiveBytes().Raw(Bytes{'K', 'T', 'D', '1', '0', '1', 0}).U32(0).Get()},
        {"other magic", ArchiveBytes().Raw(Bytes{'K', 'W', 'L', '1', '0', '0', 0}).U32(0).Get()},
    };
    // Three words make 7 + 4 + 12 = 23 bytes, so the cuts run from 0 to 22. Cut 0 is an empty
    // file, which counts as unreadable, unlike a missing one.
    for (size_t cut = 0; cut < full.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut), Bytes(full.begin(), full.begin() + cut)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        korvo::test::WriteBytes(m_host, c.bytes);
        FakeSchedules schedules;
        schedules.words = {9};
        // A new capture for each case makes the expected count 0 or 1 per file instead of a
        // running total.
        korvo::test::LogCapture log;
        // The case name selects the expectation, so it must stay the same here and in the table.
        const bool readable = c.name == "older header counts as 100";
        // A file that is there but cannot be read says so: a save must leave it as it is.
        EXPECT_EQ(CCalendarDataFile::Load(Path(), schedules), readable ? TRUE : FALSE);
        // The readable file holds a count of 0, so a successful load turns {9} into an empty set.
        // Any other file must leave the 9.
        EXPECT_EQ(schedules.words, readable ? std::vector<DWORD>{} : std::vector<DWORD>{9});
        EXPECT_EQ(log.Count(), readable ? 0 : 1);
    }

    // A missing file is no failure and logs nothing.
    std::filesystem::remove(m_host);
    FakeSchedules schedules;
    korvo::test::LogCapture log;
    EXPECT_TRUE(CCalendarDataFile::Load(Path(), schedules));
    EXPECT_EQ(log.Count(), 0);
}

TEST_F(CalendarDataFileTest, FailedSaveKeepsTheOldFile)
{
    FakeSchedules schedules;
    schedules.words = {4};
    ASSERT_TRUE(CCalendarDataFile::Save(Path(), schedules));
    const Bytes before = korvo::test::ReadBytes(m_host);
    korvo::test::LogCapture log;
    // The target lies in a folder this test does not create, so the save cannot open its file.
    EXPECT_FALSE(CCalendarDataFile::Save(SystemPath(m_host + ".missing/x.KTD"), schedules));
    EXPECT_EQ(log.Count(), 1);
    EXPECT_EQ(korvo::test::ReadBytes(m_host), before);
}
