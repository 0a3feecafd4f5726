// The event definitions dialog over real lists of definitions, run offscreen from the English
// language library: limits converted to the variable's type, what each kind enables and keeps,
// the event number, the name rules of New and Rename, the deleted list of a project bound to
// the configuration database, the program options, the exchange through its link, and the
// hand-over of both lists on OK.
#include "korvo/events/EventSettingDlg.h"

#include "korvo/events/EventSettingLink.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
namespace
{
// The dialog with the variable chooser and the name entry answered from lists: a null variable
// or an empty name is Cancel.
class ScriptedEventDialog : public CEventSettingDlg
{
public:
    using CEventSettingDlg::CEventSettingDlg;

    // Both queues are used up front to back, and an exhausted one also answers Cancel. A dialog
    // that asks once more than a test expects therefore gets a refusal instead of waiting for
    // input.
    std::deque<CPMaker*> variables;
    std::deque<std::string> names;
    std::vector<std::string> proposed; // the names the entry opened with

protected:
    CPMaker* ChooseVariable(const CString&) override
    {
        if (variables.empty())
            return nullptr;
        CPMaker* variable = variables.front();
        variables.pop_front();
        return variable;
    }
    // The proposal is recorded before the answer is looked up, so an entry that ends in Cancel is
    // counted too. With {"B"} queued and refused, proposed holds two entries although only one
    // name was given.
    BOOL AskName(CString& name, UINT) override
    {
        proposed.push_back(name.Str());
        if (names.empty())
            return FALSE;
        // The name is overwritten even when the queued answer is empty; only the result tells the
        // dialog that the entry was cancelled.
        name = names.front().c_str();
        names.pop_front();
        return !name.IsEmpty();
    }
};

// The project's variables by name.
class Variables : public CProjectDocumentState::VariableIndex
{
public:
    // The map owns the variable, and the returned pointer stays valid while the fixture lives.
    // Adding the same name again replaces the entry and destroys the earlier variable, so a
    // pointer kept from the first call would dangle.
    CPMaker* Add(const char* name, int type)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->Flags.ConstType = static_cast<BYTE>(type);
        CPMaker* raw = variable.get();
        m_variables[name] = std::move(variable);
        return raw;
    }
    // An unknown name gives nullptr, which is how a definition whose variable has gone is staged.
    // The name must not be null, because a std::string is built from it for the search.
    CPMaker* FindPMakerByName(const char* name) override
    {
        auto found = m_variables.find(name);
        return found == m_variables.end() ? nullptr : found->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<CPMaker>> m_variables;
};

// The configuration database switches and a gateway that answers as told.
class FakeLink : public EventSettingLink
{
public:
    BOOL IsDatabaseLinked() override { return database; }
    BOOL MayChangeEvents() override { return mayChange; }
    BOOL IsExchangeAvailable() override { return available; }
    // The call is recorded before it is answered, so a cancelled exchange still appears in
    // dialogs. Tests set dialogAnswer to IDCANCEL to stop the dialog at this point.
    int ShowExchangeDialog(BOOL exporting, CWnd*) override
    {
        dialogs.push_back(exporting ? "export" : "import");
        return dialogAnswer;
    }
    // Copies the names out rather than keeping pointers, since the definitions belong to the
    // caller and may be gone when the test compares. Each export starts from an empty record, so
    // exported shows the last one alone.
    BOOL ExportEvents(const CObArray& events, CString& error) override
    {
        exported.clear();
        for (INT_PTR i = 0; i < events.GetSize(); ++i)
            exported.push_back(static_cast<const CErrorMessage*>(events[i])->GetText(0));
        error = errorText.c_str();
        return succeed;
    }
    // Fills the list whatever succeed says, and sets the error text separately. A test can thus
    // combine a partial list with failure, with or without a text. The definitions are allocated
    // here and left to the list's owner.
    BOOL ImportEvents(CObArray& events, CString& error) override
    {
        // A failing gateway may leave what it read so far: the dialog must not keep it.
        for (const std::string& name : importNames)
        {
            auto* definition = new CErrorMessage();
            definition->SetText(0, name.c_str());
            events.Add(definition);
        }
        error = errorText.c_str();
        return succeed;
    }
    void CloseExchange() override { ++closed; }

