// The operator's input on a run-mode page: a press writes into a working copy that the
// pressed item shows, moving off shows the real value again, the release commits with good
// quality (after the confirmation where the variable asks for it) and reports the change; who
// may press what; auto-repeat; and the in-place entry with its keys and its Tab search.
#include "tests/korvo/screens/PageViewFixture.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/2StButton.h"
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/screens/InnerEdit.h"
#include "korvo/screens/TrendSheetDropLink.h"
#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Edit.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <cstdlib>

namespace page_view_test
{
namespace
{
using korvo::test::Deliver;
using korvo::test::MakeVariable;

// An operable object that writes its preset into its variable when pressed, shows its
// variable's value as a colour (green for the preset, red otherwise) and, when asked, edits
// the value in place.
class CPresetObject : public CKisRect
{
public:
    // The same corners are stored twice, as the LONG rectangle that drawing and hit tests here use
    // and as a design rectangle of shorts, so the coordinates must fit into 16 bits. They are
    // relative to the item: an object at (0, 0) in an item at (20, 20) appears at (20, 20) on the
    // page.
    CPresetObject(RECT rect, LONG preset) : m_preset(preset)
    {
        m_rect = rect;
        m_rcDesign = DESIGNRECT{static_cast<short>(rect.left), static_cast<short>(rect.top),
                                static_cast<short>(rect.right), static_cast<short>(rect.bottom)};
    }
    // The colour is read through m_var at the moment of painting. While a press has the working
    // copy installed in m_var the rectangle therefore shows the copy's value, and the real value
    // as soon as the view puts the variable back. An object without a variable is drawn red, and
    // the size and zoom arguments are ignored.
    void Draw(CDC* dc, const POINT* origin, const POINT*, float) override
    {
        CRect r(m_rect);
        if (origin)
            r.OffsetRect(*origin);
        dc->FillSolidRect(&r, m_var && m_var->GetLong() == m_preset ? RGB(0, 200, 0) : RGB(200, 0, 0));
    }
    // The copy takes over the rectangle, the preset and the name, but neither m_var nor the
    // counters and flags. A variable found on a cloned object must therefore have been set after
    // the cloning, which is what the template tests below check.
    CKisRect* Clone() const override
    {
        auto* copy = new CPresetObject(m_rect, m_preset);
        copy->name = name;
        return copy;
    }
    // Slot 1 is the one slot in use. Other indexes read as an empty name or a null variable, and
    // setting them is ignored, so a loop over the slots can start at 0 without special treatment.
    const char* GetVarName(int index) override { return index == 1 ? name.GetString() : ""; }
    void SetVarName(int index, const char* text) override
    {
        if (index == 1)
            name = text;
    }
    CArgLFBase* GetVar(int index) override { return index == 1 ? m_var : nullptr; }
    void SetVar(int index, CArgLFBase* variable) override
    {
        if (index == 1)
            m_var = variable;
    }
    // The count is 2 although one slot is used, because slots are numbered from 0 and the variable
    // sits at index 1. A count of 1 would keep a loop over the slots from reaching it.
    int GetVarCount() override { return 2; }
    int GetMainVarIndex(POINT) override { return 1; }
    CArgLFBase* GetMainVar(POINT) override { return m_var; }
    BOOL IsOperable() override { return TRUE; }
    // PtInRect counts the left and top edges as inside and the right and bottom edges as outside.
    // In a rectangle of (0, 0, 100, 60) the point (99, 59) hits and (100, 60) does not.
    BOOL MouseHit(int x, int y) override { return ::PtInRect(&m_rect, POINT{x, y}); }
    // The preset goes through m_var, which during a press is the view's working copy, so the real
    // variable keeps its value until the release. The counter goes up even without a variable,
    // which lets the tests tell a refused press from one that wrote nothing.
    void OnClick(int, int) override
    {
        ++clicks;
        // An object that edits in place takes its value from the field.
        if (m_var && !inPlace)
            m_var->SetLong(m_preset);
    }
    void OnRelease(int, int) override { ++releases; }
    void OnClick2(int, int) override { ++clicks2; }
    void OnRelease2(int, int) override { ++releases2; }
    BOOL HasAutoRepeat() override { return repeating; }
    void OnAutoRepeat() override { ++repeats; }
    BOOL IsEnabled() override { return enabled; }
    BOOL CanEditInPlace() override { return inPlace; }
    // Fills the field from m_var as it is at the opening of the entry. An object without a
    // variable starts with "0".
    void InitInPlaceEdit(CEdit* edit) override
    {
        CString text;
        text.Format("%d", m_var ? static_cast<int>(m_var->GetLong()) : 0);
        edit->SetWindowText(text);
    }
    // atol reads the leading number and gives 0 for text that does not start with one, so "42"
    // stores 42 and "abc" stores 0. The result goes into m_var, which is the working copy while
    // the entry is open, so Escape can still drop it.
    void ApplyInPlaceEdit(CEdit* edit) override
    {
        CString text;
        edit->GetWindowText(text);
        if (m_var)
            m_var->SetLong(std::atol(text));
    }
    // Formats the variable it is given and not m_var, so the same object can supply the text of
    // the real variable as well as that of the working copy.
    void GetValueText(CArgLFBase* variable, CString& text) override
    {
        text.Format("%d", static_cast<int>(variable->GetLong()));
    }

    LONG m_preset;
    CString name;
    CArgLFBase* m_var = nullptr;
    int clicks = 0;
    int releases = 0;
    int clicks2 = 0;
    int releases2 = 0;
    int repeats = 0;
    BOOL repeating = FALSE;
    BOOL enabled = TRUE;
    BOOL inPlace = FALSE;
};

// A template switch to `target` whose slot 1 (the template's parameter 0) is "Pump" bound to
// `parameter`; its instance window is titled "Pump valve".
CSwitchTemplate* MakeTemplateSwitch(COnePage* target, CArgLFBase* parameter = nullptr)
{
    // The lists are resized before slot 1 is filled, because a length of 2 is what makes index 1
    // exist. With the default null parameter the switch has a name but no variable, which is
    // enough for tests that ask no more than whether it may be pressed.
    auto* templateSwitch = new CSwitchTemplate;
    templateSwitch->SetRect(RECT{0, 0, 100, 60});
    templateSwitch->m_windowTitle = "Pump valve";
    templateSwitch->ResizeParameterLists(2);
    templateSwitch->SetVarName(1, "Pump");
    templateSwitch->SetVar(1, parameter);
    templateSwitch->SetTargetPage(target);
    return templateSwitch;
}

// Shared ground for the operator tests: run mode on, operator input on, access level 0, and one
// variable "Pump" of value 0 that most objects here are bound to. Tests open a page with
// OpenPageWith or Open, send mouse messages through Press, Mouse and Release, and then read the
// view, the variable and the recordings of frameLink.
class KorvolibViewOperateTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.m_operatorActions = 1;
        variable = MakeVariable(kValueLong);
        variable->SetText(kPMakerName, "Pump");
        // Delivers the starting value 0. The checks that a press has not yet reached the variable
        // compare with this 0, so presets used in the tests differ from it.
        Deliver(*variable, 0);
    }
    void TearDown() override
    {
        PageViewTest::TearDown();
        // This state is shared by the whole program and outlives the test, so the flags changed in
        // SetUp are put back. Otherwise a later test would begin in run mode with operator input
        // switched on.
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 0;
        state.m_accessLevel = CMainFrameState::kLevelAfterStart;
        state.m_operatorActions = 0;
    }

    // A page of one item at (20, 20) holding the object; the view in run mode.
    CKorvolibView* OpenPageWith(CKisRect* object, COneItem** itemOut = nullptr)
    {
        // The page is 400 by 300 and the item covers (20, 20) to (120, 80). That is why the tests
        // press at (50, 50) to hit the object and move to (300, 250) to be off it but still on the
        // page.
        COnePage* page = doc.AddPage("Operate", RECT{0, 0, 400, 300});
        auto* item = new COneItem;
        item->m_rcDesign = DESIGNRECT{20, 20, 120, 80};
        item->m_rect = RECT{20, 20, 120, 80};
        item->AddObject(object);
        page->AddItem(item);
        if (itemOut)
            *itemOut = item;
        // AddPage appends, so the new page has the last index whatever the test added before it.
        // Open may return null, and the mode is then left alone; callers have to assert the view
        // before they use it.
        CKorvolibView* view = Open(doc.pages.GetSize() - 1);
        if (view)
            view->m_nMode = CKorvolibView::kModeRun;
        return view;
    }
    // A template page whose switch also closes its instance, with the one parameter "Valve".
    COnePage* AddValveTemplate(const char* name, RECT rect)
    {
        COnePage* page = doc.AddPage(name, rect);
        page->m_nFlags = COnePage::kTemplate | COnePage::kSwitchCloses;
        // "Valve" becomes parameter 0 of the template, which slot 1 of the switch from
        // MakeTemplateSwitch fills. Objects on the template refer to it as "@Valve".
        page->m_params.Add("Valve");
        return page;
    }
    CPresetObject* Preset(LONG value)
    {
        // The object gets a plain pointer to the fixture's variable. Objects made in successive
        // passes of a loop thus share one variable, and a value committed in one pass is still
        // there in the next unless it is delivered anew.
        auto* object = new CPresetObject(RECT{0, 0, 100, 60}, value);
        object->SetVar(1, variable.get());
        return object;
    }
    static void Mouse(CWnd* view, UINT message, int x, int y, WPARAM keys = 0)
    {
        // SendMessage returns after the view has handled the message, so the effects of a press
        // can be checked on the next line. Work that the handler posts is still waiting then,
        // which is why tests that expect windows to open or close call AfxPumpWaitingMessages
        // first. The coordinates are client coordinates of the view.
        view->SendMessage(message, keys, MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
    }
    static void Press(CWnd* view, int x, int y, WPARAM keys = 0) { Mouse(view, WM_LBUTTONDOWN, x, y, keys); }
    static void Release(CWnd* view, int x, int y, WPARAM keys = 0) { Mouse(view, WM_LBUTTONUP, x, y, keys); }

    // Declared before the variable and therefore destroyed after it, since members go in reverse
    // order.
    korvo::test::ObjectApplication application;
    std::unique_ptr<CPMaker> variable;
};
} // namespace

