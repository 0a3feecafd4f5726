// The second step: on the plant the first step saved, the engineer adds a station of computed
// values, writes the script that computes them in the script editor (first with a typing error the
// configuration check finds and the editor shows at its line), defines an alarm on a limit and an
// event with its own message, schedules the set point, makes the shift calendar from week
// templates and a recipe of two variants; the project is saved, and a fresh start of the program
// reads all of it back.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/app/RecipeCatalogue.h"
#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/EditorView.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/events/EventSettingDlg.h"
#include "korvo/events/MainGrList.h"
#include "korvo/events/MainGrPro.h"
#include "korvo/events/PMakerCalendarDlg.h"
#include "korvo/events/SecGrPro.h"
#include "korvo/events/ShiftCalendarDlg.h"
#include "korvo/events/ShiftTemplateDlg.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Root.h"
#include "korvo/model/ShiftCalendarFile.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/MessageDialog.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/tools/SelectParamDlg.h"
#include "korvo/util/EnterString.h"

#include "lang/Resource.h"
#include "lang/ids/Engineering.h"
#include "lang/ids/EventSettings.h"
#include "lang/ids/Events.h"
#include "lang/ids/ScriptEditor.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/engineering/StationSheetPageInput.h"
#include "tests/support/DialogSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvo::e2e
{
namespace
{
using test::DialogSteps;

// The computed values: an internal station whose variables only the script writes.
constexpr const char* kCalcStation = "PLANT_CALC";
constexpr const char* kCalcBlock = "CALC";
// The text chosen in the combo of systems; the station made with it must later report an internal
// description.
constexpr const char* kMemoryDescription = "_Memory";

// One row serves twice: its texts are typed into the sheet's pages, and the same texts are
// compared with the stored variable afterwards.
struct ComputedVariable
{
    const char* name;
    int valueType;
    const char* comment;
    const char* unit;
    // Kept as text because it is typed; the check turns it into a number with std::stof.
    const char* maximum;
};
// The steps hold references to these rows and run after the loop that queued them, so the rows
// must outlive the function that queues them. The first row is the one that gets pictured.
const ComputedVariable kComputed[] = {
    {"BALANCE", kValueFloat, "Peer tank inflow less outflow", "m3/h", "50"},
    {"LEVEL_PCT", kValueFloat, "Peer tank level in percent of its height", "%", "100"},
    {"PUMP_RUNS", kValueLong, "Script runs with the peer pump on", "", "1000000"},
};

// The script as the engineer first types it: the second line names the level wrongly.
constexpr const char* kMisspelt = "DDE_LEVL";
// TheScript puts this name in place of the misspelt one, and the first event is defined on the
// same variable.
constexpr const char* kLevelName = "DDE_LEVEL";
// The lines carry no breaks: the typing adds a carriage return to each, and the comparisons strip
// the breaks again.
const char* const kScriptLines[] = {
    "BALANCE = DDE_INFLOW - DDE_FLOW;",
    "LEVEL_PCT = DDE_LEVL * 10.0;",
    "PUMP_RUNS = PUMP_RUNS + DDE_PUMP;",
};
// Counted from 0, as LineOfPosition counts, so 1 is the second of the script lines.
constexpr int kErrorLine = 1;

// The events: an alarm on the high limit the first step gave the tank level, and an event of
// its own range and message on the computed balance.
struct EventEntry
{
    // Also the key by which CheckEvent finds the stored event, so no two rows may share a name.
    const char* name;
    const char* number; // the number the event is reported by
    const char* variable;
    // Added to IDC_EVENT_KIND_FIRST to find the button to click, so the ids of the kinds must
    // follow the values of these constants.
    int kind;
    // Counted from 1: class 3 is the control IDC_EVENT_CLASS_1 + 2.
    int eventClass;
    // The message: the variable's own text (its comment) when empty.
    const char* message;
    const char* explanation;
    // Limits come in pairs: CheckEvent looks at both as soon as the low one is not empty. With
    // both empty nothing is typed and nothing is compared.
    const char* low;
    const char* high;
    // The state wanted at the end. The step reads the check box first and clicks only when it
    // differs, so the dialog's default does not matter.
    bool acknowledge;
    bool archive;
};
// The two rows cover both branches: the first takes its message from the variable and has no
// limits of its own, the second brings a message and a range from -20 to 20. They stand on
// different variables, since the picture of each is named after its variable.
const EventEntry kEvents[] = {
    {"Tank level high", "101", kLevelName, CErrorMessage::kKindHi, 1, "",
     "Stop the peer pump and open the outlet valve.", "", "", true, true},
    {"Tank out of balance", "102", "BALANCE", CErrorMessage::kKindRange, 3,
     "Inflow and outflow of the peer tank differ by more than 20 m3/h", "", "-20", "20", false, true},
};

// ---- Driving the windows (as the first step drives them) ----

// What the configuration check found, one line each (its window lists them).
std::string CheckErrors()
{
    std::string all;
    for (int i = 0; i < GetCheckErrors().GetSize(); ++i)
        all += std::string(GetCheckErrors().m_texts[i].GetString()) + "\n";
    // Empty when the check found nothing; the text is only added to the output of a failed
    // expectation.
    return all;
}

// ---- The computed values' station ----

constexpr int kTypePage = 0;
// Tab positions within the set of pages a variable's node shows. The set changes with the selected
// node: position 0 is the type page on a variable but the station's own page on a station.
constexpr int kPhysicalPage = 3;

// Only queues steps; nothing is clicked until the caller gives the command that opens the sheet.
// The order is station, then block, then each variable, because every object is made from the page
// of its parent. Each step looks up the sheet and the station again by name instead of keeping
// pointers from an earlier step.
void AddTheComputedStation(DialogSteps& steps, WholeSystem& system)
{
    Add(steps, [&system] {
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        // The list of stations with its insert button belongs to the root node, so the root is
        // selected first. The macro matters: a fatal failure inside a helper only leaves that
        // helper, and without it the step would go on with the wrong page.
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, sheet->GetRoot()));
        CWnd* page = sheet->GetCurrentPage();
        ASSERT_EQ(page, &sheet->m_stEditPage);
        // Chosen before the insert button is pressed, as the new station is made for the system
        // the combo shows.
        ASSERT_NO_FATAL_FAILURE(ChooseInCombo(page, IDC_STATION_SYSTEMS, kMemoryDescription));
        system.Picture(sheet->m_hWnd, "sheet-station-list-memory",
                       "the station list of the plant's two stations with the internal memory chosen for "
                       "a third");
        // The button opens a modal name dialog. Clicked directly, it would hold this step until
        // that dialog closed, and the step that answers the dialog could never run.
        ClickLater(page, IDC_STATION_INSERT);
    });
    AnswerName(steps, system, kCalcStation);
    Add(steps, [] {
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        // Finding the station by name also proves that the name dialog's answer was taken.
        CStation* made = StationNamed(*sheet, kCalcStation);
        ASSERT_NE(made, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made));
        // Position 0 of a station's pages is the page with the button for a new data block.
        CWnd* page = ClickTab(*sheet, 0);
        ASSERT_EQ(page, &sheet->m_stationPage);
        ClickLater(page, IDC_STATION_NEW_DBS);
    });
    AnswerName(steps, system, kCalcBlock);
    // The loop runs while the steps are queued, not while the sheet is open. It adds, for each
    // variable, the click on the button, the answer to the name dialog and the filling of the
    // pages.
    for (const ComputedVariable& entry : kComputed)
    {
        Add(steps, [] {
            CStationSheet* sheet = Sheet();
            ASSERT_NE(sheet, nullptr);
            CStation* made = StationNamed(*sheet, kCalcStation);
            ASSERT_NE(made, nullptr);
            // The block made by the steps before must be the only one, so that index 0 below is
            // surely that block.
            ASSERT_EQ(made->GetDbsCount(), 1);
            // The button for a new variable is on the page of the block, and after a variable has
            // been filled in the tree stands on that variable; so the block is selected anew for
            // each one.
            ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made->GetDbs(0)));
            ClickLater(sheet->GetCurrentPage(), IDC_DBS_NEW_VARIABLE);
        });
        AnswerName(steps, system, entry.name);
        // The row can be captured by reference because it lies in a static array, not in the
        // loop's own storage.
        Add(steps, [&system, &entry] {
            CStationSheet* sheet = Sheet();
            ASSERT_NE(sheet, nullptr);
            CPMakerConf* variable = VariableNamed(*sheet, entry.name);
            ASSERT_NE(variable, nullptr) << entry.name;
            ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, variable));
            CWnd* page = ClickTab(*sheet, kTypePage);
            ASSERT_NE(page, nullptr);
            // Only float and long occur in the table; any other type would be taken for a long
            // here.
            const int valueButton = entry.valueType == kValueFloat ? IDC_PM_VALUE_FLOAT : IDC_PM_VALUE_LONG;
            if (page->IsDlgButtonChecked(valueButton) != BST_CHECKED)
            {
                ASSERT_NO_FATAL_FAILURE(Click(page, valueButton));
            }
            TypeOnPage(page, IDC_PM_COMMENT, entry.comment);
            // Comparing addresses works because the entry is a reference to the array element
            // itself, not a copy.
            if (&entry == &kComputed[0])
                system.Picture(sheet->m_hWnd, std::string("sheet-variable-") + entry.name + "-type",
                               std::string("the type page of the computed ") + entry.name +
                                   " (float value of the internal memory)");
            // Another tab shows another page window, so the pointer has to be replaced before the
            // next fields are typed.
            page = ClickTab(*sheet, kPhysicalPage);
            TypeOnPage(page, IDC_PM_MAX_ENGINEER, entry.maximum);
            // PUMP_RUNS has an empty unit; TypeOnPage types nothing then, and the check expects
            // the stored unit to be empty too.
            TypeOnPage(page, IDC_PM_PHYSICAL_UNIT, entry.unit);
        });
    }
}