    BOOL database = FALSE;
    BOOL mayChange = TRUE;
    BOOL available = TRUE;
    int dialogAnswer = IDOK;
    BOOL succeed = TRUE;
    std::string errorText;
    std::vector<std::string> importNames;
    std::vector<std::string> dialogs;
    std::vector<std::string> exported;
    // Counts the calls of CloseExchange, so a test can compare them with the dialogs opened.
    int closed = 0;
};

// Expected messages are read from the same resources the dialog uses, so the tests do not repeat
// the English wording.
CString Loaded(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// Builds a definition with its key text, its variable's name and its event number, which lives in
// m_variableId. Number 0 stands for an event without one. The caller owns the result until it is
// added to events or deleted, which TearDown empties.
CErrorMessage* Definition(const char* name, const char* variable, DWORD number = 0)
{
    auto* definition = new CErrorMessage();
    definition->SetText(CErrorMessage::kTextKey, name);
    definition->SetText(CErrorMessage::kTextName, variable);
    definition->m_variableId = number;
    return definition;
}

// The cast is unchecked: the list must hold CErrorMessage objects and the index must lie within
// it. Tests assert the size first where a wrong count is a likely failure.
const CErrorMessage& At(const CObArray& list, int index)
{
    return *static_cast<const CErrorMessage*>(list[index]);
}

// Gives the names in list order, so one comparison checks the count, the order and the content
// together.
std::vector<std::string> Names(const CObArray& list)
{
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        names.push_back(At(list, static_cast<int>(i)).GetText(0));
    return names;
}

// Holds the document's side of the dialog: the two lists it is opened on, the variables it looks
// up and the link it asks. Message boxes are answered from a queue, so no step waits for a user.
class EventSettingDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglishLanguageLibrary();
        // The project state is global, so the former index is remembered and put back in TearDown;
        // otherwise later tests would look up variables in a destroyed fixture.
        m_previousVariables = GetProjectDocumentState().m_pVariables;
        GetProjectDocumentState().m_pVariables = &variables;
        // Each message text is recorded, then answered from the queue. With an empty queue the
        // box's own default result is used, so tests that only care about the text need not queue
        // anything. The lambda holds this, which is why TearDown must remove the hook.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            messages.push_back(request.text.Str());
            if (answers.empty())
                return MessageBoxDefaultResult(request.type);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        // Both hooks go first, because they may refer to the fixture or to locals of the finished
        // test.
        SetMessageBoxHook({});
        SetFileDialogHook({});
        GetProjectDocumentState().m_pVariables = m_previousVariables;
        for (CObArray* list : {&events, &deleted})
        {
            // The lists hold plain pointers and RemoveAll only drops them, so the definitions are
            // deleted beforehand. After an OK these are the ones the dialog handed over.
            for (INT_PTR i = 0; i < list->GetSize(); ++i)
                delete list->GetAt(i);
            list->RemoveAll();
        }
    }

    // Runs the dialog with the steps; its answer.
    INT_PTR Run(ScriptedEventDialog& dialog, std::function<void()> steps)
    {
        // DoModal does not return until the dialog ends, so the steps have to be queued before it
        // is called. An ASSERT inside the steps leaves only the lambda, not the test body; checks
        // after Run still execute.
        DialogSteps driver(&dialog);
        driver.Add(std::move(steps));
        return dialog.DoModal();
    }

    // SetCurSel changes the selection without notifying the parent, so LBN_SELCHANGE is sent by
    // hand. Without it the dialog would go on showing the former definition.
    static void SelectLine(CEventSettingDlg& dialog, int line)
    {
        static_cast<CListBox*>(dialog.GetDlgItem(IDC_EVENT_LIST))->SetCurSel(line);
        SendControlCommand(dialog, IDC_EVENT_LIST, LBN_SELCHANGE);
    }
    // CheckDlgButton alone sends no command to the dialog. The state is set first, so that the
    // handler run by the click finds the wanted value.
    static void SetCheck(CEventSettingDlg& dialog, int id, bool on)
    {
        dialog.CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
        Click(dialog, id);
    }
    // The kind is the button's distance from IDC_EVENT_KIND_FIRST, so the buttons' ids must be
    // consecutive: kind 3 is IDC_EVENT_KIND_FIRST + 3. The click then makes the dialog store the
    // choice and update the fields.
    static void ChooseKind(CEventSettingDlg& dialog, int kind)
    {
        dialog.CheckRadioButton(IDC_EVENT_KIND_FIRST, IDC_EVENT_KIND_LAST, IDC_EVENT_KIND_FIRST + kind);
        Click(dialog, IDC_EVENT_KIND_FIRST + kind);
    }

    Variables variables;
    FakeLink link;
    // Puts the fake in place of the real link while the fixture lives. It is declared after link
    // so that it is destroyed before it, and the seam does not point at a dead object.
    CSeam<EventSettingLink>::CScoped installed{&link};
    // The document's own lists, passed to the dialog by reference. What they hold after Run tells
    // whether the dialog handed anything over.
    CObArray events;
    CObArray deleted;
    std::vector<std::string> messages;
    // Answers for the coming message boxes, first one first. An answer left unused would be given
    // to the next question, so each test queues only what the following step asks.
    std::deque<int> answers;

private:
    CProjectDocumentState::VariableIndex* m_previousVariables = nullptr;
};

TEST(EventSettingLimitTest, LimitsConvertBetweenNumberTypesToTheNearestValue)
{
    // NaN compares false with every bound, so range checks alone would not catch it; the case
    // below expects 0 for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Floats lose their fraction towards zero, so 2.7 gives 2 and -2.7 gives -2. Values outside
    // the target's range stop at its end: 1e10 becomes 2147483647, and 70000 becomes 32767 as a
    // short. A type that is no number leaves the value as it was.
    const struct
    {
        LongOrFloat value;
        int from;
        int to;
        LongOrFloat expected;
    } cases[] = {
        {LongOrFloat::FromLong(5), kValueLong, kValueFloat, LongOrFloat::FromFloat(5.0f)},
        {LongOrFloat::FromLong(-7), kValueShort, kValueFloat, LongOrFloat::FromFloat(-7.0f)},
        {LongOrFloat::FromFloat(2.7f), kValueFloat, kValueLong, LongOrFloat::FromLong(2)},
        {LongOrFloat::FromFloat(-2.7f), kValueFloat, kValueLong, LongOrFloat::FromLong(-2)},
        {LongOrFloat::FromFloat(1e10f), kValueFloat, kValueLong, LongOrFloat::FromLong(2147483647)},
        {LongOrFloat::FromFloat(nan), kValueFloat, kValueLong, LongOrFloat::FromLong(0)},
        {LongOrFloat::FromFloat(-40000.0f), kValueFloat, kValueShort, LongOrFloat::FromLong(-32768)},
        {LongOrFloat::FromLong(70000), kValueLong, kValueShort, LongOrFloat::FromLong(32767)},
        {LongOrFloat::FromLong(-70000), kValueLong, kValueShort, LongOrFloat::FromLong(-32768)},
        {LongOrFloat::FromLong(-300), kValueShort, kValueLong, LongOrFloat::FromLong(-300)},
        {LongOrFloat::FromFloat(1.5f), kValueFloat, kValueFloat, LongOrFloat::FromFloat(1.5f)},
        {LongOrFloat::FromLong(9), kValueText, kValueFloat, LongOrFloat::FromLong(9)}, // no number type
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " of " +
                     std::to_string(c.value.bits));
        // Comparing the bits also checks the representation: a long 5 and a float 5.0f are the
        // same number but different bits, so a conversion that was skipped fails here.
        EXPECT_EQ(CEventSettingDlg::ConvertLimit(c.value, c.from, c.to).bits, c.expected.bits);
    }
}

