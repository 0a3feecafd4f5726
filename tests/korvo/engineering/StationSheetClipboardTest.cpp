// The station sheet's clipboard: the stored form of its three items, copy, cut and paste in
// one sheet and into another, the clipboard timer, and items from elsewhere that are not ours.
#include "korvo/engineering/KorvoMultiTab.h"
#include "korvo/model/Root.h"
#include "tests/korvo/engineering/StationSheetFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include "korvo/util/FileVersions.h"

#include "lang/ids/Engineering.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

using namespace korvo::test;

namespace
{
// Each test gets a fresh plant from MakePlant behind the sheet's link. ItemOf and PutItem reach
// the clipboard directly, past the sheet, so a test can check the exact bytes a copy leaves there
// or play another program that offers an item.
class StationSheetClipboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        MakePlant(m_document);
    }

    // Gives the whole memory block, as long as GlobalSize says, or no bytes when the clipboard
    // can't be opened or lacks the format. The handle belongs to the clipboard, so the bytes are
    // copied out before it is closed.
    static Bytes ItemOf(UINT format)
    {
        Bytes bytes;
        if (!::OpenClipboard(nullptr))
            return bytes;
        if (HANDLE block = ::GetClipboardData(format))
        {
            const auto* data = static_cast<const unsigned char*>(::GlobalLock(block));
            bytes.assign(data, data + ::GlobalSize(block));
            ::GlobalUnlock(block);
        }
        ::CloseClipboard();
        return bytes;
    }

    // Replaces the whole clipboard by this one item. SetClipboardData takes over the block, which
    // is why it isn't freed here. A failed assertion leaves this helper but not the test that
    // called it.
    static void PutItem(UINT format, const Bytes& bytes)
    {
        ASSERT_TRUE(::OpenClipboard(nullptr));
        ::EmptyClipboard();
        // The clipboard takes memory that was allocated as moveable.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(::GlobalLock(block), bytes.data(), bytes.size());
        ::GlobalUnlock(block);
        ::SetClipboardData(format, block);
        ::CloseClipboard();
    }

    // Four bytes, lowest first: 337 is 0x151 and becomes 51 01 00 00.
    static Bytes VersionWord(DWORD version) { return ArchiveBytes().U32(version).Get(); }

    // Declared before the link, so it is destroyed after it: the link is taken out while the
    // document still exists.
    FakeDocument m_document;
    LinkScope m_link{&m_document};
};
} // namespace

TEST_F(StationSheetClipboardTest, ItemsAreAVersionWordAndTheStoredForm)
{
    ScriptedSheet sheet;
    // The copy and the expected bytes are functions, so they run inside the loop and each item is
    // read back before the next one is copied.
    struct Case
    {
        const char* what;
        UINT format;
        std::function<BOOL()> copy;
        std::function<Bytes()> stored;
        int state;
    };
    const Case cases[] = {
        {"station", CStationSheet::GetStationFormat(),
         [&] { return sheet.CopyStationToClipboard(sheet.Station("Boiler")); },
         [&] { return StoredBytes(*sheet.Station("Boiler")); }, CStationSheet::kClipStation},
        {"block", CStationSheet::GetDbsFormat(),
         [&] { return sheet.CopyDbsToClipboard(sheet.Station("Boiler")->GetDbs(0)); },
         [&] { return StoredBytes(*sheet.Station("Boiler")->GetDbs(0)); }, CStationSheet::kClipDbs},
        {"variable", CStationSheet::GetPMakerFormat(),
         [&] { return sheet.CopyPMakerToClipboard(sheet.Variable("Temp")); },
         [&] { return StoredBytes(static_cast<CPMakerConf&>(*sheet.Variable("Temp"))); },
         CStationSheet::kClipVariable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.copy());
        // The expected item is put together by hand: the version word, then the same bytes the
        // object gives when stored by itself.
        Bytes expected = VersionWord(337);
        const Bytes stored = c.stored();
        expected.insert(expected.end(), stored.begin(), stored.end());
        EXPECT_EQ(ItemOf(c.format), expected);
        EXPECT_EQ(sheet.m_nClipboardState, c.state);
    }
    // Registering a name again gives the same number, so these lines pin down the names under
    // which separate programs find each other's items.
    EXPECT_EQ(CStationSheet::GetStationFormat(), ::RegisterClipboardFormat("KORVO - Station"));
    EXPECT_EQ(CStationSheet::GetDbsFormat(), ::RegisterClipboardFormat("KORVO - Buffer"));
    EXPECT_EQ(CStationSheet::GetPMakerFormat(), ::RegisterClipboardFormat("KORVO - PMaker"));
}