// Looks at the project's objects and at no window, so it serves both right after the sheet was
// closed and after the project was read from its file by a fresh start.
void CheckTheComputedStation(CKorvolibDoc& project)
{
    const CProjectContent& content = project.Content();
    const CStation* station = nullptr;
    for (int i = 0; i < content.m_stations.GetSize(); ++i)
    {
        const auto* each = static_cast<const CStation*>(content.m_stations.GetAt(i));
        if (each->StationName == kCalcStation)
            station = each;
    }
    // Fatal, unlike the expectations further down, because the pointer is used from the next line
    // on.
    ASSERT_NE(station, nullptr) << kCalcStation;
    ASSERT_NE(station->GetDescription(), nullptr);
    EXPECT_TRUE(station->GetDescription()->IsInternal());
    ASSERT_EQ(station->GetDbsCount(), 1);
    const CDbs* dbs = station->GetDbs(0);
    EXPECT_EQ(dbs->BufferName, kCalcBlock);
    // The exact count, together with the owner compared for each name below, shows that the block
    // holds these variables and no others.
    ASSERT_EQ(dbs->GetVariableCount(), static_cast<int>(std::size(kComputed)));
    for (const ComputedVariable& entry : kComputed)
    {
        SCOPED_TRACE(entry.name);
        // The search goes over the whole project by name; the owner then ties the variable to the
        // block.
        const CPMaker* variable = project.FindPMakerByName(entry.name);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->GetOwner(), dbs);
        EXPECT_EQ(variable->GetValueType(), entry.valueType);
        EXPECT_STREQ(variable->GetText(kTextComment), entry.comment);
        EXPECT_STREQ(variable->GetText(kPhysicalUnit), entry.unit);
        // The limit is read by the accessor that fits the variable's type. The long maximum of
        // 1000000 loses nothing as a float, which holds every whole number up to 16777216 exactly.
        const float maximum = variable->IsFloatType() ? variable->MaxEngineer.Float()
                                                      : static_cast<float>(variable->MaxEngineer.Long());
        EXPECT_FLOAT_EQ(maximum, std::stof(entry.maximum));
    }
}

void AddTheComputedValues(WholeSystem& system)
{
    DialogSteps steps;
    AddUntil(steps, [] { return Sheet() != nullptr; });
    AddTheComputedStation(steps, system);
    Add(steps, [&] {
        CStationSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        CStation* made = StationNamed(*sheet, kCalcStation);
        ASSERT_NE(made, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, made->GetDbs(0)));
        system.Picture(sheet->m_hWnd, "sheet-block-CALC",
                       "the data block CALC of the internal station PLANT_CALC with its three computed "
                       "variables");
        // The OK button sits on the sheet's panel, not on the current page. Leaving with OK keeps
        // the new station, which the check after the command then looks for.
        Click(sheet->m_pPanel, IDOK);
    });
    system.Command(ID_CONFIG_STATIONS);
    // Asked before anything else: a step that failed cancels the sheet, and this message tells
    // that case from a sheet that ran through but stored something wrong.
    ASSERT_TRUE(steps.Done()) << "the station sheet did not take all its steps";
    ASSERT_EQ(Sheet(), nullptr) << "the station sheet is still open";
    ASSERT_NO_FATAL_FAILURE(CheckTheComputedStation(*system.Project()));
}

