// Dynamic texts and set-value buttons on a real page window in run mode: run start, one
// refresh cycle over real process variables, the value states of the item, and the picture
// the page view paints; then a press writes through a button and the next cycle shows it.
#include "tests/korvo/screens/PageViewFixture.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/SetValue.h"
#include "korvo/util/LocaleFormats.h"

#include "tests/korvo/objects/ObjectFixtures.h"

namespace page_view_test
{
namespace
{
using korvo::test::Deliver;
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;

class ValueObjectsPageTest : public PageViewTest
{
protected:
    korvo::test::ObjectApplication application;

    CDynText* AddText(COneItem* item, RECT rect, CPMaker* variable, int format, int type)
    {
        auto* text = new CDynText;
        text->SetRect(rect);
        text->SetValueFormat(0, format);
        text->SetValueType(type);
        text->m_nFont = font;
        text->m_bkColor = RGB(255, 255, 200);
        text->SetVar(1, variable);
        item->AddObject(text);
        return text;
    }
    CSetValue* AddButton(COneItem* item, RECT rect, const char* caption, DWORD face)
    {
        auto* button = new CSetValue;
        button->SetRect(rect);
        button->m_caption = caption;
        button->m_faceWord = face;
        button->m_nFont = font;
        item->AddObject(button);
        return button;
    }
    // Run start and one cycle as the run mode drives the objects of an open page.
    static void RunCycle(COneItem* item, bool start)
    {
        for (int i = 0; i < item->GetObjectCount(); ++i)
        {
            if (start)
                item->GetObject(i)->ResetRuntimeState(nullptr);
            item->GetObject(i)->Refresh();
        }
        item->UpdateValueStates();
    }