TEST_F(StationSheetClipboardTest, CopyAndPasteInTheSheet)
{
    ScriptedSheet sheet;
    // A station: its name is taken, so it is asked with the old one preset; its blocks and
    // variables come along under names of their own.
    ASSERT_TRUE(sheet.CopyStationToClipboard(sheet.Station("Boiler")));
    // One name for the station, then one for each variable of DB1 in its order there: Temp, Level,
    // Pump. DB2 is empty and asks for none.
    sheet.names = {std::string("Boiler2"), std::string("Temp2"), std::string("Level2"), std::string("Pump2")};
    sheet.PasteStation();
    EXPECT_EQ(sheet.shown, (std::vector<std::string>{"Boiler", "Temp", "Level", "Pump"}));
    CStation* copy = sheet.Station("Boiler2");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetDbsCount(), 2);
    // The names come back in alphabetical order, though they were asked for as Temp, Level, Pump.
    EXPECT_EQ(ScriptedSheet::VariableNames(copy->GetDbs(0)),
              (std::vector<std::string>{"Level2", "Pump2", "Temp2"}));
    // Everything but the name is carried over: offset 6 and bit 3 from Pump, and the ID 101 from
    // Temp, which the copy shares with its original.
    EXPECT_EQ(sheet.Variable("Pump2")->Offset, 6);
    EXPECT_EQ(sheet.Variable("Pump2")->Flags.PropBit, 3);
    EXPECT_EQ(sheet.Variable("Temp2")->PMakerID, 101u);
    // The tree must hear of each new variable once; a second notification with the same pointer
    // would make the count 2.
    EXPECT_EQ(std::count(sheet.notifications.begin(), sheet.notifications.end(),
                         std::make_pair(int(CStationSheet::kVariablePasted),
                                        reinterpret_cast<LPARAM>(sheet.Variable("Pump2")))),
              1);
    // The file version is a global setting, and pasting must leave it at the program's own value.
    EXPECT_EQ(GetSystemFileVersion(), kSystemFileVersion);

    // A variable into another block; a block into another station.
    ASSERT_TRUE(sheet.CopyPMakerToClipboard(sheet.Variable("Setpoint")));
    sheet.names = {std::string("Setpoint2")};
    sheet.PastePMaker(sheet.Station("Boiler")->GetDbs(1));
    CPMakerConf* pasted = sheet.Variable("Setpoint2");
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->PMakerID, 104u);
    // MakePlant gave Setpoint the type 129 in M1; in DB2 the same variable has type 1.
    EXPECT_EQ(pasted->PMakerType, 1); // a server's item type becomes a byte in a block server
    EXPECT_STREQ(pasted->GetText(kHiName), "Temp");
    ASSERT_TRUE(sheet.CopyDbsToClipboard(sheet.Station("Memory")->GetDbs(0)));
    // M1 holds one variable, so one name is enough: the block's own name is not asked for.
    sheet.names = {std::string("Setpoint3")};
    sheet.PasteDbs(sheet.Station("Boiler"));
    ASSERT_EQ(sheet.Station("Boiler")->GetDbsCount(), 3);
    EXPECT_NE(sheet.Variable("Setpoint3"), nullptr);

    // Cut removes once the copy is on the clipboard.
    sheet.CutPMaker(sheet.Variable("Setpoint3"));
    EXPECT_EQ(sheet.Variable("Setpoint3"), nullptr);
    // With no names left, AskName would cancel. The paste below can therefore succeed only if the
    // cut has freed the name Setpoint and no dialog is needed.
    sheet.names = {};
    sheet.PastePMaker(sheet.Station("Boiler")->GetDbs(0));
    EXPECT_NE(sheet.Variable("Setpoint3"), nullptr);
}