// ---- The script ----

// Characters typed into the editor as the keyboard gives them, no modifier held.
void TypeIntoEditor(CEditorFrame& editor, const std::string& text)
{
    // All keys up, so that a Ctrl or Shift left pressed by earlier simulated input does not turn
    // the characters into shortcuts.
    const BYTE keys[256] = {};
    ::SetKeyboardState(keys);
    for (char c : text)
        editor.GetEditorView()->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
    // Lets the editor finish whatever the characters posted before the caller reads its text or
    // sends the next command.
    AfxPumpWaitingMessages();
}

// The line (from 0) of a position of the editor: every line break is one position there.
int LineOfPosition(const std::u16string& text, long position)
{
    // A position past the end is cut to the end, so the iterator stays within the text.
    const auto end = text.begin() + std::min<long>(position, static_cast<long>(text.size()));
    return static_cast<int>(
        std::count_if(text.begin(), end, [](char16_t c) { return c == u'\n' || c == u'\r'; }));
}

// Lets the script be compared whichever way its line breaks are stored. Everything else, blanks
// included, has to match exactly.
std::string WithoutBreaks(const CString& text)
{
    std::string flat;
    for (const char* c = text.GetString(); *c; ++c)
        if (*c != '\r' && *c != '\n')
            flat += *c;
    return flat;
}

// The expected script in the form WithoutBreaks returns, all lines joined. With false, the second
// line becomes "LEVEL_PCT = DDE_LEVEL * 10.0;" and the other two stay as they are.
std::string TheScript(bool misspelt)
{
    std::string script;
    for (const char* line : kScriptLines)
    {
        std::string text = line;
        // Replaces one occurrence in a line, which is enough as the wrong name stands only once in
        // the script.
        if (!misspelt)
            if (const auto at = text.find(kMisspelt); at != std::string::npos)
                text.replace(at, std::string(kMisspelt).size(), kLevelName);
        script += text;
    }
    return script;
}

// The editor is no modal dialog: the command returns while it stays open, so it is driven here
// line by line without queued steps. The course is type, save, check with an error, correct, save,
// check without error, close.
void WriteTheScript(WholeSystem& system)
{
    CKorvolibDoc* project = system.Project();
    ASSERT_NE(project, nullptr);
    // The script must start empty, since the comparisons further down expect the typed lines and
    // nothing else.
    EXPECT_TRUE(project->Content().m_scriptText.IsEmpty());
    system.Command(CMainFrame::kCmdScriptModules);
    CEditorFrame* editor = system.Frame()->GetScriptEditor();
    ASSERT_NE(editor, nullptr) << "the script command opened no editor";
    CEditorView* view = editor->GetEditorView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->ReadText().empty());
    system.Picture(editor->m_hWnd, "script-editor-empty",
                   "the script editor on the new plant's empty script");

    // The carriage return is the character the Enter key gives. The last line gets one too, so the
    // script ends with a break.
    for (const char* line : kScriptLines)
        TypeIntoEditor(*editor, std::string(line) + "\r");
    // This brings the editor's text into the project in memory and marks the project as modified.
    // The project file is written only later, by the Save command of the read-back.
    editor->SendMessage(WM_COMMAND, ID_SCRIPT_SAVE_PROJECT, 0);
    system.Settle();
    EXPECT_EQ(WithoutBreaks(project->Content().m_scriptText), TheScript(true));
    EXPECT_TRUE(project->IsModified());
    system.Picture(editor->m_hWnd, "script-editor-typed",
                   "the script editor with the three lines typed, the second naming DDE_LEVL");

    // The configuration check compiles the script and opens the editor at what it refused.
    system.TakeBoxes();
    // The boxes seen so far were taken just before, so the single box counted below can only come
    // from this check.
    system.Command(CMainFrame::kCmdCheckConfiguration);
    system.Settle();
    const std::vector<std::string> boxes = system.TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "the failed compilation showed no message";
    EXPECT_NE(boxes[0].find(kMisspelt), std::string::npos) << boxes[0];
    // The check has to use the editor that is already open. The view fetched at the start is used
    // again below and would otherwise belong to another window.
    ASSERT_EQ(system.Frame()->GetScriptEditor(), editor);
    long start = 0;
    long end = 0;
    view->GetRichEditCtrl().GetSel(start, end);
    const std::u16string& shown = view->ReadText();
    EXPECT_EQ(LineOfPosition(shown, start), kErrorLine) << "the error was shown at position " << start;
    // The name must really be selected, not just have the caret in front of it.
    EXPECT_LT(start, end);
    system.Picture(editor->m_hWnd, "script-editor-error",
                   "the script editor after the check: the refused name on the second line selected (the "
                   "message box said: " +
                       boxes[0] + ")");

    // The engineer types the name right over the wrong one.
    const std::u16string misspelt(kMisspelt, kMisspelt + std::string(kMisspelt).size());
    // The place is searched in the text rather than taken from the selection, so the correction
    // does not depend on exactly which characters the check selected.
    const size_t at = shown.find(misspelt);
    ASSERT_NE(at, std::u16string::npos);
    // Selected text is replaced by the first character typed. For the eight characters of the
    // wrong name this is the range from 45 to 53.
    view->SelectFrom(static_cast<long>(at), static_cast<long>(at + misspelt.size()));
    TypeIntoEditor(*editor, kLevelName);
    editor->SendMessage(WM_COMMAND, ID_SCRIPT_SAVE_PROJECT, 0);
    system.Settle();
    EXPECT_EQ(WithoutBreaks(project->Content().m_scriptText), TheScript(false));
    system.Command(CMainFrame::kCmdCheckConfiguration);
    system.Settle();
    // A check that passes leaves one box, "OK". When it does not, the compiler's text and the list
    // of errors are printed with the failure.
    EXPECT_EQ(system.TakeBoxes(), std::vector<std::string>{"OK"})
        << system.Frame()->m_scriptErrorText.GetString() << CheckErrors();
    EXPECT_EQ(system.Frame()->m_scriptsCompiled, 1);
    system.Picture(editor->m_hWnd, "script-editor-fixed",
                   "the script editor with the corrected script, "
                   "which the configuration check passed");
    // The frame forgets the editor when it closes, so neither the editor nor its view may be used
    // from here on.
    editor->SendMessage(WM_COMMAND, ID_SCRIPT_CLOSE_EDITOR, 0);
    system.Settle();
    EXPECT_EQ(system.Frame()->GetScriptEditor(), nullptr) << "the script editor did not close";
}

// ---- The events ----

