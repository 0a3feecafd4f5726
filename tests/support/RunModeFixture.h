// What the tests of run mode share: the real main frame offscreen with a fresh project on the
// injectable clock, and recording fakes of run mode's services (no pause really sleeps) and of
// the day-file recorder.
#pragma once

#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvo::test
{
// Runs the real main frame's cycle slice by slice against a hand-set clock and two fakes, so a
// test can check what run mode asked for. The fakes note calls in public vectors and counters, and
// answer from public fields that a test sets beforehand. The fixture installs clock and fakes
// before creating the frame, and removes them after the frame is gone. A test usually calls Arm,
// then Slice or Cycle, moves the time with SetWallClock, and reads the records.
class RecordingRunServices : public RunServices
{
public:
    // Returns at once. The pause is noted before the hook runs, so the hook finds it as the last
    // entry of sleeps.
    void Sleep(DWORD milliseconds) override
    {
        sleeps.push_back(milliseconds);
        if (onSleep)
            onSleep(milliseconds);
    }
    LONGLONG FreeDiskMegabytes(const CString&) override
    {
        ++diskChecks;
        return freeMegabytes;
    }
    void CreateDdeServer(const char* service, const char* topic) override
    {
        calls.push_back(std::string("DDE server ") + service + "/" + topic);
    }
    void UpdateDdeServer() override {}
    void DeleteDdeServer() override { calls.push_back("delete DDE server"); }
    void BindOpcServerItems() override { calls.push_back("bind OPC server"); }
    void AddDataServerBlock(CStation&, CDbs& block) override
    {
        calls.push_back(std::string("data server block ") + block.BufferName.GetString());
    }
    void AddDdeClientVariable(CStation&, CPMaker& variable) override
    {
        calls.push_back(std::string("DDE item ") + variable.GetNameText());
    }
    void StepDdeClients() override {}
    BOOL HasDdeClient(CStation&) override { return FALSE; }
    void DeleteDdeClients() override { calls.push_back("delete DDE clients"); }
    void AddOpcGroup(CStation& station, CDbs&, const CString& name, float, DWORD rate) override
    {
        // Stations are remembered by address; HasOpcClient answers TRUE for those that were given
        // a group here. StopOpcClients only notes its call and leaves this set as it is.
        opcStations.insert(&station);
        calls.push_back(std::string("OPC group ") + name.GetString() + " " + std::to_string(rate));
    }
    BOOL HasOpcClient(CStation& station) override { return opcStations.count(&station) != 0; }
    void StopOpcClients() override { calls.push_back("stop OPC clients"); }
    int GetGraphWindowCount() override { return graphWindows; }
    BOOL IsGraphWindowActive(int) override { return TRUE; }
    int GetGraphStepCount(int) override { return graphSteps; }
    BOOL UpdateGraphSamples(int, RECT& drawing) override
    {
        drawing = RECT{0, 0, 10, 10};
        return TRUE;
    }
    void DrawGraphStep(int index, CDC&, int step) override
    {
        // Window and step share one number: window 2, step 3 gives 203. The pairs stay distinct
        // while steps are below 100.
        drawnSteps.push_back(index * 100 + step);
        if (onDrawStep)
            onDrawStep();
    }
    BOOL ReadDataFile(CKorvolibDoc& document) override
    {
        // The real reading where a test asks for it.
        return readRealDataFile ? RunServices::ReadDataFile(document) : dataFileRead;
    }
    void UpdateDataFile(CKorvolibDoc&, int) override { ++dataFileWrites; }
    void OpenCheckErrorWindow(CMainFrame&) override { ++errorWindows; }
    void ShowMessage(UINT id) override { messages.push_back(id); }

    std::vector<DWORD> sleeps;
    std::function<void(DWORD)> onSleep;
    std::function<void()> onDrawStep;
    std::vector<std::string> calls;
    std::set<CStation*> opcStations;
    std::vector<int> drawnSteps;
    std::vector<UINT> messages;
    LONGLONG freeMegabytes = 100000;
    int diskChecks = 0;
    int graphWindows = 0;
    int graphSteps = 0;
    int dataFileWrites = 0;
    int errorWindows = 0;
    BOOL dataFileRead = TRUE;
    bool readRealDataFile = false;
};

// Stands in for the recorder without writing a file. Opening or resuming a file raises start
// requests, which TakeFileStartRequests hands over once; the other methods note their calls or
// answer from fields the test sets.
class RecordingDayFile : public DayFileRecorder
{
public:
    // The time asked for is noted even when no file is found, and the outputs are then left
    // untouched. A found file has the same date and number whatever time is passed, and its day
    // and shift both end at foundDayEnd.
    BOOL FindDayFile(LONG now, int& year, int& month, int& day, int& number, DWORD& dayEnd,
                     DWORD& shiftEnd) override
    {
        findTimes.push_back(now);
        if (!dayFileFound)
            return FALSE;
        year = 2026;
        month = 11;
        day = 14;
        number = 1;
        dayEnd = foundDayEnd;
        shiftEnd = foundDayEnd;
        return TRUE;
    }
    // Leaves active alone, so a test that needs an active recorder sets that field itself.
    BOOL OpenDayFile(const CString& path, BOOL) override
    {
        opened.push_back(path.GetString());
        // A new file asks for a full record, and with the option for the active events again.
        fullRecordRequest = TRUE;
        reRecordRequest = reRecordEvents;
        return TRUE;
    }
    // Sets the caller's flags only to TRUE, so a request the caller already holds survives. Both
    // requests are then cleared, and a second call without a new opening or resuming adds nothing.
    void TakeFileStartRequests(BOOL& fullRecord, BOOL& reRecord) override
    {
        if (fullRecordRequest)
            fullRecord = TRUE;
        if (reRecordRequest)
            reRecord = TRUE;
        fullRecordRequest = reRecordRequest = FALSE;
    }
    void BuildArchiveLists(const DayFileRunContext& context) override { contexts.push_back(context); }
    BOOL IsActive() const override { return active; }
    CString GetFailureText() const override { return failureText; }
    // Failed attempts count too. Success asks for a full record but, unlike OpenDayFile, does not
    // ask for the active events again.
    BOOL ResumeDayFile() override
    {
        ++resumeAttempts;
        if (!resumable)
            return FALSE;
        active = TRUE;
        fullRecordRequest = TRUE;
        return TRUE;
    }
    void BeginChangeBlock() override { ++changeBlocks; }
    const CObArray& GetArchivedVariables() override { return archived; }
    const CObArray& GetFileArchivedVariables() override { return fileArchivedList; }
    void RecordValue(CPMaker& variable, int, BOOL queueDatabase, int, BOOL, BOOL) override
    {
        // values and queued grow together, so the same index in both describes one call.
        values.push_back(variable.GetNameText());
        queued.push_back(queueDatabase);
    }
    void RecordInvalid(CPMaker& variable, int) override { invalids.push_back(variable.GetNameText()); }
    void EndInvalidRun() override { ++invalidRunEnds; }
    void RecordEvent(CErrorMessage& definition, BOOL raised) override
    {
        events.push_back(std::string(definition.GetText(CErrorMessage::kTextName)) +
                         (raised ? " raised" : " again"));
    }
    BOOL IsFileArchiveDue(CPMaker& variable, DWORD) override
    {
        // Due by name, whatever the time. RecordFileArchive does not take the name out, so a
        // variable stays due until the test removes it.
        return fileArchiveDue.count(variable.GetNameText()) != 0;
    }
    void RecordFileArchive(CPMaker& variable) override { fileArchived.push_back(variable.GetNameText()); }
    // Notes the cycle time at the call, not the arguments.
    void PrintReportsAuto(int, int, int, int) override { printTimes.push_back(GetCurrentCycleTime()); }
    void WriteTimeMark(DWORD second) override { timeMarks.push_back(second); }
    void FlushFileArchive() override { ++fileArchiveFlushes; }
    void RecordDataFileEvent(BOOL read) override { dataFileEvents.push_back(read); }
    void RecordValueChange(CPMaker& variable, const char* comment) override
    {
        valueChanges.push_back(std::string(variable.GetNameText()) + ": " + comment);
    }

    std::vector<LONG> findTimes;
    std::vector<std::string> opened;
    std::vector<std::string> values;
    std::vector<std::string> invalids;
    std::vector<DWORD> timeMarks;
    std::vector<BOOL> dataFileEvents;
    std::vector<std::string> valueChanges;
    std::vector<BOOL> queued;
    std::vector<std::string> events;
    std::vector<std::string> fileArchived;
    std::vector<LONG> printTimes;
    std::vector<DayFileRunContext> contexts;
    std::set<std::string> fileArchiveDue;
    CObArray archived;
    CObArray fileArchivedList;
    int changeBlocks = 0;
    int invalidRunEnds = 0;
    int resumeAttempts = 0;
    BOOL active = FALSE;
    BOOL resumable = FALSE;
    CString failureText;
    BOOL reRecordEvents = TRUE;
    BOOL fullRecordRequest = FALSE;
    BOOL reRecordRequest = FALSE;
    int fileArchiveFlushes = 0;
    BOOL dayFileFound = FALSE;
    // The largest DWORD, so no second lies past the day's end unless a test sets an earlier one.
    DWORD foundDayEnd = 0xFFFFFFFF;
};

// 14 December 2026, 12:00:00 universal time.
constexpr LONGLONG kNoon = 1797249600LL;

class RunModeFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        StartFromFreshInstallation();
        std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
        // Answers each box with OK and keeps its text, so no test waits for a user.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            return IDOK;
        });
        LoadEnglishLanguageLibrary();
        // The calendar time is in milliseconds, hence the factor 1000; the tick count starts apart
        // from it at 100000.
        clock.Set(kNoon * 1000, 100000);
        SetClock(&clock);
        installedServices.emplace(&services);
        installedDayFile.emplace(&dayFile);
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProc;
        windowClass.lpszClassName = CMainFrame::kWindowClass;
        // A failed ASSERT leaves SetUp here, but GoogleTest still runs TearDown, which then finds
        // window null and does not touch frame.
        ASSERT_NE(::RegisterClass(&windowClass), 0);
        frame = new CMainFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Korvo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
        // The handle is kept apart from the frame because a test may close the window. TearDown
        // can then ask about the handle without using a frame pointer that may no longer be valid.
        window = frame->m_hWnd;
        document.SetDefaults();
    }
    void TearDown() override
    {
        if (::IsWindow(window))
            frame->DestroyWindow();
        // Handles messages still queued while the window class, the fakes and the clock are in
        // place.
        AfxPumpWaitingMessages();
        ::UnregisterClass(CMainFrame::kWindowClass, nullptr);
        // The fakes come out only after the frame is destroyed, so calls made during its closing
        // still reach them.
        installedServices.reset();
        installedDayFile.reset();
        SetClock(nullptr);
        // The hook captures this fixture and the clock is its member, so neither may stay
        // installed beyond the test.
        SetMessageBoxHook({});
    }

    // Run mode on as the start leaves it after the servers are connected.
    void Arm()
    {
        frame->m_runFlag = 1;
        frame->m_serverConnectPending = 0;
        frame->m_runCycleState = CMainFrame::kCycleScan;
        frame->m_sliceMs = 50;
        frame->m_sleepMs = 20;
        // Taken from the clock as it stands now: at the SetUp time, 1797249600000 ms gives second
        // 1797249600. A test wanting another start moves the clock before Arm.
        frame->m_runSecond = static_cast<DWORD>(clock.CalendarMilliseconds() / 1000);
    }
    // One slice; the state it ran in.
    LONG Slice()
    {
        // Read before the call, since OnRunCycle may move the frame to its next state.
        const LONG state = frame->m_runCycleState;
        frame->OnRunCycle();
        return state;
    }
    // Slices until the scan state begins a new cycle (at most 50).
    std::vector<LONG> Cycle()
    {
        std::vector<LONG> states;
        // The body runs before the test because a cycle starts in the scan state, which is also
        // the end condition. A result of 50 states can mean that the limit stopped the loop.
        do
        {
            states.push_back(Slice());
        } while (frame->m_runCycleState != CMainFrame::kCycleScan && states.size() < 50);
        return states;
    }
    void SetWallClock(LONGLONG seconds, int milliseconds = 0)
    {
        // The tick count advances by 1 however far the calendar jumps, forward or back: an hour's
        // leap right after SetUp takes ticks from 100000 to 100001.
        clock.Set(seconds * 1000 + milliseconds, clock.TickCount() + 1);
    }

    CWinApp app{"RunModeTest"};
    ManualClock clock;
    RecordingRunServices services;
    // Declared after the fake it installs, so it is destroyed first even if TearDown has not reset
    // it.
    std::optional<CSeam<RunServices>::CScoped> installedServices;
    RecordingDayFile dayFile;
    std::optional<CSeam<DayFileRecorder>::CScoped> installedDayFile;
    CMainFrame* frame = nullptr;
    HWND window = nullptr;
    CKorvolibDoc document;
    std::vector<std::string> boxes;
};
} // namespace korvo::test