TEST(EventSettingLimitTest, LimitTextsOfEachTypeAndWhatIsNoNumber)
{
    // Only a whole text that fits the type is read. "70000" is fine as a long but refused as a
    // short, whose largest value is 32767, and "99999999999" exceeds a long as well.
    const struct
    {
        const char* text;
        int type;
        bool read;
        LongOrFloat expected; // the value after reading (unchanged when refused)
    } cases[] = {
        {"12", kValueLong, true, LongOrFloat::FromLong(12)},
        {" -3", kValueShort, true, LongOrFloat::FromLong(-3)},
        {"1.5", kValueFloat, true, LongOrFloat::FromFloat(1.5f)},
        {"abc", kValueLong, false, LongOrFloat::FromLong(77)},
        {"", kValueFloat, false, LongOrFloat::FromLong(77)},
        {"70000", kValueShort, false, LongOrFloat::FromLong(77)}, // would come back as another number
        {"70000", kValueLong, true, LongOrFloat::FromLong(70000)},
        {"99999999999", kValueLong, false, LongOrFloat::FromLong(77)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // 77 occurs in none of the texts, so finding it afterwards proves that a refused text left
        // the value alone, rather than setting it to 0 or to a part of the text.
        LongOrFloat value = LongOrFloat::FromLong(77);
        EXPECT_EQ(CEventSettingDlg::ParseLimit(c.text, value, c.type) != FALSE, c.read);
        EXPECT_EQ(value.bits, c.expected.bits);
    }
    // 0.25 is exact in binary, so the expected text does not depend on rounding.
    EXPECT_EQ(std::string(CEventSettingDlg::FormatLimit(LongOrFloat::FromFloat(0.25f), kValueFloat).Str()),
              "0.25");
    EXPECT_EQ(std::string(CEventSettingDlg::FormatLimit(LongOrFloat::FromLong(-40), kValueShort).Str()),
              "-40");
}

TEST_F(EventSettingDlgTest, OpensOnTheFirstDefinitionWithItsVariablesTypeAndGroups)
{
    variables.Add("TEMP", kValueFloat);
    CErrorMessage* first = Definition("Hot", "TEMP", 17);
    // The limits are stored as longs while TEMP is a float variable, so opening the dialog has to
    // convert them and not merely relabel the type.
    first->m_rangeLow.SetLong(10);
    first->m_rangeHigh.SetLong(20);
    // Bit n stands for line n of the group list: 0x8001 has bits 0 and 15, the lines labelled 1
    // and 16.
    first->m_groupMask = 0x8001;
    events.Add(first);
    events.Add(Definition("Lost", "NO_SUCH_VARIABLE"));
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        auto* groups = static_cast<CListBox*>(dialog.GetDlgItem(IDC_EVENT_GROUP_LIST));
        ASSERT_EQ(groups->GetCount(), 16);
        CString line;
        groups->GetText(15, line);
        EXPECT_EQ(std::string(line.Str()), "16");
        // GetSel gives a positive value for a selected line, 0 for an unselected one and a
        // negative one on error. Testing for more than 0 keeps an error from passing as selected.
        EXPECT_TRUE(groups->GetSel(0) > 0);
        EXPECT_TRUE(groups->GetSel(15) > 0);
        EXPECT_FALSE(groups->GetSel(1) > 0);
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_EVENT_LIST));
        EXPECT_EQ(list->GetCount(), 2);
        EXPECT_EQ(list->GetCurSel(), 0);
        // The long limits became the float variable's.
        const CErrorMessage* shown = dialog.GetCurrent();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetValueType(), kValueFloat);
        // The long 10 has become 10.0f. Had its bits been kept, it would read as a tiny float
        // close to zero.
        EXPECT_EQ(shown->m_rangeLow.Float(), 10.0f);
        EXPECT_EQ(shown->GetVariable(), variables.FindPMakerByName("TEMP"));
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EVENT_HIGH_LIMIT).Str()), "20");
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EVENT_NUMBER).Str()), "17");
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_EVENT_NUMBER));
        // A definition whose variable is gone keeps its type and has none.
        SelectLine(dialog, 1);
        // With no variable to take a type from, the definition stays at the long type it was
        // created with.
        EXPECT_EQ(dialog.GetCurrent()->GetValueType(), kValueLong);
        EXPECT_EQ(dialog.GetCurrent()->GetVariable(), nullptr);
        SelectLine(dialog, 0);
        SaveScreenshot(dialog.m_hWnd, "event-settings.png");
    });
}