CEventSettingDlg* EventDialog()
{
    // Null while another window is on top, such as the variable chooser or the name dialog. That
    // makes it fit both as the condition of a wait and as a check that a dialog has closed.
    return dynamic_cast<CEventSettingDlg*>(ActiveWindow());
}

// Queues the steps of one event: the new button, the choice of the variable, the name, then the
// fields. The row is kept by reference and must outlive the steps, while the picture flag is
// copied.
void AddEvent(DialogSteps& steps, WholeSystem& system, const EventEntry& entry, bool pictured)
{
    Add(steps, [] { ClickLater(EventDialog(), IDC_EVENT_NEW); });
    AddUntil(steps, [] { return dynamic_cast<CSelectParamDlg*>(ActiveWindow()) != nullptr; });
    Add(steps, [&system, &entry, pictured] {
        auto* chooser = dynamic_cast<CSelectParamDlg*>(ActiveWindow());
        ASSERT_NE(chooser, nullptr);
        Type(chooser, IDC_VARIABLE_SEARCH, entry.variable, IDC_VARIABLE_LIST);
        // An edit tells its parent of changed text with this notification. It is sent here so that
        // the chooser searches for the name before OK takes the entry found.
        test::SendControlCommand(*chooser, IDC_VARIABLE_SEARCH, EN_CHANGE);
        if (pictured)
            system.Picture(chooser->m_hWnd, "event-variable-chooser",
                           std::string("the variable chooser of a new event with ") + entry.variable +
                               " found by its name");
        Click(chooser, IDOK);
    });
    // An empty picture name asks for no picture. The strings are handed over by value, since the
    // dialog appears long after this call has returned.
    AnswerName(steps, system, entry.name, pictured ? "event-name" : "",
               std::string("the name of the new event: ") + entry.name);
    Add(steps, [&system, &entry] {
        CEventSettingDlg* dialog = EventDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->GetCurrent(), nullptr);
        // The new event has to be the current one; otherwise the fields typed below would
        // overwrite the definition of another event.
        ASSERT_STREQ(dialog->GetCurrent()->GetText(CErrorMessage::kTextKey), entry.name);
        Type(dialog, IDC_EVENT_NUMBER, entry.number, IDC_EVENT_LIST);
        ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_EVENT_KIND_FIRST + entry.kind));
        ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_EVENT_CLASS_1 + entry.eventClass - 1));
        // The box should be ticked exactly when the row has no message of its own, and it is
        // clicked only when it is not yet so. For the second event, which has a message, a ticked
        // box is unticked. This comes before the message is typed because the box decides where
        // the text comes from.
        if ((*entry.message == '\0') != test::IsItemChecked(*dialog, IDC_EVENT_TEXT_FROM_VARIABLE))
        {
            ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_EVENT_TEXT_FROM_VARIABLE));
        }
        if (*entry.message)
            Type(dialog, IDC_EVENT_MESSAGE, entry.message, IDC_EVENT_LIST);
        if (*entry.explanation)
            Type(dialog, IDC_EVENT_EXPLANATION, entry.explanation, IDC_EVENT_LIST);
        // Empty limits are left untouched instead of being cleared, so the first event keeps
        // whatever the dialog gave it.
        if (*entry.low)
            Type(dialog, IDC_EVENT_LOW_LIMIT, entry.low, IDC_EVENT_LIST);
        if (*entry.high)
            Type(dialog, IDC_EVENT_HIGH_LIMIT, entry.high, IDC_EVENT_LIST);
        if (entry.acknowledge != test::IsItemChecked(*dialog, IDC_EVENT_ACKNOWLEDGE))
        {
            ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_EVENT_ACKNOWLEDGE));
        }
        if (entry.archive != test::IsItemChecked(*dialog, IDC_EVENT_ARCHIVE))
        {
            ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_EVENT_ARCHIVE));
        }
        system.Picture(dialog->m_hWnd, std::string("events-") + entry.variable,
                       std::string("the event definitions with \"") + entry.name + "\" on " + entry.variable);
    });
}

// Works on the project alone, so the same check runs after the dialog has closed and again on the
// reopened project.
void CheckEvent(const CKorvolibDoc& project, const EventEntry& entry)
{
    SCOPED_TRACE(entry.name);
    const CObArray& events = project.Content().m_events;
    const CErrorMessage* found = nullptr;
    for (int i = 0; i < events.GetSize(); ++i)
    {
        const auto* each = static_cast<const CErrorMessage*>(events.GetAt(i));
        if (std::string(each->GetText(CErrorMessage::kTextKey)) == entry.name)
            found = each;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->GetText(CErrorMessage::kTextName), entry.variable);
    // Despite the member's name, what is compared here is the number typed for the event, such as
    // 101.
    EXPECT_EQ(found->m_variableId, std::stoul(entry.number));
    EXPECT_EQ(found->m_kind, entry.kind);
    EXPECT_EQ(found->GetEventClass(), entry.eventClass);
    EXPECT_EQ((found->m_flags & CErrorMessage::kFlagTextFromVariable) != 0, *entry.message == '\0');
    // With the text taken from the variable only the flag above counts, and the stored message is
    // not compared.
    if (*entry.message)
    {
        EXPECT_STREQ(found->GetText(CErrorMessage::kTextMessage), entry.message);
    }
    EXPECT_STREQ(found->GetText(CErrorMessage::kTextFurther), entry.explanation);
    EXPECT_EQ((found->m_flags & CErrorMessage::kFlagAcknowledge) != 0, entry.acknowledge);
    EXPECT_EQ((found->m_flags & CErrorMessage::kFlagArchive) != 0, entry.archive);
    if (*entry.low)
    {
        // The limits below are read as floats, which is right only for an event on a float
        // variable; the type is therefore compared first.
        EXPECT_EQ(found->GetValueType(), 2) << "the balance is a float";
        EXPECT_FLOAT_EQ(found->m_rangeLow.Float(), std::stof(entry.low));
        EXPECT_FLOAT_EQ(found->m_rangeHigh.Float(), std::stof(entry.high));
    }
}

