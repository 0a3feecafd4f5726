// The template switch: defaults and the stored form (golden, the older form without texts,
// damaged records), the variable slots that follow the template's parameters with their lines
// in the join dialog, the enable rule, the instance's title and texts, the press, and copies
// that carry no binding, target page or open instance.
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/SwitchTemplatePropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/FileVersions.h"
#include "lang/ids/Objects.h"

#include "platform/base/Archive.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListCtrl.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::DefaultBase;
using korvo::test::Edit;

namespace
{
// Gives the tests a project file version they can set. It matters here at 308, where the list of
// texts enters the record; the version must be set before a load.
class SwitchTemplateTest : public korvo::test::ProjectFileVersionTest
{};

// A stored switch to "Unit" with `names` slot names, `looks` looks (`faces` face words) and,
// from 308 on, the texts "Feed" and "Drain".
Bytes SwitchOfVersion(int version, unsigned names = 3, unsigned looks = 2, unsigned faces = 2)
{
    ArchiveBytes bytes;
    DefaultBase(bytes);
    // The slot names come first and their count includes the enable slot. With the default of 3
    // they are an empty name for the enable slot, then "P1" and "P2".
    bytes.Count(names);
    for (unsigned i = 0; i < names; ++i)
        bytes.Str(i == 0 ? "" : "P" + std::to_string(i));
    bytes.Count(looks);
    for (unsigned i = 0; i < looks; ++i)
        bytes.Str(i == 0 ? "Pump" : "Pump pressed");
    // The texts lie between the captions and the font, not at the end, so a reader that takes the
    // wrong version would read the font number as a count and lose its place for the rest.
    if (version >= 308)
        bytes.Count(2).Str("Feed").Str("Drain");
    bytes.U16(3).Str("Unit").Str("Pump unit").U16(12).U16(0);
    bytes.Count(looks);
    for (unsigned i = 0; i < looks; ++i)
        bytes.U32(i + 1);
    // The face words are counted apart from the looks, so that a record can be built whose arrays
    // differ in length.
    bytes.Count(faces);
    for (unsigned i = 0; i < faces; ++i)
        bytes.U32(0x15C0C0C0u + i);
    bytes.Count(looks);
    for (unsigned i = 0; i < looks; ++i)
        bytes.U16(static_cast<WORD>(5 + i));
    bytes.U8(0x8F); // the pressed bit is never taken
    return bytes.Get();
}

// A document whose template page "Unit" has the parameters A and B.
class TemplateDocument : public korvo::test::RecordingDocument
{
public:
    BOOL GetTemplateParamNames(const char* name, CStringArray& names) override
    {
        // The list is emptied before the name is tested, so a caller who ignores the FALSE finds
        // no names left over from an earlier call.
        names.RemoveAll();
        if (std::string(name) != "Unit")
            return FALSE;
        names.Add("A");
        names.Add("B");
        return TRUE;
    }
    // -1 marks an unknown page and stays apart from 0, a template without parameters. For "Unit"
    // the 2 leads to three slots, the enable slot included.
    int FindTemplateParamCount(const char* name) override { return std::string(name) == "Unit" ? 2 : -1; }
};
} // namespace

