// The demo's pages, made of the program's own graphic objects: the overview of the tank with
// its pump, valve, set point and the peer's values, the flow page, the instruments page and the
// flow profile. Each object sits in an item of its own; the item's rectangle places it on the page.
#include "demo/DemoPlant.h"

#include "korvo/objects/2StButton.h"
#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/GraphXY.h"
#include "korvo/objects/MarkScale.h"
#include "korvo/objects/Meas.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/Spin.h"
#include "korvo/objects/StepButton.h"
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/TermoMetr.h"
#include "korvo/objects/Text.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/DrawPrimitives.h"

#include <bit>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace demo
{
namespace
{
constexpr COLORREF kPageColour = RGB(192, 192, 192);
constexpr COLORREF kPanelText = RGB(32, 48, 80);
constexpr COLORREF kValueText = RGB(0, 0, 0);
constexpr COLORREF kValueBack = RGB(255, 255, 255);

struct Fonts
{
    WORD title;
    WORD label;
    WORD value;
    WORD button;
};

WORD AddFont(CFontBitmapTables& tables, LONG height, LONG weight)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = -height;
    font.lfWeight = weight;
    return static_cast<WORD>(tables.AddFont(font));
}

COnePage* NewPage(const char* name, int number)
{
    auto* page = new COnePage;
    page->m_strName = name;
    page->m_nNumber = number;
    page->m_rcPage = RECT{0, 0, 780, 500};
    page->m_crBack = kPageColour;
    return page;
}

// Places the object on the page at `where` (page coordinates).
void Place(COnePage& page, CKisRect* object, RECT where)
{
    object->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
    auto* item = new COneItem;
    item->m_rcDesign = MakeDesignRect(where);
    item->m_rect = where;
    item->AddObject(object);
    page.AddItem(item);
}

// A fixed text: a dynamic text showing a variable's comment (or a text variable's value, for
// the titles). A dynamic text always names a variable; one that shows the comment is made
// static at run start.
void Label(COnePage& page, RECT where, const char* variable, WORD font, int hAlign = 0,
           int format = CDynText::kFormatComment, COLORREF colour = kPanelText)
{
    auto* label = new CDynText;
    label->SetValueType(CDynText::kTypeText);
    label->m_nFormat = static_cast<BYTE>(format);
    label->m_nValueFlags = static_cast<BYTE>(CDynText::kTypeText | CDynText::kTransparent);
    label->m_nTextFlags = static_cast<BYTE>(hAlign | 2 << CDynText::kVAlignShift);
    label->m_textColor = colour;
    label->m_nFont = font;
    label->m_nFontHeight = static_cast<SHORT>(where.bottom - where.top);
    label->SetVarName(CDynText::kValueSlot, variable);
    Place(page, label, where);
}

// A fixed text of the drawing, in the label font's height, on one line in the middle.
void Caption(COnePage& page, RECT where, const char* text, WORD font, int hAlign = 0)
{
    auto* caption = new CText;
    caption->m_strText = text;
    caption->m_crText = kPanelText;
    caption->m_nFont = font;
    caption->m_nFontHeight = 14;
    caption->m_nFlags =
        static_cast<BYTE>(hAlign | 2 << CText::kVAlignShift | CText::kTransparent | CText::kSingleLine);
    Place(page, caption, where);
}

// A value with its unit, by the display mask (for example #0.00" m").
void Value(COnePage& page, RECT where, const char* variable, int type, const char* mask, WORD font)
{
    auto* value = new CDynText;
    value->SetValueType(type);
    value->m_nValueFlags = static_cast<BYTE>(type);
    value->m_nTextFlags = static_cast<BYTE>(1 | 2 << CDynText::kVAlignShift | CDynText::kUseMask);
    value->m_mask = mask;
    value->m_textColor = kValueText;
    value->m_bkColor = kValueBack;
    value->m_nFont = font;
    value->m_nFontHeight = static_cast<SHORT>(where.bottom - where.top);
    value->SetVarName(CDynText::kValueSlot, variable);
    Place(page, value, where);
}

// A two-state button over a 0/1 variable: look 0 for 0, look 1 for 1.
void TwoState(COnePage& page, RECT where, const char* variable, const char* off, COLORREF offColour,
              const char* on, COLORREF onColour, WORD font)
{
    auto* button = new C2StButton;
    button->SetLookCount(2);
    const int zero = button->GetStatePair() == 0 ? 0 : 1;
    const DWORD style = C2StButton::kDefaultBackground & ~C2StButton::kColorMask;
    // Centred both ways.
    const DWORD centred = (style & ~(0x0Fu << C2StButton::kHAlignShift)) | 2u << C2StButton::kHAlignShift |
                          2u << C2StButton::kVAlignShift;
    button->m_captions.SetAt(zero, off);
    button->m_captions.SetAt(1 - zero, on);
    button->m_backgrounds.SetAt(zero, centred | offColour);
    button->m_backgrounds.SetAt(1 - zero, centred | onColour);
    button->m_nFont = font;
    button->m_nFontHeight = 16;
    button->SetVarName(C2StButton::kMainSlot, variable);
    Place(page, button, where);
}

// A button that writes a preset into a variable.
void SetValueButton(COnePage& page, RECT where, const char* caption, const char* variable, int type,
                    float preset, WORD font)
{
    auto* button = new CSetValue;
    button->SetValueType(type);
    button->m_caption = caption;
    button->m_preset = type == CSetValue::kTypeFloat ? LongOrFloat::FromFloat(preset)
                                                     : LongOrFloat::FromLong(static_cast<LONG>(preset));
    // Centred both ways on the default face.
    button->m_faceWord =
        (kDefaultFaceWord & ~(0x0Fu << kFaceHAlignShift)) | 2u << kFaceHAlignShift | 2u << kFaceVAlignShift;
    button->m_nFont = font;
    button->m_nFontHeight = 14;
    button->SetVarName(CSetValue::kTargetSlot, variable);
    Place(page, button, where);
}

// A spin over a float variable within 0 to 50: up by the step, or down.
void SpinOver(COnePage& page, RECT where, const char* variable, float step)
{
    auto* spin = new CSpin;
    spin->ChangeValueType(CSpin::kTypeFloat);
    spin->SetDirection(step > 0 ? CSpin::kUp : CSpin::kDown);
    spin->m_min.SetFloat(0.0f);
    spin->m_max.SetFloat(50.0f);
    spin->m_step.SetFloat(step);
    spin->SetVarName(CSpin::kTargetSlot, variable);
    Place(page, spin, where);
    spin->RecalcMetrics();
}

// A step button over a state variable: one look a state, each caption on its colour, a press
// steps up and wraps round.
void StepOver(COnePage& page, RECT where, const char* variable,
              std::initializer_list<std::pair<const char*, COLORREF>> states, WORD font)
{
    auto* button = new CStepButton;
    button->SetStateCount(static_cast<int>(states.size()));
    int look = 0;
    for (const auto& [caption, colour] : states)
    {
        button->m_captions.SetAt(look, caption);
        // Centred both ways on the colour.
        button->m_faceWords.SetAt(look, (kDefaultFaceWord & ~(0x0Fu << kFaceHAlignShift) & ~kFaceColorMask) |
                                            2u << kFaceHAlignShift | 2u << kFaceVAlignShift | colour);
        ++look;
    }
    button->m_nFont = font;
    button->m_nFontHeight = 14;
    button->SetVarName(CStepButton::kTargetSlot, variable);
    Place(page, button, where);
}

// A bar coloured by the state of the variable's limits (showLimits) or plain green.
void Bar(COnePage& page, CNewBar* bar, RECT where, const char* variable, bool showLimits)
{
    bar->m_crBackground = RGB(255, 255, 255);
    bar->m_nFlagsA = CNewBar::kFrame;
    bar->m_nFlagsB = CNewBar::kModeLimitState;
    for (int limit = 0; showLimits && limit < CNewBar::kLimitCount; ++limit)
        bar->m_nFlagsB |= CNewBar::ShowLimitBit(limit);
    bar->SetVarName(CBarIndicator::kMainSlot, variable);
    Place(page, bar, where);
}

} // namespace