// Each kind: what it enables, and whether the end-while-invalid flag survives it.
TEST_F(EventSettingDlgTest, EachKindEnablesItsLimitsAndKeepsEndWhileInvalidOnlyWithADuration)
{
    events.Add(Definition("Level", "LEVEL"));
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        // All eight kinds run on the same definition, so each round must first undo what the
        // previous kind left behind.
        for (int kind = 0; kind <= 7; ++kind)
        {
            SCOPED_TRACE(kind);
            // Set the flag under kind 0, then change the kind.
            ChooseKind(dialog, 0);
            // The flag can only be set under a kind that keeps it. Kinds 1 to 3 clear it, hence
            // the return to kind 0 at the start of each round.
            SetCheck(dialog, IDC_EVENT_END_IF_INVALID, true);
            Click(dialog, IDC_EVENT_KIND_FIRST); // stored
            ChooseKind(dialog, kind);
            // Kinds 0 and 4 to 7 keep the flag, kinds 1 to 3 drop it. The limits follow a narrower
            // rule and are enabled for kind 0 alone.
            const bool duration = kind == 0 || kind >= 4;
            const CErrorMessage& shown = *dialog.GetCurrent();
            EXPECT_EQ(shown.m_kind, kind);
            EXPECT_EQ((shown.m_flags & CErrorMessage::kFlagEndIfInvalid) != 0, duration);
            EXPECT_EQ(IsItemEnabled(dialog, IDC_EVENT_END_IF_INVALID), duration);
            EXPECT_EQ(IsItemEnabled(dialog, IDC_EVENT_LOW_LIMIT), kind == 0);
            EXPECT_EQ(IsItemEnabled(dialog, IDC_EVENT_HIGH_LIMIT), kind == 0);
        }
        // A message from the variable disables the message text and stores none.
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_EVENT_MESSAGE), "typed");
        // The message field was filled just before, so the empty text found below shows that the
        // typed one was discarded and not merely absent.
        SetCheck(dialog, IDC_EVENT_TEXT_FROM_VARIABLE, true);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_MESSAGE));
        EXPECT_EQ(std::string(dialog.GetCurrent()->GetText(CErrorMessage::kTextMessage)), "");
    });
}

TEST_F(EventSettingDlgTest, TheClassIsTheCheckedButtonsAndZeroWithoutOne)
{
    events.Add(Definition("Level", "LEVEL"));
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        // No control has the id 0, so the last case leaves all three buttons unchecked and must
        // store class 0.
        const struct
        {
            int checked;
            int expected;
        } cases[] = {{IDC_EVENT_CLASS_1, 1}, {IDC_EVENT_CLASS_2, 2}, {IDC_EVENT_CLASS_3, 3}, {0, 0}};
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.expected);
            // The buttons are set one by one because CheckRadioButton is meant to leave one of
            // them checked, which would rule out the case without a class.
            for (int id = IDC_EVENT_CLASS_1; id <= IDC_EVENT_CLASS_3; ++id)
                dialog.CheckDlgButton(id, id == c.checked ? BST_CHECKED : BST_UNCHECKED);
            Click(dialog, IDC_EVENT_KIND_FIRST); // a kind button stores and shows again
            EXPECT_EQ(dialog.GetCurrent()->GetEventClass(), c.expected);
            // The click also shows the definition again, so this checks the way back from the
            // stored class to the buttons, including none checked for class 0.
            for (int id = IDC_EVENT_CLASS_1; id <= IDC_EVENT_CLASS_3; ++id)
                EXPECT_EQ(IsItemChecked(dialog, id), id == c.checked) << id;
        }
    });
}

TEST_F(EventSettingDlgTest, NumberAndLimitTextsThatAreNoNumbersBringTheStoredValueBack)
{
    events.Add(Definition("Level", "LEVEL", 5));
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        HWND number = ::GetDlgItem(dialog.m_hWnd, IDC_EVENT_NUMBER);
        ::SetWindowText(number, "42");
        // The number is taken over on every change of its field, unlike the limits, which are
        // taken when the field is left.
        SendControlCommand(dialog, IDC_EVENT_NUMBER, EN_CHANGE);
        EXPECT_EQ(dialog.GetCurrent()->m_variableId, 42u);
        ::SetWindowText(number, "4x");
        SendControlCommand(dialog, IDC_EVENT_NUMBER, EN_CHANGE);
        // "4x" begins with a digit but is refused as a whole: the field goes back to 42, the last
        // number stored, not to the 5 the definition came with.
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EVENT_NUMBER).Str()), "42");
        EXPECT_EQ(dialog.GetCurrent()->m_variableId, 42u);

        // The limits are enabled for kind 0 only, so the kind is chosen before typing into them.
        ChooseKind(dialog, 0);
        TypeAndLeave(dialog, IDC_EVENT_LOW_LIMIT, "-12");
        EXPECT_EQ(dialog.GetCurrent()->m_rangeLow.Long(), -12);
        TypeAndLeave(dialog, IDC_EVENT_LOW_LIMIT, "twelve");
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EVENT_LOW_LIMIT).Str()), "-12");
        EXPECT_EQ(dialog.GetCurrent()->m_rangeLow.Long(), -12);
    });
}

