// The file archive store: one file per transaction in the archive folder, named by its table
// family and holding the stamped records as they were queued behind a header whose end of
// data comes last; the marker file; connecting as the database store does with the folder in
// place of a data source; a write that fails and what the writer then does; events refused
// for this store at the writer's start.
#include "korvo/archive/detail/KorvoFileDatabase.h"

#include "korvo/archive/ArchiveStores.h"
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/ArchiveWriter.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/MainFrameState.h"

#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include "tests/support/ArchiveBackupBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using korvo::test::BackupBytes;
using korvo::test::LogCapture;

// The files of the folder whose names begin with the prefix (the marker excluded).
std::vector<std::string> FilesOf(const std::string& folder, const std::string& prefix)
{
    // The directory iterator promises no order, so the names are sorted before they are returned;
    // the set_difference in the first test needs sorted ranges.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        // An empty prefix compares zero characters and so matches every name. FilesOf(folder, "")
        // therefore lists the whole folder except the marker, which the first test uses to count
        // files and to find the one without a family.
        if (name != "nacinak" && name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

BackupBytes Concat(const std::vector<BackupBytes>& parts)
{
    BackupBytes all;
    for (const BackupBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class KorvoFileDatabaseTest : public ::testing::Test
{
protected:
    // Two folders are in play: the main frame's, where backups go, and the store's own. Keeping
    // them apart lets the last test take the store's folder away while the backup still has a
    // place to be written.
    KorvoFileDatabaseTest()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        frame.m_archiveFolder = SystemPath(korvo::test::NewTestFolder());
        frame.m_archiveRunOptions = kArchiveValuesToDatabase | kArchiveAsyncToDatabase;
        frame.m_archivedValueCount = 4;
        frame.m_archivedAsyncCount = 4;
        settings.ArchiveStore = ArchiveSettings::kFileStore;
        settings.ArchiveAsyncValues = TRUE;
        settings.DataSourceName = "FILES";
        settings.ArchiveFolder = SystemPath(folder);
        // The links hold pointers to the fixture's settings and frame, so a test may change a
        // setting after this point and a store made later still sees it.
        links.settings = &settings;
        links.frame = &frame;
    }

    // The folder is read from the settings at the moment of the call. A test that wants another
    // folder must set settings.ArchiveFolder before asking for the store.
    std::unique_ptr<CKorvoFileDatabase> Store() const
    {
        return std::make_unique<CKorvoFileDatabase>(links, settings.ArchiveFolder);
    }

    LogCapture log;
    std::string folder = korvo::test::NewTestFolder();
    ArchiveSettings settings;
    // The fixture refers to this state without owning it, and no destructor here puts it back.
    // What a test relies on must be set in the constructor or in the test itself.
    CMainFrameState& frame = GetMainFrameState();
    ArchiveStoreLinks links;
};
} // namespace

// Runs one transaction of three records through the store for each table family and once for a sub
// code without a family. The new file is found by comparing the folder before and after, then
// checked byte by byte.
TEST_F(KorvoFileDatabaseTest, ATransactionBecomesAFileOfItsFamily)
{
    auto store = Store();
    ASSERT_EQ(store->Connect(), S_OK);
    EXPECT_TRUE(store->IsConnected());
    const struct
    {
        WORD type;
        WORD subCode;
        const char* prefix;
    } cases[] = {
        {ArchiveRecord::kValueBlock, ArchiveRecord::kValueTables, "FBA"},
        {ArchiveRecord::kTimeMark, ArchiveRecord::kTimeMarkTable, "FBG"},
        {ArchiveRecord::kAsyncValues, ArchiveRecord::kAsyncValueTable, "FBS"},
        {ArchiveRecord::kValueBlock, 9, ""}, // no family: no prefix, still written
    };
    // Binary records stay binary: the file holds what was queued.
    ArchiveRecordLayout binary;
    binary.binaryRecords = TRUE;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.subCode);
        std::vector<BackupBytes> records;
        for (LONG number = 1; number <= 3; ++number)
            records.push_back(korvo::test::ValueRecord(number, c.type, korvo::test::kBackupTestTime, 1.5,
                                                       TRUE, std::string(),
                                                       c.subCode == 9 ? binary : ArchiveRecordLayout{}));
        const BackupBytes queued = Concat(records);
        // The marker is emptied before every file.
        korvo::test::WriteBytes(folder + "/nacinak", {'x'});
        // The folder fills up from case to case, and the last case's empty prefix matches the
        // earlier files as well. The listing taken before the write is what singles out the new
        // file.
        const std::vector<std::string> before = FilesOf(folder, c.prefix);
        auto* transaction = new CArchiveTransaction(queued.data(), 3, c.type, c.subCode, nullptr, 0, FALSE);
        // The indicator starts at 1 so that the 0 expected below can only come from the successful
        // write clearing it.
        frame.m_archiveErrorIndicator[transaction->GetKind()] = 1;
        EXPECT_TRUE(c.type == ArchiveRecord::kAsyncValues ? store->WriteAsyncValues(transaction)
                                                          : store->WriteValues(transaction));
        EXPECT_EQ(frame.m_archiveErrorIndicator[transaction->GetKind()], 0);
        delete transaction; // a store without writer hands nothing back
        EXPECT_EQ(korvo::test::ReadBytes(folder + "/nacinak").size(), 0u);

        std::vector<std::string> after = FilesOf(folder, c.prefix);
        std::vector<std::string> made;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(made));
        ASSERT_EQ(made.size(), 1u);
        const BackupBytes bytes = korvo::test::ReadBytes(made[0]);
        // The header takes 10 bytes and a record 104, so three records give 10 + 3 * 104 = 322.
        ASSERT_EQ(bytes.size(), 322u);
        // "%s%03d" of the prefix and the version fills the six characters; without a prefix
        // the rest stays zero.
        std::string head = std::string(c.prefix) + "100";
        // "FBA" and "100" already fill six characters and stay as they are. Without a prefix,
        // "100" is padded with three zero bytes.
        head.resize(6, '\0');
        // The length is passed explicitly because a string built from the pointer alone would stop
        // at the first zero byte and lose the padding.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 6), head);
        // The end of data stands at offset 6, right after the six characters, and counts from the
        // start of the file. For a complete file it equals the file's size.
        EXPECT_EQ(korvo::test::GetDword(bytes, 6), 322u);
        EXPECT_EQ(BackupBytes(bytes.begin() + 10, bytes.end()), korvo::test::Stamped(queued));
    }
    // Nothing to write: no file, and the write counts as done.
    const std::size_t files = FilesOf(folder, "").size();
    auto* empty = new CArchiveTransaction(nullptr, 0, ArchiveRecord::kValueBlock, ArchiveRecord::kValueTables,
                                          nullptr, 0, FALSE);
    EXPECT_TRUE(store->WriteValues(empty));
    delete empty;
    EXPECT_EQ(FilesOf(folder, "").size(), files);
    EXPECT_TRUE(store->WriteRecordFile(nullptr, 0, ArchiveRecord::kValueTables));
}