namespace
{
// A switch's two looks (released grey, pressed light blue), its caption centred both ways.
void TwoLookSwitch(CSwitchButton& button, const char* caption, const char* target, WORD font)
{
    button.m_targetName = target;
    button.SetTwoLooks(TRUE);
    for (int look = 0; look < 2; ++look)
    {
        button.m_captions.SetAt(look, caption);
        const DWORD colour = look == 0 ? (kDefaultFaceWord & kFaceColorMask) : RGB(176, 208, 240);
        button.m_faceWords.SetAt(look, (kDefaultFaceWord & ~(0x0Fu << kFaceHAlignShift) & ~kFaceColorMask) |
                                           2u << kFaceHAlignShift | 2u << kFaceVAlignShift | colour);
    }
    button.m_nFont = font;
    button.m_nFontHeight = 14;
}
} // namespace

void AddPageSwitch(COnePage& page, RECT where, const char* caption, const char* target, WORD font)
{
    auto* button = new CSwitchPage;
    TwoLookSwitch(*button, caption, target, font);
    Place(page, button, where);
}

namespace
{
// The overview's live objects; its drawing lies beneath them (AddOverviewDrawing), its labels
// are fixed texts.
COnePage* Overview(const Fonts& f)
{
    COnePage* page = NewPage("Overview", kOverviewPage);
    COnePage& p = *page;
    Label(p, {0, 12, 780, 42}, kTitleOverview, f.title, 2, CDynText::kFormatValue);

    // The pump fills the tank.
    Caption(p, {40, 90, 240, 110}, "Feed pump P1", f.label);
    TwoState(p, {40, 114, 240, 164}, kPump, "STOPPED", RGB(240, 128, 128), "RUNNING", RGB(128, 224, 128),
             f.button);
    Caption(p, {40, 176, 145, 198}, "Inflow from P1", f.label);
    Value(p, {145, 176, 240, 198}, kInflow, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);

    // The tank.
    Caption(p, {290, 60, 490, 82}, "Tank T1 level", f.label, 2);
    Bar(p, new CVerticalBarNew, {350, 86, 430, 356}, kLevel, true);
    Value(p, {320, 364, 460, 390}, kLevel, CDynText::kTypeFloat, "#0.00\" m\"", f.value);

    // The outlet valve empties it.
    Caption(p, {540, 90, 740, 110}, "Outlet valve V1", f.label);
    TwoState(p, {540, 114, 740, 164}, kValve, "CLOSED", RGB(240, 128, 128), "OPEN", RGB(128, 224, 128),
             f.button);
    Caption(p, {510, 176, 650, 198}, "Outflow through V1", f.label);
    Value(p, {650, 176, 740, 198}, kFlow, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);

    // The pump's set point, with two presets.
    Caption(p, {40, 250, 240, 270}, "Set point of P1", f.label);
    Value(p, {40, 274, 240, 298}, kSetPoint, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);
    // Up and down by one while held.
    SpinOver(p, {246, 276, 266, 296}, kSetPoint, 1.0f);
    SpinOver(p, {270, 276, 290, 296}, kSetPoint, -1.0f);
    // The pump's mode, stepped by the operator.
    Caption(p, {40, 406, 110, 428}, "Mode", f.label);
    StepOver(p, {110, 404, 240, 430}, kMode,
             {{"Off", RGB(192, 192, 192)}, {"Manual", RGB(255, 224, 128)}, {"Auto", RGB(128, 224, 128)}},
             f.button);
    SetValueButton(p, {40, 306, 135, 340}, "20 m3/h", kSetPoint, CSetValue::kTypeFloat, 20.0f, f.button);
    SetValueButton(p, {145, 306, 240, 340}, "36 m3/h", kSetPoint, CSetValue::kTypeFloat, 36.0f, f.button);

    // The peer installation's tank, read over DDE and over OPC, and what it wrote here.
    Caption(p, {510, 250, 650, 272}, "Peer level (DDE)", f.label);
    Value(p, {650, 250, 740, 272}, kPeerLevelDde, CDynText::kTypeFloat, "#0.00\" m\"", f.value);
    Caption(p, {510, 278, 650, 300}, "Peer level (OPC)", f.label);
    Value(p, {650, 278, 740, 300}, kPeerLevelOpc, CDynText::kTypeFloat, "#0.00\" m\"", f.value);
    Caption(p, {510, 306, 650, 328}, "Written by the peer", f.label);
    Value(p, {650, 306, 740, 328}, kRemoteAck, CDynText::kTypeLong, "#######0", f.value);
    AddPageSwitch(p, {560, 386, 740, 424}, "Plant state >", "Plant state", f.button);

    Caption(p, {40, 440, 270, 462}, "Run cycles counted by the script", f.label);
    Value(p, {270, 440, 360, 462}, "RUN_CYCLES", CDynText::kTypeLong, "#######0", f.value);
    AddPageSwitch(p, {380, 432, 550, 470}, "Instruments >", "Instruments", f.button);
    AddPageSwitch(p, {560, 432, 740, 470}, "Flow page >", "Flows", f.button);
    // Within the part of the page its window shows before it is enlarged.
    AddPageSwitch(p, {40, 206, 240, 240}, "Profile page >", "Profile", f.button);
    return page;
}

COnePage* FlowPage(const Fonts& f)
{
    COnePage* page = NewPage("Flows", kFlowPage);
    COnePage& p = *page;
    Label(p, {0, 12, 780, 42}, kTitleFlows, f.title, 2, CDynText::kFormatValue);

    Label(p, {40, 80, 300, 100}, kInflow, f.label);
    Bar(p, new CHorizontalBarNew, {40, 104, 600, 134}, kInflow, false);
    Value(p, {620, 108, 740, 130}, kInflow, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);

    Label(p, {40, 170, 300, 190}, kFlow, f.label);
    Bar(p, new CHorizontalBarNew, {40, 194, 600, 224}, kFlow, false);
    Value(p, {620, 198, 740, 220}, kFlow, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);

    Label(p, {40, 260, 300, 282}, kSetPoint, f.label);
    Value(p, {300, 260, 420, 282}, kSetPoint, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);
    Label(p, {40, 290, 300, 312}, kLevel, f.label);
    Value(p, {300, 290, 420, 312}, kLevel, CDynText::kTypeFloat, "#0.00\" m\"", f.value);

    Label(p, {40, 350, 300, 372}, kPeerFlowDde, f.label);
    Value(p, {300, 350, 420, 372}, kPeerFlowDde, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);
    Label(p, {40, 380, 300, 402}, kPeerFlowOpc, f.label);
    Value(p, {300, 380, 420, 402}, kPeerFlowOpc, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);

    SetValueButton(p, {40, 432, 220, 470}, "< Overview", kPageSelect, CSetValue::kTypeLong,
                   static_cast<float>(kOverviewPage), f.button);
    return page;
}

// A meter of the variable over 0 to 50, with the needle's shadow.
void Meter(COnePage& page, CMeter* meter, RECT where, const char* variable)
{
    meter->m_fMin = 0.0f;
    meter->m_fMax = 50.0f;
    meter->m_nFlags = CMeter::kFrame | CMeter::kShadow;
    meter->SetVarName(0, variable);
    Place(page, meter, where);
}

// Marks without numbers: `vertical` up the height.
void Scale(COnePage& page, RECT where, bool vertical, BYTE major, BYTE minor, BYTE flags)
{
    CMarkScale* scale = vertical ? static_cast<CMarkScale*>(new CMarkScaleV) : new CMarkScaleH;
    scale->m_nMajor = major;
    scale->m_nMinor = minor;
    scale->m_nFlags = flags;
    Place(page, scale, where);
}

COnePage* InstrumentsPage(const Fonts& f)
{
    COnePage* page = NewPage("Instruments", kInstrumentsPage);
    COnePage& p = *page;
    Label(p, {0, 12, 780, 42}, kTitleInstruments, f.title, 2, CDynText::kFormatValue);

    // What the pump delivers, on a quarter-circle meter with a scale under it.
    Label(p, {40, 60, 280, 80}, kInflow, f.label, 2);
    Meter(p, new CMeas, {40, 84, 280, 276}, kInflow);
    Scale(p, {40, 280, 280, 296}, false, 5, 4, CMarkScale::kAlignFirst | CMarkScale::kTransparent);
    Value(p, {100, 304, 220, 326}, kInflow, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);

    // What leaves through the valve, on a round meter.
    Label(p, {320, 60, 520, 80}, kFlow, f.label, 2);
    Meter(p, new CMeas4, {330, 84, 510, 264}, kFlow);
    Value(p, {360, 304, 480, 326}, kFlow, CDynText::kTypeFloat, "#0.0\" m3/h\"", f.value);

    // The level on a thermometer banded at the level's limits, a scale of metres beside it.
    Label(p, {560, 60, 760, 80}, kLevel, f.label, 2);
    auto* thermometer = new CTermoMetr;
    CMezek& table = thermometer->m_table;
    table.m_rangeLow = std::bit_cast<DWORD>(0.0f);
    table.m_rangeHigh = std::bit_cast<DWORD>(10.0f);
    table.m_colors.RemoveAll();
    const COLORREF colours[] = {RGB(224, 0, 0), RGB(255, 192, 0), RGB(0, 160, 224), RGB(255, 192, 0),
                                RGB(224, 0, 0)};
    const float limits[] = {0.5f, 1.0f, 8.0f, 9.5f};
    for (const COLORREF colour : colours)
        table.m_colors.Add(colour);
    for (const float limit : limits)
        table.m_limits.AddFloat(limit);
    table.m_nMode = CMezek::kModeBands;
    thermometer->m_nFlags = 0;
    thermometer->m_crBackground = kPageColour;
    thermometer->SetVarName(0, kLevel);
    Place(p, thermometer, {630, 84, 660, 384});
    // The column runs from the tube's bottom (140 of 160 units) to the cap's middle (4 units).
    Scale(p, {664, 92, 680, 347}, true, 10, 1, CMarkScale::kAlignFirst | CMarkScale::kTransparent);
    Value(p, {610, 396, 720, 418}, kLevel, CDynText::kTypeFloat, "#0.00\" m\"", f.value);

    SetValueButton(p, {40, 432, 220, 470}, "< Overview", kPageSelect, CSetValue::kTypeLong,
                   static_cast<float>(kOverviewPage), f.button);
    return page;
}

// The flows along the plant as one chain: the pump's delivery, its set point, the outflow and
// the peer's outflow, one point each from left to right. The first segment shows only while
// the pump runs; the valve chooses the segments' colour from the table (closed, open).
COnePage* ProfilePage(const Fonts& f)
{
    COnePage* page = NewPage("Profile", kProfilePage);
    COnePage& p = *page;
    auto* graph = new CGraphXY;
    graph->SetValueType(CGraphXY::kTypeFloat);
    graph->SetXFromIndex(TRUE);
    graph->SetSegmentCount(3, TRUE);
    graph->SetNoVisibility(FALSE);
    graph->SetSingleColour(FALSE);
    graph->m_colours.RemoveAll();
    graph->m_colours.Add(RGB(200, 40, 40));
    graph->m_colours.Add(RGB(0, 140, 60));
    graph->m_nOptions |= CGraphXY::kColourIndex;
    graph->m_minY = std::bit_cast<DWORD>(0.0f);
    graph->m_maxY = std::bit_cast<DWORD>(50.0f);
    graph->m_background = RGB(255, 255, 240);
    graph->m_frameColour = kPanelText;
    graph->m_nLineWidth = 4;
    const char* const points[] = {kInflow, kSetPoint, kFlow, kPeerFlowDde};
    int slot = 1;
    for (const char* point : points)
        graph->SetVarName(slot++, point);
    for (int segment = 0; segment < 3; ++segment)
        graph->SetVarName(slot++, kValve);
    graph->SetVarName(slot++, kPump);
    graph->SetVarName(slot++, kSetPoint);
    graph->SetVarName(slot++, kSetPoint);
    // The chain and its labels fit the part of the page a page window shows at first.
    Place(p, graph, RECT{60, 56, 640, 286});
    for (int i = 0; i < 4; ++i)
    {
        const int x = 60 + 580 * i / 3;
        Label(p, {x - 85, 292, x + 85, 310}, points[i], f.label, 2);
    }
    // The pump and the valve, which the chain shows, can be worked from here too.
    Label(p, {60, 20, 200, 40}, kPump, f.label);
    TwoState(p, {190, 12, 310, 48}, kPump, "STOPPED", RGB(240, 128, 128), "RUNNING", RGB(128, 224, 128),
             f.button);
    Label(p, {380, 20, 520, 40}, kValve, f.label);
    TwoState(p, {520, 12, 640, 48}, kValve, "CLOSED", RGB(240, 128, 128), "OPEN", RGB(128, 224, 128),
             f.button);

    SetValueButton(p, {40, 432, 220, 470}, "< Overview", kPageSelect, CSetValue::kTypeLong,
                   static_cast<float>(kOverviewPage), f.button);
    return page;
}
} // namespace