TEST_F(EventSettingDlgTest, NewAndRenameAskAgainForATakenNameAndDeleteSelectsTheNextLine)
{
    CPMaker* flow = variables.Add("FLOW", kValueLong);
    events.Add(Definition("A", "LEVEL"));
    events.Add(Definition("B", "LEVEL"));
    events.Add(Definition("C", "LEVEL"));
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        // New: the variable's name is proposed; "A" is taken, "FLOW" is not.
        dialog.variables = {flow};
        // The first answer is refused with a message, and the entry opens again with the refused
        // name, so proposed becomes FLOW, then A. The second answer is accepted and the definition
        // is added at the end.
        dialog.names = {"A", "FLOW"};
        Click(dialog, IDC_EVENT_NEW);
        EXPECT_EQ(dialog.proposed, (std::vector<std::string>{"FLOW", "A"}));
        EXPECT_EQ(messages, std::vector<std::string>{Loaded(IDS_EVENT_NAME_TAKEN).Str()});
        EXPECT_EQ(Names(dialog.GetDefinitions()), (std::vector<std::string>{"A", "B", "C", "FLOW"}));
        EXPECT_EQ(std::string(dialog.GetCurrent()->GetText(CErrorMessage::kTextName)), "FLOW");
        EXPECT_EQ(dialog.GetCurrent()->GetVariable(), flow);
        // Cancel in the chooser makes nothing.
        Click(dialog, IDC_EVENT_NEW);
        // The variable queue was emptied by the first New, so the chooser answers nullptr here and
        // the list stays at four.
        EXPECT_EQ(dialog.GetDefinitions().GetSize(), 4);

        // Rename to its own name asks again; then Cancel leaves it.
        SelectLine(dialog, 1);
        messages.clear();
        dialog.proposed.clear();
        // Just one name is queued. It is refused because a definition already has it, even though
        // that is the one being renamed; the second entry finds the queue empty and cancels.
        dialog.names = {"B"};
        Click(dialog, IDC_EVENT_RENAME);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(dialog.proposed, (std::vector<std::string>{"B", "B"}));
        dialog.names = {"Bee"};
        Click(dialog, IDC_EVENT_RENAME);
        EXPECT_EQ(Names(dialog.GetDefinitions()), (std::vector<std::string>{"A", "Bee", "C", "FLOW"}));
        CString line;
        // The list box keeps its own text for each line, so a rename has to reach it as well as
        // the definition.
        static_cast<CListBox*>(dialog.GetDlgItem(IDC_EVENT_LIST))->GetText(1, line);
        EXPECT_EQ(std::string(line.Str()), "Bee");

        // Delete: outside the database nothing is kept; the line at the same place follows.
        Click(dialog, IDC_EVENT_DELETE);
        EXPECT_EQ(Names(dialog.GetDefinitions()), (std::vector<std::string>{"A", "C", "FLOW"}));
        EXPECT_EQ(std::string(dialog.GetCurrent()->GetText(0)), "C");
        EXPECT_EQ(dialog.GetDeletedDefinitions().GetSize(), 0);
    });
}

TEST_F(EventSettingDlgTest, DatabaseModeKeepsDeletedAndRenamedEventsNumbers)
{
    link.database = TRUE;
    CPMaker* level = variables.Add("LEVEL", kValueLong);
    for (const char* name : {"A", "B", "C"})
    {
        CErrorMessage* definition = Definition(name, "LEVEL", 0);
        // The numbers follow from the letters' character codes: A is 65 and gets 165, B gets 166
        // and C gets 167. Each can then be recognised after it has moved between the lists.
        definition->m_variableId = static_cast<DWORD>(100 + name[0]);
        events.Add(definition);
    }
    events.Add(Definition("Fresh", "LEVEL")); // never stored in the database
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        // In this mode the numbers come from the configuration database, so the field and its
        // label are both disabled.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_NUMBER));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_NUMBER_LABEL));
        EXPECT_TRUE(IsItemEnabled(dialog, IDOK));

        // Delete with Yes: a placeholder of its name and number.
        answers = {IDYES};
        Click(dialog, IDC_EVENT_DELETE);
        // The deleted list remembers which number belonged to which name, so that a later event of
        // the same name can have it again.
        ASSERT_EQ(dialog.GetDeletedDefinitions().GetSize(), 1);
        const CErrorMessage& placeholder = At(dialog.GetDeletedDefinitions(), 0);
        EXPECT_EQ(std::string(placeholder.GetText(0)), "A");
        EXPECT_EQ(placeholder.m_variableId, 165u);
        EXPECT_TRUE(placeholder.m_options & CErrorMessage::kOptionPlaceholder);
        // New of that name takes the number over without a question.
        messages.clear();
        dialog.variables = {level};
        dialog.names = {"A"};
        // A placeholder carries nothing but a name and a number, so there is nothing to ask about:
        // the number moves to the new event and the entry leaves the deleted list. The order is
        // now B, C, Fresh, A.
        Click(dialog, IDC_EVENT_NEW);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(dialog.GetDeletedDefinitions().GetSize(), 0);
        EXPECT_EQ(dialog.GetCurrent()->m_variableId, 165u);
        // The placeholder mark must not travel with the number, since the new event is a complete
        // definition.
        EXPECT_FALSE(dialog.GetCurrent()->m_options & CErrorMessage::kOptionPlaceholder);

        // Delete with No keeps the whole definition; New of its name asks to take it back.
        SelectLine(dialog, 0); // B
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_EVENT_EXPLANATION), "kept with it");
        answers = {IDNO};
        // The explanation was typed without leaving its field, so the deletion has to store the
        // shown definition before moving it to the deleted list.
        Click(dialog, IDC_EVENT_DELETE);
        ASSERT_EQ(dialog.GetDeletedDefinitions().GetSize(), 1);
        EXPECT_STREQ(At(dialog.GetDeletedDefinitions(), 0).GetText(CErrorMessage::kTextFurther),
                     "kept with it");
        messages.clear();
        answers = {IDYES};
        dialog.variables = {level};
        dialog.names = {"B"};
        Click(dialog, IDC_EVENT_NEW);
        // Here a whole definition is waiting under that name, so the user is asked, and the
        // question quotes the name. Yes brings back its texts and number 166 together.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("\"B\""), std::string::npos) << messages[0];
        EXPECT_STREQ(dialog.GetCurrent()->GetText(CErrorMessage::kTextFurther), "kept with it");
        EXPECT_EQ(dialog.GetCurrent()->m_variableId, 166u);

        // Rename: the old name and number stay behind as a placeholder, the event has none.
        SelectLine(dialog, 0); // C
        dialog.names = {"Cee"};
        Click(dialog, IDC_EVENT_RENAME);
        // The number belongs to the old name in the database, so the renamed event starts again at
        // 0 while C and 167 stay together in the deleted list.
        EXPECT_EQ(dialog.GetCurrent()->m_variableId, 0u);
        ASSERT_EQ(dialog.GetDeletedDefinitions().GetSize(), 1);
        EXPECT_STREQ(At(dialog.GetDeletedDefinitions(), 0).GetText(0), "C");
        EXPECT_EQ(At(dialog.GetDeletedDefinitions(), 0).m_variableId, 167u);
        // Renaming onto a deleted name asks: No puts it back and changes nothing.
        answers = {IDNO};
        dialog.names = {"C"};
        Click(dialog, IDC_EVENT_RENAME);
        EXPECT_STREQ(dialog.GetCurrent()->GetText(0), "Cee");
        // The entry must still be there after No; losing it would lose the number 167 for good.
        EXPECT_EQ(dialog.GetDeletedDefinitions().GetSize(), 1);
        // Yes takes its number back; the event without a number leaves no placeholder.
        answers = {IDYES};
        dialog.names = {"C"};
        Click(dialog, IDC_EVENT_RENAME);
        EXPECT_STREQ(dialog.GetCurrent()->GetText(0), "C");
        EXPECT_EQ(dialog.GetCurrent()->m_variableId, 167u);
        // Cee had number 0, so renaming it adds no new entry, and taking C back removes the old
        // one: the list ends empty.
        EXPECT_EQ(dialog.GetDeletedDefinitions().GetSize(), 0);
        // An event the database never had is deleted without a question.
        messages.clear();
        // The lines are now C, Fresh, A, B. Fresh has number 0, so the database has nothing to be
        // told about its deletion.
        SelectLine(dialog, 1); // Fresh
        Click(dialog, IDC_EVENT_DELETE);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(dialog.GetDeletedDefinitions().GetSize(), 0);
        Click(dialog, IDOK);
    });
    // A and B come last because New appends; C kept its place, as a rename does not move the line.
    EXPECT_EQ(Names(events), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(deleted.GetSize(), 0);
}