// Both writes follow directly on one another, so a name made from the family and the time alone
// would normally be the same twice. Had the second write replaced the first, one file would be
// found instead of two.
TEST_F(KorvoFileDatabaseTest, TwoFilesInOneSecondHaveTwoNames)
{
    auto store = Store();
    ASSERT_EQ(store->Connect(), S_OK);
    BackupBytes first = korvo::test::ValueRecord(1, ArchiveRecord::kAsyncValues);
    BackupBytes second = korvo::test::ValueRecord(2, ArchiveRecord::kAsyncValues);
    ASSERT_TRUE(store->WriteRecordFile(first.data(), 1, ArchiveRecord::kAsyncValueTable));
    ASSERT_TRUE(store->WriteRecordFile(second.data(), 1, ArchiveRecord::kAsyncValueTable));
    const std::vector<std::string> files = FilesOf(folder, "FBS");
    ASSERT_EQ(files.size(), 2u);
    std::set<LONG> numbers;
    for (const std::string& file : files)
    {
        const BackupBytes bytes = korvo::test::ReadBytes(file);
        ASSERT_EQ(bytes.size(), 114u);
        // The record number lies at its offset within the record, moved by the 10 bytes of the
        // header. Collecting the numbers in a set makes the check independent of how the two file
        // names sort.
        numbers.insert(static_cast<LONG>(korvo::test::GetDword(bytes, 10 + ArchiveRecord::kNumber)));
    }
    EXPECT_EQ(numbers, (std::set<LONG>{1, 2}));
}