TEST_F(SwitchTemplateTest, ANewSwitchAndItsNewestStoredForm)
{
    CSwitchTemplate button;
    EXPECT_EQ(button.GetTypeId(), 2031);
    EXPECT_STREQ(button.GetRuntimeClass()->m_lpszClassName, "CSwitchTemplate");
    EXPECT_EQ(button.m_nFlags, 7);
    EXPECT_TRUE(button.IsDynamic());
    EXPECT_TRUE(button.IsOperable());
    EXPECT_TRUE(button.IsPageSwitch());
    EXPECT_TRUE(button.IsTemplateSwitch());
    EXPECT_EQ(button.GetCursorId(POINT{}), 4);
    EXPECT_EQ(button.HasEnableVar(), 1);
    // A new switch already has its enable slot, slot 0. It does not count as the main variable, so
    // the index is -1 and the pointer null until a parameter slot exists.
    EXPECT_EQ(button.GetVarCount(), 1);
    EXPECT_EQ(button.GetMainVarIndex(POINT{}), -1);
    EXPECT_EQ(button.GetMainVar(POINT{}), nullptr);
    EXPECT_FALSE(button.Refresh());
    EXPECT_FALSE(button.HasTwoLooks());
    EXPECT_FALSE(button.HasOpenInstance());
    EXPECT_EQ(button.GetTargetPage(), nullptr);
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CSwitchTemplate")->CreateObject());
    EXPECT_NE(dynamic_cast<CSwitchTemplate*>(made.get()), nullptr);

    button.m_targetName = "Unit";
    button.m_windowTitle = "Pump unit";
    button.m_captions.SetAt(0, "Pump");
    button.m_texts.Add("Feed");
    // The argument is the number of all slots, not of parameters: 2 means the enable slot and one
    // parameter. The golden record accordingly holds two names, the first of them empty.
    button.ResizeParameterLists(2);
    button.SetVarName(1, "P1_SPEED");
    button.m_nFont = 3;
    // The pressed bit is set before storing and must not appear in the record, whose last byte
    // stays 0x07.
    button.m_nFlags |= CSwitchTemplate::kPressed;
    ArchiveBytes golden;
    DefaultBase(golden).Count(2).Str("").Str("P1_SPEED").Count(1).Str("Pump").Count(1).Str("Feed");
    golden.U16(3).Str("Unit").Str("Pump unit").U16(10).U16(0);
    golden.Count(1).U32(0).Count(1).U32(0x15C0C0C0).Count(1).U16(0).U8(0x07);
    EXPECT_EQ(korvo::test::StoredBytes(button), golden.Get());
    CSwitchTemplate back;
    korvo::test::LoadBytes(back, golden.Get());
    EXPECT_EQ(korvo::test::StoredBytes(back), golden.Get());
    EXPECT_STREQ(back.GetTargetName(), "Unit");
    EXPECT_EQ(back.GetVarCount(), 2);
    // With two slots the main variable is slot 1, the first parameter, although the switch read
    // back has no variable bound there yet.
    EXPECT_EQ(back.GetMainVarIndex(POINT{}), 1);
}

// Files before 308 hold no texts; both forms read the same switch otherwise, with as many
// unbound variables as names.
TEST_F(SwitchTemplateTest, TheOlderFormHoldsNoTexts)
{
    // 308 and 307 stand on either side of the change that brought the texts; 338 shows that the
    // newer form still holds later on.
    for (const int version : {338, 308, 307})
    {
        SCOPED_TRACE(version);
        SetProjectFileVersion(version);
        CSwitchTemplate button;
        // A variable is bound to the enable slot before the load, so the null check on the slots
        // below shows that loading drops bindings that were there, and does not merely leave new
        // slots empty.
        auto bound = korvo::test::MakeVariable();
        button.SetVar(0, bound.get());
        ASSERT_NO_THROW(korvo::test::LoadBytes(button, SwitchOfVersion(version)));
        EXPECT_EQ(button.GetTemplateTextCount(), version >= 308 ? 2 : 0);
        // For 307 there are no texts at all, so index 1 is past the end and must give an empty
        // string.
        EXPECT_STREQ(button.GetTemplateText(1), version >= 308 ? "Drain" : "");
        EXPECT_EQ(button.GetVarCount(), 3);
        EXPECT_STREQ(button.GetVarName(2), "P2");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(button.GetVar(i), nullptr) << i;
        ASSERT_TRUE(button.HasTwoLooks());
        EXPECT_EQ(button.m_captions.GetAt(1), "Pump pressed");
        EXPECT_EQ(button.m_faceWords.GetAt(1), 0x15C0C0C1u);
        EXPECT_EQ(button.m_bitmaps.GetAt(1), 6);
        EXPECT_EQ(button.m_nFontHeight, 12);
        EXPECT_EQ(button.m_nFont, 3);
        EXPECT_EQ(button.m_windowTitle, "Pump unit");
        // The stored 0x8F loses its top bit and becomes 0x0F. Bit 3 stays because this switch uses
        // it for taking the title from the caption.
        EXPECT_EQ(button.m_nFlags, 0x0F);
    }
}

