// The page switch: defaults and the stored forms (the newest golden, 250, 247 with its bitmap
// name list before the arrays, 234 that skips its first two bytes, inline fonts, damaged
// records), the looks released and pressed, the press margin, copies without the resolved page,
// and its dialog with the target among the pages that are not templates.
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchPagePropDlg.h"

#include "korvo/util/FileVersions.h"
#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/base/Archive.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"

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
using korvo::test::BaseOfVersion;
using korvo::test::Bytes;
using korvo::test::DefaultBase;
using korvo::test::Edit;
using korvo::test::FontRecord;

namespace
{
// The tests that read older records call SetProjectFileVersion before they load, because the
// layout the switch expects depends on that version. A record built for 234 but read as 338 would
// be taken apart at the wrong places.
class SwitchPageTest : public korvo::test::ProjectFileVersionTest
{};

// A stored switch to "Boiler" with two looks ("Go", "Going") in the layout of `version`;
// bitmap 0 kept by the name list below 248, font `font`.
Bytes SwitchOfVersion(int version, WORD font, std::vector<std::string> bitmapNames = {"a.bmp"},
                      unsigned looks = 2, unsigned faceCount = 2)
{
    ArchiveBytes bytes;
    // The base part comes first and has its own layout for each version, so the same number must
    // go to BaseOfVersion and to the branches below.
    BaseOfVersion(bytes, version, "");
    const char* captions[] = {"Go", "Going", "Gone"};
    auto addCaptions = [&] {
        // The count is written from `looks`, not from the number of captions at hand. The table
        // has three entries, so `looks` may be 0 to 3; a larger value would read past it.
        bytes.Count(looks);
        for (unsigned i = 0; i < looks; ++i)
            bytes.Str(captions[i]);
    };
    auto addFontAndName = [&] {
        bytes.U16(font);
        // 0xFFFF means the font is not a number in the project's list but a record that follows at
        // once. From 250 on that record has another form, hence the flag.
        if (font == 0xFFFF)
            FontRecord(bytes, version >= 250);
        bytes.Str("Boiler").U16(12).U16(0);
    };
    auto addNames = [&] {
        bytes.Object("CStringArray").Count(static_cast<unsigned>(bitmapNames.size()));
        for (const std::string& name : bitmapNames)
            bytes.Str(name);
    };
    auto faces = [&] {
        // The face words have a count of their own, so a caller can make them disagree with the
        // other arrays. With looks 2 and faceCount 1 the record holds two captions but one face
        // word.
        bytes.Count(faceCount);
        for (unsigned i = 0; i < faceCount; ++i)
            bytes.U32(0x15C0C0C0u + i);
    };
    auto colours = [&] {
        bytes.Count(looks);
        for (unsigned i = 0; i < looks; ++i)
            bytes.U32(i + 1);
    };
    auto bitmaps = [&] {
        bytes.Count(looks);
        // Below 248 look 0 stores 0xFFFF, which sends the reader to the name list, and look 1
        // stores the plain number 7. From 248 on there is no name list, so look 0 stores 5
        // directly.
        for (unsigned i = 0; i < looks; ++i)
            bytes.U16(i == 0 ? (version < 248 ? 0xFFFF : 5) : 7);
    };
    // From 235 on the arrays stand bare and the colours come before the faces. The older branch
    // puts an object header before each array and has the faces first. Exchanging the two would
    // still give a readable record, but with colours and faces swapped.
    if (version >= 235)
    {
        addCaptions();
        addFontAndName();
        if (version < 248)
            addNames();
        colours();
        faces();
        bitmaps();
    }
    else
    {
        bytes.U16(0xBEEF); // skipped
        bytes.Object("CStringArray");
        addCaptions();
        addFontAndName();
        addNames();
        bytes.Object("CDWordArray");
        faces();
        bytes.Object("CDWordArray");
        colours();
        bytes.Object("CWordArray");
        bitmaps();
    }
    bytes.U8(0xFF); // only bits 0 to 2 are kept
    return bytes.Get();
}
} // namespace