TEST_F(KorvolibViewOperateTest, APressedButtonShowsTheNewValueOverItAndTheReleaseCommitsIt)
{
    auto* button = new C2StButton;
    button->SetRect(RECT{0, 0, 100, 60});
    button->SetLookCount(2);
    // Which look belongs to value 1 depends on the button's state pair. The captions and
    // backgrounds below are placed by this flag, so value 0 is "Off" and value 1 is "On" in either
    // arrangement: if it is true, "Off" goes to index 0, otherwise to index 1.
    const bool valueOnePicksLookOne = button->GetStatePair() == 0;
    // The look of value 0 is red "Off", the look of value 1 green "On".
    button->m_captions.SetAt(valueOnePicksLookOne ? 0 : 1, "Off");
    button->m_captions.SetAt(valueOnePicksLookOne ? 1 : 0, "On");
    // The high byte of the default background is kept and the low 24 bits are replaced. They are
    // in COLORREF order with red lowest, so 0x8080FF means red FF, green 80, blue 80, the
    // RGB(0xFF, 0x80, 0x80) expected at the pixel further down.
    button->m_backgrounds.SetAt(valueOnePicksLookOne ? 0 : 1,
                                (C2StButton::kDefaultBackground & 0xFF000000) | 0x8080FF);
    button->m_backgrounds.SetAt(valueOnePicksLookOne ? 1 : 0,
                                (C2StButton::kDefaultBackground & 0xFF000000) | 0x80FF80);
    button->SetVar(C2StButton::kMainSlot, variable.get());
    CKorvolibView* view = OpenPageWith(button);
    ASSERT_NE(view, nullptr);
    Paint(view);

    Press(view, 60, 50);
    // The operating state is 1 while the button is held over the object, 2 while it is held with
    // the pointer off it, and 0 when nothing is pressed. The remaining tests rely on these three
    // values.
    EXPECT_EQ(view->m_nOperState, 1);
    // The button writes into the copy: the item shows 1, the variable still holds 0.
    ASSERT_NE(view->m_pEditTemp, nullptr);
    EXPECT_EQ(button->GetVar(C2StButton::kMainSlot), view->m_pEditTemp);
    EXPECT_EQ(view->m_pEditTemp->GetLong(), 1);
    EXPECT_EQ(variable->GetLong(), 0);
    EXPECT_EQ(button->m_nValue, 1);
    EXPECT_TRUE(button->IsPressed());
    Paint(view);
    // The point (25, 25) lies 5 pixels inside the button's corner at (20, 20), so it shows the
    // background and stays clear of a centred caption.
    EXPECT_EQ(PixelAt(view, 25, 25), RGB(0x80, 0xFF, 0x80));
    // A single item is listed for redrawing during the press, and the offscreen buffer exists for
    // as long as the press lasts. The release below has to give the buffer back.
    EXPECT_EQ(view->m_redrawItems.GetSize(), 1);
    EXPECT_NE(frameLink.GetOffscreenBuffer(), nullptr);
    Paint(view);
    korvo::test::SaveScreenshot(view->GetParentFrame()->m_hWnd, "pressed_two_state_button.png");

    // Off the button the item shows the real value; back on it the new one.
    Mouse(view, WM_MOUSEMOVE, 300, 250);
    EXPECT_EQ(view->m_nOperState, 2);
    // Moving off swaps the real variable back into the button without ending the press. The copy's
    // value is not lost by this: returning to the button shows 1 again without another press.
    EXPECT_EQ(button->GetVar(C2StButton::kMainSlot), variable.get());
    EXPECT_EQ(button->m_nValue, 0);
    Paint(view);
    EXPECT_EQ(PixelAt(view, 25, 25), RGB(0xFF, 0x80, 0x80));
    Mouse(view, WM_MOUSEMOVE, 61, 51);
    EXPECT_EQ(view->m_nOperState, 1);
    EXPECT_EQ(button->m_nValue, 1);

    Release(view, 61, 51);
    EXPECT_EQ(view->m_nOperState, 0);
    EXPECT_EQ(variable->GetLong(), 1);
    EXPECT_EQ(variable->GetWrittenQuality(), CPMaker::kQualityGood);
    EXPECT_EQ(button->GetVar(C2StButton::kMainSlot), variable.get());
    EXPECT_EQ(view->m_pEditTemp, nullptr);
    EXPECT_EQ(frameLink.GetOffscreenBuffer(), nullptr);
    // The record is the variable's name followed by the operator's comment. Without a confirmation
    // dialog there is no comment, so nothing follows the colon; the confirmation test below gets
    // "Pump: cleaning".
    EXPECT_EQ(frameLink.recorded, (std::vector<std::string>{"Pump: "}));
    ASSERT_EQ(frameLink.logged.size(), 1u);
    EXPECT_EQ(frameLink.dataFileUpdates, 0);
}