TEST_F(SwitchTemplateTest, DamagedSwitchesAreArchiveErrorsAndLeaveTheSwitchAlone)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each case spoils one thing. In "no enable slot" the looks are in order but there are no
    // names, and slot 0 must exist in each switch. Three looks and no look keep the arrays equal,
    // so the count itself is what fails.
    const Case cases[] = {
        {"arrays of different lengths", SwitchOfVersion(338, 3, 2, 1)},
        {"three looks", SwitchOfVersion(338, 3, 3, 3)},
        {"no look", SwitchOfVersion(338, 3, 0, 0)},
        {"no enable slot", SwitchOfVersion(338, 0)},
        {"a cut record",
         [] {
             Bytes bytes = SwitchOfVersion(338);
             // The last three bytes are the flags byte and the bitmap word of look 1, so all that
             // comes before them reads well and the failure comes at the very end.
             bytes.resize(bytes.size() - 3);
             return bytes;
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSwitchTemplate button;
        button.m_targetName = "Keep";
        EXPECT_ANY_THROW(korvo::test::LoadBytes(button, c.bytes));
        EXPECT_STREQ(button.GetTargetName(), "Keep");
        EXPECT_FALSE(button.HasTwoLooks());
        // The record that was cut holds three names and two texts before the break. One slot and
        // no texts afterwards show that none of them was taken over by the failed load.
        EXPECT_EQ(button.GetVarCount(), 1);
        EXPECT_EQ(button.GetTemplateTextCount(), 0);
    }
}

// The slots follow the template's parameter count + 1; the join dialog's lines name the
// parameters, and slots the template no longer names show the numbered line.
TEST_F(SwitchTemplateTest, TheSlotsFollowTheTemplatesParameters)
{
    CSwitchTemplate button;
    auto a = korvo::test::MakeVariable();
    button.ResizeParameterLists(3);
    EXPECT_EQ(button.GetVarCount(), 3);
    EXPECT_STREQ(button.GetVarName(2), "");
    // The name and the binding of a slot are set separately, and both must go when the slot is
    // dropped further down.
    button.SetVarName(1, "LEVEL");
    button.SetVar(1, a.get());
    EXPECT_EQ(button.GetMainVarIndex(POINT{}), 1);
    EXPECT_EQ(button.GetMainVar(POINT{}), a.get());
    // With three slots the last index is 2. Reading index 3 gives null, and writing there must
    // neither fail nor make the list grow.
    EXPECT_EQ(button.GetVar(3), nullptr);
    button.SetVar(3, a.get()); // past the slots: nothing
    EXPECT_EQ(button.GetVarCount(), 3);
    // 0 is raised to 1, because slot 0 belongs to the enable variable and not to the template.
    button.ResizeParameterLists(0); // the enable slot stays
    EXPECT_EQ(button.GetVarCount(), 1);
    EXPECT_EQ(button.GetMainVar(POINT{}), nullptr);
    // Growing again must not bring back "LEVEL" or its binding. Otherwise a parameter of another
    // template could take over a variable that was joined for the old one.
    button.ResizeParameterLists(2);
    EXPECT_STREQ(button.GetVarName(1), "") << "a dropped slot comes back empty";
    EXPECT_EQ(button.GetVar(1), nullptr);

    TemplateDocument document;
    // FillVarNames gets nothing but the combo box, so the document with the template's parameters
    // has to be reachable through the application. The document is declared first because the
    // application holds its address.
    korvo::test::ObjectApplication application(&document);
    CWnd parent;
    // The combo boxes are child windows and need a real parent. It is a popup made without
    // WS_VISIBLE, so nothing appears on the screen.
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    struct Case
    {
        const char* target;
        int slots;
        std::vector<std::string> lines;
    };
    // No target and an unknown target both give an empty list, even with three slots. For "Unit"
    // the slots set the number of lines: one slot shows no parameter though the template has two,
    // and with four the last slot, parameter 2 counted from 0, gets "Variable 2".
    const Case cases[] = {
        {"", 3, {}},
        {"Elsewhere", 3, {}},
        {"Unit", 3, {"Enable variable", "A", "B"}},
        {"Unit", 1, {"Enable variable"}},
        {"Unit", 4, {"Enable variable", "A", "B", "Variable 2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.slots);
        button.m_targetName = c.target;
        button.ResizeParameterLists(c.slots);
        CComboBox combo;
        ASSERT_TRUE(
            combo.Create(CBS_DROPDOWNLIST | WS_CHILD | WS_VSCROLL, CRect(0, 0, 150, 100), &parent, 1));
        button.FillVarNames(&combo);
        std::vector<std::string> lines;
        for (int i = 0; i < combo.GetCount(); ++i)
        {
            CString line;
            combo.GetLBText(i, line);
            lines.push_back(line.GetString());
        }
        EXPECT_EQ(lines, c.lines);
        // The same control id is used for each case, so the combo box goes before the next one is
        // made. The parent is destroyed after the loop.
        combo.DestroyWindow();
    }
    parent.DestroyWindow();
}

// Enabled without an enable variable; otherwise only while it is good and not zero.
TEST_F(SwitchTemplateTest, TheEnableVariableDecides)
{
    struct Case
    {
        const char* what;
        bool bound;
        LONG value;
        WORD quality;
        BOOL enabled;
    };
    // "none" has the same value and quality as "zero" and differs in the binding alone, so a
    // missing variable enables and a zero disables. "bad" carries a 1, which shows that the
    // quality is tested too and not just the value.
    const Case cases[] = {
        {"none", false, 0, CPMaker::kQualityGood, TRUE},
        {"zero", true, 0, CPMaker::kQualityGood, FALSE},
        {"one", true, 1, CPMaker::kQualityGood, TRUE},
        {"bad", true, 1, 0, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CSwitchTemplate button;
        auto enable = korvo::test::MakeVariable();
        korvo::test::Deliver(*enable, c.value, c.quality);
        if (c.bound)
            button.SetVar(0, enable.get());
        EXPECT_EQ(button.IsEnabled(), c.enabled);
    }
}

// The instance's title: caption 0 with flag bit 3, else the window title; texts by index.
TEST_F(SwitchTemplateTest, TitleAndTextsOfTheInstance)
{
    CSwitchTemplate button;
    button.m_captions.SetAt(0, "Pump");
    button.m_windowTitle = "Pump unit";
    EXPECT_STREQ(button.GetTitleText(), "Pump unit");
    button.m_nFlags |= CSwitchTemplate::kTitleFromCaption;
    EXPECT_STREQ(button.GetTitleText(), "Pump");
    // An empty caption is returned as it is while the flag is set; it does not fall back to "Pump
    // unit".
    button.m_captions.SetAt(0, "");
    EXPECT_STREQ(button.GetTitleText(), "") << "the page view then takes the template's name";
    button.m_texts.Add("Feed");
    button.m_texts.Add("Drain");
    EXPECT_EQ(button.GetTemplateTextCount(), 2);
    EXPECT_STREQ(button.GetTemplateText(1), "Drain");
    // There are two texts, so 2 is the first index past the end. That and -1 both give an empty
    // string, so callers may ask for more texts than the switch has.
    EXPECT_STREQ(button.GetTemplateText(2), "");
    EXPECT_STREQ(button.GetTemplateText(-1), "");
}

// Look 1 while held with two looks; the press within its margin; a copy takes the settings
// but no binding, target page or open instance; run start forgets the open instance.
TEST_F(SwitchTemplateTest, PressCopiesAndRunTimeState)
{
    CSwitchTemplate button;
    button.SetRect(RECT{10, 10, 110, 40});
    button.SetTwoLooks(TRUE);
    const struct
    {
        int x, y;
        BOOL inside;
    } hits[] = {{5, 5, TRUE}, {115, 45, TRUE}, {116, 20, FALSE}, {60, 4, FALSE}, {60, 20, TRUE}};
    for (const auto& h : hits)
    {
        EXPECT_EQ(button.MouseHit(h.x, h.y), h.inside) << h.x << "," << h.y;
        EXPECT_EQ(button.GetCurrentLook(), h.inside ? 1 : 0);
    }
    button.OnRelease(0, 0);
    EXPECT_EQ(button.GetCurrentLook(), 0);
    button.OnClick(0, 0);
    // The press has to end together with look 1. If the bit stayed, the switch would come up
    // pressed when a second look is added later.
    button.SetTwoLooks(FALSE);
    EXPECT_FALSE(button.IsPressed());

    auto variable = korvo::test::MakeVariable();
    auto* page = reinterpret_cast<COnePage*>(&button); // any address: never dereferenced
    auto* window = reinterpret_cast<CWnd*>(&button);
    button.m_targetName = "Unit";
    button.m_texts.Add("Feed");
    button.ResizeParameterLists(3);
    button.SetVarName(2, "VALVE");
    button.SetVar(2, variable.get());
    button.SetTargetPage(page);
    // The open mark and the window are two separate pieces of run-time state. Both are set here so
    // that the clone can be checked for each.
    button.SetInstanceOpen(TRUE);
    button.SetInstanceWindow(window);
    EXPECT_EQ(button.GetInstanceWindow(), window);
    std::unique_ptr<CKisRect> clone(button.Clone());
    auto* copy = dynamic_cast<CSwitchTemplate*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTargetPage(), nullptr);
    EXPECT_FALSE(copy->HasOpenInstance());
    EXPECT_EQ(copy->GetInstanceWindow(), nullptr);
    EXPECT_STREQ(copy->GetTargetName(), "Unit");
    EXPECT_STREQ(copy->GetVarName(2), "VALVE");
    // The name "VALVE" belongs to the settings and is copied, while the variable behind it is not:
    // the clone has to be joined again before its slots deliver anything.
    EXPECT_EQ(copy->GetVar(2), nullptr);
    EXPECT_STREQ(copy->GetTemplateText(0), "Feed");
    // CopyFrom keeps the target's own bindings of the slots it has.
    CSwitchTemplate other;
    // The target has two slots and the source three. After the copy there are three: slot 1 keeps
    // the variable it had, and slot 2 is new and therefore unbound, although the source has a
    // variable there.
    other.ResizeParameterLists(2);
    other.SetVar(1, variable.get());
    other.CopyFrom(&button);
    EXPECT_EQ(other.GetVarCount(), 3);
    EXPECT_EQ(other.GetVar(1), variable.get());
    EXPECT_EQ(other.GetVar(2), nullptr);
    EXPECT_EQ(other.GetTargetPage(), nullptr);

    // Starting a run must not believe an instance from the previous run to be open still.
    button.ResetRuntimeState(nullptr);
    EXPECT_FALSE(button.HasOpenInstance());
}

namespace
{
class SwitchTemplateDialogTest : public testing::Test
{
protected:
    // The order of the members matters: the application is built with the document's address, so
    // the document must be made first, and it is destroyed after the application. This document
    // knows the two parameters of "Unit", which OK needs to size the slots.
    TemplateDocument document;
    korvo::test::ObjectApplication application{&document};
    korvo::test::EnglishResources resources;
};

// The list's end of a label edit, as the list sends it (null: cancelled).
void EndLabelEdit(CWnd& dialog, int item, const char* text)
{
    // The structure is cleared first, so fields not set here are zero. A null pszText is how a
    // list view reports a cancelled edit. The message is sent and not posted, so the dialog has
    // dealt with it when the helper returns.
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = dialog.GetDlgItem(IDC_TEMPLATE_TEXTS)->m_hWnd;
    info.hdr.idFrom = IDC_TEMPLATE_TEXTS;
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.iItem = item;
    info.item.pszText = const_cast<char*>(text);
    dialog.SendMessage(WM_NOTIFY, IDC_TEMPLATE_TEXTS, reinterpret_cast<LPARAM>(&info));
}

// The focus leaves the list: its open label editor ends, taking the text it shows.
void LeaveTheList(CWnd& dialog)
{
    // Moving the focus closes the editor, and the waiting messages are then handled so that the
    // dialog has finished with it. Tests call this before EndLabelEdit; otherwise the real editor
    // would still be open when the made-up result arrives.
    dialog.GetDlgItem(IDC_TARGET_PAGE)->SetFocus();
    AfxPumpWaitingMessages();
}

std::vector<std::string> ListTexts(CWnd& dialog)
{
    auto* list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_TEMPLATE_TEXTS));
    std::vector<std::string> texts;
    // A missing list gives an empty result here instead of a crash, and the comparison in the test
    // then fails with the texts it expected.
    for (int i = 0; list && i < list->GetItemCount(); ++i)
        texts.push_back(list->GetItemText(i, 0).GetString());
    return texts;
}

int SelectedItem(CWnd& dialog)
{
    auto* list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_TEMPLATE_TEXTS));
    // -1 is the list's own answer for no selection, so a missing list gets -2 and cannot be
    // mistaken for it.
    return list ? list->GetNextItem(-1, LVNI_SELECTED) : -2;
}
} // namespace

