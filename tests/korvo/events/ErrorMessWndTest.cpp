// The alarm window, run offscreen from the English language library over its model: made
// hidden and shown by the first listed event, its lines drawn in the classes' colours with the
// waiting and state marks, the times and the explanation pane of the selected event, the
// buttons' enabling, acknowledging through the comment dialog while the run cycle keeps
// turning, the event groups dialog, the explanation, the variable's information, the show
// command, resizing, and the reminders on the window's timer.
#include "korvo/events/ErrorMessWnd.h"

#include "korvo/events/AlarmServices.h"
#include "korvo/events/EventOutput.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/RegistrySettings.h"
#include "lang/Resource.h"
#include "lang/ids/Events.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/base/Profile.h"
#include "platform/base/Time.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/PngPicture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace error_mess_wnd_test
{
using Strings = std::vector<std::string>;

// The main window: it counts the run-cycle commands that reach it and, while a dialog of the
// alarm window waits for the operator, lets the test's steps act.
class CFakeMainWindow : public CWnd
{
public:
    korvo::test::ModalSteps* steps = nullptr;
    int cycles = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) != ID_RUN_CYCLE)
            return CWnd::OnCommand(wParam, lParam);
        ++cycles;
        if (steps)
            steps->Poke();
        return TRUE;
    }
};

class FakeServices : public AlarmServices
{
public:
    void GetAlarmTexts(CStringArray& texts) const override
    {
        texts.RemoveAll();
        for (int row = 0; row < CErrorMessModel::kSoundCount; ++row)
            texts.Add(FormatString("row%d.wav", row));
    }
    void GetEventGroupNames(CStringArray& names) const override
    {
        names.RemoveAll();
        for (int group = 1; group <= 16; ++group)
            names.Add(FormatString("Area %d", group));
    }
    void SaveSettingsFile() override { ++saves; }
    BOOL HasEventDefinitions() const override { return definitions; }
    void ShowVariableInfo(CWnd* parent, CPMaker* variable) override
    {
        infos.push_back(variable ? variable->GetNameText() : "");
        parents.push_back(parent);
    }
    int saves = 0;
    BOOL definitions = TRUE;
    Strings infos;
    std::vector<CWnd*> parents;
};

class ErrorMessWndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sTime", ":");
        WriteProfileString("intl", "iTime", "1");
        BuildLocaleFormats();
        SetClock(&clock);
        SetCycleTimeMilliseconds(now * 1000);
        folders.m_archiveFile = SystemPath(korvo::test::NewTestFolder());
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.SetEventLinesSwitch(TRUE);
        state.SetEventFileSwitch(TRUE);
        state.m_explanationPane = TRUE;
        published.emplace(&output);
        ASSERT_TRUE(
            main.CreateEx(0, nullptr, "Korvo", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr));
        main.steps = &steps;
        window = std::make_unique<CErrorMessWnd>(&main, state);
        ASSERT_TRUE(::IsWindow(window->m_hWnd));
        AfxPumpWaitingMessages();
    }
    void TearDown() override
    {
        window.reset();
        main.DestroyWindow();
        published.reset();
        SetClock(nullptr);
    }

    CErrorMessage& Definition(const char* name, int eventClass, int kind = CErrorMessage::kKindRange)
    {
        auto definition = std::make_unique<CErrorMessage>();
        definition->SetText(CErrorMessage::kTextKey, name);
        definition->SetText(CErrorMessage::kTextMessage, (std::string(name) + " message").c_str());
        definition->m_kind = static_cast<BYTE>(kind);
        definition->m_flags = static_cast<BYTE>(1 | (eventClass << 2) | CErrorMessage::kFlagAcknowledge);
        definitions.push_back(std::move(definition));
        return *definitions.back();
    }

    void Click(int id)
    {
        ::SendMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(window->m_hWnd, id)));
    }
    CString Text(int id) const
    {
        CString text;
        window->GetDlgItemText(id, text);
        return text;
    }
    bool Enabled(int id) const { return ::IsWindowEnabled(::GetDlgItem(window->m_hWnd, id)) != FALSE; }
    bool Visible(int id) const { return ::IsWindowVisible(::GetDlgItem(window->m_hWnd, id)) != FALSE; }
    // A line as the user picks it.
    void ClickLine(int line, BOOL doubleClick = FALSE)
    {
        CRect item;
        ASSERT_NE(window->GetList().GetItemRect(line, &item), LB_ERR);
        ASSERT_TRUE(SimulateClick(window->GetList().m_hWnd, item.CenterPoint(), 0, doubleClick));
        AfxPumpWaitingMessages();
    }
    void Advance(int seconds)
    {
        clock.Advance(static_cast<ULONGLONG>(seconds) * 1000);
        SetCycleTimeMilliseconds(clock.CalendarMilliseconds());
    }
    // A control's rectangle in the window's client area.
    CRect RectOf(int id) const
    {
        CRect rect;
        ::GetWindowRect(::GetDlgItem(window->m_hWnd, id), &rect);
        window->ScreenToClient(&rect);
        return rect;
    }

    const LONGLONG now = CTime(2024, 3, 5, 14, 7, 9).GetTime();
    ManualClock clock{now * 1000};
    CRegistrySettings folders;
    CMainFrameState state;
    CEventOutput output{folders, state};
    std::optional<CSeam<CEventOutput>::CScoped> published;
    FakeServices services;
    CSeam<AlarmServices>::CScoped installed{&services};
    korvo::test::SoundRecorder sounds;
    korvo::test::LogCapture log;
    korvo::test::ModalSteps steps;
    CFakeMainWindow main;
    std::unique_ptr<CErrorMessWnd> window;
    std::vector<std::unique_ptr<CErrorMessage>> definitions;
};