TEST_F(KorvolibViewOperateTest, TheChangeTestDecidesWhatIsWritten)
{
    // The preset is 7 in all rows. The rows vary what the variable held before, its quality and
    // the place of the release. The third shows that an equal value still counts as a change when
    // the old quality was not good, because the commit would make it good.
    const struct
    {
        const char* name;
        LONG before;
        WORD quality;
        POINT release;
        bool written;
    } cases[] = {
        {"a new value", 0, CPMaker::kQualityGood, {50, 50}, true},
        {"the same value, good", 7, CPMaker::kQualityGood, {50, 50}, false},
        {"the same value, bad", 7, 0x00, {50, 50}, true},
        {"released off the object", 0, CPMaker::kQualityGood, {300, 250}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Value and quality are set for each row, since the variable outlives the page of the
        // previous row and would otherwise still hold the committed 7 with good quality.
        Deliver(*variable, c.before, c.quality);
        frameLink.recorded.clear();
        CPresetObject* object = Preset(7);
        CKorvolibView* view = OpenPageWith(object);
        ASSERT_NE(view, nullptr);
        Press(view, 50, 50);
        // The pointer is moved to the release point first, as a real mouse would be. For the last
        // row this takes the working copy out of the object before the button goes up, so the
        // release commits nothing.
        Mouse(view, WM_MOUSEMOVE, c.release.x, c.release.y);
        Release(view, c.release.x, c.release.y);
        // The record tells a write from no write. The value alone could not do so in the two
        // middle rows, where 7 stands before and after.
        EXPECT_EQ(frameLink.recorded.size(), c.written ? 1u : 0u);
        EXPECT_EQ(variable->GetLong(), c.written ? 7 : c.before);
        EXPECT_EQ(object->GetVar(1), variable.get());
        EXPECT_EQ(view->m_pEditTemp, nullptr);
        // The window is destroyed and the waiting messages are handled before the next row opens
        // its own, so nothing left over from this view reaches the next one.
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

TEST_F(KorvolibViewOperateTest, OnlyAVariableWithBothDataFileFlagsUpdatesTheDataFile)
{
    // One update is expected where SendToSys and Autosave are both set. The other rows have one of
    // the two or neither, and Store does not stand in for SendToSys even together with Autosave.
    const struct
    {
        const char* name;
        BYTE sendToSystem;
        BYTE autosave;
        BYTE store;
        int updates;
    } cases[] = {
        {"both data-file flags", 1, 1, 0, 1},
        {"the data-file flag alone", 1, 0, 0, 0},
        {"the day-file archive flag with the automatic save", 0, 1, 1, 0},
        {"the day-file archive flag alone", 0, 0, 1, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        variable->Flags.SendToSys = c.sendToSystem;
        variable->Flags.Autosave = c.autosave;
        variable->Flags.Store = c.store;
        // Going back to 0 is needed so that the press of 7 is a real change in every row. With 7
        // left over from the row before, nothing would be written, and the rows that expect no
        // update would pass without testing the flags.
        Deliver(*variable, 0, CPMaker::kQualityGood);
        frameLink.dataFileUpdates = 0;
        CKorvolibView* view = OpenPageWith(Preset(7));
        ASSERT_NE(view, nullptr);
        Press(view, 50, 50);
        Release(view, 50, 50);
        EXPECT_EQ(variable->GetLong(), 7);
        EXPECT_EQ(frameLink.dataFileUpdates, c.updates);
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

TEST_F(KorvolibViewOperateTest, AVariableThatAsksForConfirmationIsWrittenOnlyAfterOk)
{
    variable->Flags.Confirm = 1;
    // Kept in the data file: the data-file flag and the automatic save (the day-file archive
    // flag alone does not save it).
    variable->Flags.SendToSys = 1;
    variable->Flags.Autosave = 1;
    variable->SetText(kTextComment, "Feed pump");
    CKorvolibView* view = OpenPageWith(Preset(5));
    ASSERT_NE(view, nullptr);
    // Cancel comes before OK on purpose. The cancelled pass leaves 0 in the variable, so the
    // second pass again has a change from 0 to 5 to confirm. After an OK the variable would hold 5
    // and pressing the same preset would change nothing.
    for (UINT answer : {static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDOK)})
    {
        SCOPED_TRACE(answer);
        korvo::test::ModalSteps steps;
        CString title;
        CString oldText;
        CString newText;
        // The step has to be queued before the release, because the release opens the modal dialog
        // and does not return until the dialog closes. The step runs inside that dialog: it reads
        // the three texts, enters a comment and then ends the dialog, which lets the release
        // continue.
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            dialog->GetDlgItemText(IDC_CHANGE_TEXT1, title);
            dialog->GetDlgItemText(IDC_CHANGE_TEXT2, oldText);
            dialog->GetDlgItemText(IDC_CHANGE_TEXT3, newText);
            dialog->SetDlgItemText(IDC_CHANGE_COMMENT, "cleaning");
            if (answer == IDOK)
                korvo::test::SaveScreenshot(dialog->m_hWnd, "change_dialog_from_press.png");
            // Sends the same WM_COMMAND that a click on the OK or Cancel button would send, with
            // the button's identifier as the answer.
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        });
        Press(view, 50, 50);
        Release(view, 50, 50);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(title, "Feed pump");
        EXPECT_EQ(oldText, "0");
        EXPECT_EQ(newText, "5");
        EXPECT_EQ(variable->GetLong(), answer == IDOK ? 5 : 0);
    }
    // Two presses leave one record, one log entry and one data-file update. The cancelled pass
    // reports nothing, although its comment had been entered in the dialog too.
    EXPECT_EQ(frameLink.recorded, (std::vector<std::string>{"Pump: cleaning"}));
    EXPECT_EQ(frameLink.logged, (std::vector<std::string>{"Pump = 5 (cleaning)"}));
    EXPECT_EQ(frameLink.dataFileUpdates, 1);
}

TEST_F(KorvolibViewOperateTest, WhoMayPressWhat)
{
    // Enough pages before the instances that run start may have counted.
    for (int i = 0; i < 40; ++i)
        doc.AddPage("Before");
    COnePage* templatePage = doc.AddPage("Template");
    templatePage->m_nFlags = COnePage::kTemplate;
    enum Kind
    {
        kValue,
        kSwitch
    };
    // Each row changes one or more conditions after the page is open and says whether the press
    // may start. For value rows the switch pointer is null and for switch rows the preset object
    // is null, so an arrange function must touch no more than the one that belongs to its kind.
    const struct
    {
        const char* name;
        Kind kind;
        std::function<void(CPresetObject*, CSwitchTemplate*, COneItem*)> arrange;
        bool allowed;
    } cases[] = {
        {"everything allowed", kValue, [](auto, auto, auto) {}, true},
        {"input-enable switch off", kValue,
         [](auto, auto, auto) { GetMainFrameState().m_operatorActions = 0; }, false},
        {"no right to set values", kValue,
         [](auto, auto, auto) {
             // The level record is changed in place, and the change outlasts the row. The next row
             // sets the right to 1 again; the rows that run at level 0 do not depend on this
             // record.
             CMainFrameState& state = GetMainFrameState();
             state.m_accessLevel = 2;
             state.GetLevelRecord(2)->rights[CMainFrameState::kRightSetValuesInPages] = 0;
         },
         false},
        {"the right to set values", kValue,
         [](auto, auto, auto) {
             CMainFrameState& state = GetMainFrameState();
             state.m_accessLevel = 2;
             state.GetLevelRecord(2)->rights[CMainFrameState::kRightSetValuesInPages] = 1;
         },
         true},
        {"run mode off", kValue, [](auto, auto, auto) { GetMainFrameState().m_runFlag = 0; }, false},
        {"variable not writable", kValue, [this](auto, auto, auto) { variable->Flags.NotAccesible = 1; },
         false},
        {"object disabled", kValue, [](CPresetObject* o, auto, auto) { o->enabled = FALSE; }, false},
        {"marked item", kValue, [](auto, auto, COneItem* item) { item->m_nRunFlags |= COneItem::kMarked; },
         false},
        {"switch without target", kSwitch, [](auto, CSwitchTemplate* s, auto) { s->SetTargetPage(nullptr); },
         false},
        {"switch, input-enable off and no rights", kSwitch,
         [](auto, auto, auto) {
             // The same conditions that stop a value press do not stop a switch, since opening a
             // template page sets no value.
             GetMainFrameState().m_operatorActions = 0;
             GetMainFrameState().m_accessLevel = CMainFrameState::kLevelAfterStart;
         },
         true},
        {"switch on a marked item", kSwitch,
         [](auto, auto, COneItem* item) { item->m_nRunFlags |= COneItem::kMarked; }, true},
        {"32 instances open", kSwitch,
         [this](auto, auto, auto) { frameLink.runStartPages = doc.pages.GetSize() - 32; }, false},
        {"31 instances open", kSwitch,
         [this](auto, auto, auto) { frameLink.runStartPages = doc.pages.GetSize() - 31; }, true},
        {"single instance already open", kSwitch,
         [](auto, CSwitchTemplate* s, auto) {
             s->GetTargetPage()->m_nFlags |= COnePage::kSingleInstance;
             s->GetTargetPage()->m_bOpen = 1;
         },
         false},
        {"closing its own instance, not allowed", kSwitch,
         [](auto, CSwitchTemplate* s, auto) { s->SetInstanceOpen(TRUE); }, false},
        {"closing its own instance", kSwitch,
         [](auto, CSwitchTemplate* s, auto) {
             s->SetInstanceOpen(TRUE);
             s->GetTargetPage()->m_nFlags |= COnePage::kSwitchCloses;
         },
         true},
        {"closing its own instance with 32 open", kSwitch,
         [this](auto, CSwitchTemplate* s, auto) {
             // Closing needs no room for a further instance, so the limit that refuses an opening
             // at 32 does not apply to a switch whose own instance is open.
             s->SetInstanceOpen(TRUE);
             s->GetTargetPage()->m_nFlags |= COnePage::kSwitchCloses;
             frameLink.runStartPages = doc.pages.GetSize() - 32;
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The state, the variable and the template page are shared by the rows, so what an earlier
        // row may have changed is set back here before the new page opens. Without this a row
        // would inherit, for example, the marked-open template or the input switch of the one
        // before.
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.m_operatorActions = 1;
        variable->Flags.NotAccesible = 0;
        templatePage->m_nFlags = COnePage::kTemplate;
        templatePage->m_bOpen = 0;
        // Pages beyond the count at run start are taken as open instances. With 60 pages, a start
        // count of 28 means 32 instances and refuses the switch, while 29 means 31 and allows it.
        frameLink.runStartPages = -1;
        CPresetObject* object = nullptr;
        CSwitchTemplate* templateSwitch = nullptr;
        CKisRect* pressed;
        if (c.kind == kValue)
            pressed = object = Preset(3);
        else
        {
            templateSwitch = MakeTemplateSwitch(templatePage);
            pressed = templateSwitch;
        }
        COneItem* item = nullptr;
        CKorvolibView* view = OpenPageWith(pressed, &item);
        ASSERT_NE(view, nullptr);
        // Runs after the page is open, because the item and the view have to exist first, and
        // before the press, which is when the conditions are evaluated.
        c.arrange(object, templateSwitch, item);
        Press(view, 50, 50);
        EXPECT_EQ(view->m_nOperState == 1, c.allowed);
        if (object)
        {
            EXPECT_EQ(object->clicks, c.allowed ? 1 : 0);
        }
        // The release is sent after refused presses as well and must leave the state at 0, so a
        // button that goes up without a started press has no effect on it.
        Release(view, 50, 50);
        EXPECT_EQ(view->m_nOperState, 0);
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

namespace
{
// The project's variables as the name index lists them: a system-values station with the
// switch of operator input and, beside it, a process station whose variable has the same type.
class SwitchIndex : public CProjectDocumentState::VariableIndex
{
public:
    // Puts itself in place of the project's variable index for its own lifetime, and the
    // destructor restores the one it found. Copying is forbidden because a copy's destructor would
    // restore the pointer a second time, while the first object might still be in use.
    SwitchIndex() : m_previous(GetProjectDocumentState().m_pVariables)
    {
        GetProjectDocumentState().m_pVariables = this;
    }
    ~SwitchIndex() override { GetProjectDocumentState().m_pVariables = m_previous; }
    SwitchIndex(const SwitchIndex&) = delete;
    SwitchIndex& operator=(const SwitchIndex&) = delete;

    // Builds the chain from station over data block to variable, so that the server kind can be
    // reached from the variable's station. All variables get the same type number; the server kind
    // is what distinguishes them. The stations are kept in m_stations, and byName refers to the
    // same variables.
    void Add(int serverKind, const char* name)
    {
        auto station = std::make_unique<CStation>();
        station->SetDescription(new SysDescription(serverKind));
        auto* block = new CDbs;
        station->AddDbs(block);
        auto* variable = new CPMaker;
        variable->PMakerType = 218;
        variable->SetText(kPMakerName, name);
        block->AddVariable(variable);
        byName.Add(variable);
        // Sorted again after each addition, so the index is in name order whatever the order of
        // the calls.
        byName.Sort();
        m_stations.push_back(std::move(station));
    }
    CPMaker* FindPMakerByName(const char* name) override { return byName.FindByName(name); }
    CPSortObArray* GetPMakerIndexByName() override { return &byName; }

    CPSortObArray byName;

private:
    std::vector<std::unique_ptr<CStation>> m_stations;
    CProjectDocumentState::VariableIndex* m_previous;
};
} // namespace

// A press that does nothing says why in the status bar: the switch of operator input by the
// name of the project's variable that switches it, the rights of the access level, and the
// variable that may not be written.
TEST_F(KorvolibViewOperateTest, ARefusedPressSaysWhyInTheStatusBar)
{
    // Each listed part must occur somewhere in the status text, so the rows do not fix the full
    // wording. An empty list stands for a press that is allowed and leaves the status text empty.
    const struct
    {
        const char* name;
        std::function<void(SwitchIndex&)> arrange;
        std::vector<std::string> said; // parts of the status text; none: nothing said
    } cases[] = {
        {"input off, the project has no switch",
         [](SwitchIndex&) { GetMainFrameState().m_operatorActions = 0; },
         {"Operator input is switched off", "\"System: operator actions allowed\"", "\"_System\""}},
        {"input off, the switch named",
         [](SwitchIndex& index) {
             // Both variables have the same type, and A_NOT_SYSTEM comes first in name order. A
             // search that looked at the type alone would stop at it, so the row passes only if
             // the station's server kind is checked too.
             GetMainFrameState().m_operatorActions = 0;
             index.Add(SysDescription::kDdeServer, "A_NOT_SYSTEM");
             index.Add(SysDescription::kSystemValues, "INPUT_ENABLE");
         },
         {"Operator input is switched off", "The variable INPUT_ENABLE "}},
        {"input off, a variable of that type outside the system server is no switch",
         [](SwitchIndex& index) {
             GetMainFrameState().m_operatorActions = 0;
             index.Add(SysDescription::kDdeServer, "NOT_THE_SWITCH");
         },
         {"Operator input is switched off", "A variable of type"}},
        {"the level may not write the variable",
         [this](SwitchIndex&) {
             // The right to set values on pages is granted here, so that the refusal can come from
             // the variable's own PassLevel. The next row does the opposite: PassLevel is back at
             // 0 and the right is taken away.
             CMainFrameState& state = GetMainFrameState();
             state.m_accessLevel = 2;
             state.GetLevelRecord(2)->rights[CMainFrameState::kRightSetValuesInPages] = 1;
             variable->PassLevel = 0x0002; // level 3 only
         },
         {"Your access level may not change Pump."}},
        {"the level may not set values on pages",
         [](SwitchIndex&) {
             CMainFrameState& state = GetMainFrameState();
             state.m_accessLevel = 2;
             state.GetLevelRecord(2)->rights[CMainFrameState::kRightSetValuesInPages] = 0;
         },
         {"Your access level may not set values on pages."}},
        {"not accessible",
         [this](SwitchIndex&) { variable->Flags.NotAccesible = 1; },
         {"Pump is marked \"Not accessible\""}},
        {"read-only", [this](SwitchIndex&) { variable->Flags.Readonly = 1; }, {"Pump is read-only"}},
        {"allowed", [](SwitchIndex&) {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new index for each row starts empty and is taken out again at the end of the pass, so
        // names added by one row are not found by the next.
        SwitchIndex index;
        CMainFrameState& state = GetMainFrameState();
        state.m_accessLevel = 0;
        state.m_operatorActions = 1;
        variable->PassLevel = 0;
        variable->Flags.NotAccesible = 0;
        variable->Flags.Readonly = 0;
        // The pane is emptied before the press. Otherwise the message of the row before could
        // satisfy this row, or spoil the one that expects no text.
        frameLink.panes[ID_SEPARATOR] = "";
        CKorvolibView* view = OpenPageWith(Preset(3));
        ASSERT_NE(view, nullptr);
        c.arrange(index);
        Press(view, 50, 50);
        EXPECT_EQ(view->m_nOperState == 1, c.said.empty());
        Release(view, 50, 50);
        const std::string status = frameLink.panes[ID_SEPARATOR];
        if (c.said.empty())
        {
            EXPECT_EQ(status, "");
        }
        for (const std::string& part : c.said)
            EXPECT_NE(status.find(part), std::string::npos) << status;
        view->GetParentFrame()->DestroyWindow();
        AfxPumpWaitingMessages();
    }
}

// Shift is passed in the key state of both messages and leads to OnClick2 and OnRelease2, leaving
// the plain counters at 0. Windows sends WM_LBUTTONDBLCLK in place of the second WM_LBUTTONDOWN,
// so a quick second press arrives under that message; it counts as a full press, which gives 2
// clicks and 2 releases.
TEST_F(KorvolibViewOperateTest, ShiftCallsTheSecondActionsAndADoubleClickPressesAgain)
{
    CPresetObject* object = Preset(4);
    CKorvolibView* view = OpenPageWith(object);
    ASSERT_NE(view, nullptr);
    Press(view, 50, 50, MK_SHIFT);
    Release(view, 50, 50, MK_SHIFT);
    EXPECT_EQ(object->clicks2, 1);
    EXPECT_EQ(object->releases2, 1);
    EXPECT_EQ(object->clicks, 0);
    Press(view, 50, 50);
    Release(view, 50, 50);
    Mouse(view, WM_LBUTTONDBLCLK, 50, 50);
    Release(view, 50, 50);
    EXPECT_EQ(object->clicks, 2);
    EXPECT_EQ(object->releases, 2);
}

TEST_F(KorvolibViewOperateTest, AutoRepeatWaitsTheDelayThenRepeatsOnlyOverTheObject)
{
    // The clock moves by Advance alone, so the waiting times are exact and the test does not
    // sleep. With a delay of 400 and an interval of 100, nothing has happened at 399, the first
    // repeat comes at 400 and the second at 500.
    ManualClock clock(0, 1000);
    SetClock(&clock);
    CPresetObject* object = Preset(2);
    object->repeating = TRUE;
    frameLink.delay = 400;
    frameLink.interval = 100;
    CKorvolibView* view = OpenPageWith(object);
    ASSERT_NE(view, nullptr);
    Press(view, 50, 50);
    clock.Advance(399);
    AfxPumpWaitingMessages();
    EXPECT_EQ(object->repeats, 0);
    clock.Advance(1);
    AfxPumpWaitingMessages();
    EXPECT_EQ(object->repeats, 1);
    clock.Advance(100);
    AfxPumpWaitingMessages();
    EXPECT_EQ(object->repeats, 2);
    Mouse(view, WM_MOUSEMOVE, 300, 250);
    // 300 would be enough for three more repeats, but with the pointer off the object the count
    // stays at 2. Back over the object one interval of 100 gives the third repeat; the first delay
    // of 400 is not waited for again.
    clock.Advance(300);
    AfxPumpWaitingMessages();
    EXPECT_EQ(object->repeats, 2);
    Mouse(view, WM_MOUSEMOVE, 50, 50);
    clock.Advance(100);
    AfxPumpWaitingMessages();
    EXPECT_EQ(object->repeats, 3);
    Release(view, 50, 50);
    // After the release even more than a full delay brings no repeat, so the timer ended with the
    // press.
    clock.Advance(500);
    AfxPumpWaitingMessages();
    EXPECT_EQ(object->repeats, 3);
}

TEST_F(KorvolibViewOperateTest, AViewThatGoesWhilePressedLeavesNothingBehind)
{
    CPresetObject* object = Preset(9);
    CKorvolibView* view = OpenPageWith(object);
    ASSERT_NE(view, nullptr);
    Press(view, 50, 50);
    ASSERT_NE(view->m_pEditTemp, nullptr);
    // Run mode ends while the button is held.
    view->ResetSelection();
    // A press that is cut short has to undo everything it set up: the state, the working copy, the
    // object's link to the copy and the offscreen buffer. If the object kept pointing to the copy,
    // it would read a deleted variable afterwards.
    EXPECT_EQ(view->m_nOperState, 0);
    EXPECT_EQ(view->m_pEditTemp, nullptr);
    EXPECT_EQ(object->GetVar(1), variable.get());
    EXPECT_EQ(frameLink.GetOffscreenBuffer(), nullptr);
    // Run mode is set again so that the second press can start whatever the reset did to the mode.
    // This one is ended by destroying the window while the button is still held.
    view->m_nMode = CKorvolibView::kModeRun;
    Press(view, 50, 50);
    view->GetParentFrame()->DestroyWindow();
    AfxPumpWaitingMessages();
    // The object belongs to the page in the document and outlives the view, so it can still be
    // asked for its variable after the window is gone.
    EXPECT_EQ(object->GetVar(1), variable.get());
    EXPECT_EQ(frameLink.GetOffscreenBuffer(), nullptr);
    // Neither of the two interrupted presses wrote its preset 9.
    EXPECT_EQ(variable->GetLong(), 0);
}

namespace
{
// Objects that edit in place on one page: each its own variable, at (x, 10) in its item.
struct InPlacePage
{
    std::vector<std::unique_ptr<CPMaker>> variables;
    std::vector<CPresetObject*> objects;

    // Variables and objects grow together, so variables[i] belongs to objects[i], also across
    // items. The names are V0, V1 and so on, from the count before the addition. With inPlace set,
    // a press writes no preset, and a changed value can come from the field alone.
    CPresetObject* Add(COneItem* item, LONG x, LONG value)
    {
        auto variable = MakeVariable(kValueLong);
        variable->SetText(kPMakerName, ("V" + std::to_string(variables.size())).c_str());
        Deliver(*variable, value);
        auto* object = new CPresetObject(RECT{x, 10, x + 40, 30}, 0);
        object->inPlace = TRUE;
        object->SetVar(1, variable.get());
        item->AddObject(object);
        // The object already holds the plain pointer. Moving the unique_ptr into the vector does
        // not move the variable, and neither does a later growth of the vector, so that pointer
        // stays good.
        variables.push_back(std::move(variable));
        objects.push_back(object);
        return object;
    }
};

COneItem* AddItemAt(COnePage* page, RECT rect)
{
    auto* item = new COneItem;
    item->m_rcDesign = DESIGNRECT{static_cast<short>(rect.left), static_cast<short>(rect.top),
                                  static_cast<short>(rect.right), static_cast<short>(rect.bottom)};
    item->m_rect = rect;
    page->AddItem(item);
    return item;
}

CInnerEdit* EditOf(CKorvolibView* view)
{
    // Null when no entry is open. Type and Key assert on it first, so a test whose entry failed to
    // open reports that instead of using a null field.
    return view->m_pInnerEdit;
}

void Type(CKorvolibView* view, const char* text)
{
    // An ASSERT in a helper leaves the helper and not the test that called it; the test goes on
    // with its next line and the failure is recorded.
    ASSERT_NE(EditOf(view), nullptr);
    // Replaces the whole text at once, without key messages. A commit therefore finds exactly this
    // text in the field.
    EditOf(view)->SetWindowText(text);
}

void Key(CKorvolibView* view, UINT key, UINT keys = 0)
{
    ASSERT_NE(EditOf(view), nullptr);
    // The window handle is taken before the key is sent, because Enter, Escape and Tab close the
    // field and the pointer from EditOf may be null afterwards. The waiting messages are then
    // handled, so the caller sees the finished result.
    EXPECT_TRUE(SimulateKey(EditOf(view)->m_hWnd, key, keys));
    AfxPumpWaitingMessages();
}
} // namespace

TEST_F(KorvolibViewOperateTest, EnterCommitsTheTypedValueEscapeAndFocusLossDiscardIt)
{
    COnePage* page = doc.AddPage("Entry");
    InPlacePage entry;
    CPresetObject* object = entry.Add(AddItemAt(page, RECT{20, 20, 220, 60}), 0, 5);
    CPMaker& value = *entry.variables[0];
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeRun;

    Press(view, 30, 40);
    Release(view, 30, 40);
    ASSERT_TRUE(view->m_bInPlaceEdit);
    EXPECT_EQ(GetInPlaceEditOwner(), view);
    // An open entry works like a held press: the object points to the working copy, and the typed
    // value goes there first. Commit or discard decides whether it reaches the real variable.
    EXPECT_EQ(object->GetVar(1), view->m_pEditTemp);
    CString shown;
    EditOf(view)->GetWindowText(shown);
    EXPECT_EQ(shown, "5");
    // The field lies over the object: (20, 30) to (60, 50) in the client area.
    CRect field;
    // GetWindowRect gives screen coordinates, so they are converted to the view's client area
    // before the comparison.
    EditOf(view)->GetWindowRect(&field);
    view->ScreenToClient(&field);
    EXPECT_EQ(field, CRect(20, 30, 60, 50));
    Type(view, "42");
    Paint(view);
    korvo::test::SaveScreenshot(view->GetParentFrame()->m_hWnd, "in_place_entry.png");
    // Enter commits even with the pointer off the object.
    Mouse(view, WM_MOUSEMOVE, 300, 250);
    Key(view, VK_RETURN);
    EXPECT_FALSE(view->m_bInPlaceEdit);
    EXPECT_EQ(view->m_pInnerEdit, nullptr);
    EXPECT_EQ(GetInPlaceEditOwner(), nullptr);
    EXPECT_EQ(value.GetLong(), 42);
    EXPECT_EQ(value.GetWrittenQuality(), CPMaker::kQualityGood);
    EXPECT_EQ(object->GetVar(1), &value);
    EXPECT_EQ(frameLink.recorded, (std::vector<std::string>{"V0: "}));
    EXPECT_EQ(frameLink.GetOffscreenBuffer(), nullptr);

    // Escape discards.
    Press(view, 30, 40);
    // No release was sent this time, and the field is there all the same: the entry opens with the
    // press and does not wait for the button to go up.
    Type(view, "7");
    Key(view, VK_ESCAPE);
    EXPECT_FALSE(view->m_bInPlaceEdit);
    EXPECT_EQ(value.GetLong(), 42);

    // So does the loss of the focus.
    Press(view, 30, 40);
    Type(view, "8");
    // Giving the focus to the main window takes it from the field, which must close the entry
    // without a commit. The record count below is still 1, the one from Enter, so neither discard
    // reported a change.
    main->SetFocus();
    AfxPumpWaitingMessages();
    EXPECT_FALSE(view->m_bInPlaceEdit);
    EXPECT_EQ(value.GetLong(), 42);
    EXPECT_EQ(frameLink.recorded.size(), 1u);
}

TEST_F(KorvolibViewOperateTest, AtAZoomTheFieldAndTheBufferCoverTheZoomedObjectAndItem)
{
    COnePage* page = doc.AddPage("Zoomed entries");
    InPlacePage entry;
    // The item is 201 by 41 page units; its fields lie at (23, 30) to (63, 50) and (83, 30) to
    // (123, 50) on the page.
    COneItem* item = AddItemAt(page, RECT{20, 20, 221, 61});
    entry.Add(item, 3, 1);
    entry.Add(item, 63, 2);
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeRun;
    // Flag and factor are set first and UpdateZoom then applies them. The scroll position has to
    // be (0, 0), because the expected rectangles are page coordinates times 1.5 with no offset.
    view->m_bZoom = TRUE;
    view->m_fZoom = 1.5f;
    view->UpdateZoom(nullptr, 0.0f);
    ASSERT_EQ(view->GetDeviceScrollPosition(), CPoint(0, 0));

    // Left and top are truncated, right and bottom take 0.99 before the truncation: 34.5 and
    // 45 to 94.5 and 75 become 34, 45, 95, 75. The buffer holds the zoomed item: 301.5 by
    // 61.5 become 302 by 62.
    Press(view, 40, 55);
    // In page units the press at (40, 55) is about (26.7, 36.7), which is inside the first field
    // at (23, 30) to (63, 50).
    Release(view, 40, 55);
    ASSERT_TRUE(view->m_bInPlaceEdit);
    EXPECT_EQ(view->m_nOperObject, 0);
    // The view keeps the field's rectangle in page units. The zoom is applied when the edit window
    // is placed, as the window rectangle checked next shows.
    EXPECT_EQ(CRect(view->m_rcInPlaceEdit), CRect(23, 30, 63, 50));
    CRect field;
    EditOf(view)->GetWindowRect(&field);
    view->ScreenToClient(&field);
    EXPECT_EQ(field, CRect(34, 45, 95, 75));
    EXPECT_EQ(frameLink.bufferSizes, (std::vector<std::string>{"302x62"}));
    view->Invalidate();
    Paint(view);
    korvo::test::SaveScreenshot(view->GetParentFrame()->m_hWnd, "in_place_entry_zoomed.png");

    // Tab opens the next field by the same rule: 124.5 to 184.5 become 124 to 185.
    Key(view, VK_TAB);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(view->m_bInPlaceEdit);
    EXPECT_EQ(view->m_nOperObject, 1);
    EditOf(view)->GetWindowRect(&field);
    view->ScreenToClient(&field);
    EXPECT_EQ(field, CRect(124, 45, 185, 75));
    // The second entry lies in the same item, and yet a buffer is requested again, with the same
    // size. Each entry thus brings its own buffer and gives it back at its end.
    EXPECT_EQ(frameLink.bufferSizes, (std::vector<std::string>{"302x62", "302x62"}));
    Key(view, VK_ESCAPE);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(view->m_bInPlaceEdit);
}

TEST_F(KorvolibViewOperateTest, TabAndShiftTabMoveTheEntrySkippingWhatMayNotBeEdited)
{
    COnePage* page = doc.AddPage("Entries");
    InPlacePage entry;
    COneItem* first = AddItemAt(page, RECT{0, 0, 300, 40});
    CPresetObject* a = entry.Add(first, 0, 1);
    CPresetObject* disabled = entry.Add(first, 50, 2);
    disabled->enabled = FALSE;
    // A line between the editable items, so the search has to step over an item with nothing to
    // edit as well.
    page->AddItem(MakeLine(POINT{0, 55}, POINT{300, 55}));
    COneItem* marked = AddItemAt(page, RECT{0, 70, 300, 110});
    entry.Add(marked, 0, 3);
    marked->m_nRunFlags |= COneItem::kMarked;
    COneItem* last = AddItemAt(page, RECT{0, 120, 300, 160});
    CPresetObject* unwritable = entry.Add(last, 0, 4);
    // The variables are counted across the items: 0 and 1 are in the first, 2 is in the marked
    // one, 3 and 4 are in the last. Index 3 therefore belongs to the unwritable object and 4 to
    // the final target.
    entry.variables[3]->Flags.NotAccesible = 1;
    CPresetObject* d = entry.Add(last, 50, 5);
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeRun;
    (void)unwritable;

    // The point (5, 15) is inside the first object, which covers (0, 10) to (40, 30) in an item
    // that starts at (0, 0).
    Press(view, 5, 15);
    Release(view, 5, 15);
    ASSERT_EQ(a->GetVar(1), view->m_pEditTemp);
    Type(view, "11");
    Key(view, VK_TAB);
    // The value went in, and the entry moved past the disabled, marked and unwritable ones.
    EXPECT_EQ(entry.variables[0]->GetLong(), 11);
    ASSERT_TRUE(view->m_bInPlaceEdit);
    EXPECT_EQ(d->GetVar(1), view->m_pEditTemp);
    CString shown;
    EditOf(view)->GetWindowText(shown);
    EXPECT_EQ(shown, "5");
    // Past the last one it wraps to the first, and Shift+Tab wraps back.
    Key(view, VK_TAB);
    EXPECT_EQ(a->GetVar(1), view->m_pEditTemp);
    // Shift+Tab from the first object searches backwards past the start and ends at the last
    // editable one. Starting from the front, the reverse search again has to skip the unwritable,
    // marked and disabled ones only if it meets them before d, which it does not here.
    Key(view, VK_TAB, MK_SHIFT);
    EXPECT_EQ(d->GetVar(1), view->m_pEditTemp);
    Key(view, VK_ESCAPE);
    EXPECT_FALSE(view->m_bInPlaceEdit);
    // The Tab that left this object committed an unchanged 5, and Escape discarded the last entry,
    // so the value is what it was at the start.
    EXPECT_EQ(entry.variables[4]->GetLong(), 5);
}

TEST_F(KorvolibViewOperateTest, OneEditableObjectTabCommitsAndOpensNothing)
{
    COnePage* page = doc.AddPage("Single");
    InPlacePage entry;
    entry.Add(AddItemAt(page, RECT{20, 20, 220, 60}), 0, 1);
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeRun;
    Press(view, 30, 40);
    Type(view, "3");
    Key(view, VK_TAB);
    // The search comes round to the object it started from. That ends it, so the value is
    // committed and the entry is not opened a second time on the same object.
    EXPECT_FALSE(view->m_bInPlaceEdit);
    EXPECT_EQ(entry.variables[0]->GetLong(), 3);
}

TEST_F(KorvolibViewOperateTest, APressInAnotherViewDiscardsTheOpenEntry)
{
    InPlacePage entry;
    entry.Add(AddItemAt(doc.AddPage("One"), RECT{20, 20, 220, 60}), 0, 1);
    CPresetObject* other = Preset(6);
    COneItem* item = AddItemAt(doc.AddPage("Two"), RECT{20, 20, 120, 80});
    item->AddObject(other);
    // The two frames stand side by side without overlap, and both views are put into run mode, so
    // the press in the second one is an ordinary operator press.
    CKorvolibView* first = Open(0, RECT{0, 0, 300, 200});
    CKorvolibView* second = Open(1, RECT{310, 0, 610, 200});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->m_nMode = second->m_nMode = CKorvolibView::kModeRun;
    Press(first, 30, 40);
    Type(first, "99");
    Press(second, 50, 50);
    AfxPumpWaitingMessages();
    // The press in the second view has two effects: it closes the entry of the first and drops the
    // typed 99, and it still starts its own operation, which the release then commits as 6.
    EXPECT_FALSE(first->m_bInPlaceEdit);
    EXPECT_EQ(entry.variables[0]->GetLong(), 1);
    EXPECT_EQ(second->m_nOperState, 1);
    Release(second, 50, 50);
    EXPECT_EQ(variable->GetLong(), 6);
}

TEST_F(KorvolibViewOperateTest, APageSwitchRequestsItsTargetAndAnInstanceClosesAfterUse)
{
    doc.AddPage("Overview");
    COnePage* target = doc.AddPage("Boiler");
    COnePage* templatePage = doc.AddPage("Valve template");
    templatePage->m_nFlags = COnePage::kTemplate;
    // The program's page switch: static, pressed only with the right to navigate pages.
    auto* pageSwitch = new CSwitchPage;
    pageSwitch->SetRect(RECT{0, 0, 100, 60});
    pageSwitch->m_targetName = "Boiler";
    pageSwitch->SetTargetPage(target);
    CKorvolibView* view = OpenPageWith(pageSwitch);
    ASSERT_NE(view, nullptr);
    Press(view, 50, 50);
    Release(view, 50, 50);
    // The request is an index into the document's pages. "Boiler" was added second, so its index
    // is 1.
    EXPECT_EQ(GetMainFrameState().m_pageIndex, 1);
    // Released off the switch: nothing.
    GetMainFrameState().m_pageIndex = -1;
    Press(view, 50, 50);
    Mouse(view, WM_MOUSEMOVE, 300, 250);
    Release(view, 300, 250);
    EXPECT_EQ(GetMainFrameState().m_pageIndex, -1);
    // Without the right to navigate pages the switch cannot be pressed.
    GetMainFrameState().m_accessLevel = CMainFrameState::kLevelAfterStart;
    Press(view, 50, 50);
    EXPECT_EQ(view->m_nOperState, 0);
    // Level 0 is restored because the rest of the test presses a value, which the level used for
    // the refusal might not allow.
    GetMainFrameState().m_accessLevel = 0;

    // An instance page that closes after use closes its window after a committed value.
    COnePage* instance = doc.AddPage("Instance");
    instance->m_nFlags = COnePage::kTemplate | COnePage::kCloseAfterUse;
    auto* item = new COneItem;
    item->m_rect = RECT{20, 20, 120, 80};
    item->AddObject(Preset(8));
    instance->AddItem(item);
    CKorvolibView* instanceView = Open(doc.pages.GetSize() - 1);
    ASSERT_NE(instanceView, nullptr);
    instanceView->m_nMode = CKorvolibView::kModeRun;
    CFrameWnd* instanceFrame = instanceView->GetParentFrame();
    // The handle is saved before the release, since the view and its frame may no longer exist
    // once the window has closed. IsWindow can then be asked without touching either of them.
    const HWND instanceWindow = instanceFrame->m_hWnd;
    Press(instanceView, 50, 50);
    Release(instanceView, 50, 50);
    AfxPumpWaitingMessages();
    EXPECT_EQ(variable->GetLong(), 8);
    EXPECT_FALSE(::IsWindow(instanceWindow));
}

TEST_F(KorvolibViewOperateTest, ATemplateSwitchOpensAnInstanceWithItsVariablesAndClosesIt)
{
    for (const char* name : {"@Valve", "@Other"})
    {
        SCOPED_TRACE(name);
        COnePage* templatePage = AddValveTemplate("Valve template", RECT{0, 0, 200, 120});
        auto* templateItem = new COneItem;
        templateItem->m_rect = RECT{10, 10, 110, 70};
        auto* templateObject = new CPresetObject(RECT{0, 0, 100, 60}, 1);
        templateObject->name = name;
        templateItem->AddObject(templateObject);
        templatePage->AddItem(templateItem);
        auto* templateSwitch = MakeTemplateSwitch(templatePage, variable.get());
        CKorvolibView* view = OpenPageWith(templateSwitch);
        ASSERT_NE(view, nullptr);
        // Counted after the switch's own page was added, so this number is also the index at which
        // a new instance will appear.
        const int pagesBefore = doc.pages.GetSize();
        Press(view, 50, 50);
        Release(view, 50, 50);
        AfxPumpWaitingMessages();
        if (std::string(name) == "@Other")
        {
            // The switch has no such parameter: nothing opens.
            EXPECT_EQ(doc.pages.GetSize(), pagesBefore);
            EXPECT_EQ(templateSwitch->GetInstanceWindow(), nullptr);
            continue;
        }
        ASSERT_EQ(doc.pages.GetSize(), pagesBefore + 1);
        auto* instance = static_cast<COnePage*>(doc.pages.GetAt(pagesBefore));
        auto* bound = static_cast<CPresetObject*>(instance->GetItem(0)->GetObject(0));
        EXPECT_EQ(bound->GetVar(1), variable.get());
        EXPECT_EQ(bound->name, "Pump");
        // The parameter was replaced in the instance's copy. The template's object must keep
        // "@Valve", or the next instance could no longer be bound to another switch's variables.
        EXPECT_EQ(templateObject->name, "@Valve");
        ASSERT_NE(templateSwitch->GetInstanceWindow(), nullptr);
        EXPECT_TRUE(templateSwitch->HasOpenInstance());
        CString title;
        templateSwitch->GetInstanceWindow()->GetWindowText(title);
        EXPECT_EQ(title, "Pump valve");
        // The next click closes the instance (the template page lets its switch close it).
        Press(view, 50, 50);
        Release(view, 50, 50);
        AfxPumpWaitingMessages();
        EXPECT_EQ(templateSwitch->GetInstanceWindow(), nullptr);
        EXPECT_FALSE(templateSwitch->HasOpenInstance());
        // Closing the window also takes the instance page out of the document, so repeated opening
        // and closing does not make the page list grow.
        EXPECT_EQ(doc.pages.GetSize(), pagesBefore);
    }
}
namespace
{
// Notes the page its run-time state was reset on and whether that page ran on its own time base
// then (an instance's objects start from the instance's own time).
class CResetRecordingObject : public CPresetObject
{
public:
    using CPresetObject::CPresetObject;
    // Overridden so that a copy is again of this class. The inherited Clone would make a plain
    // CPresetObject, and the test's cast of the instance's objects would be wrong. The reset
    // record is not copied, so it stays empty until the copy itself is reset.
    CKisRect* Clone() const override
    {
        auto* copy = new CResetRecordingObject(m_rect, m_preset);
        copy->name = name;
        return copy;
    }
    void ResetRuntimeState(COnePage* page) override
    {
        resetPage = page;
        // The answer has to be noted at the moment of the reset, because the instance leaves its
        // own time base once it has been bound and a later question would give false.
        ownTimeAtReset = page && page->HasOwnTimeBase();
    }
    COnePage* resetPage = nullptr;
    bool ownTimeAtReset = false;
};
} // namespace

// Each item of the instance is bound as it is copied: every item of a longer template gets its
// variables, its reset sees the instance on its own time base, and a parameter missing only in
// the last item still opens nothing (the items copied before it are dropped, the template stays).
TEST_F(KorvolibViewOperateTest, EveryItemOfATemplateIsBoundOrNoInstanceOpens)
{
    auto fixed = MakeVariable(kValueLong);
    for (const char* last : {"@Valve", "@Other"})
    {
        SCOPED_TRACE(last);
        COnePage* templatePage = AddValveTemplate("Valve template", RECT{0, 0, 200, 120});
        // Two bound items surround one with a fixed variable, and the last entry varies. With
        // "@Other" the first three can be bound and only the fourth fails, after copies have
        // already been made.
        const char* const names[] = {"@Valve", "Fixed", "@Valve", last};
        std::vector<CResetRecordingObject*> originals;
        for (int i = 0; i < 4; ++i)
        {
            auto* templateItem = new COneItem;
            // The items are stacked 20 units high: the first runs from 10 to 30, the fourth from
            // 70 to 90, which still fits on the page of 120.
            templateItem->m_rect = RECT{10, 10 + 20 * i, 110, 30 + 20 * i};
            auto* object = new CResetRecordingObject(RECT{0, 0, 100, 20}, 1);
            object->name = names[i];
            if (std::string(names[i]) == "Fixed")
                object->m_var = fixed.get();
            templateItem->AddObject(object);
            templatePage->AddItem(templateItem);
            originals.push_back(object);
        }
        auto* templateSwitch = MakeTemplateSwitch(templatePage, variable.get());
        CKorvolibView* view = OpenPageWith(templateSwitch);
        ASSERT_NE(view, nullptr);
        const int pagesBefore = doc.pages.GetSize();
        Press(view, 50, 50);
        Release(view, 50, 50);
        AfxPumpWaitingMessages();
        for (int i = 0; i < 4; ++i)
        {
            // Checked in both passes: opening an instance, or failing to, must neither rename the
            // template's own objects nor reset them.
            EXPECT_EQ(originals[i]->name, names[i]);
            EXPECT_EQ(originals[i]->resetPage, nullptr);
        }
        if (std::string(last) == "@Other")
        {
            EXPECT_EQ(doc.pages.GetSize(), pagesBefore);
            EXPECT_EQ(templateSwitch->GetInstanceWindow(), nullptr);
            EXPECT_FALSE(templateSwitch->HasOpenInstance());
            continue;
        }
        ASSERT_EQ(doc.pages.GetSize(), pagesBefore + 1);
        auto* instance = static_cast<COnePage*>(doc.pages.GetAt(pagesBefore));
        ASSERT_EQ(instance->GetItemCount(), 4);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            auto* bound = static_cast<CResetRecordingObject*>(instance->GetItem(i)->GetObject(0));
            const bool fixedItem = std::string(names[i]) == "Fixed";
            EXPECT_EQ(bound->name, fixedItem ? "Fixed" : "Pump");
            // A name without "@" is kept together with its variable. Clone does not copy m_var, so
            // the link to the fixed variable must have been carried over when the instance was
            // built.
            EXPECT_EQ(bound->GetVar(1), fixedItem ? fixed.get() : variable.get());
            EXPECT_EQ(bound->resetPage, instance);
            EXPECT_TRUE(bound->ownTimeAtReset);
        }
        // Once bound, the instance runs on the cycle's time again.
        EXPECT_FALSE(instance->HasOwnTimeBase());
        EXPECT_EQ(instance->m_nFlags, templatePage->m_nFlags);
        EXPECT_EQ(instance->m_strName, templatePage->m_strName);
        ASSERT_NE(templateSwitch->GetInstanceWindow(), nullptr);
        Press(view, 50, 50);
        Release(view, 50, 50);
        AfxPumpWaitingMessages();
        EXPECT_EQ(doc.pages.GetSize(), pagesBefore);
    }
}

namespace
{
// The trend graph settings sheet's drop side: the drops it was given.
class RecordingSheet : public TrendSheetDropLink
{
public:
    // Name and screen point go into one text, in the same "x,y" form that ScreenText produces, so
    // a test can compare both at once.
    void DropVariable(POINT screenPoint, const char* name) override
    {
        drops.push_back(std::string(name) + " at " + std::to_string(screenPoint.x) + "," +
                        std::to_string(screenPoint.y));
    }
    std::vector<std::string> drops;
};

HCURSOR NamedCursor(const char* name)
{
    // For a cursor that is already loaded, LoadCursor returns the existing handle. The handles can
    // therefore be compared directly with what GetCursor reports.
    return ::LoadCursor(AfxFindResourceHandle(name, RT_CURSOR), name);
}

std::string ScreenText(CWnd* view, int x, int y)
{
    POINT point{x, y};
    view->ClientToScreen(&point);
    return std::to_string(point.x) + "," + std::to_string(point.y);
}
} // namespace

TEST_F(KorvolibViewOperateTest, WithTheTrendSheetOpenAVariableIsDraggedFromAPageOntoTheSheet)
{
    RecordingSheet sheet;
    // The sheet is installed for the length of the test. The scope object is declared after the
    // sheet, so it is destroyed first and the link does not outlive the sheet it points to.
    CSeam<TrendSheetDropLink>::CScoped installed(&sheet);
    CPresetObject* object = Preset(5);
    object->name = "Pump";
    CKorvolibView* view = OpenPageWith(object);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeVariablePick;
    ASSERT_NE(NamedCursor(CUR_EMPTY_FRAME), NamedCursor(CUR_FULL_FRAME));

    // Over a dynamic object the empty frame, elsewhere the arrow.
    Mouse(view, WM_MOUSEMOVE, 60, 50);
    EXPECT_EQ(::GetCursor(), NamedCursor(CUR_EMPTY_FRAME));
    Mouse(view, WM_MOUSEMOVE, 300, 250);
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
    // A press beside every object picks nothing.
    Press(view, 300, 250);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeVariablePick);
    EXPECT_NE(::GetCapture(), view->m_hWnd);
    Release(view, 300, 250);
    EXPECT_TRUE(sheet.drops.empty());

    // The press picks the object's main variable, operating nothing; the drop gives its name
    // and the release point on the screen to the sheet.
    Press(view, 60, 50);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeVariableDrag);
    EXPECT_EQ(view->m_strDragVarName, "Pump");
    // The capture sends the mouse messages to the view even when the pointer is outside it. A drop
    // onto the sheet, which is another window, could not be noticed without it.
    EXPECT_EQ(::GetCapture(), view->m_hWnd);
    EXPECT_EQ(::GetCursor(), NamedCursor(CUR_FULL_FRAME));
    EXPECT_EQ(view->m_nOperState, 0);
    EXPECT_EQ(view->m_pEditTemp, nullptr);
    EXPECT_EQ(object->clicks, 0);
    Mouse(view, WM_MOUSEMOVE, 380, 10);
    EXPECT_EQ(::GetCursor(), NamedCursor(CUR_FULL_FRAME));
    Release(view, 380, 10);
    EXPECT_EQ(sheet.drops, (std::vector<std::string>{"Pump at " + ScreenText(view, 380, 10)}));
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeVariablePick);
    EXPECT_NE(::GetCapture(), view->m_hWnd);
    EXPECT_EQ(variable->GetLong(), 0);
    EXPECT_TRUE(frameLink.recorded.empty());

    // Without the right to use trend graphs nothing is picked.
    CMainFrameState& state = GetMainFrameState();
    state.m_accessLevel = 2;
    state.GetLevelRecord(2)->rights[CMainFrameState::kRightUseTrendGraphs] = 0;
    Press(view, 60, 50);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeVariablePick);
    Release(view, 60, 50);
    EXPECT_EQ(sheet.drops.size(), 1u);
    // The right is given back so that the next press can start a drag again; with the right still
    // missing, the last part would have nothing to interrupt.
    state.GetLevelRecord(2)->rights[CMainFrameState::kRightUseTrendGraphs] = 1;

    // The sheet closing during a drag (the main window puts the views back into run mode)
    // leaves the view without the mouse and drops nothing.
    Press(view, 60, 50);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeVariableDrag);
    view->m_nMode = CKorvolibView::kModeRun;
    Release(view, 200, 200);
    EXPECT_NE(::GetCapture(), view->m_hWnd);
    // The release finds the view already in run mode. It still has to give up the mouse and forget
    // the picked name, but it must neither drop on the sheet nor count as an operator's release.
    EXPECT_TRUE(view->m_strDragVarName.IsEmpty());
    EXPECT_EQ(sheet.drops.size(), 1u);
    EXPECT_EQ(view->m_nOperState, 0);
}

TEST_F(KorvolibViewOperateTest, ADropWithoutAnOpenSheetEndsTheDragAndAssignsNothing)
{
    CPresetObject* object = Preset(5);
    object->name = "Pump";
    CKorvolibView* view = OpenPageWith(object);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeVariablePick;
    Press(view, 60, 50);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeVariableDrag);
    // No sheet is installed in this test, so the name has no receiver. The drag must end all the
    // same, or the view would keep the mouse.
    Release(view, 60, 50);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeVariablePick);
    EXPECT_NE(::GetCapture(), view->m_hWnd);
    // A double click picks nothing twice: it is no second press in the pick mode.
    Mouse(view, WM_LBUTTONDBLCLK, 60, 50);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeVariablePick);
}
namespace
{
// A trend graph of a template: two curve slots, the page time its reset saw, the values its
// curves held at each refresh.
class CTestTrendGraph : public CKisRect, public ArchiveHistoryGraph
{
public:
    CTestTrendGraph(RECT rect, const char* first, const char* second, LONG historySpan) : span(historySpan)
    {
        m_rect = rect;
        names[0] = first;
        names[1] = second;
    }
    void Draw(CDC*, const POINT*, const POINT*, float) override {}
    // Unlike CPresetObject, this copy takes the variables along with the names. The recorded times
    // and refreshes are left out, so what an instance's graph has recorded happened to that copy
    // alone.
    CKisRect* Clone() const override
    {
        auto* copy = new CTestTrendGraph(m_rect, names[0], names[1], span);
        copy->vars[0] = vars[0];
        copy->vars[1] = vars[1];
        return copy;
    }
    BOOL IsTrendGraph() override { return TRUE; }
    const char* GetVarName(int index) override
    {
        return index == 0 || index == 1 ? names[index].GetString() : "";
    }
    void SetVarName(int index, const char* text) override
    {
        if (index == 0 || index == 1)
            names[index] = text;
    }
    CArgLFBase* GetVar(int index) override { return index == 0 || index == 1 ? vars[index] : nullptr; }
    void SetVar(int index, CArgLFBase* variable) override
    {
        if (index == 0 || index == 1)
            vars[index] = variable;
    }
    int GetVarCount() override { return 2; }
    void ResetRuntimeState(COnePage* page) override
    {
        // The graph's sample time begins at the page's own time. If the page stands one span back
        // at the reset, say at now - 600, the first replayed sample belongs to the beginning of
        // the history.
        resetTimes.push_back(page->m_tOwnTime);
        lastSample = page->m_tOwnTime;
    }
    BOOL HasHistoryOption() override { return span > 0; }
    LONG GetHistorySpan() override { return span; }
    LONG GetLastSampleTime() override { return lastSample; }
    LONG GetSampleLag() override { return 0; }
    // The interval equals the span, so a single TakeSample carries the graph from the start of its
    // history to its end. Without history it is 1, so the time still moves forward with each
    // sample.
    LONG GetSampleInterval() override { return span > 0 ? span : 1; }
    void TakeSample() override
    {
        Refresh();
        lastSample += GetSampleInterval();
    }
    LONG lastSample = 0;
    void UpdateAxisRange() override { ++axisUpdates; }
    // Reads the values through the slots at the moment of the call and joins them with a space, as
    // in "105 111". If the slots point to the retrieval's copies, the text shows the archived
    // values. Both slots must be set, as the pointers are used without a check.
    BOOL Refresh() override
    {
        std::string seen;
        for (CArgLFBase* variable : vars)
            seen += (seen.empty() ? "" : " ") + std::to_string(static_cast<CPMaker*>(variable)->GetLong());
        refreshes.push_back(seen);
        return FALSE;
    }