TEST_F(StationSheetClipboardTest, APasteStopsWhenTheUserSaysSo)
{
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.CopyDbsToClipboard(sheet.Station("Boiler")->GetDbs(0)));
    // Every variable's name is taken: the first is cancelled, and the rest are not wanted.
    sheet.names = {std::nullopt};
    sheet.answers[IDS_ASK_CONTINUE_PASTE] = IDNO;
    sheet.PasteDbs(sheet.Station("Memory"));
    // Asked once: after No, the names of Level and Pump are not asked for at all.
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_ASK_CONTINUE_PASTE});
    // The block is added even though none of its variables were. It stands at index 0, ahead of
    // M1.
    ASSERT_EQ(sheet.Station("Memory")->GetDbsCount(), 2);
    EXPECT_EQ(sheet.Station("Memory")->GetDbs(0)->BufferName, "DB1");
    EXPECT_EQ(sheet.Station("Memory")->GetDbs(0)->GetVariableCount(), 0);

    // Yes goes on; the last one refused asks nothing more.
    sheet.messages.clear();
    sheet.answers[IDS_ASK_CONTINUE_PASTE] = IDYES;
    // Temp is cancelled and brings up the question, Level becomes Level7, and Pump is cancelled as
    // the last one, when nothing is left to continue with. That makes one question and one
    // variable inserted.
    sheet.names = {std::nullopt, std::string("Level7"), std::nullopt};
    CObArray variables;
    CDbs* target = sheet.Station("Memory")->GetDbs(0);
    // These copies belong to the test, which deletes them below while Level7 stays in the sheet.
    // InsertPMakerArray must therefore put in objects of its own and not those from the array.
    for (const char* name : {"Temp", "Level", "Pump"})
        variables.Add(new CPMakerConf(*sheet.Variable(name), nullptr));
    EXPECT_EQ(sheet.InsertPMakerArray(target, variables), 1);
    EXPECT_EQ(sheet.messages, std::vector<UINT>{IDS_ASK_CONTINUE_PASTE});
    EXPECT_EQ(ScriptedSheet::VariableNames(target), std::vector<std::string>{"Level7"});
    EXPECT_EQ(sheet.Variable("Level7")->PMakerID, 102u);
    for (int i = 0; i < variables.GetSize(); ++i)
        delete variables.GetAt(i);
}