// Only template pages are offered; texts are added and named in place, renamed, moved and
// removed; two looks take the title from the title field; OK sizes the slots to the
// template's parameters and clears the pressed bit.
TEST_F(SwitchTemplateDialogTest, TargetTextsTitleAndLooksReadBackFromTheSwitch)
{
    document.pages = {"Overview"};
    document.templatePages = {"Unit", "Valve unit"};
    CSwitchTemplate button;
    button.SetRect(RECT{0, 0, 120, 30});
    button.m_captions.SetAt(0, "Pump");
    button.m_nFlags |= CSwitchTemplate::kTitleFromCaption;
    EXPECT_EQ(Edit(button, 0,
                   [&](CWnd& dialog) {
                       auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_TARGET_PAGE));
                       ASSERT_NE(combo, nullptr);
                       EXPECT_EQ(combo->GetCount(), 2);
                       // The switch has no target yet, so no template is selected. The list holds
                       // the two template pages, without "Overview".
                       EXPECT_EQ(combo->GetCurSel(), -1);
                       auto* list = dynamic_cast<CListCtrl*>(dialog.GetDlgItem(IDC_TEMPLATE_TEXTS));
                       ASSERT_NE(list, nullptr);
                       CRect listRect;
                       list->GetWindowRect(&listRect);
                       // The single column is five times as wide as the list, so a text longer
                       // than the list is wide still has room in it.
                       EXPECT_EQ(list->GetColumnWidth(0), listRect.Width() * 5);
                       // Title from caption 0: the title field is off.
                       EXPECT_TRUE(korvo::test::IsItemEnabled(dialog, IDC_TITLE_FROM_CAPTION));
                       EXPECT_FALSE(korvo::test::IsItemEnabled(dialog, IDC_WINDOW_TITLE));
                       // There is no text in the list yet, so there is nothing to remove.
                       EXPECT_FALSE(korvo::test::IsItemEnabled(dialog, IDC_TEXT_REMOVE));
                       combo->SetCurSel(combo->FindStringExact(-1, "Unit"));
                       // SetCurSel sends no notification of its own, so the dialog is told of the
                       // new target by hand.
                       dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TARGET_PAGE, CBN_SELENDOK),
                                          reinterpret_cast<LPARAM>(combo->m_hWnd));
                       // Two texts, each named as it is added; a cancelled edit keeps "Text".
                       korvo::test::Click(dialog, IDC_TEXT_ADD);
                       auto* dlg = dynamic_cast<CSwitchTemplatePropDlg*>(&dialog);
                       ASSERT_NE(dlg, nullptr);
                       // Adding a text opens its label for editing at once, and the pending edit
                       // is the index of that item, 0 for the first. It goes back to -1 when the
                       // editor closes.
                       EXPECT_EQ(dlg->GetPendingEdit(), 0);
                       LeaveTheList(dialog);
                       EXPECT_EQ(dlg->GetPendingEdit(), -1) << "the list's editor ended";
                       // The real editor has just ended with the text it showed. This second end
                       // of an edit puts "Drain" in its place, so the same path also serves for
                       // renaming a text later.
                       EndLabelEdit(dialog, 0, "Drain");
                       korvo::test::Click(dialog, IDC_TEXT_ADD);
                       LeaveTheList(dialog);
                       EndLabelEdit(dialog, 1, nullptr);
                       EXPECT_EQ(ListTexts(dialog), (std::vector<std::string>{"Drain", "Text"}));
                       // The same item can be edited again after a cancelled edit. "Text" becomes
                       // "Feed" and stays selected, which the move up relies on.
                       EndLabelEdit(dialog, 1, "Feed");
                       EXPECT_EQ(SelectedItem(dialog), 1);
                       korvo::test::Click(dialog, IDC_TEXT_UP);
                       EXPECT_EQ(ListTexts(dialog), (std::vector<std::string>{"Feed", "Drain"}));
                       // The selection moves along with the text, from 1 to 0, so pressing the
                       // button repeatedly would go on moving the same text.
                       EXPECT_EQ(SelectedItem(dialog), 0);
                       // Item 0 is selected at this point, yet the new text goes to the end as
                       // item 2. It is selected as well, so the remove button takes "Spare" and
                       // not "Feed".
                       korvo::test::Click(dialog, IDC_TEXT_ADD);
                       LeaveTheList(dialog);
                       EndLabelEdit(dialog, 2, "Spare");
                       korvo::test::Click(dialog, IDC_TEXT_REMOVE);
                       EXPECT_EQ(ListTexts(dialog), (std::vector<std::string>{"Feed", "Drain"}));
                       EXPECT_EQ(SelectedItem(dialog), 1) << "the one before the removed last";
                       // Two looks: the title comes from the title field.
                       korvo::test::Click(dialog, IDC_SWITCH_TWO_LOOKS);
                       EXPECT_FALSE(korvo::test::IsItemEnabled(dialog, IDC_TITLE_FROM_CAPTION));
                       EXPECT_TRUE(korvo::test::IsItemEnabled(dialog, IDC_WINDOW_TITLE));
                       EXPECT_FALSE(korvo::test::IsItemChecked(dialog, IDC_TITLE_FROM_CAPTION));
                       korvo::test::TypeAndLeave(dialog, IDC_WINDOW_TITLE, "Pump unit");
                       // The dialog is left while the pressed look is being edited, so that OK has
                       // a pressed bit to clear.
                       korvo::test::Click(dialog, IDC_PRESSED);
                       korvo::test::SaveScreenshot(dialog.m_hWnd, "template_switch_dialog.png");
                   }),
              1);
    EXPECT_STREQ(button.GetTargetName(), "Unit");
    EXPECT_EQ(button.GetTemplateTextCount(), 2);
    EXPECT_STREQ(button.GetTemplateText(0), "Feed");
    EXPECT_STREQ(button.GetTemplateText(1), "Drain");
    EXPECT_TRUE(button.HasTwoLooks());
    EXPECT_STREQ(button.GetTitleText(), "Pump unit");
    // The flags began as 7 with bit 3 added, 0x0F. Two looks took away bit 3, and OK cleared the
    // pressed bit, which leaves 0x07.
    EXPECT_EQ(button.m_nFlags, 0x07);
    // The count comes from the document: two parameters of "Unit" plus the enable slot. Before the
    // dialog the switch had one slot.
    EXPECT_EQ(button.GetVarCount(), 3) << "the enable slot and one per parameter";

    // Cancel keeps everything.
    EXPECT_EQ(Edit(
                  button, 1,
                  [&](CWnd& dialog) {
                      EXPECT_FALSE(korvo::test::IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
                      // A text button and the looks box are both pressed before the dialog is left
                      // with IDCANCEL. The switch must still have its two texts and two looks, so
                      // the dialog may not write to it before OK.
                      korvo::test::Click(dialog, IDC_TEXT_REMOVE);
                      korvo::test::Click(dialog, IDC_SWITCH_TWO_LOOKS);
                  },
                  IDCANCEL),
              0);
    EXPECT_EQ(button.GetTemplateTextCount(), 2);
    EXPECT_TRUE(button.HasTwoLooks());
}