TEST_F(SwitchPageTest, ANewSwitchAndItsNewestStoredForm)
{
    CSwitchPage button;
    EXPECT_EQ(button.GetTypeId(), 2023);
    EXPECT_STREQ(button.GetRuntimeClass()->m_lpszClassName, "CSwitchPage");
    EXPECT_EQ(button.m_nFlags, 7);
    EXPECT_FALSE(button.IsDynamic());
    EXPECT_TRUE(button.IsOperable());
    EXPECT_TRUE(button.IsPageSwitch());
    EXPECT_EQ(button.GetCursorId(POINT{}), 4);
    EXPECT_EQ(button.GetVarCount(), 0);
    EXPECT_FALSE(button.Refresh());
    EXPECT_FALSE(button.HasTwoLooks());
    EXPECT_EQ(button.GetTargetPage(), nullptr);
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CSwitchPage")->CreateObject());
    EXPECT_NE(dynamic_cast<CSwitchPage*>(made.get()), nullptr);

    button.m_targetName = "Boiler";
    // The test writes m_captions at index 0 without adding to it, so a new switch must already
    // hold one look.
    button.m_captions.SetAt(0, "To the boiler");
    button.m_nFont = 3;
    // The pressed bit is set on purpose: the golden record below still ends in 0x07, so a switch
    // held down while the project is saved stores the same bytes as a released one.
    button.m_nFlags |= CSwitchPage::kPressed;
    ArchiveBytes golden;
    DefaultBase(golden).Count(1).Str("To the boiler").U16(3).Str("Boiler").U16(10).U16(0);
    golden.Count(1).U32(0).Count(1).U32(0x15C0C0C0).Count(1).U16(0).U8(0x07);
    EXPECT_EQ(korvo::test::StoredBytes(button), golden.Get());
    // Loading and storing again must give the same bytes. This catches a field that is written but
    // not read back, which the first comparison alone would miss.
    CSwitchPage back;
    korvo::test::LoadBytes(back, golden.Get());
    EXPECT_EQ(korvo::test::StoredBytes(back), golden.Get());
    EXPECT_STREQ(back.GetTargetName(), "Boiler");
}

TEST_F(SwitchPageTest, EveryOlderLayoutReadsIntoTheSameSwitch)
{
    // The versions stand on both sides of each change in the helper: 250 and 248 around the inline
    // font's form, 248 and 247 around the bitmap name list, 235 and 234 around the object headers.
    for (const int version : {338, 251, 250, 248, 247, 235, 234, 200})
    {
        for (const WORD font : {WORD(3), WORD(0xFFFF)})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << " font " << font);
            // Inline fonts and bitmaps need a document to be entered in, so the links must be in
            // scope before the load. The document is declared first and so outlives the scope that
            // refers to it.
            korvo::test::RecordingDocument document;
            GraphicObjectLinks links;
            links.document = &document;
            const CScopedGraphicObjectLinks scope(links);
            SetProjectFileVersion(version);
            CSwitchPage button;
            ASSERT_NO_THROW(korvo::test::LoadBytes(button, SwitchOfVersion(version, font)));
            EXPECT_STREQ(button.GetTargetName(), "Boiler");
            ASSERT_TRUE(button.HasTwoLooks());
            EXPECT_EQ(button.m_captions.GetAt(1), "Going");
            // Entry 1 tells the arrays apart: faces count up from 0x15C0C0C0 and colours are the
            // index plus 1, so look 1 must have 0x15C0C0C1 and 2. Arrays read in the wrong order
            // would fail here.
            EXPECT_EQ(button.m_faceWords.GetAt(1), 0x15C0C0C1u);
            EXPECT_EQ(button.m_textColors.GetAt(1), 2u);
            EXPECT_EQ(button.m_nFontHeight, 12);
            EXPECT_EQ(button.m_nFlags, 0x07);
            // Below 248 the name a.bmp ends up as one entry in the document and the look holds the
            // number 20 in place of 0xFFFF. From 248 on the stored 5 is kept and the document
            // gains nothing.
            EXPECT_EQ(button.m_bitmaps.GetAt(0), version < 248 ? 20 : 5);
            EXPECT_EQ(document.bitmaps.size(), version < 248 ? 1u : 0u);
            EXPECT_EQ(button.m_bitmaps.GetAt(1), 7);
            EXPECT_EQ(button.m_nFont, font == 0xFFFF ? 40 : 3);
        }
    }
}