    CString names[2];
    CArgLFBase* vars[2]{};
    LONG span;
    std::vector<LONG> resetTimes;
    int axisUpdates = 0;
    std::vector<std::string> refreshes;
};

// The archive retrieval's side: what it was asked, and one archived sample for every
// requested copy (its value is 100 + the position of the variable's name in the alphabet)
// that it replays into the graphs at the period's start.
class RecordingRetrieval : public ArchiveRetrieval
{
public:
    BOOL IsHistoryOn() override { return on; }
    BOOL IsDatabaseHistoryOn() override { return database; }
    void DearchiveValues(ArchiveRetrievalRequest& request) override
    {
        std::string text = "[";
        for (int i = 0; i < request.requested->GetSize(); ++i)
        {
            CPMaker* copy = request.requested->GetVariable(i);
            text += std::string(i ? " " : "") + copy->GetNameText();
            // Noted before SetLong, so this is the quality with which the copy was handed over and
            // not one that the write may have set.
            qualities.push_back(copy->GetStoredQuality());
            // The value comes from the first letter of the name counted from A as 0: "Flow" gets
            // 105 and "Level" 111. These differ from the live values 8 and 7, so a graph's record
            // shows which of the two it read.
            copy->SetLong(100 + (copy->GetNameText()[0] - 'A'));
        }
        text += "]";
        // The page time is read into the text before the next step moves it to the start of the
        // period, so the text shows the time the caller had set.
        asked.push_back(text + " graphs " + std::to_string(request.graphs.size()) + " from " +
                        std::to_string(request.start) + " to " + std::to_string(request.end) + " page time " +
                        std::to_string(*request.timeVariable) + " mode " + std::to_string(request.mode) +
                        (request.useDatabase ? " database" : ""));
        // Tells whether the parent window accepted input during the retrieval. The field starts as
        // true, so the false that the test expects has to come from a call.
        parentEnabled = request.parent && ::IsWindowEnabled(request.parent->m_hWnd);
        *request.timeVariable = request.start;
        for (ArchiveRetrievalTarget* graph : request.graphs)
            graph->TakeSample();
    }