namespace
{
// A text of the unit page that an instance takes from its switch's texts by `index`; the
// page's own text stands where a switch has fewer texts.
void UnitText(COnePage& page, RECT where, SHORT index, const char* own, WORD font, LONG height, int hAlign)
{
    auto* text = new CText;
    text->m_strText = own;
    text->m_nTextIndex = index;
    text->m_crText = kPanelText;
    text->m_nFont = font;
    text->m_nFontHeight = static_cast<SHORT>(height);
    text->m_nFlags =
        static_cast<BYTE>(hAlign | 2 << CText::kVAlignShift | CText::kTransparent | CText::kSingleLine);
    Place(page, text, where);
}

// A switch on the overview that opens an instance of "Unit" for one machine: A its on/off
// variable, B its flow; texts 0 and 1 the unit's name and the flow's name.
void UnitSwitch(COnePage& overview, RECT where, const char* caption, const char* machine, const char* flow,
                const char* name, const char* flowName, WORD font)
{
    auto* button = new CSwitchTemplate;
    TwoLookSwitch(*button, caption, kUnitPageName, font);
    button->m_windowTitle = name;
    button->m_texts.Add(name);
    button->m_texts.Add(flowName);
    // The enable slot stays empty: the switch works whenever operator input does.
    button->ResizeParameterLists(3);
    button->SetVarName(1, machine);
    button->SetVarName(2, flow);
    Place(overview, button, where);
}
} // namespace

