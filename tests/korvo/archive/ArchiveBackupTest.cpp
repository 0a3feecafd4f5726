// The archive writer's backup files found damaged, and the replays' edge cases: each damaged
// fixture (made by hand from the record layouts or by the writer, then cut or patched) with
// what becomes of it and the message that says so; a value backup without time marks, a wide
// row group that lacks variables, an event that starts the next batch, a refused batch
// offered again, and values without backup.
#include "korvo/archive/ArchiveWriter.h"

#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Clock.h"
#include "platform/base/File.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"

#include "lang/ids/Archive.h"

#include "tests/support/ArchiveBackupBytes.h"
#include "tests/support/ArchiveTestStore.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using korvo::test::ArchiveStoreScript;
using korvo::test::BackupBytes;
using korvo::test::LogCapture;
using Rounds = CArchiveWriter::Rounds;

// The clock starts at this second and nothing in the fixture advances it, so expected times can be
// written as exact sums such as kStart + RetryInterval.
constexpr LONGLONG kStart = korvo::test::kBackupTestTime;

// Joins the parts in order and adds no header, which is what the earlier-format case needs: a file
// that begins directly with record bytes.
BackupBytes Concat(const std::vector<BackupBytes>& parts)
{
    BackupBytes all;
    for (const BackupBytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Stamped value records numbered first to last.
std::vector<BackupBytes> StampedRecords(LONG first, LONG last, WORD type = ArchiveRecord::kValueBlock)
{
    std::vector<BackupBytes> records;
    // Both bounds are included: (3, 3) gives one record and (1, 5) gives five. The numbers come
    // back through KeysOf, so a test can tell which records reached the store and in what order.
    for (LONG number = first; number <= last; ++number)
        records.push_back(korvo::test::Stamped(korvo::test::ValueRecord(number, type)));
    return records;
}

// The numbers of the value records (or identifiers of the event entries) of a transaction.
std::vector<LONG> KeysOf(const korvo::test::StoredTransaction& t)
{
    std::vector<LONG> keys;
    if (t.type == ArchiveRecord::kEvents)
    {
        // Event entries vary in size, so the walk goes from one to the next by the length in their
        // first doubleword. The loop condition makes sure that four bytes are left for that
        // length.
        for (std::size_t at = 0; at + 4 <= t.data.size();)
        {
            const DWORD length = ReadLittleDword(t.data.data() + at);
            keys.push_back(
                static_cast<LONG>(ReadLittleDword(t.data.data() + at + ArchiveEvent::kIdentifier)));
            // A length of 0 would leave the position where it is and the loop would never end. The
            // identifier of such an entry has already been added to the keys by then.
            if (length == 0)
                break;
            at += length;
        }
        return keys;
    }
    // Value records have a fixed size, so this walk needs no length field. A remainder shorter
    // than one record is not read.
    for (std::size_t at = 0; at + ArchiveRecord::kSize <= t.data.size(); at += ArchiveRecord::kSize)
        keys.push_back(static_cast<LONG>(ReadLittleDword(t.data.data() + at + ArchiveRecord::kNumber)));
    return keys;
}

// Fixture for a writer that works on a folder of its own, a manual clock and a scripted store. The
// constructor switches on backup for all three kinds of data; a test changes settings or puts
// backup files into the folder first and then calls Start, because pending replays are expected as
// soon as the writer has connected.
class ArchiveBackupTest : public ::testing::Test
{
protected:
    ArchiveBackupTest()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        // The manual clock has to be installed before the cycle time is set below, since that
        // value is read back through GetClock().
        SetClock(&clock);
        // kStart is 64 bits wide, so the product in milliseconds does not overflow; the second
        // argument is cut down to its low 32 bits by the cast.
        clock.Set(kStart * 1000, static_cast<DWORD>(kStart * 1000));
        SetCycleTimeMilliseconds(GetClock().CalendarMilliseconds());
        frame.m_archiveFolder = SystemPath(folder);
        frame.m_archiveRunOptions =
            kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
        frame.m_archivedValueCount = 10;
        frame.m_archivedAsyncCount = 10;
        settings.ArchiveAsyncValues = TRUE;
        settings.ArchiveEvents = TRUE;
        settings.DataSourceName = "ARCHDB";
        settings.BackupValues = settings.BackupAsyncValues = settings.BackupEvents = TRUE;
    }
    // The installed clock is a member of this object, so it is taken out before the members are
    // destroyed.
    ~ArchiveBackupTest() override { SetClock(nullptr); }

    // Creates the writer and connects it once. The result of ConnectStore is not checked here
    // because one test starts with a store that refuses the connection. With Rounds::caller the
    // tests drive the work themselves through ProcessQueue and the Replay functions.
    std::unique_ptr<CArchiveWriter> Start()
    {
        HRESULT created = E_FAIL;
        auto writer = std::make_unique<CArchiveWriter>(settings, &created, Rounds::caller);
        EXPECT_EQ(created, S_OK);
        writer->ConnectStore();
        return writer;
    }

    std::string Path(const char* name) const { return folder + "/" + name; }
    bool Exists(const char* name) const { return fs::exists(Path(name)); }

    // Whether the message was logged: every piece of its text between the insertions.
    bool Logged(UINT id) const
    {
        CString format;
        format.LoadString(id);
        const std::string text = format.Str();
        const std::string logged = log.Text();
        std::size_t start = 0;
        // The text is cut at each '%' and the pieces between are searched for separately, because
        // the inserted file names and numbers are not known here. For "File %1 cut" the pieces are
        // "File " and " cut".
        while (start < text.size())
        {
            std::size_t insertion = text.find('%', start);
            // Without a further '%' the last piece runs to the end of the text; start then lands
            // behind the end and the loop stops.
            if (insertion == std::string::npos)
                insertion = text.size();
            const std::string piece = text.substr(start, insertion - start);
            // Pieces of one or two characters, such as a closing full stop, are passed over
            // because they would be found in almost any log.
            if (piece.size() > 2 && logged.find(piece) == std::string::npos)
                return false;
            // Steps over the '%' and the one character after it, so an insertion is taken to be
            // two characters long.
            start = insertion + 2;
        }
        return true;
    }

    // Returns a copy made while the script's lock is held. Transactions stored later do not show
    // up in it, so a test calls this after the replays it wants to look at.
    std::vector<korvo::test::StoredTransaction> Written()
    {
        std::lock_guard guard(script->lock);
        return script->written;
    }

    LogCapture log;
    ManualClock clock;
    std::string folder = korvo::test::NewTestFolder();
    // A reference, not a copy: what the constructor and the tests set here is what other callers
    // of GetMainFrameState() read.
    CMainFrameState& frame = GetMainFrameState();
    ArchiveSettings settings;
    // Must stay declared before stores, which is initialised from it; members are initialised in
    // the order of their declaration.
    std::shared_ptr<ArchiveStoreScript> script = std::make_shared<ArchiveStoreScript>();
    korvo::test::ScopedArchiveTestStores stores{script};
};
} // namespace