TEST_F(SwitchPageTest, DamagedSwitchesAreArchiveErrorsAndLeaveTheSwitchAlone)
{
    struct Case
    {
        const char* what;
        int version;
        Bytes bytes;
    };
    // In the cases with three looks and with none, all the arrays agree in length, so it is the
    // number of looks itself that must be refused. The two cases without a name store 0xFFFF for
    // look 0 beside an empty list.
    const Case cases[] = {
        {"arrays of different lengths", 338, SwitchOfVersion(338, 3, {}, 2, 1)},
        {"three looks", 338, SwitchOfVersion(338, 3, {}, 3, 3)},
        {"no look", 338, SwitchOfVersion(338, 3, {}, 0, 0)},
        {"an inline bitmap without a name", 240, SwitchOfVersion(240, 3, {})},
        {"old: an inline bitmap without a name", 234, SwitchOfVersion(234, 3, {})},
        {"a cut record", 338,
         [] {
             Bytes bytes = SwitchOfVersion(338, 3);
             // Three bytes are the flags byte and the 16-bit bitmap of look 1, so the record
             // breaks off inside its last array, long after the target name.
             bytes.resize(bytes.size() - 3);
             return bytes;
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        korvo::test::RecordingDocument document;
        GraphicObjectLinks links;
        links.document = &document;
        const CScopedGraphicObjectLinks scope(links);
        SetProjectFileVersion(c.version);
        CSwitchPage button;
        // The name is set beforehand because the damage in these records comes after the stored
        // "Boiler". A load that assigned fields as it read them would already have replaced "Keep"
        // when it failed.
        button.m_targetName = "Keep";
        EXPECT_ANY_THROW(korvo::test::LoadBytes(button, c.bytes));
        EXPECT_STREQ(button.GetTargetName(), "Keep");
        EXPECT_FALSE(button.HasTwoLooks());
        EXPECT_TRUE(document.bitmaps.empty());
    }
}

// Look 1 while held over the switch with two looks, look 0 otherwise; a copy never carries the
// resolved target page.
TEST_F(SwitchPageTest, LooksPressAndCopies)
{
    CSwitchPage button;
    button.SetRect(RECT{10, 10, 110, 40});
    EXPECT_EQ(button.GetCurrentLook(), 0);
    button.OnClick(0, 0);
    EXPECT_EQ(button.GetCurrentLook(), 0) << "one look";
    // The click above was remembered although one look had nothing to show for it. As soon as the
    // second look exists, the current look is 1 without another click.
    button.SetTwoLooks(TRUE);
    EXPECT_EQ(button.GetLookCount(), 2);
    EXPECT_EQ(button.GetCurrentLook(), 1);
    const struct
    {
        int x, y;
        BOOL inside;
    } hits[] = {{5, 5, TRUE}, {115, 45, TRUE}, {116, 20, FALSE}, {60, 4, FALSE}, {60, 20, TRUE}};
    for (const auto& h : hits)
    {
        EXPECT_EQ(button.MouseHit(h.x, h.y), h.inside) << h.x << "," << h.y;
        // MouseHit also changes the press: leaving the margin shows look 0, and coming back to
        // 60,20 shows look 1 again without a new OnClick.
        EXPECT_EQ(button.GetCurrentLook(), h.inside ? 1 : 0);
    }
    button.OnRelease(0, 0);
    EXPECT_EQ(button.GetCurrentLook(), 0);
    // One look again: look 1 goes, the pressed bit with it.
    button.m_captions.SetAt(1, "pressed");
    button.OnClick(0, 0);
    button.SetTwoLooks(FALSE);
    EXPECT_EQ(button.GetLookCount(), 1);
    EXPECT_FALSE(button.IsPressed());

    auto* page = reinterpret_cast<COnePage*>(&button); // any address: never dereferenced
    button.m_targetName = "Boiler";
    button.SetTargetPage(page);
    EXPECT_EQ(button.GetTargetPage(), page);
    std::unique_ptr<CKisRect> clone(button.Clone());
    EXPECT_EQ(clone->GetTargetPage(), nullptr);
    EXPECT_STREQ(clone->GetTargetName(), "Boiler");
    // CopyFrom is checked apart from Clone because it writes into a switch that already exists.
    // Both must take the target's name and leave the page pointer null, to be resolved anew for
    // the copy.
    CSwitchPage other;
    other.CopyFrom(&button);
    EXPECT_EQ(other.GetTargetPage(), nullptr);
    EXPECT_STREQ(other.GetTargetName(), "Boiler");
}

namespace
{
class SwitchPageDialogTest : public korvo::test::ObjectDialogTest
{};

// Setting the selection from code sends no notification, so the helper sends CBN_SELENDOK itself;
// without it the dialog would not learn of the choice. A name that is not listed gives -1, which
// clears the selection.
void ChooseTarget(CWnd& dialog, const char* name)
{
    auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_TARGET_PAGE));
    ASSERT_NE(combo, nullptr);
    combo->SetCurSel(combo->FindStringExact(-1, name));
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TARGET_PAGE, CBN_SELENDOK),
                       reinterpret_cast<LPARAM>(combo->m_hWnd));
}
} // namespace