// One session of the modal dialog: all steps are queued, the command runs them, and only after OK
// are the events looked up in the project.
void DefineTheEvents(WholeSystem& system)
{
    DialogSteps steps;
    AddUntil(steps, [] { return EventDialog() != nullptr; });
    Add(steps, [&] {
        CEventSettingDlg* dialog = EventDialog();
        EXPECT_EQ(dialog->GetDefinitions().GetSize(), 0);
        system.Picture(dialog->m_hWnd, "events-empty", "the event definitions of the plant: none yet");
    });
    bool pictured = true;
    for (const EventEntry& entry : kEvents)
    {
        // The flag is passed by value, so setting it to false afterwards affects the events still
        // to be queued and not the steps already waiting.
        AddEvent(steps, system, entry, pictured);
        pictured = false;
    }
    Add(steps, [] {
        CEventSettingDlg* dialog = EventDialog();
        ASSERT_NE(dialog, nullptr);
        // Counted before OK, to show that the dialog lists the new events and not only that the
        // project stores them.
        EXPECT_EQ(static_cast<CListBox*>(dialog->GetDlgItem(IDC_EVENT_LIST))->GetCount(),
                  static_cast<int>(std::size(kEvents)));
        Click(dialog, IDOK);
    });
    system.Command(CMainFrame::kCmdEventDefinitions);
    ASSERT_TRUE(steps.Done()) << "the event definitions did not take all their steps";
    ASSERT_EQ(EventDialog(), nullptr) << "the event definitions are still open";
    for (const EventEntry& entry : kEvents)
        CheckEvent(*system.Project(), entry);
}

// ---- The schedule ----

// The peer's inflow set point: 30 m3/h and 36 m3/h by turns, each for an hour.
constexpr const char* kScheduledVariable = "DDE_SETPOINT";
constexpr const char* kSchedulePeriod = "1:00:00";
// Two values parted by a slash; the text is typed and later read back in this same form.
constexpr const char* kScheduleValues = "30/36";
// Column positions of the item list. Period, value and hardness have the same positions in the row
// where a new item is typed.
constexpr int kScheduleColumnName = 0;
constexpr int kScheduleColumnEnable = 5;
constexpr int kScheduleColumnType = 6;
constexpr int kScheduleColumnHardness = 7;
// The variable allows no operator schedules: the operator may change nothing of the item.
constexpr const char* kScheduleHardness = "Fixed";
constexpr int kScheduleColumnPeriod = 9;
constexpr int kScheduleColumnValue = 11;

// Asks the program's own calendars and not the dialog, so it also works after a fresh start before
// any dialog is open. The vector holds plain pointers, and nothing here deletes the items.
std::vector<CPMCalendarItem*> ProgramScheduleItems()
{
    std::vector<CPMCalendarItem*> items;
    GetPMCalendars().CollectByHardness(items, CPMCalendarItemSetArray::kAllHardness);
    return items;
}

void CheckTheSchedule()
{
    const std::vector<CPMCalendarItem*> items = ProgramScheduleItems();
    ASSERT_EQ(items.size(), 1u);
    // The item must be linked to its variable's name; the next line reads through this pointer.
    ASSERT_NE(items[0]->m_pName, nullptr);
    EXPECT_EQ(items[0]->m_pName->m_strName, kScheduledVariable);
    EXPECT_EQ(items[0]->GetValuesText(), kScheduleValues);
    // This is the stored value behind the text "Fixed" that was typed into the row and that the
    // list shows.
    EXPECT_EQ(items[0]->m_nHardness, CPMCalendarItem::kHardnessNone);
    EXPECT_EQ(items[0]->m_nType, CPMCalendarItem::kPeriodic);
    EXPECT_EQ(items[0]->m_bEnable, 1);
}

// The scheduling dialog is not modal: the command returns with the dialog open, and it is driven
// directly, without queued steps.
void ScheduleTheSetPoint(WholeSystem& system)
{
    system.Command(CMainFrame::kCmdScheduleDialog);
    CPMakerCalendarDlg* dialog = system.Frame()->GetScheduleDialog();
    ASSERT_NE(dialog, nullptr) << "the schedule command opened no dialog";
    ASSERT_TRUE(dialog->IsWindowVisible());
    // The qualified call asks the base list control for its count, whatever the derived list
    // declares under the same name.
    EXPECT_EQ(dialog->m_items.CListCtrl::GetItemCount(), 0);
    // Every edit is applied and stored at once.
    EXPECT_TRUE(test::IsItemChecked(*dialog, IDC_SCHEDULE_AUTO_APPLY));
    system.Picture(dialog->m_hWnd, "schedules-empty", "the scheduling dialog of the plant: no item yet");

    // The variable chosen in the list, the new item's period and values typed into its row.
    ASSERT_GE(dialog->m_variables.SelectByName(kScheduledVariable, TRUE), 0);
    // The choice above was made by a call, so the dialog is told of it with a command. The lines
    // below make sure it took the variable as current before the row is filled in.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_VARIABLES, 1), 0);
    ASSERT_NE(dialog->GetCurrentVariable(), nullptr);
    EXPECT_STREQ(dialog->GetCurrentVariable()->GetNameText(), kScheduledVariable);
    // The row is filled before the button is pressed, as the new item is made from what the row
    // holds.
    EXPECT_TRUE(dialog->m_editRow.SetCellText(0, kScheduleColumnPeriod, kSchedulePeriod, 0));
    EXPECT_TRUE(dialog->m_editRow.SetCellText(0, kScheduleColumnValue, kScheduleValues, 0));
    EXPECT_TRUE(dialog->m_editRow.SetCellText(0, kScheduleColumnHardness, kScheduleHardness, 0));
    ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_SCHEDULE_NEW));
    system.Settle();
    ASSERT_EQ(dialog->m_items.CListCtrl::GetItemCount(), 1);
    EXPECT_EQ(dialog->m_items.GetItemText(0, kScheduleColumnName), kScheduledVariable);
    // No type was typed; the item has to come out as periodic by itself, which CheckTheSchedule
    // confirms on the stored item.
    EXPECT_EQ(dialog->m_items.GetItemText(0, kScheduleColumnType), "Periodic");
    EXPECT_EQ(dialog->m_items.GetItemText(0, kScheduleColumnHardness), kScheduleHardness);
    EXPECT_EQ(dialog->m_items.GetItemText(0, kScheduleColumnPeriod), kSchedulePeriod);
    EXPECT_EQ(dialog->m_items.GetItemText(0, kScheduleColumnValue), kScheduleValues);
    // A new item starts disabled; the engineer enables it.
    EXPECT_EQ(dialog->m_items.GetItemText(0, kScheduleColumnEnable), "No");
    // The enable button works on the selected item, so the new row is selected first.
    dialog->m_items.SelectSingleItem(0);
    ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_SCHEDULE_ENABLE));
    EXPECT_EQ(dialog->m_items.GetItemText(0, kScheduleColumnEnable), "Yes");
    system.Picture(dialog->m_hWnd, "schedules-set-point",
                   std::string("the scheduling dialog with the enabled, fixed hourly item of ") +
                       kScheduledVariable + ": " + kScheduleValues);
    // Checked while the dialog is still open: with automatic applying the item has to be stored
    // already, without the OK below.
    ASSERT_NO_FATAL_FAILURE(CheckTheSchedule());
    ASSERT_NO_FATAL_FAILURE(Click(dialog, IDOK));
    // OK only hides the dialog; the object is still there to be asked.
    EXPECT_FALSE(dialog->IsWindowVisible());
}

