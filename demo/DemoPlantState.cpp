// The demo's "Plant state" page: the pump and the valve as pictures chosen by their states,
// the states as texts chosen by value (the tank's low, normal or high from the script's
// TANK_STATE), arrows along the flow and frames around the groups. The pictures are bitmap
// files the generator writes beside the project.
#include "demo/DemoPlant.h"

#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/DynBit.h"
#include "korvo/objects/DynKecy.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/Sipka.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Path.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace demo
{
namespace
{
constexpr COLORREF kPageColour = RGB(192, 192, 192);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kPicture = 64;

// A 24-bit bitmap file, pixel(x, y) its colour from the top-left.
bool WriteBitmapFile(const std::string& path, int width, int height,
                     const std::function<COLORREF(int, int)>& pixel)
{
    const int row = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bytes;
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(static_cast<unsigned>(54 + row * height), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<unsigned>(width), 4);
    put(static_cast<unsigned>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<unsigned>(row * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4); // colours used
    put(0, 4); // colours important
    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = pixel(x, y);
            bytes.push_back(GetBValue(c));
            bytes.push_back(GetGValue(c));
            bytes.push_back(GetRValue(c));
        }
        put(0, row - width * 3);
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// A pump: a disc in the state's colour with a dark rim and a white triangle pointing along the
// flow, on white (drawn transparently).
COLORREF PumpPixel(int x, int y, COLORREF body)
{
    const int dx = x - kPicture / 2;
    const int dy = y - kPicture / 2;
    const int r2 = dx * dx + dy * dy;
    if (r2 > 30 * 30)
        return kWhite;
    if (r2 > 27 * 27)
        return RGB(40, 40, 40);
    // The triangle: from (20, 18) and (20, 46) to (48, 32).
    if (x >= 20 && x <= 48 && 2 * std::abs(dy) <= (48 - x))
        return RGB(250, 250, 250);
    return body;
}

// A valve: two triangles meeting in the middle (a bow tie) in the state's colour, on white.
COLORREF ValvePixel(int x, int y, COLORREF body)
{
    const int dx = std::abs(x - kPicture / 2);
    const int dy = std::abs(y - kPicture / 2);
    if (dx > 28 || dy > 20)
        return kWhite;
    if (dy * 28 <= dx * 20)
        return dy * 28 >= dx * 20 - 40 ? RGB(40, 40, 40) : body;
    return kWhite;
}

WORD Font(CFontBitmapTables& tables, LONG height, LONG weight)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = -height;
    font.lfWeight = weight;
    return static_cast<WORD>(tables.AddFont(font));
}

void Place(COnePage& page, CKisRect* object, RECT where)
{
    object->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
    auto* item = new COneItem;
    item->m_rcDesign = MakeDesignRect(where);
    item->m_rect = where;
    item->AddObject(object);
    page.AddItem(item);
}

// A picture of each state of a 0/1 variable, transparent on white.
void Picture(COnePage& page, RECT where, const char* variable, WORD off, WORD on)
{
    auto* bitmap = new CDynBit;
    bitmap->SetStateCount(2);
    bitmap->SetBitmap(0, off);
    bitmap->SetBitmap(1, on);
    bitmap->m_states.SetAt(0, CDynBit::kTransparent | kWhite);
    bitmap->m_states.SetAt(1, CDynBit::kTransparent | kWhite);
    bitmap->SetVarName(0, variable);
    // The pictures' size: the object is as large as its largest bitmap.
    Place(page, bitmap, where);
}

struct State
{
    const char* text;
    COLORREF background;
    COLORREF colour;
};

// The text of the variable's state, centred on its colour.
void StateText(COnePage& page, RECT where, const char* variable, std::initializer_list<State> states,
               WORD font)
{
    auto* text = new CDynKecy;
    text->SetStateCount(static_cast<int>(states.size()));
    int i = 0;
    for (const State& s : states)
    {
        text->m_texts.SetAt(i, s.text);
        text->m_textColors.SetAt(i, s.colour);
        // One line centred both ways on the state's colour.
        text->m_backgrounds.SetAt(i, 0x1A000000u | s.background);
        ++i;
    }
    text->m_nFont = font;
    text->m_nFontHeight = static_cast<SHORT>(-(where.bottom - where.top) / 2);
    text->m_nFlags = 0;
    text->SetVarName(0, variable);
    Place(page, text, where);
}

void Arrow(COnePage& page, POINT at, WORD direction)
{
    auto* arrow = new CSipka;
    arrow->m_nSize = 16;
    arrow->m_nLineWidth = 3;
    arrow->m_nDirection = direction;
    arrow->m_crColor = RGB(0, 64, 160);
    Place(page, arrow, RECT{at.x, at.y, at.x + 16, at.y + 16});
}

// The pipe the arrows stand on.
void Pipe(COnePage& page, RECT where)
{
    auto* pipe = new CRamec;
    pipe->m_crLine = RGB(0, 64, 160);
    pipe->m_nWidth = 2;
    Place(page, pipe, where);
}

void Group(COnePage& page, RECT where, int look, bool round = false)
{
    auto* frame = new CRamec;
    frame->m_crLine = RGB(32, 48, 80);
    frame->m_crBackground = RGB(255, 255, 255);
    frame->m_nWidth = 3;
    frame->m_nStyle = static_cast<BYTE>((look << CRamec::kLookShift) | (round ? CRamec::kRound : 0));
    Place(page, frame, where);
}

void Label(COnePage& page, RECT where, const char* variable, WORD font, int format)
{
    auto* label = new CDynText;
    label->SetValueType(CDynText::kTypeText);
    label->m_nFormat = static_cast<BYTE>(format);
    label->m_nValueFlags = static_cast<BYTE>(CDynText::kTypeText | CDynText::kTransparent);
    label->m_nTextFlags = static_cast<BYTE>(2 | 2 << CDynText::kVAlignShift);
    label->m_textColor = RGB(32, 48, 80);
    label->m_nFont = font;
    label->m_nFontHeight = static_cast<SHORT>(where.bottom - where.top);
    label->SetVarName(CDynText::kValueSlot, variable);
    Place(page, label, where);
}
} // namespace

bool AddPlantStatePage(CProjectContent& content, CFontBitmapTables& tables, const std::string& folder)
{
    const char* names[] = {"pump-stopped.bmp", "pump-running.bmp", "valve-closed.bmp", "valve-open.bmp"};
    const COLORREF bodies[] = {RGB(200, 60, 60), RGB(60, 180, 60), RGB(200, 60, 60), RGB(60, 180, 60)};
    WORD bitmaps[4] = {};
    for (int i = 0; i < 4; ++i)
    {
        const std::string path = folder + "/" + names[i];
        const COLORREF body = bodies[i];
        const bool written = WriteBitmapFile(path, kPicture, kPicture, [&](int x, int y) {
            return i < 2 ? PumpPixel(x, y, body) : ValvePixel(x, y, body);
        });
        if (!written)
            return false;
        bitmaps[i] = static_cast<WORD>(tables.AddBitmap(SystemPath(path)));
    }
    const WORD title = Font(tables, 22, 700);
    const WORD label = Font(tables, 14, 400);
    const WORD state = Font(tables, 15, 700);

    auto* page = new COnePage;
    page->m_strName = "Plant state";
    page->m_nNumber = kPlantStatePage;
    page->m_rcPage = RECT{0, 0, 780, 500};
    page->m_crBack = kPageColour;
    COnePage& p = *page;
    Label(p, {0, 12, 780, 42}, kTitlePlantState, title, CDynText::kFormatValue);

    // The pump group, raised; the tank group, sunken; the valve group, in two colours.
    Group(p, {30, 70, 250, 300}, CRamec::kLookRaised);
    Group(p, {280, 70, 500, 300}, CRamec::kLookSunken);
    Group(p, {530, 70, 750, 300}, CRamec::kLookTwoColour);

    Label(p, {40, 80, 240, 100}, kPump, label, CDynText::kFormatComment);
    Picture(p, {108, 120, 108 + kPicture, 120 + kPicture}, kPump, bitmaps[0], bitmaps[1]);
    StateText(p, {60, 230, 220, 270}, kPump,
              {{"Stopped", RGB(240, 128, 128), RGB(0, 0, 0)}, {"Running", RGB(128, 224, 128), RGB(0, 0, 0)}},
              state);

    Label(p, {290, 80, 490, 100}, kTankState, label, CDynText::kFormatComment);
    // The tank: a round outline with the level's state below it.
    Group(p, {340, 110, 440, 210}, CRamec::kLookPlain, true);
    StateText(p, {310, 230, 470, 270}, kTankState,
              {{"Low", RGB(255, 192, 0), RGB(0, 0, 0)},
               {"Normal", RGB(0, 160, 224), RGB(255, 255, 255)},
               {"High", RGB(224, 0, 0), RGB(255, 255, 255)}},
              state);

    Label(p, {540, 80, 740, 100}, kValve, label, CDynText::kFormatComment);
    Picture(p, {608, 120, 608 + kPicture, 120 + kPicture}, kValve, bitmaps[2], bitmaps[3]);
    StateText(p, {560, 230, 720, 270}, kValve,
              {{"Closed", RGB(240, 128, 128), RGB(0, 0, 0)}, {"Open", RGB(128, 224, 128), RGB(0, 0, 0)}},
              state);

    // The flow: from the pump into the tank, from the tank through the valve and out.
    Pipe(p, {172, 151, 340, 153});
    Pipe(p, {440, 151, 608, 153});
    Pipe(p, {672, 151, 770, 153});
    for (const LONG x : {LONG(240), LONG(300), LONG(490), LONG(560), LONG(720)})
        Arrow(p, POINT{x, 144}, CSipka::kRight);

    auto* back = new CSetValue;
    back->SetValueType(CSetValue::kTypeLong);
    back->m_caption = "< Overview";
    back->m_preset = LongOrFloat::FromLong(kOverviewPage);
    back->m_faceWord =
        (kDefaultFaceWord & ~(0x0Fu << kFaceHAlignShift)) | 2u << kFaceHAlignShift | 2u << kFaceVAlignShift;
    back->m_nFont = state;
    back->m_nFontHeight = 14;
    back->SetVarName(CSetValue::kTargetSlot, kPageSelect);
    Place(p, back, {40, 432, 220, 470});

    content.m_pages.Add(page);
    return true;
}
} // namespace demo