TEST_F(EventSettingDlgTest, ADatabaseThatLocksTheEventsTakesNoOk)
{
    link.database = TRUE;
    link.mayChange = FALSE;
    events.Add(Definition("A", "LEVEL"));
    // An accepted OK replaces the document's definitions with the dialog's own objects, so the
    // same address afterwards proves that nothing was handed over.
    const CObject* before = events[0];
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        // The deletion changes only the dialog's working list; the document's list must still hold
        // its one event at the end.
        Click(dialog, IDC_EVENT_DELETE);
        Click(dialog, IDOK); // even sent, it hands nothing over
        EXPECT_TRUE(::IsWindow(dialog.m_hWnd));
    });
    ASSERT_EQ(events.GetSize(), 1);
    EXPECT_EQ(events[0], before);
}

TEST_F(EventSettingDlgTest, AProgramWithoutTheAlarmWindowCannotBeAcknowledged)
{
    CErrorMessage* definition = Definition("Pump", "PUMP");
    // The flag is set beforehand, so that entering a program has something to take away.
    definition->m_flags |= CErrorMessage::kFlagAcknowledge;
    events.Add(definition);
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        // No program: the options are off and disabled, acknowledgement is free.
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_MINIMISED));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_EVENT_ACKNOWLEDGE));
        TypeAndLeave(dialog, IDC_EVENT_PROGRAM, "/usr/bin/alarm");
        // This reference is used to the end of the steps. It stays valid because no step selects
        // another line or deletes, imports or creates a definition.
        const CErrorMessage& d = *dialog.GetCurrent();
        EXPECT_TRUE(d.m_extra & CErrorMessage::kExtraRunProgram);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_EVENT_ALSO_SHOW));
        EXPECT_FALSE(d.m_flags & CErrorMessage::kFlagAcknowledge);
        EXPECT_FALSE(IsItemChecked(dialog, IDC_EVENT_ACKNOWLEDGE));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_ACKNOWLEDGE));
        // Shown in the alarm window as well: acknowledgement comes back.
        SetCheck(dialog, IDC_EVENT_ALSO_SHOW, true);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_EVENT_ACKNOWLEDGE));
        // Acknowledgement is switched on first, so that switching the alarm window off again has
        // to clear both the box and the stored flag.
        SetCheck(dialog, IDC_EVENT_ACKNOWLEDGE, true);
        SetCheck(dialog, IDC_EVENT_ALSO_SHOW, false);
        EXPECT_FALSE(IsItemChecked(dialog, IDC_EVENT_ACKNOWLEDGE));
        EXPECT_FALSE(d.m_flags & CErrorMessage::kFlagAcknowledge);
        // Minimised and maximised exclude each other.
        SetCheck(dialog, IDC_EVENT_MINIMISED, true);
        // The later choice wins: checking maximised clears minimised in the box and in the stored
        // options, which the masked comparison below checks together.
        SetCheck(dialog, IDC_EVENT_MAXIMISED, true);
        EXPECT_FALSE(IsItemChecked(dialog, IDC_EVENT_MINIMISED));
        EXPECT_EQ(d.m_extra & (CErrorMessage::kExtraMinimised | CErrorMessage::kExtraMaximised),
                  CErrorMessage::kExtraMaximised);
        // The program text emptied: every program option goes.
        TypeAndLeave(dialog, IDC_EVENT_PROGRAM, "");
        EXPECT_EQ(d.m_extra & 0xF0, 0);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_MAXIMISED));
        // Browsing for a program sets it, with acknowledgement off.
        SetFileDialogHook([](FileDialogRequest& request) {
            EXPECT_EQ(std::string(request.title.Str()), Loaded(IDS_EVENT_PROGRAM_TITLE).Str());
            // The hook plays the user: chosen holds the selected path and TRUE means the file
            // dialog was accepted.
            request.chosen = {"/bin/sh"};
            return TRUE;
        });
        Click(dialog, IDC_EVENT_BROWSE_PROGRAM);
        EXPECT_STREQ(d.GetText(CErrorMessage::kTextProgram), "\\bin\\sh"); // the system form of the path
        EXPECT_TRUE(d.m_extra & CErrorMessage::kExtraRunProgram);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_EVENT_MINIMISED));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_ACKNOWLEDGE));
        // A sound is looked for from the field's text and goes into its field.
        const std::string folder = NewTestFolder();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the dialog can look for it.
        std::ofstream(folder + "/end.wav") << "RIFF";
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_EVENT_END_SOUND), "\\sounds\\old.wav");
        std::string initial;
        // Replaces the program hook. It refers to locals of this lambda, so no further file dialog
        // may be opened once the steps have ended; TearDown then removes it.
        SetFileDialogHook([&](FileDialogRequest& request) {
            initial = request.initialName;
            request.chosen = {folder + "/end.wav"};
            return TRUE;
        });
        Click(dialog, IDC_EVENT_BROWSE_END_SOUND);
        // Only the file name is proposed: of \sounds\old.wav the entry opens with old.wav.
        EXPECT_EQ(initial, "old.wav");
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EVENT_END_SOUND).GetString()),
                  SystemPath(folder + "/end.wav").GetString());
        // The neighbouring sound field stays empty, which shows that the chosen path went to the
        // field whose button was pressed.
        EXPECT_STREQ(ItemText(dialog, IDC_EVENT_RAISE_SOUND).GetString(), "");
    });
}