TEST_F(ErrorMessWndTest, MadeHiddenAndShownByTheFirstListedEventAgainAfterHiding)
{
    EXPECT_EQ(CSeam<EventWindowLink>::Get(), &window->GetModel());
    EXPECT_FALSE(window->IsWindowVisible());
    state.SetHighestClassShown(2);
    CSeam<EventWindowLink>::Get()->AddEvent(Definition("HIDDEN", 3));
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(window->GetList().GetCount(), 0);
    CSeam<EventWindowLink>::Get()->AddEvent(Definition("LEVEL", 1));
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_TRUE(window->IsShown());
    ASSERT_EQ(window->GetList().GetCount(), 1);
    // Without a selection the first line is selected.
    EXPECT_EQ(window->GetList().GetCurSel(), 0);

    // Enter, Escape and the close box do nothing.
    ::SendMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ::SendMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ::SendMessage(window->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(window->m_hWnd));
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->GetModel().GetRecordCount(), 2);

    // Hidden by the operator; the show command may show it; the next listed event does.
    Click(CErrorMessWnd::kHideId);
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(window->IsShowCommandEnabled());
    services.definitions = FALSE;
    EXPECT_FALSE(window->IsShowCommandEnabled());
    services.definitions = TRUE;
    state.m_runFlag = 0;
    EXPECT_FALSE(window->IsShowCommandEnabled());
    state.m_runFlag = 1;
    CSeam<EventWindowLink>::Get()->AddEvent(Definition("PUMP", 2));
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_FALSE(window->IsShowCommandEnabled()); // shown already
    Click(CErrorMessWnd::kHideId);
    window->ShowAgain();
    EXPECT_TRUE(window->IsWindowVisible());

    // With "select the newest" checked a new event's line is selected.
    EXPECT_EQ(window->GetList().GetCurSel(), 0);
    window->CheckDlgButton(CErrorMessWnd::kSelectNewestId, BST_CHECKED);
    CSeam<EventWindowLink>::Get()->AddEvent(Definition("FAN", 1));
    EXPECT_EQ(window->GetList().GetCurSel(), 2);
}