void AddUnitPage(CProjectContent& content, CFontBitmapTables& tables)
{
    const WORD title = AddFont(tables, 18, 700);
    const WORD label = AddFont(tables, 14, 400);
    const WORD value = AddFont(tables, 15, 700);
    auto* page = new COnePage;
    page->m_strName = kUnitPageName;
    page->m_nNumber = kUnitPage;
    page->m_rcPage = RECT{0, 0, 320, 190};
    page->m_crBack = kPageColour;
    // A template: each instance fills A and B from its switch, and a second press of the
    // switch closes it again.
    page->m_nFlags = COnePage::kTemplate | COnePage::kSwitchCloses;
    page->m_params.Add("A");
    page->m_params.Add("B");
    page->m_nParamCount = 2;
    COnePage& p = *page;
    // Inside what the instance window shows beside its scroll bars.
    UnitText(p, {10, 8, 290, 34}, 0, "Unit", title, 18, 2);
    TwoState(p, {80, 42, 220, 82}, "@A", "OFF", RGB(240, 128, 128), "ON", RGB(128, 224, 128), value);
    UnitText(p, {10, 96, 150, 118}, 1, "Flow", label, 14, 0);
    Value(p, {150, 96, 290, 118}, "@B", CDynText::kTypeFloat, "#0.0\" m3/h\"", value);
    Bar(p, new CHorizontalBarNew, {10, 130, 290, 160}, "@B", false);
    content.m_pages.Add(page);

    COnePage& overview = *static_cast<COnePage*>(content.m_pages.GetAt(0));
    // Above the captions of the pump and the valve.
    UnitSwitch(overview, {40, 52, 240, 84}, "Pump unit...", kPump, kInflow, "Feed pump P1", "Inflow", value);
    UnitSwitch(overview, {540, 52, 740, 84}, "Valve unit...", kValve, kFlow, "Outlet valve V1", "Outflow",
               value);
}

void AddPages(CProjectContent& content, CFontBitmapTables& tables)
{
    const Fonts fonts{AddFont(tables, 22, 700), AddFont(tables, 14, 400), AddFont(tables, 15, 700),
                      AddFont(tables, 15, 700)};
    // The new project's empty page makes way.
    for (int i = content.m_pages.GetSize() - 1; i >= 0; --i)
        delete content.m_pages.GetAt(i);
    content.m_pages.RemoveAll();
    content.m_pages.Add(Overview(fonts));
    content.m_pages.Add(FlowPage(fonts));
    content.m_pages.Add(InstrumentsPage(fonts));
    content.m_pages.Add(ProfilePage(fonts));
}
} // namespace demo