TEST_F(EventSettingDlgTest, OkHandsBothListsOverAndCancelKeepsTheDocumentsOwn)
{
    events.Add(Definition("A", "LEVEL"));
    deleted.Add(Definition("Gone", ""));
    const CObject* original = events[0];
    {
        // The inner block ends the cancelled dialog before a second one is opened on the same
        // lists.
        ScriptedEventDialog dialog(nullptr, events, deleted);
        EXPECT_EQ(Run(dialog,
                      [&] {
                          ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_EVENT_EXPLANATION), "changed");
                          Click(dialog, IDCANCEL);
                      }),
                  IDCANCEL);
    }
    // The dialog works on copies: after Cancel the document has the same object, and the text
    // typed into the dialog has not reached it.
    ASSERT_EQ(events[0], original);
    EXPECT_STREQ(At(events, 0).GetText(CErrorMessage::kTextFurther), "");

    ScriptedEventDialog dialog(nullptr, events, deleted);
    EXPECT_EQ(Run(dialog,
                  [&] {
                      // Typed and never left: OK stores the shown definition first.
                      ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_EVENT_EXPLANATION), "changed");
                      ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_EVENT_PROGRAM), "/usr/bin/horn");
                      auto* groups = static_cast<CListBox*>(dialog.GetDlgItem(IDC_EVENT_GROUP_LIST));
                      groups->SetSel(2, TRUE);
                      dialog.CheckRadioButton(IDC_EVENT_CLASS_1, IDC_EVENT_CLASS_3, IDC_EVENT_CLASS_2);
                      Click(dialog, IDOK);
                  }),
              IDOK);
    ASSERT_EQ(events.GetSize(), 1);
    // OK puts the dialog's copies in place of the old definitions. Only the address of the old one
    // is compared; it is not read through after this point.
    EXPECT_NE(events[0], original);
    EXPECT_STREQ(At(events, 0).GetText(CErrorMessage::kTextFurther), "changed");
    // A typed program path is stored as typed, with its slashes, unlike one picked in the file
    // dialog.
    EXPECT_STREQ(At(events, 0).GetText(CErrorMessage::kTextProgram), "/usr/bin/horn");
    EXPECT_EQ(At(events, 0).m_groupMask, 0x0004);
    EXPECT_EQ(At(events, 0).GetEventClass(), 2);
    EXPECT_EQ(Names(deleted), std::vector<std::string>{"Gone"});
    EXPECT_EQ(dialog.GetDefinitions().GetSize(), 0); // handed over, not freed twice
}