// An event that comes while a modal box is open (it disables the main window) shows the window
// beneath the box, which stays active: the box blocks the menus and must stay in sight.
TEST_F(ErrorMessWndTest, AnEventShowsTheWindowBeneathAnOpenModalBox)
{
    CWnd box;
    ASSERT_TRUE(box.CreateEx(0, nullptr, "Data file", WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, main.m_hWnd,
                             nullptr));
    box.SetActiveWindow();
    main.EnableWindow(FALSE);
    AfxPumpWaitingMessages();
    CSeam<EventWindowLink>::Get()->AddEvent(Definition("LEVEL", 1));
    // (Looked at before the toolkit's next events: the offscreen toolkit of the tests activates
    // every window it shows, which a window manager does not do for one shown without it.)
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(::GetActiveWindow(), box.m_hWnd);
    // The stacking order from the top: the box, the alarm window, the main window.
    std::vector<HWND> order;
    for (HWND hwnd = ::GetTopWindow(nullptr); hwnd; hwnd = ::GetWindow(hwnd, GW_HWNDNEXT))
    {
        if (hwnd == box.m_hWnd || hwnd == window->m_hWnd || hwnd == main.m_hWnd)
            order.push_back(hwnd);
    }
    EXPECT_EQ(order, (std::vector<HWND>{box.m_hWnd, window->m_hWnd, main.m_hWnd}));

    // Without a modal box it comes up on top, as before.
    main.EnableWindow(TRUE);
    box.DestroyWindow();
    Click(CErrorMessWnd::kHideId);
    CSeam<EventWindowLink>::Get()->AddEvent(Definition("PUMP", 1));
    EXPECT_EQ(::GetTopWindow(nullptr), window->m_hWnd);
}

TEST_F(ErrorMessWndTest, LinesInTheClassColoursWithTheWaitingAndStateMarks)
{
    CErrorMessModel& model = window->GetModel();
    model.AddEvent(Definition("Boiler pressure high", 1));
    CErrorMessage& door = Definition("Door opened", 2, CErrorMessage::kKindChange);
    model.AddEvent(door);
    CErrorMessage& fan = Definition("Fan stopped", 3);
    model.AddEvent(fan);
    Advance(4);
    model.EndEvent(fan);
    ASSERT_TRUE(model.Acknowledge(model.GetRecord(2), ""));
    model.AddEvent(Definition("Tank level low", 2));
    CColorListBox& list = window->GetList();
    ASSERT_EQ(list.GetCount(), 4);
    ClickLine(1);
    list.SetFocus();
    EXPECT_GE(list.GetItemHeight(0), CColorListBox::kMinLineHeight);

    const std::string picture = korvo::test::SaveScreenshot(window->m_hWnd, "alarm_window.png");
    const korvo::test::PngPicture canvas(picture);
    ASSERT_FALSE(canvas.IsEmpty());
    const CRect listArea = RectOf(CErrorMessWnd::kListId);
    auto lineRect = [&](int line) {
        CRect item;
        list.GetItemRect(line, &item);
        item.OffsetRect(listArea.left, listArea.top);
        return item;
    };
    // Probes: the mark's pixels and where the base line runs.
    auto pixel = [&](int line, int x, int y) { return canvas.Pixel(lineRect(line).left + x, y); };
    const std::uint32_t red = 0xFF0000, blue = 0x0000FF, black = 0x000000, white = 0xFFFFFF, cyan = 0x00FFFF;
    const struct
    {
        int line;
        std::uint32_t colour;
        std::uint32_t background;
        const char* mark;
    } lines[] = {
        {0, red, white, "active"},
        {1, blue, cyan, "momentary"},
        {2, black, white, "ended"},
        {3, blue, white, "active"},
    };
    for (const auto& l : lines)
    {
        SCOPED_TRACE(l.line);
        const CRect rect = lineRect(l.line);
        const int base = rect.bottom - 4;
        const int high = rect.top + 3;
        EXPECT_EQ(pixel(l.line, 2, rect.top + 1), l.background);
        const std::string mark = l.mark;
        if (mark == "momentary")
        {
            EXPECT_EQ(pixel(l.line, 27, base), l.colour);
            EXPECT_EQ(pixel(l.line, 30, (base + high) / 2), l.colour);
            EXPECT_EQ(pixel(l.line, 33, high), l.colour);
            EXPECT_EQ(pixel(l.line, 33, base), l.background);
        }
        else if (mark == "active")
        {
            EXPECT_EQ(pixel(l.line, 25, base), l.colour);
            EXPECT_EQ(pixel(l.line, 29, high), l.colour);
            EXPECT_EQ(pixel(l.line, 29, base), l.background);
            EXPECT_EQ(pixel(l.line, 34, base), l.colour);
        }
        else
        {
            EXPECT_EQ(pixel(l.line, 29, base - 2), l.colour);
            EXPECT_EQ(pixel(l.line, 29, high), l.background);
            EXPECT_EQ(pixel(l.line, 34, base), l.colour);
        }
        // "!!!" in the class's colour while the event waits; the text from x = 40.
        bool exclamation = false;
        bool text = false;
        for (int y = rect.top; y < rect.bottom; ++y)
        {
            for (int x = 5; x < 20; ++x)
                exclamation = exclamation || pixel(l.line, x, y) == l.colour;
            for (int x = 40; x < 60; ++x)
                text = text || pixel(l.line, x, y) == l.colour;
        }
        EXPECT_EQ(exclamation, l.line != 2);
        EXPECT_TRUE(text);
    }
    // The focus rectangle of the line that has the focus: every other pixel of its frame.
    const CRect focused = lineRect(1);
    int dotted = 0;
    for (int x = focused.left + 60; x < focused.left + 80; ++x)
        dotted += canvas.Pixel(x, focused.top) != cyan ? 1 : 0;
    EXPECT_EQ(dotted, 10);
    EXPECT_EQ(canvas.Pixel(lineRect(0).left + 70, lineRect(0).top), white);
}