TEST_F(StationSheetClipboardTest, TheTreesClipboardKeysReachTheSheet)
{
    ScriptedSheet sheet;
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 300, 400, nullptr, nullptr));
    CKorvoMultiTab tree(&host, &sheet);
    ASSERT_TRUE(tree.CreatePages(&host, 0, 0, 300, 400, &host, 2404, 1));
    tree.FillFromStations(sheet.m_stations);
    // From here on NotifyTree sends its notifications to this tree as WM_COMMAND instead of
    // calling the base class.
    sheet.tree = &tree;
    CTreePage* page = tree.GetTreePage();
    // Makes the record the tree uses for one of its items, found by the address of the object
    // behind it. The caller owns the record.
    auto record = [&](CComStaDbsPmk* object) {
        auto* item = new CItemRecord;
        item->kind = CItemRecord::kTreeItem;
        item->value = reinterpret_cast<DWORD_PTR>(page->FindItem(reinterpret_cast<DWORD_PTR>(object)));
        return item;
    };
    CPtrArray records;
    records.Add(record(sheet.Variable("Pump")));
    tree.Cut(records);
    // The array holds bare void pointers and deletes nothing, so the record is cast back to its
    // type and deleted by hand.
    delete static_cast<CItemRecord*>(records.GetAt(0));
    records.RemoveAll();
    EXPECT_EQ(sheet.Variable("Pump"), nullptr);
    EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipVariable);
    // Pasted on a block: into that block.
    std::unique_ptr<CItemRecord> target(record(sheet.Station("Memory")->GetDbs(0)));
    // No names are scripted: the cut has freed the name Pump, so the paste needs no dialog.
    tree.Paste(target.get());
    ASSERT_NE(sheet.Variable("Pump"), nullptr);
    EXPECT_EQ(sheet.Variable("Pump")->GetOwner(), sheet.Station("Memory")->GetDbs(0));
    // A station copied and pasted on the root.
    records.Add(record(sheet.Station("Memory")));
    tree.Copy(records);
    delete static_cast<CItemRecord*>(records.GetAt(0));
    EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipStation);
    // Memory now holds Setpoint and the Pump pasted above, so the station's name is followed by
    // two variable names.
    sheet.names = {std::string("Memory2"), std::string("Setpoint2"), std::string("Pump2")};
    std::unique_ptr<CItemRecord> root(record(sheet.GetRoot()));
    tree.Paste(root.get());
    EXPECT_NE(sheet.Station("Memory2"), nullptr);
    EXPECT_NE(sheet.Variable("Pump2"), nullptr);
    // The sheet's lists are not enough: the tree must have gained an item for the new variable as
    // well.
    EXPECT_NE(page->FindItem(reinterpret_cast<DWORD_PTR>(sheet.Variable("Pump2"))), nullptr);
    // The tree is destroyed before the sheet, so the sheet must stop sending to it first.
    sheet.tree = nullptr;
    tree.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(StationSheetClipboardTest, AVariableAndABlockOnTheClipboardPasteTogether)
{
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.CopyPMakerToClipboard(sheet.Variable("Setpoint")));
    // Kept as bytes, because both items are to be on the clipboard at the same time later.
    const Bytes variable = ItemOf(CStationSheet::GetPMakerFormat());
    ASSERT_TRUE(sheet.CopyDbsToClipboard(sheet.Station("Boiler")->GetDbs(0)));
    const Bytes block = ItemOf(CStationSheet::GetDbsFormat());
    // Another program offers both at once.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // PutItem won't do here, as it empties the clipboard before each item; this empties it once
    // and then adds both formats.
    for (const auto& [format, bytes] : {std::pair{CStationSheet::GetPMakerFormat(), variable},
                                        std::pair{CStationSheet::GetDbsFormat(), block}})
    {
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(::GlobalLock(memory), bytes.data(), bytes.size());
        ::GlobalUnlock(memory);
        ::SetClipboardData(format, memory);
    }
    ::CloseClipboard();
    // The order shows which item is read first: the single variable, then the three of the block.
    sheet.names = {std::string("Setpoint2"), std::string("Temp2"), std::string("Level2"),
                   std::string("Pump2")};
    CDbs* target = sheet.Station("Boiler")->GetDbs(1);
    // The block's variables go straight into the target next to the single one; no name for a new
    // block comes into it.
    sheet.PastePMaker(target);
    EXPECT_EQ(ScriptedSheet::VariableNames(target),
              (std::vector<std::string>{"Level2", "Pump2", "Setpoint2", "Temp2"}));
    // The IDs show that each typed name landed on the right variable: 104 was Setpoint, 102 was
    // Level.
    EXPECT_EQ(sheet.Variable("Setpoint2")->PMakerID, 104u);
    EXPECT_EQ(sheet.Variable("Level2")->PMakerID, 102u);
}