TEST_F(EventSettingDlgTest, ImportReplacesTheListOnlyWhenWholeAndExportWritesTheShownChanges)
{
    events.Add(Definition("A", "LEVEL"));
    events.Add(Definition("B", "LEVEL"));
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        // A failed import keeps the list and shows the gateway's text, or its own message.
        link.succeed = FALSE;
        // The fake adds this definition to the list it is given and then reports failure, so the
        // name would show up below if the dialog read straight into its own list.
        link.importNames = {"half"};
        link.errorText = "row 3: the name is too long";
        Click(dialog, IDC_EVENT_IMPORT);
        EXPECT_EQ(Names(dialog.GetDefinitions()), (std::vector<std::string>{"A", "B"}));
        // With no text from the gateway the dialog falls back to its own message, so a failure is
        // reported either way.
        link.errorText.clear();
        Click(dialog, IDC_EVENT_IMPORT);
        EXPECT_EQ(messages, (std::vector<std::string>{"row 3: the name is too long",
                                                      Loaded(IDS_STATION_IMPORT_FAILED).Str()}));
        // A whole import replaces the list and opens on its first line.
        messages.clear();
        link.succeed = TRUE;
        link.importNames = {"X", "Y"};
        Click(dialog, IDC_EVENT_IMPORT);
        EXPECT_EQ(Names(dialog.GetDefinitions()), (std::vector<std::string>{"X", "Y"}));
        EXPECT_STREQ(dialog.GetCurrent()->GetText(0), "X");
        EXPECT_EQ(messages, std::vector<std::string>{"Ok"});
        // Export: the renamed shown definition goes out as typed.
        dialog.names = {"Z"};
        Click(dialog, IDC_EVENT_RENAME);
        Click(dialog, IDC_EVENT_EXPORT);
        // The export follows the dialog's working list, not the document's, which still holds A
        // and B because OK was not pressed.
        EXPECT_EQ(link.exported, (std::vector<std::string>{"Z", "Y"}));
        // Cancel in the gateway's dialog does nothing more.
        link.dialogAnswer = IDCANCEL;
        link.exported.clear();
        Click(dialog, IDC_EVENT_EXPORT);
        EXPECT_TRUE(link.exported.empty());
        EXPECT_EQ(link.dialogs, (std::vector<std::string>{"import", "import", "import", "export", "export"}));
        // Five dialogs were opened but only four exchanges closed: three imports and one export.
        // The failed imports are closed as well, while the cancelled export has nothing to close.
        EXPECT_EQ(link.closed, 4);
        // Without a gateway: the failure message at once.
        link.available = FALSE;
        messages.clear();
        Click(dialog, IDC_EVENT_EXPORT);
        EXPECT_EQ(messages, std::vector<std::string>{Loaded(IDS_STATION_EXPORT_FAILED).Str()});
    });
}

TEST_F(EventSettingDlgTest, AnEmptyListDisablesTheFieldsAndTheChooserNeedsASelection)
{
    ScriptedEventDialog dialog(nullptr, events, deleted);
    Run(dialog, [&] {
        EXPECT_EQ(dialog.GetCurrent(), nullptr);
        // Everything that edits a definition is off while there is none, whereas New stays enabled
        // as the way out of the empty list.
        for (int id : {IDC_EVENT_MESSAGE, IDC_EVENT_LOW_LIMIT, IDC_EVENT_ARCHIVE, IDC_EVENT_RENAME,
                       IDC_EVENT_DELETE, IDC_EVENT_KIND_FIRST, IDC_EVENT_GROUP_LIST})
            EXPECT_FALSE(IsItemEnabled(dialog, id)) << id;
        EXPECT_TRUE(IsItemChecked(dialog, IDC_EVENT_CLASS_3));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_EVENT_KIND_FIRST));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_EVENT_NEW));
        // The command is sent although no definition is current. The dialog must answer with the
        // message and not reach for a definition that is null.
        SendControlCommand(dialog, IDC_EVENT_CHOOSE_VARIABLE, BN_CLICKED);
        EXPECT_EQ(messages, std::vector<std::string>{Loaded(IDS_EVENT_NONE_SELECTED).Str()});
    });
}

// The first definition made in an empty list gets its fields back, the number too unless the
// configuration database gives the numbers.
TEST_F(EventSettingDlgTest, TheFirstDefinitionOfAnEmptyListEnablesItsFields)
{
    CPMaker* level = variables.Add("LEVEL", kValueFloat);
    // Both rounds start from an empty list: the steps do not press OK, so the definition made in
    // the first dialog does not reach events.
    for (const BOOL database : {FALSE, TRUE})
    {
        SCOPED_TRACE(database ? "database" : "project");
        // The mode is set before the dialog is constructed, so that it applies from the opening
        // on.
        link.database = database;
        ScriptedEventDialog dialog(nullptr, events, deleted);
        Run(dialog, [&] {
            // The number field starts disabled in both modes, so the check at the end shows that
            // New enabled it in the project mode and left it alone in the database mode.
            EXPECT_FALSE(IsItemEnabled(dialog, IDC_EVENT_NUMBER));
            dialog.variables = {level};
            dialog.names = {"High"};
            Click(dialog, IDC_EVENT_NEW);
            ASSERT_NE(dialog.GetCurrent(), nullptr);
            for (int id : {IDC_EVENT_VARIABLE, IDC_EVENT_EXPLANATION, IDC_EVENT_ARCHIVE, IDC_EVENT_RENAME,
                           IDC_EVENT_DELETE, IDC_EVENT_KIND_FIRST, IDC_EVENT_GROUP_LIST})
                EXPECT_TRUE(IsItemEnabled(dialog, id)) << id;
            EXPECT_EQ(IsItemEnabled(dialog, IDC_EVENT_NUMBER), !database);
        });
    }
}
} // namespace
} // namespace korvo::test