TEST_F(ErrorMessWndTest, TimesExplanationPaneAndButtonsOfTheSelectedEvent)
{
    CErrorMessModel& model = window->GetModel();
    // An empty list: five blanks in every time field.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Text(CErrorMessWnd::kRaiseTimeId + i), "     ");
        EXPECT_EQ(Text(CErrorMessWnd::kRaiseDateId + i), "     ");
    }
    EXPECT_FALSE(Enabled(CErrorMessWnd::kAcknowledgeId));
    EXPECT_FALSE(Enabled(CErrorMessWnd::kAcknowledgeAllId));
    EXPECT_TRUE(Enabled(CErrorMessWnd::kGroupsId));

    CErrorMessage& level = Definition("LEVEL", 1);
    level.SetText(CErrorMessage::kTextFurther, "Check the inflow valve.\r\nThen call the shift leader.");
    model.AddEvent(level);
    Advance(61);
    model.EndEvent(level);
    model.AddEvent(Definition("DOOR", 2, CErrorMessage::kKindChange));
    ClickLine(0);
    EXPECT_EQ(Text(CErrorMessWnd::kRaiseTimeId), "14:07:09");
    EXPECT_EQ(Text(CErrorMessWnd::kRaiseDateId), "5.3.2024");
    EXPECT_EQ(Text(CErrorMessWnd::kRaiseTimeId + 1), "14:08:10");
    EXPECT_EQ(Text(CErrorMessWnd::kRaiseTimeId + 2), "     ");
    EXPECT_EQ(Text(CErrorMessWnd::kExplanationId), "Check the inflow valve. ...");
    EXPECT_TRUE(Visible(CErrorMessWnd::kExplanationId));
    EXPECT_TRUE(Enabled(CErrorMessWnd::kAcknowledgeId));
    EXPECT_TRUE(Enabled(CErrorMessWnd::kExplainId));
    EXPECT_TRUE(Enabled(CErrorMessWnd::kAcknowledgeAllId));
    EXPECT_FALSE(Enabled(CErrorMessWnd::kRemoveFinishedId));
    EXPECT_TRUE(Enabled(CErrorMessWnd::kSilenceId)); // the sound table arms the reminders
    ClickLine(1);
    EXPECT_EQ(Text(CErrorMessWnd::kRaiseTimeId), "14:08:10");
    EXPECT_EQ(Text(CErrorMessWnd::kRaiseTimeId + 1), "     "); // momentary: no end
    EXPECT_EQ(Text(CErrorMessWnd::kExplanationId), "");
    EXPECT_FALSE(Enabled(CErrorMessWnd::kExplainId));

    // Without the right to work with alarms every button is disabled.
    state.m_accessLevel = 5;
    window->SendMessage(WM_COMMAND, MAKEWPARAM(CErrorMessWnd::kListId, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(window->GetList().m_hWnd));
    for (int id : {CErrorMessWnd::kAcknowledgeId, CErrorMessWnd::kAcknowledgeAllId, CErrorMessWnd::kSilenceId,
                   CErrorMessWnd::kGroupsId, CErrorMessWnd::kHideId, CErrorMessWnd::kClass1Id,
                   CErrorMessWnd::kSelectNewestId})
        EXPECT_FALSE(Enabled(id)) << id;
    // ...and what reaches the window anyway is refused.
    const int logged = log.Count();
    Click(CErrorMessWnd::kAcknowledgeId);
    Click(CErrorMessWnd::kSilenceId);
    Click(CErrorMessWnd::kClass1Id);
    EXPECT_EQ(log.Count() - logged, 3);
    EXPECT_FALSE(model.GetRecord(1)->m_acknowledged);
    EXPECT_EQ(state.GetHighestClassShown(), 3);
    EXPECT_EQ(window->GetCheckedRadioButton(CErrorMessWnd::kClass1Id, CErrorMessWnd::kClass1Id + 2),
              CErrorMessWnd::kClass1Id + 2);
}