TEST_F(StationSheetClipboardTest, CutRemovesNothingWhenTheClipboardIsHeld)
{
    ScriptedSheet sheet;
    // Another window of the process holds the clipboard open.
    CWnd holder;
    ASSERT_TRUE(holder.CreateEx(0, nullptr, "holder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // While one window has the clipboard open, OpenClipboard fails for any other, so neither cut
    // below can make its copy.
    ASSERT_TRUE(::OpenClipboard(holder.m_hWnd));
    sheet.CutPMaker(sheet.Variable("Temp"));
    sheet.CutStation(sheet.Station("Memory"));
    ::CloseClipboard();
    holder.DestroyWindow();
    // A cut has to copy first and remove only after that succeeded; in the other order both
    // objects would be lost here.
    EXPECT_NE(sheet.Variable("Temp"), nullptr);
    EXPECT_NE(sheet.Station("Memory"), nullptr);
    EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipNothing);
}

TEST_F(StationSheetClipboardTest, ItemsThatAreNotOursPasteNothing)
{
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.CopyStationToClipboard(sheet.Station("Boiler")));
    const Bytes good = ItemOf(CStationSheet::GetStationFormat());
    ASSERT_TRUE(sheet.CopyPMakerToClipboard(sheet.Variable("Temp")));
    const Bytes goodVariable = ItemOf(CStationSheet::GetPMakerFormat());

    Bytes newer = good;
    // The lowest byte comes first, so 52 01 reads as 0x152 = 338, one more than the 337 a good
    // item carries.
    newer[0] = 0x52; // 338
    newer[1] = 0x01;
    // The version word is intact and the record behind it breaks off halfway.
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    // A block whose variables are a station.
    Bytes foreign = VersionWord(337);
    {
        CDbs evil;
        evil.BufferName = "Evil";
        CStation intruder;
        // The cast to the untyped base array lets a station in where the typed array takes
        // variables.
        static_cast<CObArray&>(evil.GetVariableArray()).Add(&intruder);
        const Bytes stored = StoredBytes(evil);
        // Taken out before the scope ends: intruder lives on the stack and is destroyed before
        // evil, so evil must not hold it any longer.
        evil.GetVariableArray().RemoveAll();
        foreign.insert(foreign.end(), stored.begin(), stored.end());
    }
    struct Case
    {
        const char* what;
        UINT format;
        Bytes bytes;
    };
    // The items fail at different depths: three bytes are too short for the version word, a newer
    // version is turned down by its number, and a station in the block format has a good version
    // but the wrong object behind it.
    const Case cases[] = {
        {"a newer version", CStationSheet::GetStationFormat(), newer},
        {"a cut record", CStationSheet::GetStationFormat(), cut},
        {"three bytes", CStationSheet::GetStationFormat(), Bytes{0x51, 0x01, 0x00}},
        {"a station where a block belongs", CStationSheet::GetDbsFormat(), good},
        {"a station among a block's variables", CStationSheet::GetDbsFormat(), foreign},
        {"a variable item cut short", CStationSheet::GetPMakerFormat(),
         Bytes(goodVariable.begin(), goodVariable.end() - 3)},
    };
    // All cases run on the same sheet, so anything one of them pastes also shows up in the later
    // ones.
    const std::vector<std::string> stations = sheet.StationNames();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A value unlike the 337 in the items. If a failed paste left the item's version in the
        // global setting, the check for 300 at the end of the round would catch it.
        SetSystemFileVersion(300);
        PutItem(c.format, c.bytes);
        // Names are at hand so that a paste which wrongly gets as far as the dialog goes through
        // and is noticed, instead of being cancelled by an empty list.
        sheet.names = {std::string("Pasted"), std::string("Pasted2")};
        // Each item is offered to all three pastes, not just to the one for its format.
        sheet.PasteStation();
        sheet.PasteDbs(sheet.Station("Boiler"));
        sheet.PastePMaker(sheet.Station("Boiler")->GetDbs(1));
        EXPECT_EQ(sheet.StationNames(), stations);
        EXPECT_EQ(sheet.Station("Boiler")->GetDbsCount(), 2);
        EXPECT_EQ(sheet.Station("Boiler")->GetDbs(1)->GetVariableCount(), 0);
        EXPECT_EQ(GetSystemFileVersion(), 300);
    }
    // The setting outlives this test, so the program's own value is put back for those that
    // follow.
    SetSystemFileVersion(kSystemFileVersion);
}

TEST_F(StationSheetClipboardTest, TheTimerFollowsTheClipboardOnlyOnceSomethingWasCopied)
{
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.CopyDbsToClipboard(sheet.Station("Boiler")->GetDbs(0)));
    ScriptedSheet other;
    // A bare version word is enough: polling goes by the format on offer, and the object is
    // missing here.
    PutItem(CStationSheet::GetStationFormat(), VersionWord(337));
    // The second sheet copied nothing: its state stays.
    other.PollClipboard();
    EXPECT_EQ(other.m_nClipboardState, CStationSheet::kClipNothing);
    sheet.PollClipboard();
    // The state moves from the copied block to a station, though this sheet never copied one.
    EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipStation);
    // Plain text is none of the three formats, so the state falls back to nothing, which also ends
    // the polling's interest.
    PutItem(CF_TEXT, Bytes{'x', 0});
    sheet.PollClipboard();
    EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipNothing);
    // Nothing copied any more: the timer leaves it alone.
    PutItem(CStationSheet::GetPMakerFormat(), VersionWord(337));
    // A variable format is on offer now, yet the state stays at nothing until this sheet copies
    // again.
    sheet.PollClipboard();
    EXPECT_EQ(sheet.m_nClipboardState, CStationSheet::kClipNothing);
}