TEST_F(KorvoFileDatabaseTest, ConnectingIsTheDatabaseStoresWithTheFolderForItsDataSource)
{
    {
        auto store = Store();
        EXPECT_EQ(store->Connect(), S_OK);
        EXPECT_TRUE(store->IsConnected());
        EXPECT_TRUE(PathFileExists(SystemPath(folder + "/nacinak")));
        EXPECT_TRUE(store->CheckTables());
        // The check of the tables succeeds although there is no table at all, so callers cannot
        // take a TRUE from CheckTables as a sign that tables exist.
        EXPECT_FALSE(store->HasAnyTable());
        const std::string text = log.Text();
        EXPECT_NE(text.find("Connecting to the archive database."), std::string::npos) << text;
        EXPECT_EQ(text.find("Cannot connect"), std::string::npos) << text;
        // Disconnecting closes, and no closing line is logged for this store.
        EXPECT_EQ(store->DisconnectOnError(), S_OK);
        EXPECT_FALSE(store->IsConnected());
        EXPECT_EQ(log.Text().find("has been closed"), std::string::npos);
        // The next connection makes the marker again.
        DeleteFile(SystemPath(folder + "/nacinak"));
        EXPECT_EQ(store->Connect(), S_OK);
        EXPECT_TRUE(PathFileExists(SystemPath(folder + "/nacinak")));
    }
    {
        // A folder that is not there: the system's text, then the database store's failure.
        settings.ArchiveFolder = SystemPath(folder + "/missing");
        auto store = Store();
        const int before = log.Count();
        EXPECT_EQ(store->Connect(), E_FAIL);
        EXPECT_FALSE(store->IsConnected());
        const std::string text = log.Text();
        // The captured text still holds the first block's lines. That block has checked that
        // "Cannot connect" was absent, so finding it now means that this attempt wrote it.
        EXPECT_NE(text.find("Cannot connect to the archive database '"), std::string::npos) << text;
        EXPECT_GE(log.Count(), before + 3) << text;
        BackupBytes record = korvo::test::ValueRecord(1);
        EXPECT_FALSE(store->WriteRecordFile(record.data(), 1, ArchiveRecord::kValueTables));
    }
    {
        // Nothing archived at all.
        settings.ArchiveFolder = SystemPath(folder);
        // The folder is valid again, so the failure can only come from the three kinds being
        // switched off.
        settings.ArchiveValues = settings.ArchiveAsyncValues = settings.ArchiveEvents = FALSE;
        auto store = Store();
        EXPECT_EQ(store->Connect(), E_FAIL);
        EXPECT_NE(log.Text().find("The project archives nothing into the archive database."),
                  std::string::npos);
    }
}