// The pages offered are those that are not templates; two looks and the pressed look edited
// apart; OK clears the pressed switch.
TEST_F(SwitchPageDialogTest, TargetLooksAndThePressedLookReadBackFromTheSwitch)
{
    document.pages = {"Overview", "Boiler", "Tanks"};
    document.templatePages = {"Valve unit"};
    CSwitchPage button;
    button.m_targetName = "Boiler";
    button.SetRect(RECT{0, 0, 120, 30});
    EXPECT_EQ(Edit(button, 0,
                   [&](CWnd& dialog) {
                       auto* combo = dynamic_cast<CComboBox*>(dialog.GetDlgItem(IDC_TARGET_PAGE));
                       ASSERT_NE(combo, nullptr);
                       ASSERT_EQ(combo->GetCount(), 3);
                       CString shown;
                       combo->GetLBText(combo->GetCurSel(), shown);
                       EXPECT_EQ(shown, CString("Boiler"));
                       EXPECT_EQ(combo->FindStringExact(-1, "Valve unit"), -1);
                       // With one look there is no pressed look to edit. That is why the two-looks
                       // box has to be clicked before IDC_PRESSED further down.
                       EXPECT_FALSE(korvo::test::IsItemEnabled(dialog, IDC_PRESSED));
                       ChooseTarget(dialog, "Tanks");
                       korvo::test::TypeAndLeave(dialog, IDC_CAPTION, "Tanks >");
                       korvo::test::Click(dialog, IDC_SWITCH_TWO_LOOKS);
                       EXPECT_TRUE(korvo::test::IsItemEnabled(dialog, IDC_PRESSED));
                       korvo::test::Click(dialog, IDC_PRESSED);
                       // The pressed look begins with the caption just typed for the released one.
                       // Typing over it must change look 1 alone, which the two captions checked
                       // after OK confirm.
                       EXPECT_EQ(korvo::test::ItemText(dialog, IDC_CAPTION), CString("Tanks >"));
                       korvo::test::TypeAndLeave(dialog, IDC_CAPTION, "Opening...");
                       korvo::test::SaveScreenshot(dialog.m_hWnd, "page_switch_dialog.png");
                       korvo::test::Click(dialog, IDC_BUTTON_FRAME);
                   }),
              1);
    EXPECT_STREQ(button.GetTargetName(), "Tanks");
    ASSERT_TRUE(button.HasTwoLooks());
    EXPECT_EQ(button.m_captions.GetAt(0), "Tanks >");
    EXPECT_EQ(button.m_captions.GetAt(1), "Opening...");
    // The switch began with 7. The click on the frame box takes away bit 2, giving 7 - 4 = 3, and
    // the pressed bit set while editing look 1 is gone as well.
    EXPECT_EQ(button.m_nFlags, 0x03);

    // One look again; Cancel keeps everything.
    EXPECT_EQ(Edit(button, 1,
                   [&](CWnd& dialog) {
                       EXPECT_FALSE(korvo::test::IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
                       korvo::test::Click(dialog, IDC_SWITCH_TWO_LOOKS);
                   }),
              1);
    // Going back to one look drops look 1 with "Opening..." and keeps caption 0.
    EXPECT_FALSE(button.HasTwoLooks());
    EXPECT_EQ(button.m_captions.GetAt(0), "Tanks >");
    // Edit returns 0 when left with IDCANCEL and 1 after OK. The target chosen in the dialog must
    // not reach the switch, which still names "Tanks".
    EXPECT_EQ(Edit(
                  button, 0, [&](CWnd& dialog) { ChooseTarget(dialog, "Overview"); }, IDCANCEL),
              0);
    EXPECT_STREQ(button.GetTargetName(), "Tanks");
}