// Runs a table of damaged files through one sequence: write the files, open the backup, replay
// where the control file is the damaged part, then compare the file's fate, the messages and the
// read offset. The data file is judged when it is opened, the control file's contents in the last
// four rows when a replay reads them.
TEST_F(ArchiveBackupTest, DamagedValueFilesAndControlFiles)
{
    // Ten header bytes and two records of 104 bytes make 218 bytes, and the doubleword at byte 6
    // holds that end of data. Records therefore start at 10 and 114, which is where the offsets in
    // the table come from.
    const BackupBytes two = korvo::test::BackupFileBytes("AAB", 100, StampedRecords(1, 2));
    // Takes the bytes by value, so the shared file image stays intact for the other rows.
    auto patched = [](BackupBytes bytes, std::size_t at, DWORD value) {
        korvo::test::PutDword(bytes, at, value);
        return bytes;
    };
    BackupBytes earlier = Concat(StampedRecords(1, 2));
    earlier[0] = 12; // an hour, a minute and a second where a header would be
    earlier[1] = 34;
    earlier[2] = 56;
    BackupBytes crashed = two; // an append that did not live to write the end of the data
    for (const BackupBytes& record : StampedRecords(3, 3))
        crashed.insert(crashed.end(), record.begin(), record.end());
    // 40 bytes are less than a record. The file is now 218 + 104 + 40 = 362 bytes long while its
    // header still says 218; the expected cut at 322 keeps the complete third record and drops the
    // remainder.
    crashed.insert(crashed.end(), 40, 0x11);

    enum class Outcome
    {
        Removed,
        Renamed,
        // The file carries a newer version than the writer handles for this kind, so it is neither
        // opened nor changed.
        LeftAsItIs,
        Cut,
        // The data file is in order and keeps its full length; what gets corrected is the control
        // file.
        Passes
    };
    const struct
    {
        const char* name;
        BackupBytes bytes;
        std::optional<BackupBytes> control; // archback.acb
        Outcome outcome;
        // For a cut this is the last whole record's end: 218 - 50 = 168 bytes hold one complete
        // record, so the end becomes 10 + 104 = 114.
        DWORD end;                  // the data's end afterwards (Cut, Passes)
        std::vector<UINT> messages; // logged
        // 10 means that nothing has been read yet, as the records start right behind the header.
        // An offset between two records goes back to the start of its record: 117 lies 3 bytes
        // into the second one and becomes 114.
        DWORD blockOffset;          // the read offset afterwards
        // Stands last and has a default, so rows that need no replay can leave it out.
        bool replay = false;        // a replay reads the control file (and is refused)
    } cases[] = {
        {"short header",
         BackupBytes{'A', 'A', 'B', '1'},
         std::nullopt,
         Outcome::Removed,
         0,
         {IDS_BACKUP_HEADER_UNREADABLE},
         10},
        {"foreign magic",
         korvo::test::BackupFileBytes("ZZB", 100, StampedRecords(1, 1)),
         std::nullopt,
         Outcome::Removed,
         0,
         {IDS_BACKUP_HEADER_UNREADABLE},
         10},
        {"end offset below the data",
         patched(two, 6, 5),
         korvo::test::ValueControl(114, 10, 1),
         Outcome::Removed,
         0,
         {IDS_BACKUP_END_DAMAGED},
         10},
        {"end offset past the file",
         patched(two, 6, 900),
         std::nullopt,
         Outcome::Cut,
         218,
         {IDS_BACKUP_FILE_CUT},
         10},
        {"cut record",
         BackupBytes(two.begin(), two.end() - 50),
         korvo::test::ValueControl(218, 10, 1),
         Outcome::Cut,
         114,
         {IDS_BACKUP_FILE_CUT},
         114},
        {"records behind the end", crashed, std::nullopt, Outcome::Cut, 322, {IDS_BACKUP_FILE_CUT}, 10},
        {"earlier format",
         earlier,
         korvo::test::ValueControl(114, 10, 2),
         Outcome::Renamed,
         0,
         {IDS_BACKUP_EARLIER_FORMAT},
         10},
        {"version 101 on aab",
         korvo::test::BackupFileBytes("AAB", 101, StampedRecords(1, 1)),
         std::nullopt,
         Outcome::LeftAsItIs,
         0,
         {IDS_BACKUP_NEWER_FORMAT},
         10},
        {"control file of 9 bytes",
         two,
         BackupBytes(9, 0),
         Outcome::Passes,
         218,
         {IDS_BACKUP_CONTROL_WRONG_LENGTH},
         10,
         true},
        {"phase 7",
         two,
         korvo::test::ValueControl(114, 10, 7),
         Outcome::Passes,
         218,
         {IDS_BACKUP_PHASE_CORRECTED},
         114,
         true},
        {"offsets off the record grid",
         two,
         korvo::test::ValueControl(117, 50, 1),
         Outcome::Passes,
         218,
         {IDS_BACKUP_OFFSET_CORRECTED, IDS_BACKUP_TIME_MARK_OFFSET_CORRECTED},
         114,
         true},
        {"offset below the data",
         two,
         korvo::test::ValueControl(3, 10, 1),
         Outcome::Passes,
         218,
         {IDS_BACKUP_OFFSET_CORRECTED},
         10,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All rows use the same folder and file names, so files left by the row before would
        // change the outcome of the next one.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        korvo::test::WriteBytes(Path("archback.aab"), c.bytes);
        if (c.control)
            korvo::test::WriteBytes(Path("archback.acb"), *c.control);
        // The log collects messages over all rows and several rows expect the same one. The count
        // taken here lets the check below show that this row logged something itself.
        const int before = log.Count();
        script->Reset();
        script->connectFails = true; // the checks run when the files are opened, not at connection
        auto writer = Start();

        CFile file;
        const int opened =
            writer->OpenBackupFile(file, writer->GetBackupPath(CArchiveWriter::kValueBlockFile), FALSE,
                                   CArchiveWriter::kBlockBackup);
        // The file is closed again before the replay and the checks below go to the same file by
        // its path.
        if (opened == CArchiveWriter::kBackupOpen)
            file.Close();
        if (c.replay)
        {
            // The replay reads the control file before it opens the data.
            script->connectFails = false;
            writer->ConnectStore();
            // The refused write keeps the repaired state visible. An accepted batch would move the
            // read offset on from the expected 114 or 10.
            script->writeFails[kArchiveValues] = true;
            writer->ReplayValueBackup();
        }
        for (UINT id : c.messages)
            EXPECT_TRUE(Logged(id)) << id << "\n" << log.Text();
        EXPECT_GT(log.Count(), before);
        switch (c.outcome)
        {
        case Outcome::Removed:
            EXPECT_EQ(opened, CArchiveWriter::kBackupNotOpen);
            EXPECT_FALSE(Exists("archback.aab"));
            break;
        // The braces are needed because the branch declares variables with initial values, which a
        // jump to a later case label may not pass.
        case Outcome::Renamed: {
            EXPECT_EQ(opened, CArchiveWriter::kBackupNotOpen);
            EXPECT_FALSE(Exists("archback.aab"));
            int renamed = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            {
                if (entry.path().filename().string().rfind("XXX", 0) == 0)
                {
                    ++renamed;
                    // The records are not converted or dropped: the renamed file holds the same
                    // bytes as before.
                    EXPECT_EQ(korvo::test::ReadBytes(entry.path().string()), c.bytes);
                }
            }
            EXPECT_EQ(renamed, 1);
            // The control file named phase 2 and offset 114, both about the file just set aside.
            // They must not be applied to its successor, so phase and offset start over.
            EXPECT_EQ(writer->GetValueReplayPhase(), 1);
            // Appending starts a new file.
            CFile fresh;
            EXPECT_EQ(writer->OpenBackupFile(fresh, writer->GetBackupPath(CArchiveWriter::kValueBlockFile),
                                             TRUE, CArchiveWriter::kBlockBackup),
                      CArchiveWriter::kBackupOpen);
            fresh.Close();
            // The new file is a header alone, with its end of data at 10, directly behind itself.
            EXPECT_EQ(korvo::test::ReadBytes(Path("archback.aab")),
                      korvo::test::BackupHeader("AAB", 100, 10));
            break;
        }
        case Outcome::LeftAsItIs:
            EXPECT_EQ(opened, CArchiveWriter::kBackupNotOpen);
            EXPECT_EQ(korvo::test::ReadBytes(Path("archback.aab")), c.bytes);
            break;
        case Outcome::Cut:
        case Outcome::Passes: {
            EXPECT_EQ(opened, CArchiveWriter::kBackupOpen);
            const BackupBytes now = korvo::test::ReadBytes(Path("archback.aab"));
            EXPECT_EQ(now.size(), c.end);
            // The doubleword at byte 6 needs ten bytes; in a shorter file the size check above has
            // already reported the failure.
            if (now.size() >= 10)
            {
                EXPECT_EQ(korvo::test::GetDword(now, 6), c.end);
            }
            break;
        }
        }
        EXPECT_EQ(writer->GetReadOffset(CArchiveWriter::kBlockBackup), c.blockOffset);
        // Not every row has a control file at this point, so its contents are compared where one
        // exists.
        if (Exists("archback.acb"))
        {
            // Whatever was repaired is in the file as the writer holds it.
            const BackupBytes control = korvo::test::ReadBytes(Path("archback.acb"));
            // Two offsets of four bytes and a phase of two. The assertion ends the whole test, not
            // just this row, because the reads below need all ten bytes.
            ASSERT_EQ(control.size(), 10u);
            EXPECT_EQ(korvo::test::GetDword(control, 0), writer->GetReadOffset(CArchiveWriter::kBlockBackup));
            EXPECT_EQ(korvo::test::GetDword(control, 4),
                      writer->GetReadOffset(CArchiveWriter::kTimeMarkBackup));
            EXPECT_EQ(control[8] | (control[9] << 8), writer->GetValueReplayPhase());
        }
    }
}

// A replay walks event entries by their lengths, so once a length cannot be believed the entries
// behind it cannot be located. The test expects the entry before the damage to be delivered and
// the rest of the file to be given up, without the replay counting as refused.
TEST_F(ArchiveBackupTest, DamagedEventEntriesCutTheFileWhereTheyStart)
{
    const BackupBytes good = korvo::test::StampedEvent(korvo::test::EventEntry(1));
    const BackupBytes next = korvo::test::StampedEvent(korvo::test::EventEntry(2));
    auto withLength = [&](DWORD length) {
        BackupBytes entry = next;
        // The length is stored twice in an entry. Both places get the same wrong value, so the
        // value itself has to be recognised as damage and not a difference between the two.
        korvo::test::PutDword(entry, ArchiveEvent::kLength, length);
        korvo::test::PutDword(entry, ArchiveEvent::kLengthAgain, length);
        return entry;
    };
    BackupBytes textOutside = next; // the first text's length reaches past the entry
    textOutside[ArchiveEvent::kFirstTextLength] = 0xF0;
    textOutside[ArchiveEvent::kFirstTextLength + 1] = 0x00;
    const struct
    {
        const char* name;
        BackupBytes damaged;
    } cases[] = {
        {"length 0", withLength(0)},
        {"length 13", withLength(13)},
        {"length 2561", withLength(2561)},
        {"odd length", withLength(static_cast<DWORD>(next.size()) + 1)},
        {"length past 10000", withLength(10004)},
        {"text outside the entry", textOutside},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        // The damaged entry, then a good one behind it that can no longer be found.
        BackupBytes bytes = korvo::test::BackupFileBytes("AEB", 101, {good, c.damaged, next});
        // An end of data that is no multiple of 4 would be refused by the header check; these
        // files pass it and are found damaged by the replay.
        const std::size_t pad = (4 - (bytes.size() - 10) % 4) % 4;
        // The outer remainder makes the padding 0 when the data already ends on a multiple of 4;
        // with 301 bytes of data it is (4 - 1) % 4 = 3.
        bytes.insert(bytes.end(), pad, 0);
        // The padding made the file longer, so the end of data in the header has to follow, or the
        // header would no longer agree with the file.
        korvo::test::PutDword(bytes, 6, static_cast<DWORD>(bytes.size()));
        korvo::test::WriteBytes(Path("archback.aeb"), bytes);
        script->Reset();
        auto writer = Start();
        // The backup file alone makes the replay pending as soon as the writer has connected; no
        // data has to be queued first.
        ASSERT_TRUE(writer->IsReplayPending(kArchiveEvents));
        EXPECT_TRUE(writer->ReplayEventBackup());
        const auto written = Written();
        ASSERT_EQ(written.size(), 1u);
        // The transaction is exactly the first entry: neither the damaged one nor the good one
        // behind it may be part of it.
        EXPECT_EQ(written[0].data, good);
        EXPECT_TRUE(Logged(IDS_BACKUP_FILE_CUT)) << log.Text();
        EXPECT_TRUE(Logged(IDS_BACKUP_DAMAGED_SKIPPED)) << log.Text();
        // Everything before the damage was taken: the backup is done.
        EXPECT_FALSE(Exists("archback.aeb"));
        EXPECT_FALSE(writer->IsReplayPending(kArchiveEvents));
    }
}

// Five records at two per transaction take three replay calls and give 1 and 2, 3 and 4, then 5.
// With time marks switched off the last batch also completes the backup, so the data file and the
// control file are both gone after it.
TEST_F(ArchiveBackupTest, AValueBackupWithoutTimeMarksNeverTouchesTheirFile)
{
    settings.ArchiveTimeMarks = FALSE;
    settings.ValuesPerTransaction = 2;
    korvo::test::WriteBytes(Path("archback.aab"),
                            korvo::test::BackupFileBytes("AAB", 100, StampedRecords(1, 5)));
    auto writer = Start();
    ASSERT_TRUE(writer->IsReplayPending(kArchiveValues));
    for (int batch = 0; batch < 3; ++batch)
    {
        EXPECT_TRUE(writer->ReplayValueBackup());
        // Checked after each batch, since a time mark file that was created and removed again in
        // between would not be noticed at the end.
        EXPECT_FALSE(Exists("archback.agb"));
    }
    EXPECT_FALSE(Exists("archback.aab"));
    EXPECT_FALSE(Exists("archback.acb"));
    EXPECT_FALSE(writer->IsReplayPending(kArchiveValues));
    EXPECT_TRUE(Logged(IDS_BACKUP_VALUES_REPLAYED));
    const auto written = Written();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(KeysOf(written[0]), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(KeysOf(written[1]), (std::vector<LONG>{3, 4}));
    EXPECT_EQ(KeysOf(written[2]), (std::vector<LONG>{5}));
    for (const auto& t : written)
    {
        // Replayed transactions reach the store with the forced flag set and with the type and
        // table code of ordinary value blocks.
        EXPECT_TRUE(t.forced);
        EXPECT_EQ(t.type, ArchiveRecord::kValueBlock);
        EXPECT_EQ(t.subCode, ArchiveRecord::kValueTables);
    }
}

// In wide tables the variables of one table and one time form a row, and a row is stored complete.
// The test expects missing variables to be added as records that are not valid, at their place in
// the table's order, and rows of different tables or times to stay apart.
TEST_F(ArchiveBackupTest, AWideRowGroupLackingVariablesArrivesComplete)
{
    settings.WideValueTables = TRUE;
    // One value per transaction could never hold a row, so the batch size is raised to the three
    // variables of table 0.
    settings.ValuesPerTransaction = 1; // the largest table's count is larger
    frame.m_wideTables = {{{"A", 11}, {"B", 12}, {"C", 13}}, {{"D", 21}, {"E", 22}}};
    // The index maps a name to its table in the top byte and its column below. "E" is column 1 of
    // table 1, so its entry is (1 << 24) | 1.
    frame.m_wideTableIndex = {{"A", 0}, {"B", 1}, {"C", 2}, {"D", (1u << 24) | 0}, {"E", (1u << 24) | 1}};
    auto record = [](LONG number, const char* name, LONGLONG seconds, double value) {
        return korvo::test::Stamped(
            korvo::test::ValueRecord(number, ArchiveRecord::kValueBlock, seconds, value, TRUE, name));
    };
    // A row of table 0 without "B", a row of table 1 without "D", a record of no table, and a
    // full row of table 0 one second later.
    korvo::test::WriteBytes(
        Path("archback.aab"),
        korvo::test::BackupFileBytes("AAB", 100,
                                     {record(11, "A", kStart, 1.0), record(13, "C", kStart, 3.0),
                                      record(22, "E", kStart, 5.0), record(99, "GONE", kStart, 9.0),
                                      record(11, "A", kStart + 1, 4.0), record(12, "B", kStart + 1, 5.0),
                                      record(13, "C", kStart + 1, 6.0)}));
    auto writer = Start();
    ASSERT_TRUE(writer->IsReplayPending(kArchiveValues));
    // Batches of three records: each row fills one; a row that does not fit waits.
    for (int batch = 0; batch < 3 && writer->IsReplayPending(kArchiveValues); ++batch)
        EXPECT_TRUE(writer->ReplayValueBackup());
    const auto written = Written();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(KeysOf(written[0]), (std::vector<LONG>{11, 12, 13}));
    // The block list names the table that the row belongs to, so it changes with the batch: 0, 1
    // and 0 again.
    EXPECT_EQ(written[0].blockList, (std::vector<BYTE>{0}));
    // The two records of table 1 leave one place in a batch of three. The next row of table 0
    // needs three places and is not split, so it moves to the third batch as a whole.
    EXPECT_EQ(KeysOf(written[1]), (std::vector<LONG>{21, 22}));
    EXPECT_EQ(written[1].blockList, (std::vector<BYTE>{1}));
    EXPECT_EQ(KeysOf(written[2]), (std::vector<LONG>{11, 12, 13}));
    auto validity = [](const korvo::test::StoredTransaction& t, int index) {
        return ReadLittleWord(t.data.data() + index * ArchiveRecord::kSize + ArchiveRecord::kValidity);
    };
    auto name = [](const korvo::test::StoredTransaction& t, int index) {
        return std::string(reinterpret_cast<const char*>(t.data.data() + index * ArchiveRecord::kSize +
                                                         ArchiveRecord::kName));
    };
    EXPECT_EQ(name(written[0], 1), "B");
    // "B" was not in the file for this time: its record was added with validity 0, while "A" and
    // "C" keep the validity they were stored with.
    EXPECT_EQ(validity(written[0], 1), 0);
    EXPECT_NE(validity(written[0], 0), 0);
    EXPECT_NE(validity(written[0], 2), 0);
    EXPECT_EQ(name(written[1], 0), "D");
    EXPECT_EQ(validity(written[1], 0), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(validity(written[2], i), 0);
    // The record of no table counts as damaged.
    EXPECT_TRUE(Logged(IDS_BACKUP_DAMAGED_SKIPPED)) << log.Text();
    EXPECT_FALSE(Exists("archback.aab"));
}

// A batch of events is limited by bytes, not by count. Seven entries of more than 1900 bytes
// exceed 10000 together, so the replay has to stop before the entry that would cross the limit and
// begin the next batch with it.
TEST_F(ArchiveBackupTest, AnEventThatDoesNotFitStartsTheNextBatch)
{
    const std::string text(1900, 't');
    std::vector<BackupBytes> entries;
    for (LONG id = 1; id <= 7; ++id)
        entries.push_back(korvo::test::StampedEvent(korvo::test::EventEntry(id, "E", text)));
    const std::size_t length = entries[0].size();
    // Shows that the text went into the entry whole; the calculation below relies on entries that
    // long.
    ASSERT_GT(length, 1900u);
    korvo::test::WriteBytes(Path("archback.aeb"), korvo::test::BackupFileBytes("AEB", 101, entries));
    auto writer = Start();
    EXPECT_TRUE(writer->ReplayEventBackup());
    EXPECT_TRUE(writer->ReplayEventBackup());
    const auto written = Written();
    ASSERT_EQ(written.size(), 2u);
    // Whole entries per batch, rounded down. With a length of 1960, for example, 10000 / 1960
    // gives 5: events 1 to 5 go first, 6 and 7 follow.
    const std::size_t fit = 10000 / length;
    std::vector<LONG> first;
    std::vector<LONG> second;
    for (LONG id = 1; id <= 7; ++id)
        (static_cast<std::size_t>(id) <= fit ? first : second).push_back(id);
    EXPECT_EQ(KeysOf(written[0]), first);
    EXPECT_EQ(KeysOf(written[1]), second);
    EXPECT_LE(written[0].data.size(), 10000u);
    EXPECT_FALSE(Exists("archback.aeb"));
    EXPECT_FALSE(Exists("archback.afb"));
}

// Follows the read position through two refusals, one of block records and one of time marks. A
// refused batch must not move the position, and after reconnection it is offered again without
// repeating what the store has already accepted.
TEST_F(ArchiveBackupTest, ARefusedBatchIsOfferedAgainAfterReconnection)
{
    settings.ValuesPerTransaction = 2;
    settings.ArchiveTimeMarks = TRUE;
    korvo::test::WriteBytes(Path("archback.aab"),
                            korvo::test::BackupFileBytes("AAB", 100, StampedRecords(1, 3)));
    korvo::test::WriteBytes(
        Path("archback.agb"),
        korvo::test::BackupFileBytes("AGB", 100, StampedRecords(0, 0, ArchiveRecord::kTimeMark)));
    auto writer = Start();
    EXPECT_TRUE(writer->ReplayValueBackup());
    // Records 1 and 2 were accepted, so reading goes on at 10 + 208 = 218, the start of record 3.
    EXPECT_EQ(writer->GetReadOffset(CArchiveWriter::kBlockBackup), 10u + 2 * 104);
    script->writeFails[kArchiveValues] = true;
    EXPECT_FALSE(writer->ReplayValueBackup());
    EXPECT_TRUE(writer->IsOffline(kArchiveValues));
    // A refusal takes the kind offline and ends the pending state; ConnectStore sets it pending
    // again.
    EXPECT_FALSE(writer->IsReplayPending(kArchiveValues));
    EXPECT_EQ(writer->GetReadOffset(CArchiveWriter::kBlockBackup), 10u + 2 * 104);
    // The store takes the block records back but refuses the time marks: phase 2 goes back
    // to 1, the time marks stay.
    script->writeFails[kArchiveValues] = false;
    ASSERT_EQ(writer->ConnectStore(), S_OK);
    ASSERT_TRUE(writer->IsReplayPending(kArchiveValues));
    EXPECT_TRUE(writer->ReplayValueBackup());
    // Record 3 was the last block record, so the same call already moves the phase on to the time
    // marks.
    EXPECT_EQ(writer->GetValueReplayPhase(), 2);
    script->writeFails[kArchiveValues] = true;
    EXPECT_FALSE(writer->ReplayValueBackup());
    EXPECT_EQ(writer->GetValueReplayPhase(), 1);
    // The control file on disk agrees with the writer: block records read to their end at 10 + 3 *
    // 104 = 322, time marks still unread at 10, phase 1.
    EXPECT_EQ(korvo::test::ReadBytes(Path("archback.acb")), korvo::test::ValueControl(322, 10, 1));
    script->writeFails[kArchiveValues] = false;
    ASSERT_EQ(writer->ConnectStore(), S_OK);
    // The number of calls is left open because phase 1 has to find its records used up before the
    // time marks follow. The assertion ends the test at the first refused batch.
    while (writer->IsReplayPending(kArchiveValues))
        ASSERT_TRUE(writer->ReplayValueBackup());
    const auto written = Written();
    std::vector<std::vector<LONG>> keys;
    for (const auto& t : written)
        keys.push_back(KeysOf(t));
    // 1 and 2, 3, then the time mark (number 0).
    EXPECT_EQ(keys, (std::vector<std::vector<LONG>>{{1, 2}, {3}, {0}}));
    // The five attempts are records 1 and 2, record 3 refused, record 3 accepted, the time mark
    // refused and the time mark accepted. A sixth would mean an empty or a repeated transaction.
    EXPECT_EQ(script->writeAttempts[kArchiveValues], 5);
    EXPECT_FALSE(Exists("archback.agb"));
}

// With backup of values switched off, neither a refused write nor later blocks nor the end of the
// writer may leave a file in the folder.
TEST_F(ArchiveBackupTest, WithoutValueBackupTheFolderStaysEmpty)
{
    settings.BackupValues = FALSE;
    auto writer = Start();
    script->writeFails[kArchiveValues] = true;
    const BackupBytes record = korvo::test::ValueRecord(1);
    writer->QueueValueBlock(record.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    writer->ProcessQueue();
    writer->QueueValueBlock(record.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    writer->ProcessQueue();
    EXPECT_TRUE(writer->IsOffline(kArchiveValues));
    // Two blocks were queued and the count is 1. In the low-disk test below, where backup is
    // switched on but has failed, two blocks give 2.
    EXPECT_EQ(writer->GetUnkeptCount(kArchiveValues), 1);
    EXPECT_TRUE(fs::is_empty(folder));
    // Destroying the writer is a step of its own here, as it must not create files either.
    writer.reset();
    EXPECT_TRUE(fs::is_empty(folder));
}

// The inner scope stands for the first run: its writer is destroyed and what remains is the backup
// file. The second writer gets record 4 before it has replayed anything, so the expected order 1,
// 2, 3, 4 shows that the older data goes first.
TEST_F(ArchiveBackupTest, ABackupSurvivesARestartAndIsReplayedBeforeNewerData)
{
    {
        auto writer = Start();
        script->writeFails[kArchiveAsyncValues] = true;
        for (LONG key = 1; key <= 3; ++key)
        {
            const BackupBytes record = korvo::test::ValueRecord(key, ArchiveRecord::kAsyncValues);
            writer->QueueAsyncValues(record.data(), 1, ArchiveRecord::kAsyncValueTable, FALSE);
            writer->ProcessQueue();
        }
        EXPECT_TRUE(writer->IsBackupActive(kArchiveAsyncValues));
    }
    EXPECT_TRUE(Exists("archback.asb"));
    script->Reset();
    settings.AsyncValuesPerTransaction = 2;
    auto writer = Start();
    EXPECT_TRUE(writer->IsReplayPending(kArchiveAsyncValues));
    const BackupBytes record = korvo::test::ValueRecord(4, ArchiveRecord::kAsyncValues);
    writer->QueueAsyncValues(record.data(), 1, ArchiveRecord::kAsyncValueTable, FALSE);
    // No replay function is called here: ProcessQueue replays by itself. The three old records
    // need two batches of at most two, which leaves a round for the new one.
    for (int round = 0; round < 3; ++round)
        writer->ProcessQueue();
    std::vector<LONG> keys;
    for (const auto& t : Written())
        for (LONG key : KeysOf(t))
            keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<LONG>{1, 2, 3, 4}));
    EXPECT_FALSE(Exists("archback.asb"));
    EXPECT_FALSE(Exists("archback.arb"));
}

// Value records are turned into the host layout when they go into their backup file and back into
// the binary layout on replay. Asynchronous records are stored as they were queued, with a stamp
// added. Both ways are compared byte for byte.
TEST_F(ArchiveBackupTest, ValueFilesKeepTheHostLayoutAndAsynchronousFilesWhatWasQueued)
{
    settings.BinaryRecords = TRUE;
    ArchiveRecordLayout binary;
    binary.binaryRecords = TRUE;
    const BackupBytes block =
        korvo::test::ValueRecord(3, ArchiveRecord::kValueBlock, kStart, 2.25, TRUE, std::string(), binary);
    const BackupBytes async =
        korvo::test::ValueRecord(4, ArchiveRecord::kAsyncValues, kStart, 2.25, TRUE, std::string(), binary);
    {
        auto writer = Start();
        script->writeFails[kArchiveValues] = script->writeFails[kArchiveAsyncValues] = true;
        writer->QueueValueBlock(block.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
        writer->QueueAsyncValues(async.data(), 1, ArchiveRecord::kAsyncValueTable, FALSE);
        writer->ProcessQueue();
    }
    // The same record built in the host layout, stamped.
    BackupBytes host =
        korvo::test::Stamped(korvo::test::ValueRecord(3, ArchiveRecord::kValueBlock, kStart, 2.25));
    // The scope above has ended the writer, so the files are compared in the state in which a run
    // leaves them.
    EXPECT_EQ(korvo::test::ReadBytes(Path("archback.aab")), korvo::test::BackupFileBytes("AAB", 100, {host}));
    EXPECT_EQ(korvo::test::ReadBytes(Path("archback.asb")),
              korvo::test::BackupFileBytes("ASB", 100, {korvo::test::Stamped(async)}));
    // Replayed, the value record is in the binary layout again.
    script->Reset();
    auto writer = Start();
    EXPECT_TRUE(writer->ReplayValueBackup());
    EXPECT_TRUE(writer->ReplayAsyncBackup());
    const auto written = Written();
    ASSERT_EQ(written.size(), 2u);
    // Past the stamp (the file's, made over the host layout) the bytes are those queued.
    ASSERT_EQ(written[0].data.size(), block.size());
    // The first 6 bytes are left out on both sides, as they hold the stamp.
    EXPECT_EQ(BackupBytes(written[0].data.begin() + 6, written[0].data.end()),
              BackupBytes(block.begin() + 6, block.end()));
    EXPECT_EQ(written[1].data, korvo::test::Stamped(async));
}

// Unlike a damaged event length, a damaged value record does not end the replay: records have a
// fixed size, so the next one can still be found.
TEST_F(ArchiveBackupTest, DamagedRecordsAreSkippedAndReadPast)
{
    std::vector<BackupBytes> records = StampedRecords(1, 4, ArchiveRecord::kAsyncValues);
    // Flipping bits of the status always changes it, whatever its value was, and the length of the
    // record stays the same.
    records[1][ArchiveRecord::kStatus] ^= 0x55; // no longer stamped complete
    korvo::test::WriteBytes(Path("archback.asb"), korvo::test::BackupFileBytes("ASB", 100, records));
    settings.AsyncValuesPerTransaction = 2;
    auto writer = Start();
    EXPECT_TRUE(writer->ReplayAsyncBackup());
    // Two records taken, the damaged one read past with them.
    EXPECT_EQ(writer->GetReadOffset(CArchiveWriter::kAsyncBackup), 10u + 3 * 104);
    EXPECT_TRUE(Logged(IDS_BACKUP_DAMAGED_SKIPPED)) << log.Text();
    EXPECT_TRUE(writer->ReplayAsyncBackup());
    std::vector<LONG> keys;
    for (const auto& t : Written())
        for (LONG key : KeysOf(t))
            keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<LONG>{1, 3, 4}));
    EXPECT_FALSE(Exists("archback.asb"));
}

// Follows the three kinds out of the store one after another: values without a backup because the
// disk is low, then asynchronous values and events into their backups. The connection may be given
// up only when the last kind has stopped writing.
TEST_F(ArchiveBackupTest, LowDiskFailedBackupsAndTheStoreLeftByEveryKind)
{
    auto writer = Start();
    // Low disk space for values: no backup, the values are lost for the run.
    frame.m_archiveDiskLow[kArchiveValues] = 1;
    script->writeFails[kArchiveValues] = true;
    const BackupBytes block = korvo::test::ValueRecord(1);
    writer->QueueValueBlock(block.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    writer->ProcessQueue();
    EXPECT_TRUE(writer->IsOffline(kArchiveValues));
    EXPECT_FALSE(writer->IsBackupActive(kArchiveValues));
    EXPECT_TRUE(writer->IsBackupFailed(kArchiveValues));
    EXPECT_EQ(frame.m_archiveErrorIndicator[kArchiveValues], 1);
    // The clock stands still during the test, so the next attempt to reconnect is due exactly one
    // retry interval after kStart.
    EXPECT_EQ(writer->GetRetryTime(), static_cast<DWORD>(kStart) + settings.RetryInterval);
    EXPECT_FALSE(Exists("archback.aab"));
    // The space comes back; the failed backup stays failed until the next run.
    frame.m_archiveDiskLow[kArchiveValues] = 0;
    writer->QueueValueBlock(block.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    writer->ProcessQueue();
    EXPECT_FALSE(Exists("archback.aab"));
    EXPECT_EQ(writer->GetUnkeptCount(kArchiveValues), 2);
    // Values are offline, but asynchronous values and events still use the store, so the
    // connection has to stay.
    EXPECT_EQ(script->disconnects, 0);

    // The other two kinds go into their backups; once none writes to the store it is left.
    script->writeFails[kArchiveAsyncValues] = script->writeFails[kArchiveEvents] = true;
    const BackupBytes async = korvo::test::ValueRecord(2, ArchiveRecord::kAsyncValues);
    writer->QueueAsyncValues(async.data(), 1, ArchiveRecord::kAsyncValueTable, FALSE);
    writer->ProcessQueue();
    EXPECT_TRUE(writer->IsBackupActive(kArchiveAsyncValues));
    EXPECT_FALSE(writer->IsAllOffline());
    EXPECT_EQ(script->disconnects, 0);
    const BackupBytes event = korvo::test::EventEntry(3);
    writer->QueueEvents(event.data(), static_cast<DWORD>(event.size()), FALSE);
    writer->ProcessQueue();
    EXPECT_TRUE(writer->IsBackupActive(kArchiveEvents));
    EXPECT_TRUE(writer->IsAllOffline());
    // Left once, at the moment when the third kind went offline.
    EXPECT_EQ(script->disconnects, 1);
    // Without a connection a replay does nothing and is no longer pending.
    EXPECT_FALSE(writer->ReplayEventBackup());
    EXPECT_FALSE(writer->IsReplayPending(kArchiveEvents));
    // The replay that did nothing leaves both files in place, so their data is kept.
    EXPECT_TRUE(Exists("archback.aeb"));
    EXPECT_TRUE(Exists("archback.asb"));
}