// The time fields above the list show the same time as the list's lines, whole, in the
// regional clock's form: a 12-hour clock's "AM"/"PM" is not cut off (the field once showed
// "02:07:09" beside a line's "02:07:09 PM"). Each field's text fits its field.
TEST_F(ErrorMessWndTest, TheTimeFieldsShowTheRegionalTimeWholeAsTheLinesDo)
{
    for (const char* clock : {"0", "1"})
    {
        SCOPED_TRACE(clock);
        WriteProfileString("intl", "iTime", clock);
        BuildLocaleFormats();
        CErrorMessModel& model = window->GetModel();
        CErrorMessage& level = Definition("LEVEL", 1);
        model.AddEvent(level);
        model.EndEvent(level);
        ASSERT_TRUE(model.Acknowledge(model.GetRecord(model.GetRecordCount() - 1), ""));
        ClickLine(window->GetList().GetCount() - 1);
        const CString line = model.GetRecord(model.GetRecordCount() - 1)->m_text;
        const CString raised = Text(CErrorMessWnd::kRaiseTimeId);
        EXPECT_EQ(line.Left(raised.GetLength()), raised);
        EXPECT_EQ(line.Mid(raised.GetLength(), 3), " - ");
        EXPECT_EQ(raised.Find("PM") != -1, clock[0] == '0') << raised.GetString();
        for (int i = 0; i < 3; ++i)
        {
            for (int id : {CErrorMessWnd::kRaiseTimeId + i, CErrorMessWnd::kRaiseDateId + i})
            {
                CWnd* field = window->GetDlgItem(id);
                ASSERT_NE(field, nullptr);
                CClientDC dc(field);
                CFont* old = dc.SelectObject(field->GetFont());
                const SIZE extent = dc.GetTextExtent(Text(id));
                dc.SelectObject(old);
                CRect client;
                field->GetClientRect(&client);
                EXPECT_LE(extent.cx, client.Width()) << id << " " << Text(id).GetString();
            }
        }
    }
}