// ---- The shift calendar ----

// Monday to Friday two twelve-hour shifts from 06:00, Saturday one of eight hours, Sunday none.
constexpr SHORT kShiftStart = 6 * 60;
// Times are minutes from midnight. The first shift starts at 360 and lasts 720, so the second
// starts at 1080, which is 18:00, and runs until 06:00 of the next day.
constexpr SHORT kLongShift = 12 * 60;
constexpr SHORT kSaturdayShift = 8 * 60;

// Types into a field of a dialog and leaves it.
void TypeAndLeave(CWnd* dialog, int id, const char* text)
{
    ASSERT_TRUE(test::IsItemEnabled(*dialog, id)) << id;
    test::TypeAndLeave(*dialog, id, text);
    // The dialog's reaction to leaving the field must be through before the next field is typed,
    // since it may change that field.
    AfxPumpWaitingMessages();
}

// The radio of a weekday (0 Sunday .. 6 Saturday) in the user's week.
int WeekdayRadio(CWnd* dialog, int weekday)
{
    // The caption of the first radio tells which day the week starts with.
    const bool mondayFirst = test::ItemText(*dialog, IDC_SHIFT_WEEKDAY_FIRST) == "Mo";
    // With Monday first, Monday (1) gives offset 0, Saturday (6) gives 5 and Sunday (0) gives 6.
    // Otherwise the offset is the weekday itself.
    return IDC_SHIFT_WEEKDAY_FIRST + (mondayFirst ? (weekday + 6) % 7 : weekday);
}

// Sunday is left out and keeps its count of zero, which CheckTheWeek expects.
void FillTheWeekTemplates(WholeSystem& system, CWnd* dialog, bool pictured)
{
    // Saturday first: a day that gets its first shift starts it at midnight until its start is
    // typed, which would cut Friday's night shift there.
    for (const int weekday : {6, 1, 2, 3, 4, 5})
    {
        // The fields for count, start and length show the day picked here, so the radio comes
        // before any typing.
        ASSERT_NO_FATAL_FAILURE(Click(dialog, WeekdayRadio(dialog, weekday)));
        const bool saturday = weekday == 6;
        // The count comes first, because the fields of a shift are used only once the day has that
        // shift.
        TypeAndLeave(dialog, IDC_SHIFT_COUNT, saturday ? "1" : "2");
        TypeAndLeave(dialog, IDC_SHIFT_START_FIRST, "6:00");
        TypeAndLeave(dialog, IDC_SHIFT_LENGTH_FIRST, saturday ? "8:00" : "12:00");
        // Only the second length is typed and no second start: that shift has to follow the first
        // one by itself, at 18:00.
        if (!saturday)
            TypeAndLeave(dialog, IDC_SHIFT_LENGTH_FIRST + 1, "12:00");
    }
    ASSERT_NO_FATAL_FAILURE(Click(dialog, WeekdayRadio(dialog, 1)));
    if (pictured)
        system.Picture(dialog->m_hWnd, "shift-week-monday",
                       "the week templates on Monday: two twelve-hour shifts from 06:00");
}

// The days are indexed from 0 for Sunday to 6 for Saturday, whatever order the radios of the
// dialog have.
void CheckTheWeek(const ShiftWeek& week)
{
    EXPECT_EQ(week[0].count, 0);
    for (int weekday = 1; weekday <= 5; ++weekday)
    {
        SCOPED_TRACE(weekday);
        EXPECT_EQ(week[weekday].count, 2);
        EXPECT_EQ(week[weekday].start[0], kShiftStart);
        EXPECT_EQ(week[weekday].length[0], kLongShift);
        EXPECT_EQ(week[weekday].start[1], kShiftStart + kLongShift);
        EXPECT_EQ(week[weekday].length[1], kLongShift);
    }
    EXPECT_EQ(week[6].count, 1);
    EXPECT_EQ(week[6].start[0], kShiftStart);
    EXPECT_EQ(week[6].length[0], kSaturdayShift);
}

// A message of the program's own message dialog: its text, then the button pressed.
void AnswerMessageDialog(DialogSteps& steps, WholeSystem& system, std::vector<std::string>& seen, int button,
                         std::string picture, std::string shows)
{
    // The wait comes first because the message appears only after the command that causes it has
    // been given.
    AddUntil(steps, [] { return dynamic_cast<CMessageDialog*>(ActiveWindow()) != nullptr; });
    // The texts and the button are copied into the step, which runs after this function has
    // returned. The list of messages is kept by reference and has to outlive the steps.
    Add(steps, [&system, &seen, button, picture, shows] {
        auto* message = dynamic_cast<CMessageDialog*>(ActiveWindow());
        ASSERT_NE(message, nullptr);
        // Read before the button is pressed, since the answer closes the dialog.
        seen.emplace_back(message->m_strText.GetString());
        system.Picture(message->m_hWnd, picture, shows + ": " + seen.back());
        test::Click(*message, button);
    });
}

// The day after today (the first the engineer may change) gets a single shift; its index in the
// calendar, for the read-back.
int g_tomorrow = -1;