    BOOL on = TRUE;
    BOOL database = TRUE;
    std::vector<std::string> asked;
    std::vector<WORD> qualities;
    bool parentEnabled = true;
};
} // namespace

TEST_F(KorvolibViewOperateTest, AnInstancesTrendGraphsGetTheirHistoryFromTheArchiveRetrieval)
{
    auto named = [](const char* name, bool archived, LONG value) {
        std::unique_ptr<CPMaker> made = MakeVariable(kValueLong);
        made->SetText(kPMakerName, name);
        made->Flags.Dearch = archived ? 1 : 0;
        Deliver(*made, value);
        return made;
    };
    std::unique_ptr<CPMaker> level = named("Level", true, 7);
    std::unique_ptr<CPMaker> flow = named("Flow", true, 8);
    std::unique_ptr<CPMaker> speed = named("Speed", false, 9);
    // Read once, and all expected times are computed from it. The cycle time does not move on by
    // itself during the test, or the exact comparisons would not hold.
    const LONG now = GetCurrentCycleTime();
    for (bool wanted : {true, false})
    {
        SCOPED_TRACE(wanted ? "history wanted" : "no archive-retrieval switch");
        RecordingRetrieval retrieval;
        retrieval.on = wanted;
        CSeam<ArchiveRetrieval>::CScoped installed(&retrieval);
        COnePage* templatePage = AddValveTemplate("Tank template", RECT{0, 0, 300, 200});
        auto* templateItem = new COneItem;
        templateItem->m_rect = RECT{10, 10, 290, 190};
        // The first graph shows the switch's valve and the level over ten minutes, the second
        // the flow and the level over an hour; a third shows the speed and keeps no history.
        auto* first = new CTestTrendGraph(RECT{0, 0, 280, 60}, "@Valve", "Level", 600);
        // Slot 1 is the only one set here. Slot 0 is named "@Valve" and gets its variable from the
        // switch when the instance is made.
        first->vars[1] = level.get();
        auto* second = new CTestTrendGraph(RECT{0, 60, 280, 120}, "Flow", "Level", 3600);
        second->vars[0] = flow.get();
        second->vars[1] = level.get();
        auto* live = new CTestTrendGraph(RECT{0, 120, 280, 180}, "Speed", "Speed", 0);
        live->vars[0] = live->vars[1] = speed.get();
        templateItem->AddObject(first);
        templateItem->AddObject(second);
        templateItem->AddObject(live);
        templatePage->AddItem(templateItem);
        auto* templateSwitch = MakeTemplateSwitch(templatePage, variable.get());
        CKorvolibView* view = OpenPageWith(templateSwitch);
        ASSERT_NE(view, nullptr);
        const int pagesBefore = doc.pages.GetSize();
        Press(view, 50, 50);
        Release(view, 50, 50);
        AfxPumpWaitingMessages();
        ASSERT_EQ(doc.pages.GetSize(), pagesBefore + 1);
        auto* instance = static_cast<COnePage*>(doc.pages.GetAt(pagesBefore));
        auto* firstCopy = static_cast<CTestTrendGraph*>(instance->GetItem(0)->GetObject(0));
        auto* secondCopy = static_cast<CTestTrendGraph*>(instance->GetItem(0)->GetObject(1));
        auto* liveCopy = static_cast<CTestTrendGraph*>(instance->GetItem(0)->GetObject(2));
        if (wanted)
        {
            // Each graph with history was reset one span back; one copy per variable, the
            // archived ones sorted by name, the period from the longest span back to now.
            EXPECT_EQ(firstCopy->resetTimes, (std::vector<LONG>{now - 600}));
            EXPECT_EQ(secondCopy->resetTimes, (std::vector<LONG>{now - 3600}));
            EXPECT_EQ(liveCopy->resetTimes, (std::vector<LONG>{now}));
            // "Level" is used by two graphs but requested once. "Pump" and "Speed" are not
            // requested, because they are not flagged for retrieval. The period starts at now -
            // 3600, the longer of the spans 600 and 3600, and the page time is back at now when
            // the request is made.
            EXPECT_EQ(retrieval.asked,
                      (std::vector<std::string>{"[Flow Level] graphs 2 from " + std::to_string(now - 3600) +
                                                " to " + std::to_string(now) + " page time " +
                                                std::to_string(now) + " mode 2 database"}));
            EXPECT_EQ(retrieval.qualities, (std::vector<WORD>{0, 0}));
            // The window is disabled while the retrieval runs, so the operator cannot press
            // anything on a half-filled instance. The check near the end makes sure that it is
            // enabled again.
            EXPECT_FALSE(retrieval.parentEnabled);
            // The graphs were replayed with the archived values, not the live ones.
            // A variable without archived values keeps its live value.
            EXPECT_EQ(firstCopy->refreshes,
                      (std::vector<std::string>{std::to_string(variable->GetLong()) + " 111"}));
            EXPECT_EQ(secondCopy->refreshes, (std::vector<std::string>{"105 111"}));
            EXPECT_TRUE(liveCopy->refreshes.empty());
            // The axes follow the history once it is in.
            EXPECT_EQ(firstCopy->axisUpdates, 1);
            EXPECT_EQ(liveCopy->axisUpdates, 1);
        }
        else
        {
            EXPECT_TRUE(retrieval.asked.empty());
            // With the retrieval switched off the graph is reset at now and not one span back,
            // because nothing would fill the gap. Its axes are still updated once.
            EXPECT_EQ(secondCopy->resetTimes, (std::vector<LONG>{now}));
            EXPECT_EQ(secondCopy->axisUpdates, 1);
        }
        // Afterwards the graphs show the real variables again, whose values stayed live, and
        // the instance follows the main window's time.
        EXPECT_EQ(firstCopy->vars[0], variable.get());
        EXPECT_EQ(firstCopy->vars[1], level.get());
        EXPECT_EQ(secondCopy->vars[0], flow.get());
        EXPECT_EQ(secondCopy->vars[1], level.get());
        // The retrieval wrote 111 and 105 into copies. The real variables still hold the delivered
        // 7 and 8, so other pages do not see archived values in between.
        EXPECT_EQ(level->GetLong(), 7);
        EXPECT_EQ(flow->GetLong(), 8);
        EXPECT_EQ(instance->m_bOwnRun, 0);
        EXPECT_FALSE(instance->HasOwnTimeBase());
        // Falls back to the view's top-level window when the application has no main window, so
        // there is a window to check in either case.
        CWnd* mainWindow = AfxGetMainWnd() ? AfxGetMainWnd() : view->GetTopLevelParent();
        EXPECT_TRUE(::IsWindowEnabled(mainWindow->m_hWnd));
        Press(view, 50, 50);
        Release(view, 50, 50);
        AfxPumpWaitingMessages();
        EXPECT_EQ(doc.pages.GetSize(), pagesBefore);
    }
}
} // namespace page_view_test