TEST_F(ErrorMessWndTest, AcknowledgingAsksTheCommentWhileTheRunCycleTurns)
{
    CErrorMessModel& model = window->GetModel();
    model.AddEvent(Definition("LEVEL", 1));
    model.AddEvent(Definition("DOOR", 2, CErrorMessage::kKindChange));
    ClickLine(0);
    CString shownEvent;
    steps.Add([&] {
        const HWND comment = ::GetActiveWindow();
        CString text;
        CWnd::FromHandle(comment)->GetDlgItemText(IDC_EVENT_COMMENT_EVENT, text);
        shownEvent = text;
        CWnd::FromHandle(comment)->SetDlgItemText(IDC_EVENT_COMMENT_TEXT, "Valve opened by hand");
        korvo::test::SaveScreenshot(comment, "event_comment.png");
        ::SendMessage(comment, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ClickLine(0, TRUE); // a double-click on a waiting line acknowledges it
    EXPECT_TRUE(steps.Done());
    EXPECT_GT(main.cycles, 0);
    EXPECT_EQ(shownEvent, "14:07:09 - LEVEL message");
    EXPECT_TRUE(model.GetRecord(0)->m_acknowledged);
    EXPECT_FALSE(Enabled(CErrorMessWnd::kAcknowledgeId));

    // Cancel acknowledges nothing; acknowledging all shows no event and takes every one.
    steps.Add([&] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    ClickLine(1);
    Click(CErrorMessWnd::kAcknowledgeId);
    EXPECT_FALSE(model.GetRecord(1)->m_acknowledged);
    bool eventShown = true;
    steps.Add([&] {
        const HWND comment = ::GetActiveWindow();
        eventShown = ::IsWindowVisible(::GetDlgItem(comment, IDC_EVENT_COMMENT_EVENT)) != FALSE;
        CWnd::FromHandle(comment)->SetDlgItemText(IDC_EVENT_COMMENT_TEXT, "All seen");
        ::SendMessage(comment, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Click(CErrorMessWnd::kAcknowledgeAllId);
    EXPECT_FALSE(eventShown);
    EXPECT_TRUE(model.GetRecord(1)->m_acknowledged);
    EXPECT_EQ(model.GetUnacknowledgedCount(), 0);
    EXPECT_NE(output.m_fileBuffer.Find("Valve opened by hand"), -1);
    EXPECT_NE(output.m_fileBuffer.Find("All seen"), -1);

    // A double-click on an acknowledged line shows its explanation, when it has one.
    definitions[0]->SetText(CErrorMessage::kTextFurther, "Line one\r\nLine two");
    CString explanation;
    steps.Add([&] {
        CWnd::FromHandle(::GetActiveWindow())->GetDlgItemText(IDC_EXPLANATION_TEXT, explanation);
        ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ClickLine(0, TRUE);
    EXPECT_EQ(explanation, "Line one\r\nLine two");
    EXPECT_TRUE(steps.Done());
}

TEST_F(ErrorMessWndTest, TheRecordAcknowledgedGoesWhileItsCommentIsAsked)
{
    state.SetRecordLimits(1, 1);
    CErrorMessModel& model = window->GetModel();
    model.AddEvent(Definition("OLD", 1));
    steps.Add([&] {
        // The run cycle raises another event meanwhile: above the hard limit the old one goes.
        model.AddEvent(Definition("NEW", 1));
        ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Click(CErrorMessWnd::kAcknowledgeId);
    ASSERT_EQ(model.GetRecordCount(), 1);
    EXPECT_FALSE(model.GetRecord(0)->m_acknowledged);
    CString caption;
    window->GetWindowText(caption);
    EXPECT_EQ(caption, "Alarms - 1 events removed before they were acknowledged or ended");
    EXPECT_TRUE(Enabled(CErrorMessWnd::kAcknowledgeAllId));
}

TEST_F(ErrorMessWndTest, FiltersByClassAndByTheGroupsDialog)
{
    CErrorMessModel& model = window->GetModel();
    model.AddEvent(Definition("ONE", 1));
    model.AddEvent(Definition("TWO", 2));
    CErrorMessage& three = Definition("THREE", 3);
    three.m_groupMask = 0x0004; // group 3
    model.AddEvent(three);
    ASSERT_EQ(window->GetList().GetCount(), 3);
    ClickLine(1);
    Click(CErrorMessWnd::kClass1Id + 1);
    EXPECT_EQ(state.GetHighestClassShown(), 2);
    EXPECT_EQ(window->GetList().GetCount(), 2);
    EXPECT_EQ(window->GetList().GetCurSel(), 1); // the selection is kept
    Click(CErrorMessWnd::kClass1Id + 2);
    EXPECT_EQ(window->GetList().GetCount(), 3);

    WORD shownMask = 0;
    steps.Add([&] {
        const HWND groups = ::GetActiveWindow();
        CListBox* list =
            static_cast<CListBox*>(CWnd::FromHandle(::GetDlgItem(groups, IDC_EVENT_GROUPS_LIST)));
        CString name;
        list->GetText(15, name);
        EXPECT_EQ(name, "Area 16");
        EXPECT_EQ(list->GetSelCount(), 16); // every group is shown at first
        ::SendMessage(groups, WM_COMMAND, MAKEWPARAM(IDC_EVENT_GROUPS_NONE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(groups, IDC_EVENT_GROUPS_NONE)));
        EXPECT_EQ(list->GetSelCount(), 0);
        // The user clicks the lines of groups 1 and 3.
        for (int line : {0, 2})
        {
            CRect item;
            list->GetItemRect(line, &item);
            SimulateClick(list->m_hWnd, item.CenterPoint());
        }
        shownMask = static_cast<WORD>(list->GetSelCount());
        korvo::test::SaveScreenshot(groups, "event_groups.png");
        ::SendMessage(groups, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    Click(CErrorMessWnd::kGroupsId);
    EXPECT_EQ(shownMask, 2);
    EXPECT_EQ(state.GetGroupFilterMask(), 0x0005);
    EXPECT_EQ(services.saves, 3);
    // Definitions of every group still show; the newest shown line is selected.
    EXPECT_EQ(window->GetList().GetCount(), 3);
    EXPECT_EQ(window->GetList().GetCurSel(), 2);
    three.m_groupMask = 0x0002;
    steps.Add([&] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    Click(CErrorMessWnd::kGroupsId);
    EXPECT_EQ(window->GetList().GetCount(), 2);
}

TEST_F(ErrorMessWndTest, ARightDoubleClickShowsTheVariableOfTheSelectedEvent)
{
    CPMaker variable;
    variable.SetText(kPMakerName, "TANK_LEVEL");
    CErrorMessage& level = Definition("LEVEL", 1);
    level.SetVariable(&variable);
    window->GetModel().AddEvent(level);
    window->GetModel().AddEvent(Definition("NO_VARIABLE", 1));
    ClickLine(0);
    window->SendMessage(WM_RBUTTONDBLCLK, 0, MAKELPARAM(20, 100));
    EXPECT_EQ(services.infos, (Strings{"TANK_LEVEL"}));
    EXPECT_EQ(services.parents, (std::vector<CWnd*>{window.get()}));
    // On a line of the list it reaches the window too; an event without a variable shows nothing.
    ClickLine(1);
    CRect item;
    window->GetList().GetItemRect(1, &item);
    window->GetList().SendMessage(WM_RBUTTONDBLCLK, 0,
                                  MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y));
    EXPECT_EQ(services.infos.size(), 1u);
}

TEST_F(ErrorMessWndTest, ResizingStretchesTheListAndThePaneWithinTheirMargins)
{
    CRect client;
    window->GetClientRect(&client);
    const CRect list = RectOf(CErrorMessWnd::kListId);
    const CRect pane = RectOf(CErrorMessWnd::kExplanationId);
    CRect frame;
    window->GetWindowRect(&frame);
    MINMAXINFO limits{};
    window->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, frame.Width());
    EXPECT_EQ(limits.ptMinTrackSize.y, frame.Height() / 2);

    window->SetWindowPos(nullptr, 0, 0, frame.Width() + 100, frame.Height() + 80, SWP_NOMOVE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    CRect grown;
    window->GetClientRect(&grown);
    const CRect list2 = RectOf(CErrorMessWnd::kListId);
    const CRect pane2 = RectOf(CErrorMessWnd::kExplanationId);
    EXPECT_EQ(list2.left, list.left);
    EXPECT_EQ(list2.top, list.top);
    EXPECT_EQ(grown.right - list2.right, client.right - list.right);
    EXPECT_EQ(pane2.Height(), pane.Height());
    EXPECT_EQ(grown.bottom - pane2.bottom, client.bottom - pane.bottom);
    EXPECT_EQ(pane2.top - list2.bottom, pane.top - list.bottom);

    // The pane switched off: hidden and disabled, the list takes its place.
    state.m_explanationPane = FALSE;
    window->SetWindowPos(nullptr, 0, 0, frame.Width() + 100, frame.Height() + 90, SWP_NOMOVE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    window->GetClientRect(&grown);
    EXPECT_FALSE(Visible(CErrorMessWnd::kExplanationId));
    EXPECT_FALSE(Enabled(CErrorMessWnd::kExplanationId));
    EXPECT_EQ(grown.bottom - RectOf(CErrorMessWnd::kListId).bottom, client.bottom - pane.bottom);
}

TEST_F(ErrorMessWndTest, TheTimerRepeatsTheReminderEveryPeriodAndFlashesWhileEventsWait)
{
    state.SetEventSoundsWord(CErrorMessModel::kSoundsOn | CErrorMessModel::kRepeatGeneral);
    state.SetReminderPeriod(5);
    window->GetModel().AddEvent(Definition("LEVEL", 1));
    sounds.Take();
    std::string heard;
    for (int second = 1; second <= 10; ++second)
    {
        clock.Advance(1000);
        AfxPumpWaitingMessages();
        const Strings now = sounds.Take();
        heard += now.empty() ? "." : now == Strings{"row33.wav"} ? "R" : "?";
    }
    EXPECT_EQ(heard, "....R....R");
}

// Run stop deletes the run's limit messages and a closed project its definitions; the window's
// timer, its list and its buttons go on reading its records (the address sanitizer watches).
TEST_F(ErrorMessWndTest, TheTimerAndTheListOutliveTheDefinitionsOfTheirRecords)
{
    CErrorMessModel& model = window->GetModel();
    CErrorMessage& level = Definition("LEVEL", 1);
    level.SetText(CErrorMessage::kTextFurther, "Check the inflow valve.");
    model.AddEvent(level);
    model.AddEvent(Definition("DOOR", 2, CErrorMessage::kKindChange));
    ClickLine(0);
    EXPECT_EQ(Text(CErrorMessWnd::kExplanationId), "Check the inflow valve.");
    Advance(5);
    state.m_runFlag = 0;
    definitions.clear();
    ASSERT_EQ(model.GetRecordCount(), 2);
    window->SendMessage(WM_TIMER, CErrorMessWnd::kReminderTimer, 0);
    window->GetList().UpdateWindow();
    AfxPumpWaitingMessages();
    EXPECT_EQ(Text(CErrorMessWnd::kExplanationId), "Check the inflow valve.");
    // The active one ended with its definition.
    EXPECT_EQ(Text(CErrorMessWnd::kRaiseTimeId + 1), "14:07:14");
    ClickLine(1);
    window->SendMessage(WM_TIMER, CErrorMessWnd::kReminderTimer, 0);
    EXPECT_EQ(Text(CErrorMessWnd::kExplanationId), "");

    // The next run acknowledges them and clears them away.
    state.m_runFlag = 1;
    ASSERT_TRUE(model.AcknowledgeAll(""));
    window->SendMessage(WM_TIMER, CErrorMessWnd::kReminderTimer, 0);
    Click(CErrorMessWnd::kRemoveFinishedId);
    EXPECT_EQ(model.GetRecordCount(), 0);
    EXPECT_EQ(window->GetList().GetCount(), 0);
    window->SendMessage(WM_TIMER, CErrorMessWnd::kReminderTimer, 0);
}

TEST_F(ErrorMessWndTest, DestroyingTheWindowDeletesTheRecordsAndLetsGoOfTheEventLink)
{
    window->GetModel().AddEvent(Definition("LEVEL", 1));
    window->DestroyWindow();
    EXPECT_EQ(window->GetModel().GetRecordCount(), 0);
    EXPECT_EQ(CSeam<EventWindowLink>::Get(), nullptr);
}
} // namespace error_mess_wnd_test