TEST_F(KorvoFileDatabaseTest, AFileCutShortStaysWithItsEndAtTheHeader)
{
    auto store = Store();
    ASSERT_EQ(store->Connect(), S_OK);
    std::vector<BackupBytes> records;
    // A hundred records need 10 + 100 * 104 = 10410 bytes, about twice the limit set below, so the
    // write is sure to break off within the records.
    for (LONG number = 1; number <= 100; ++number)
        records.push_back(korvo::test::ValueRecord(number));
    BackupBytes queued = Concat(records);
    // Files of this process may not grow past 5000 bytes while the store writes (the program
    // log's file stays below that).
    struct rlimit previous
    {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Growing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write returns an error that the store can handle.
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    small.rlim_cur = 5000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    auto* transaction = new CArchiveTransaction(queued.data(), 100, ArchiveRecord::kValueBlock,
                                                ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    frame.m_archiveErrorIndicator[kArchiveValues] = 1;
    const BOOL written = store->WriteValues(transaction);
    // Limit and handler are restored before the first check of the outcome. A failing ASSERT
    // leaves the test at once and would otherwise pass the small limit on to the tests that
    // follow.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    delete transaction;
    EXPECT_FALSE(written);
    // The indicator keeps its 1: a write that fails does not clear it, in contrast to the
    // successful writes of the first test.
    EXPECT_EQ(frame.m_archiveErrorIndicator[kArchiveValues], 1);
    const std::vector<std::string> files = FilesOf(folder, "FBA");
    ASSERT_EQ(files.size(), 1u);
    const BackupBytes bytes = korvo::test::ReadBytes(files[0]);
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_LT(bytes.size(), 10u + 100 * 104);
    // The end of data still says 10, directly behind the header, because the final value is
    // written after the records. Going by the header, the file holds no records, whatever bytes
    // follow.
    EXPECT_EQ(korvo::test::GetDword(bytes, 6), 10u);
    EXPECT_NE(log.Text().find("The disk is full while accessing"), std::string::npos)
        << log.Count() << log.Text();
}

TEST_F(KorvoFileDatabaseTest, TheWriterWritesFilesAndLeavesEventsOut)
{
    InstallArchiveStores();
    settings.BackupValues = TRUE;
    // Events are switched on both in the run options and in the settings, so it is the choice of
    // the file store that makes the writer leave them out.
    frame.m_archiveRunOptions |= kArchiveEventsToDatabase;
    settings.ArchiveEvents = TRUE;
    HRESULT result = E_FAIL;
    // With Rounds::caller the test drives the writer itself: queued transactions are written when
    // ProcessQueue is called here, which makes the order of files and failures predictable.
    auto writer = std::make_unique<CArchiveWriter>(settings, &result, CArchiveWriter::Rounds::caller);
    ASSERT_EQ(result, S_OK);
    ASSERT_NE(dynamic_cast<CKorvoFileDatabase*>(writer->GetStore()), nullptr);
    EXPECT_EQ(writer->GetStore()->m_valueBatchSize, settings.ValuesPerTransaction);
    EXPECT_FALSE(writer->IsEnabled(kArchiveEvents));
    const std::string text = log.Text();
    const std::string line = "events are not archived into archive files";
    ASSERT_NE(text.find(line), std::string::npos) << text;
    // The first and the last occurrence are the same place, so the line was logged exactly once.
    EXPECT_EQ(text.find(line), text.rfind(line));
    writer->ConnectStore();
    const BackupBytes record = korvo::test::ValueRecord(5);
    writer->QueueValueBlock(record.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    const BackupBytes event = korvo::test::EventEntry(1);
    writer->QueueEvents(event.data(), static_cast<DWORD>(event.size()), FALSE);
    writer->ProcessQueue();
    const std::vector<std::string> files = FilesOf(folder, "FBA");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(korvo::test::ReadBytes(files[0]).size(), 114u);
    EXPECT_FALSE(writer->IsOffline(kArchiveValues));

    // The folder goes away: the values go offline into their backup in the main frame's
    // folder, and the store is closed until the next retry.
    fs::rename(folder, folder + ".away");
    writer->QueueValueBlock(record.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    writer->ProcessQueue();
    EXPECT_TRUE(writer->IsOffline(kArchiveValues));
    EXPECT_FALSE(writer->GetStore()->IsConnected());
    EXPECT_TRUE(PathFileExists(writer->GetBackupPath(CArchiveWriter::kValueBlockFile)));
    fs::rename(folder + ".away", folder);
    writer.reset();
}