// One command leads through three windows in turn: the question, the week templates and the
// calendar made from them. Each has its own wait and step.
void BuildTheShiftCalendar(WholeSystem& system)
{
    // Cleared first, so that a run that stops early leaves a value CheckTheShiftCalendar refuses.
    g_tomorrow = -1;
    const CString folder = system.Frame()->m_exeFile;
    // The missing file is what brings up the question; with a calendar already there the first
    // wait would never end well.
    ASSERT_FALSE(std::filesystem::exists(HostPath(GetShiftCalendarPath(folder).GetString())));
    std::vector<std::string> messages;
    DialogSteps steps;
    // No calendar yet: the program offers to make it from the week templates.
    AnswerMessageDialog(steps, system, messages, IDC_MESSAGE_BUTTON1, "shift-calendar-missing",
                        "the question of a first shift calendar");
    AddUntil(steps, [] { return dynamic_cast<CShiftTemplateDlg*>(ActiveWindow()) != nullptr; });
    Add(steps, [&] {
        CWnd* dialog = ActiveWindow();
        ASSERT_NO_FATAL_FAILURE(FillTheWeekTemplates(system, dialog, true));
        Click(dialog, IDOK);
    });
    AddUntil(steps, [] { return dynamic_cast<CShiftCalendarDlg*>(ActiveWindow()) != nullptr; });
    Add(steps, [&] {
        auto* dialog = dynamic_cast<CShiftCalendarDlg*>(ActiveWindow());
        // The calendar opens with today selected, so one click on the next day must raise the
        // index by exactly one.
        const int today = dialog->GetSelectedIndex();
        ASSERT_GE(today, 0);
        ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_SHIFT_NEXT_DAY));
        g_tomorrow = dialog->GetSelectedIndex();
        EXPECT_EQ(g_tomorrow, today + 1);
        TypeAndLeave(dialog, IDC_SHIFT_COUNT, "1");
        system.Picture(dialog->m_hWnd, "shift-calendar-tomorrow",
                       "the shift calendar made from the templates, tomorrow cut to one shift");
        Click(dialog, IDOK);
    });
    system.Command(CMainFrame::kCmdShiftCalendar);
    ASSERT_TRUE(steps.Done()) << "the shift calendar did not take all its steps";
    CString missing;
    missing.LoadString(IDP_SHIFT_CALENDAR_MISSING);
    // Exactly one message, compared with the text from the resources, so the wording may change
    // without touching the test.
    EXPECT_EQ(messages, std::vector<std::string>{missing.GetString()});
    // Set to zero, so that nothing undefined is compared if the file does not fill every field.
    ShiftWeek week{};
    // The templates have a file of their own beside the calendar, and both are read from disk.
    ASSERT_TRUE(ReadShiftTemplateFile(GetShiftTemplatePath(folder), week));
    CheckTheWeek(week);
}

// Reads the file afresh and uses no window, so it serves right after the dialog and after a fresh
// start.
void CheckTheShiftCalendar(const CString& folder)
{
    ShiftCalendar calendar;
    ASSERT_TRUE(ReadShiftCalendarFile(GetShiftCalendarPath(folder), calendar));
    EXPECT_EQ(calendar.mark, ShiftCalendar::kComplete);
    // Today is at least 0, so tomorrow is at least 1. The unset value -1 is caught here, before it
    // is used as an index into the days.
    ASSERT_GT(g_tomorrow, 0);
    EXPECT_EQ(calendar.days[g_tomorrow].count, 1);
    EXPECT_EQ(calendar.days[g_tomorrow].start[0], kShiftStart);
}

// ---- The recipe ----

constexpr const char* kRecipe = "TANK_FILL";
// The order is that of entry, and CheckTheRecipe expects the variants in the same order.
const char* const kVariants[] = {"Summer", "Winter"};

// Used for typing the path and for checking it, so both sides go through the same conversion by
// SystemPath.
std::string VariantFile(WholeSystem& system, const char* variant)
{
    return system.Scratch() + "/" + variant + ".KDF";
}

// Works through the modal recipe list: a new recipe with its name, then one entry dialog for each
// variant, then OK on the list.
void AddTheRecipe(WholeSystem& system)
{
    DialogSteps steps;
    AddUntil(steps, [] { return dynamic_cast<CMainGrList*>(ActiveWindow()) != nullptr; });
    Add(steps, [&] {
        CWnd* list = ActiveWindow();
        system.Picture(list->m_hWnd, "recipes-empty", "the recipe list: no recipe yet");
        ClickLater(list, IDC_RECIPE_NEW);
    });
    AddUntil(steps, [] { return dynamic_cast<CMainGrPro*>(ActiveWindow()) != nullptr; });
    Add(steps, [&] {
        CWnd* name = ActiveWindow();
        Type(name, IDC_RECIPE_ENTRY_NAME, kRecipe, IDOK);
        system.Picture(name->m_hWnd, "recipe-name", std::string("the new recipe's name ") + kRecipe);
        Click(name, IDOK);
    });
    for (const char* variant : kVariants)
    {
        // Takes whatever window is active, and so counts on the entry dialog before it having
        // closed and the list being on top again.
        Add(steps, [] { ClickLater(ActiveWindow(), IDC_RECIPE_NEW_VARIANT); });
        AddUntil(steps, [] { return dynamic_cast<CSecGrPro*>(ActiveWindow()) != nullptr; });
        // The pointer is copied, because the loop variable is gone by the time the step runs; the
        // text it points to is a literal and stays.
        Add(steps, [&system, variant] {
            CWnd* entry = ActiveWindow();
            Type(entry, IDC_RECIPE_ENTRY_NAME, variant, IDOK);
            Type(entry, IDC_RECIPE_ENTRY_PATH, SystemPath(VariantFile(system, variant)).GetString(), IDOK);
            if (variant == kVariants[0])
                system.Picture(entry->m_hWnd, "recipe-variant",
                               std::string("the variant ") + variant + " of " + kRecipe +
                                   " with its data file");
            Click(entry, IDOK);
        });
    }
    Add(steps, [&] {
        CWnd* list = ActiveWindow();
        ASSERT_NE(dynamic_cast<CMainGrList*>(list), nullptr);
        system.Picture(list->m_hWnd, "recipes-tank-fill",
                       std::string("the recipe list with ") + kRecipe +
                           " and its variants Summer and Winter");
        Click(list, IDOK);
    });
    system.Command(CMainFrame::kCmdRecipeList);
    ASSERT_TRUE(steps.Done()) << "the recipe list did not take all its steps";
}

// Loads a second catalogue from disk instead of asking the program, which shows that the recipe
// was really written.
void CheckTheRecipe(WholeSystem& system)
{
    CRecipeCatalogue stored;
    ASSERT_TRUE(stored.LoadReceiptFile(system.Frame()->m_exeFile));
    ASSERT_EQ(stored.GetRecipeCount(), 1);
    const COneMainGr* recipe = stored.GetRecipe(0);
    EXPECT_EQ(recipe->m_strName, kRecipe);
    ASSERT_EQ(recipe->GetVariantCount(), static_cast<int>(std::size(kVariants)));
    for (int i = 0; i < recipe->GetVariantCount(); ++i)
    {
        EXPECT_EQ(recipe->GetVariant(i)->m_strName, kVariants[i]);
        EXPECT_EQ(recipe->GetVariant(i)->m_strFile, SystemPath(VariantFile(system, kVariants[i])));
    }
}

// ---- Saved, and read back by a fresh start ----