    WORD font = 0;
};
} // namespace

TEST_F(ValueObjectsPageTest, ARunModePageOfDynamicTextsAndSetValueButtons)
{
    BuildLocaleFormats();
    font = static_cast<WORD>(application.AddFont("Arial", -14));
    const std::string folder = korvo::test::NewTestFolder();
    const CString stripes = korvo::test::WriteBitmap(folder, "stripes.bmp", 40, 20, [](int x, int) {
        if (x >= 18 && x < 22)
            return RGB(255, 255, 255);
        return x < 18 ? RGB(255, 0, 0) : RGB(0, 0, 255);
    });
    const WORD bitmap = static_cast<WORD>(application.tables.AddBitmap(stripes));

    // The small project's variables.
    auto level = MakeVariable(kValueLong);
    level->SetText(kPMakerName, "Level");
    auto temperature = MakeVariable(kValueFloat);
    temperature->SetText(kPMakerName, "Temperature");
    temperature->SetText(kTextComment, "Boiler temperature");
    auto failed = MakeVariable(kValueLong);
    auto setpoint = MakeVariable(kValueFloat);
    Deliver(*level, -5);
    DeliverFloat(*temperature, 81.25f);
    Deliver(*failed, 3, 0x00);
    DeliverFloat(*setpoint, 0.0f);

    GetMainFrameState().m_runFlag = 1;
    COnePage* page = doc.AddPage("Boiler", RECT{0, 0, 400, 300});
    page->m_crBack = RGB(230, 230, 230);
    COneItem* item = MakeItem(RECT{0, 0, 400, 300}, RGB(230, 230, 230));
    // A yellow band under the transparent text.
    item->AddObject(new CShapeObject(RECT{200, 10, 390, 40}, RGB(255, 220, 0)));
    CDynText* number = AddText(item, RECT{10, 10, 190, 40}, level.get(), CDynText::kFormatValue, 1);
    number->m_nDigits = 3;
    CDynText* transparent = AddText(item, RECT{200, 10, 390, 40}, temperature.get(), CDynText::kFormatValue,
                                    CDynText::kTypeFloat);
    transparent->m_nDecimals = 2;
    transparent->m_nValueFlags |= CDynText::kTransparent;
    CDynText* comment = AddText(item, RECT{10, 50, 190, 80}, temperature.get(), CDynText::kFormatComment,
                                CDynText::kTypeText);
    CDynText* state =
        AddText(item, RECT{200, 50, 390, 80}, level.get(), CDynText::kFormatState, CDynText::kTypeText);
    CDynText* invalid =
        AddText(item, RECT{10, 90, 190, 120}, failed.get(), CDynText::kFormatValue, CDynText::kTypeLong);
    CDynText* zoomed = AddText(item, RECT{200, 45, 390, 65}, level.get(), CDynText::kFormatValue, 1);
    zoomed->m_nFontHeight = -14;
    CDynText* time = AddText(item, RECT{10, 130, 190, 160}, temperature.get(), CDynText::kFormatTime, 3);
    time->m_nTextFlags = 0x08; // left, middle
    temperature->SetValueTime(1000000000);

    CSetValue* raised = AddButton(item, RECT{10, 180, 100, 215}, "Raised", 0x1AC0C0C0);
    raised->m_preset = LongOrFloat::FromLong(12);
    raised->SetVar(1, level.get());
    CSetValue* pressed = AddButton(item, RECT{110, 180, 200, 215}, "Pressed", 0x1AC0C0C0);
    pressed->SetVar(1, level.get());
    CSetValue* pictured = AddButton(item, RECT{210, 180, 240, 215}, "", 0xFAFFFFFF);
    pictured->SetVar(1, level.get());
    pictured->m_nBitmap = bitmap;
    pictured->m_nFlags &= static_cast<BYTE>(~CSetValue::kButtonFrame);
    CSetValue* wrapped =
        AddButton(item, RECT{250, 180, 390, 230}, "Fill the tank to the setpoint", 0x02A0C0FF);
    wrapped->UseSource();
    wrapped->SetValueType(CSetValue::kTypeFloat);
    wrapped->SetVar(1, setpoint.get());
    wrapped->SetVar(2, temperature.get());
    page->AddItem(item);

    CKorvolibView* view = Open(0, RECT{10, 10, 430, 340});
    ASSERT_NE(view, nullptr);
    // The zoomed text: its container shown at twice its design height (its rectangle and its
    // font follow).
    zoomed->Layout(DESIGNRECT{0, 0, 150, 400}, RECT{0, 0, 400, 300});
    RunCycle(item, true);
    pressed->MouseHit(150, 190);
    view->Invalidate(TRUE);
    Paint(view);
    KeepPicture(view, "value_objects_page.png");

    EXPECT_EQ(number->GetShownText(), "-005");
    EXPECT_EQ(zoomed->m_rect.top, 90);
    EXPECT_EQ(GetAppLogFont(zoomed->m_nFont)->lfHeight, -28);
    EXPECT_EQ(transparent->GetShownText(), "81.25");
    EXPECT_EQ(comment->m_text, "Boiler temperature");
    EXPECT_EQ(state->m_text, "OK");
    EXPECT_EQ(time->m_text, "9/9/2001 01:46:40");
    EXPECT_TRUE(pressed->IsPressed());
    // The failed variable's text carries the invalid overlay; the good ones do not.
    EXPECT_FALSE(invalid->m_nValidity & CKisRect::VALID_NOW);
    EXPECT_TRUE(number->m_nValidity & CKisRect::VALID_NOW);
    // The page shows the texts' backgrounds, the transparent text over the yellow band and the
    // buttons' faces.
    EXPECT_EQ(PixelAt(view, 12, 12), RGB(255, 255, 200));
    EXPECT_EQ(PixelAt(view, 385, 12), RGB(255, 220, 0));
    EXPECT_EQ(PixelAt(view, 50, 200), RGB(192, 192, 192));
    // The 40-pixel bitmap centred in the 30-pixel face shows its middle (from column 5),
    // the white columns left out over the page's grey.
    EXPECT_EQ(PixelAt(view, 215, 195), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(view, 224, 195), RGB(230, 230, 230));
    EXPECT_EQ(PixelAt(view, 232, 195), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(view, 300, 225), RGB(255, 192, 160));

    // A press of the preset button writes 12; the next cycle shows it.
    raised->OnClick(0, 0);
    raised->OnRelease(0, 0);
    EXPECT_EQ(level->GetLong(), 12);
    wrapped->OnClick(0, 0);
    EXPECT_EQ(setpoint->GetFloat(), 81.25f);
    RunCycle(item, false);
    EXPECT_EQ(number->GetShownText(), "012");
    GetMainFrameState().m_runFlag = 0;
}
} // namespace page_view_test