// Under a real display (the test runs under Xvfb with the xcb platform), a station, a block and
// a variable copied by another program paste here. Skipped on the offscreen platform, whose
// clipboard belongs to its own process.
TEST_F(StationSheetClipboardTest, ObjectsCopiedInAnotherProgramPasteHere)
{
    // getenv gives null for an unset variable, so that is tested before a string is made of it.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb")
        GTEST_SKIP() << "needs a display shared with another program";
    const std::string folder = NewTestFolder();
    for (const char* what : {"station", "block", "variable"})
    {
        SCOPED_TRACE(what);
        // Two files keep the programs in step: the test waits for the first before it looks at the
        // clipboard, and writes the second once it has pasted.
        const std::string ready = folder + "/" + what + ".ready";
        const std::string stop = folder + "/" + what + ".stop";
        ChildProcess peer("korvo_station_clipboard_peer",
                          {CString(what), CString(ready.c_str()), CString(stop.c_str())});
        ASSERT_TRUE(peer.Started());
        // Waits up to 3000 times 10 ms, about 30 seconds, and stops as soon as the file is there.
        for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(ready));
        // The display tells this program of the new owner through its event queue.
        const UINT format = std::string(what) == "station" ? CStationSheet::GetStationFormat()
                            : std::string(what) == "block" ? CStationSheet::GetDbsFormat()
                                                           : CStationSheet::GetPMakerFormat();
        bool there = false;
        // Up to 1000 rounds of 10 ms, about 10 seconds. Messages must be pumped in every round, or
        // the change of owner would never be noticed.
        for (int i = 0; i < 1000 && !there; ++i)
        {
            AfxPumpWaitingMessages();
            there = ::IsClipboardFormatAvailable(format);
            if (!there)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(there);
        // A new sheet in each round, so Boiler starts with its two blocks again and the count of 3
        // below holds.
        ScriptedSheet sheet;
        CStation* boiler = sheet.Station("Boiler");
        if (std::string(what) == "station")
        {
            // No names are scripted in any of the three branches: a name dialog would be cancelled
            // and the object looked for would be missing.
            sheet.PasteStation();
            CStation* remote = sheet.Station("Remote");
            ASSERT_NE(remote, nullptr);
            ASSERT_EQ(remote->GetDbsCount(), 1);
            EXPECT_EQ(ScriptedSheet::VariableNames(remote->GetDbs(0)),
                      (std::vector<std::string>{"RemoteA", "RemoteB"}));
            EXPECT_EQ(sheet.Variable("RemoteB")->PMakerID, 901u);
            EXPECT_STREQ(remote->GetDescription()->GetName(), "PLC9");
        }
        else if (std::string(what) == "block")
        {
            sheet.PasteDbs(boiler);
            ASSERT_EQ(boiler->GetDbsCount(), 3);
            EXPECT_NE(sheet.Variable("RemoteA"), nullptr);
        }
        else
        {
            sheet.PastePMaker(boiler->GetDbs(1));
            CPMakerConf* pasted = sheet.Variable("RemoteB");
            ASSERT_NE(pasted, nullptr);
            // Offset and ID come from the other program; the owner is the block it was pasted into
            // here.
            EXPECT_EQ(pasted->Offset, 2);
            EXPECT_EQ(pasted->PMakerID, 901u);
            EXPECT_EQ(pasted->GetOwner(), boiler->GetDbs(1));
        }
        EXPECT_TRUE(sheet.messages.empty());
        // The unnamed stream is closed at the end of the statement, so the file is written before
        // the wait begins. The peer has to live until now because under X11 the program that
        // copied hands out the data itself.
        std::ofstream(stop) << "stop\n";
        EXPECT_TRUE(peer.Ended(20000));
    }
}