void SaveAndReadBackAll(WholeSystem& system)
{
    system.Command(ID_FILE_SAVE);
    // Fatal, because a project that was not saved would make every comparison after the restart
    // fail for the wrong reason.
    ASSERT_FALSE(system.Project()->IsModified()) << "the project was not saved";
    // The frame, the project and all dialogs go with the program. Everything below is therefore
    // fetched again from the system.
    system.CloseProgram();

    ASSERT_NO_FATAL_FAILURE(system.StartProgram(false));
    system.Frame()->m_accessLevel = 0;
    ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject(system));
    system.Picture(system.Frame()->m_hWnd, "main-window-engineered",
                   "the main window of a fresh start with the engineered plant opened");
    CKorvolibDoc& project = *system.Project();
    ASSERT_NO_FATAL_FAILURE(CheckTheComputedStation(project));
    EXPECT_EQ(WithoutBreaks(project.Content().m_scriptText), TheScript(false));
    for (const EventEntry& entry : kEvents)
        CheckEvent(project, entry);
    ASSERT_NO_FATAL_FAILURE(CheckTheSchedule());
    // The path comes from the new frame, and the expected day from the index kept since the
    // calendar was made.
    ASSERT_NO_FATAL_FAILURE(CheckTheShiftCalendar(system.Frame()->m_exeFile));
    ASSERT_NO_FATAL_FAILURE(CheckTheRecipe(system));
    // The check above read the file on its own; this one shows that the program loaded the recipe
    // too.
    ASSERT_EQ(system.Frame()->GetRecipeCount(), 1);
    // The saved script compiles over the saved variables, and the events find theirs.
    system.TakeBoxes();
    system.Command(CMainFrame::kCmdCheckConfiguration);
    system.Settle();
    EXPECT_EQ(system.TakeBoxes(), std::vector<std::string>{"OK"})
        << system.Frame()->m_scriptErrorText.GetString() << CheckErrors();

    system.Command(CMainFrame::kCmdScriptModules);
    CEditorFrame* editor = system.Frame()->GetScriptEditor();
    ASSERT_NE(editor, nullptr);
    // The project's text was compared above; here the editor must show the same script when it is
    // opened anew.
    EXPECT_EQ(WithoutBreaks(editor->GetEditorView()->ReadWholeText()), TheScript(false));
    system.Picture(editor->m_hWnd, "reopened-script-editor",
                   "the script editor of a fresh start on the saved "
                   "plant: the corrected script");
    editor->SendMessage(WM_COMMAND, ID_SCRIPT_CLOSE_EDITOR, 0);
    system.Settle();

    DialogSteps steps;
    AddUntil(steps, [] { return EventDialog() != nullptr; });
    Add(steps, [&] {
        CEventSettingDlg* dialog = EventDialog();
        EXPECT_EQ(dialog->GetDefinitions().GetSize(), static_cast<int>(std::size(kEvents)));
        system.Picture(dialog->m_hWnd, "reopened-events", "the event definitions of the reopened plant");
        // Cancel, since the dialog is only looked at and the project should stay as it was read.
        Click(dialog, IDCANCEL);
    });
    system.Command(CMainFrame::kCmdEventDefinitions);
    EXPECT_TRUE(steps.Done());

    system.Command(CMainFrame::kCmdScheduleDialog);
    CPMakerCalendarDlg* schedules = system.Frame()->GetScheduleDialog();
    ASSERT_NE(schedules, nullptr);
    ASSERT_EQ(schedules->m_items.CListCtrl::GetItemCount(), 1);
    EXPECT_EQ(schedules->m_items.GetItemText(0, kScheduleColumnName), kScheduledVariable);
    EXPECT_EQ(schedules->m_items.GetItemText(0, kScheduleColumnValue), kScheduleValues);
    system.Picture(schedules->m_hWnd, "reopened-schedules", "the scheduling dialog of the reopened plant");
    ASSERT_NO_FATAL_FAILURE(Click(schedules, IDOK));

    // A set of steps of its own, so that Done speaks for this dialog alone.
    DialogSteps calendar;
    AddUntil(calendar, [] { return dynamic_cast<CShiftCalendarDlg*>(ActiveWindow()) != nullptr; });
    Add(calendar, [&] {
        auto* dialog = dynamic_cast<CShiftCalendarDlg*>(ActiveWindow());
        ASSERT_NO_FATAL_FAILURE(Click(dialog, IDC_SHIFT_NEXT_DAY));
        // The dialog opens on today again, so one click reaches the index remembered from the
        // first session. This holds as long as both sessions fall on the same day.
        EXPECT_EQ(dialog->GetSelectedIndex(), g_tomorrow);
        EXPECT_EQ(test::ItemText(*dialog, IDC_SHIFT_COUNT), "1");
        system.Picture(dialog->m_hWnd, "reopened-shift-calendar",
                       "the shift calendar after the fresh start: tomorrow's single shift");
        Click(dialog, IDCANCEL);
    });
    system.Command(CMainFrame::kCmdShiftCalendar);
    EXPECT_TRUE(calendar.Done());
}
} // namespace

// The order is fixed: the script and the second event use the computed variables, so the station
// has to be there before them.
void BuildScriptsAndEvents(WholeSystem& system)
{
    Step step("the engineer adds computed values, their script and the plant's events");
    ASSERT_TRUE(system.IsRunning());
    // The project is opened only when it is not the current one, so the step can follow directly
    // on the one that saved the plant or start from a program without it.
    if (!system.Project() || system.Project()->GetPathName() != SystemPath(system.ProjectPath()))
    {
        ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject(system));
    }
    ASSERT_NO_FATAL_FAILURE(AddTheComputedValues(system));
    ASSERT_NO_FATAL_FAILURE(WriteTheScript(system));
    ASSERT_NO_FATAL_FAILURE(DefineTheEvents(system));
}

// Needs the plant's project open, as the set point is chosen from its variables. It also leaves
// the index of tomorrow behind for the read-back.
void BuildCalendarsAndRecipes(WholeSystem& system)
{
    Step step("the engineer schedules the set point, makes the shift calendar and a recipe");
    ASSERT_TRUE(system.IsRunning());
    ASSERT_NO_FATAL_FAILURE(ScheduleTheSetPoint(system));
    ASSERT_NO_FATAL_FAILURE(BuildTheShiftCalendar(system));
    ASSERT_NO_FATAL_FAILURE(CheckTheShiftCalendar(system.Frame()->m_exeFile));
    ASSERT_NO_FATAL_FAILURE(AddTheRecipe(system));
    ASSERT_NO_FATAL_FAILURE(CheckTheRecipe(system));
}

// Runs last and in the same process as the steps before: it expects all they made, and the day
// index is kept only in memory.
void ReadTheEngineeringBack(WholeSystem& system)
{
    Step step("the saved plant's scripts, events, schedule, shifts and recipe after a fresh start");
    ASSERT_TRUE(system.IsRunning());
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBackAll(system));
}
} // namespace korvo::e2e
