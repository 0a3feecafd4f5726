// The demo's page "Motion": the pump and the outlet valve as state bitmaps, a marker that
// moves with the tank's level, a slider that sets the pump's set point, a lamp whose colour
// follows the level, the tank's balance (the inflow across, the outflow up: on the diagonal
// while the level holds) and a pointer at the pump's mode that the operator moves to another
// mode. Its bitmaps are written beside the project, which names them
// relative to its folder.
#include "demo/DemoPlant.h"

#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/MoveBitmap.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/StateBitmap.h"
#include "korvo/objects/StateColor.h"
#include "korvo/objects/Text.h"
#include "korvo/objects/XYMoveBitmap.h"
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
// Builds an uncompressed 24-bit BMP in memory, asking `pixel` for every point with y counted from
// the top, writes it to `path` and enters that path in the tables. The number returned is what the
// page objects store as their bitmap.
WORD WriteBitmapFile(CFontBitmapTables& tables, const std::string& path, int width, int height,
                     const std::function<COLORREF(int, int)>& pixel)
{
    // BMP rows are padded to a multiple of four bytes: 14 pixels take 42 bytes and become 44,
    // while 48 pixels take 144 and stay so.
    const int row = (width * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bytes;
    // Header fields are little-endian whatever the host: put(54, 4) appends 54, 0, 0, 0.
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    // The whole file's size: 14 bytes of file header, 40 of info header, then the rows. A 48 by 48
    // picture gives 54 + 144 * 48 = 6966.
    put(static_cast<unsigned>(54 + row * height), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<unsigned>(width), 4);
    // A positive height declares the rows to be stored bottom-up, so it has to agree with the loop
    // below, which starts at the last row.
    put(static_cast<unsigned>(height), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(static_cast<unsigned>(row * height), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = pixel(x, y);
            // BMP stores blue first and red last, the reverse of the arguments of RGB.
            bytes.push_back(GetBValue(c));
            bytes.push_back(GetGValue(c));
            bytes.push_back(GetRValue(c));
        }
        for (int pad = width * 3; pad < row; ++pad)
            bytes.push_back(0);
    }
    // The stream is a temporary that closes at the end of this statement, so its data is flushed
    // before the tables are given the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<WORD>(tables.AddBitmap(SystemPath(path)));
}

namespace
{
constexpr COLORREF kMagenta = RGB(255, 0, 255); // left transparent

// A pump symbol: a disc of the colour with a white impeller, on magenta.
COLORREF PumpPixel(int x, int y, COLORREF body)
{
    // Offsets from the centre of the 48 by 48 picture. Comparing squared distances with squared
    // radii keeps the arithmetic in integers.
    const int dx = x - 24;
    const int dy = y - 24;
    const int r2 = dx * dx + dy * dy;
    if (r2 > 22 * 22)
        return kMagenta;
    // What lies between radius 20 and 22 is the black rim; anything farther out has already
    // returned magenta.
    if (r2 > 20 * 20)
        return RGB(0, 0, 0);
    // Two arms, each five pixels wide, one up and one to the right, cut off at radius 16. At (24,
    // 10) dx is 0, dy is -14 and r2 is 196, below 256, so the pixel is white.
    const bool blade = (std::abs(dx) < 3 && dy < 0) || (std::abs(dy) < 3 && dx > 0);
    return blade && r2 < 16 * 16 ? RGB(255, 255, 255) : body;
}

// A valve symbol: two triangles meeting in the middle, of the colour, on magenta.
COLORREF ValvePixel(int x, int y, COLORREF body)
{
    const int dy = std::abs(y - 16);
    const int dx = std::abs(x - 24);
    // The half-height allowed grows with the distance from the middle: at dx 12 it is 12 * 16 / 24
    // = 8 pixels, at dx 0 none. Beyond dx 22 the symbol ends.
    if (dy > dx * 16 / 24 || dx > 22)
        return kMagenta;
    // Just the sloping edges, where dy equals the limit, are drawn black; the upright ends keep
    // the body colour.
    return dy == dx * 16 / 24 ? RGB(0, 0, 0) : body;
}

// The object's rectangle starts at 0,0 because it is relative to its item; the item alone carries
// the position on the page. Setting page coordinates on the object as well would count the offset
// twice.
void Place(COnePage& page, CKisRect* object, RECT where)
{
    object->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
    auto* item = new COneItem;
    item->m_rcDesign = MakeDesignRect(where);
    item->m_rect = where;
    item->AddObject(object);
    page.AddItem(item);
}

// By default shows the variable's comment instead of its value, so the wording comes from the
// variable's definition. Label is for wording given here. The rectangle's height also sets the
// font height.
void Caption(COnePage& page, RECT where, const char* variable, WORD font,
             int format = CDynText::kFormatComment)
{
    auto* text = new CDynText;
    text->SetValueType(CDynText::kTypeText);
    text->m_nFormat = static_cast<BYTE>(format);
    text->m_nValueFlags = static_cast<BYTE>(CDynText::kTypeText | CDynText::kTransparent);
    text->m_nTextFlags = static_cast<BYTE>(2 << CDynText::kVAlignShift);
    text->m_textColor = RGB(32, 48, 80);
    text->m_nFont = font;
    text->m_nFontHeight = static_cast<SHORT>(where.bottom - where.top);
    text->SetVarName(CDynText::kValueSlot, variable);
    Place(page, text, where);
}

// Shows a float variable through a display mask, which carries the unit as quoted text. kUseMask
// in the text flags goes together with m_mask.
void Number(COnePage& page, RECT where, const char* variable, const char* mask, WORD font)
{
    auto* value = new CDynText;
    value->SetValueType(CDynText::kTypeFloat);
    value->m_nValueFlags = static_cast<BYTE>(CDynText::kTypeFloat);
    value->m_nTextFlags = static_cast<BYTE>(1 | 2 << CDynText::kVAlignShift | CDynText::kUseMask);
    value->m_mask = mask;
    value->m_bkColor = RGB(255, 255, 255);
    value->m_nFont = font;
    value->m_nFontHeight = static_cast<SHORT>(where.bottom - where.top);
    value->SetVarName(CDynText::kValueSlot, variable);
    Place(page, value, where);
}

// The button names no page: it writes `number` as a long into the variable kPageSelect.
// AddPageSwitch, used for the way here, goes by the page's name instead.
void PageButton(COnePage& page, RECT where, const char* caption, int number, WORD font)
{
    auto* button = new CSetValue;
    button->SetValueType(CSetValue::kTypeLong);
    button->m_caption = caption;
    button->m_preset = LongOrFloat::FromLong(number);
    // The horizontal alignment field is cleared before 2 is put in, since OR alone would mix it
    // with the default's bits.
    button->m_faceWord =
        (kDefaultFaceWord & ~(0x0Fu << kFaceHAlignShift)) | 2u << kFaceHAlignShift | 2u << kFaceVAlignShift;
    button->m_nFont = font;
    button->m_nFontHeight = 14;
    button->SetVarName(CSetValue::kTargetSlot, kPageSelect);
    Place(page, button, where);
}

// Two states of a 0/1 variable: the first bitmap for 0, the second above it, magenta left out;
// the object of the bitmaps' size (the generator has no application to ask it of).
void TwoStates(COnePage& page, RECT where, const char* variable, WORD off, WORD on)
{
    auto* states = new CStateBitmap;
    // The count is set before the bitmaps and colours, because SetAt replaces existing elements
    // and does not add any.
    states->SetStateCount(2);
    states->m_bitmaps.SetAt(0, off);
    states->m_bitmaps.SetAt(1, on);
    for (int s = 0; s < 2; ++s)
        states->m_colors.SetAt(s, CStateBitmap::kTransparent | kMagenta);
    states->m_nFlags = kValueLong;
    states->SetVarName(0, variable);
    Place(page, states, where);
}

void Label(COnePage& page, RECT where, const char* text, WORD font)
{
    auto* label = new CText;
    label->m_strText = text;
    label->m_crText = RGB(32, 48, 80);
    label->m_nFont = font;
    label->m_nFontHeight = static_cast<SHORT>(where.bottom - where.top);
    label->m_nFlags = static_cast<BYTE>(2 << CText::kVAlignShift | CText::kTransparent | CText::kSingleLine);
    Place(page, label, where);
}

// The height is passed as a positive number and negated below: a negative lfHeight asks GDI for
// the character height, a positive one for the cell height.
WORD AddFont(CFontBitmapTables& tables, LONG height, LONG weight)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = -height;
    font.lfWeight = weight;
    return static_cast<WORD>(tables.AddFont(font));
}
} // namespace

// Bitmaps and fonts are made first, because the objects refer to them by their table numbers. Call
// it after AddPages, which deletes the pages already in the content and supplies the overview that
// gets the switch to this page. The folder must exist, as opening a file for output creates no
// directories.
void AddMotionPage(CProjectContent& content, CFontBitmapTables& tables, const char* folder)
{
    const std::string at = std::string(folder) + "/";
    const WORD pumpStopped = WriteBitmapFile(tables, at + "pump_stopped.bmp", 48, 48, [](int x, int y) {
        return PumpPixel(x, y, RGB(160, 160, 160));
    });
    const WORD pumpRunning = WriteBitmapFile(tables, at + "pump_running.bmp", 48, 48,
                                             [](int x, int y) { return PumpPixel(x, y, RGB(0, 176, 0)); });
    const WORD valveClosed = WriteBitmapFile(tables, at + "valve_closed.bmp", 48, 32,
                                             [](int x, int y) { return ValvePixel(x, y, RGB(208, 0, 0)); });
    const WORD valveOpen = WriteBitmapFile(tables, at + "valve_open.bmp", 48, 32,
                                           [](int x, int y) { return ValvePixel(x, y, RGB(0, 176, 0)); });
    const WORD marker = WriteBitmapFile(tables, at + "level_marker.bmp", 60, 8, [](int x, int) {
        return x < 8 || x >= 52 ? RGB(0, 0, 160) : RGB(64, 160, 255);
    });
    const WORD knob = WriteBitmapFile(tables, at + "slider_knob.bmp", 14, 30, [](int x, int y) {
        // A black frame one pixel wide; 13 and 29 are the last column and row of the 14 by 30
        // knob, so they change with its size.
        if (x == 0 || y == 0 || x == 13 || y == 29)
            return RGB(0, 0, 0);
        return x == 6 || x == 7 ? RGB(255, 255, 255) : RGB(80, 80, 200);
    });
    const WORD dot = WriteBitmapFile(tables, at + "balance_point.bmp", 12, 12, [](int x, int y) {
        // The centre of 12 pixels lies at 5.5, so the coordinates are doubled to stay whole:
        // columns 5 and 6 give -1 and 1. At (0, 5) the sum is 122, over 121, hence magenta; at (1,
        // 5) it is 82, hence black rim.
        const int r2 = (2 * x - 11) * (2 * x - 11) + (2 * y - 11) * (2 * y - 11);
        return r2 > 121 ? kMagenta : r2 > 64 ? RGB(0, 0, 0) : RGB(255, 128, 0);
    });
    const WORD pointer = WriteBitmapFile(tables, at + "mode_pointer.bmp", 20, 20, [](int x, int y) {
        // A triangle with its tip to the right, towards the mode names: column 0 is filled in rows
        // 1 to 19, column 19 in row 10 alone.
        return std::abs(y - 10) * 2 <= 19 - x ? RGB(0, 96, 0) : kMagenta;
    });
    const WORD label = AddFont(tables, 14, 400);
    const WORD value = AddFont(tables, 15, 700);

    auto* page = new COnePage;
    // The overview's switch at the end of this function finds the page by this name, so the two
    // strings must stay equal.
    page->m_strName = "Motion";
    page->m_nNumber = kMotionPage;
    page->m_rcPage = RECT{0, 0, 780, 500};
    page->m_crBack = RGB(192, 192, 192);
    COnePage& p = *page;

    // The pump and the outlet valve.
    Caption(p, {60, 60, 260, 80}, kPump, label);
    // The rectangles of both symbols have exactly their bitmaps' sizes, 48 by 48 here and 48 by 32
    // for the valve; a change of one needs the other.
    TwoStates(p, {60, 90, 108, 138}, kPump, pumpStopped, pumpRunning);
    Caption(p, {540, 60, 740, 80}, kValve, label);
    TwoStates(p, {540, 98, 588, 130}, kValve, valveClosed, valveOpen);

    // The level: a marker over 0..10 m from the bottom of the tank up, and a lamp.
    Caption(p, {300, 40, 480, 60}, kLevel, label);
    auto* level = new CYMoveBitmap;
    level->m_nBitmap = marker;
    // The value type sits in a shifted field here, whereas the lamp and the balance point take
    // kValueFloat unshifted. Without kOperable the marker only displays the level.
    level->m_nFlags =
        static_cast<BYTE>(CAxisMoveBitmap::kFrame | (kValueFloat << CAxisMoveBitmap::kValueTypeShift) | 2);
    level->m_min.SetFloat(0.0f);
    level->m_max.SetFloat(10.0f);
    level->SetVarName(CAxisMoveBitmap::kMainSlot, kLevel);
    Place(p, level, {330, 66, 430, 366});
    Number(p, {320, 374, 440, 398}, kLevel, "#0.00\" m\"", value);
    auto* lamp = new CStateColor;
    lamp->m_nFlags = static_cast<BYTE>(kValueFloat | CStateColor::kBlackOutline | CStateColor::kEllipse);
    // The table keeps its range as DWORDs holding the float's bits, so bit_cast is needed; an
    // ordinary conversion would store the integer 10.
    lamp->m_table.m_rangeLow = std::bit_cast<DWORD>(0.0f);
    lamp->m_table.m_rangeHigh = std::bit_cast<DWORD>(10.0f);
    // Index 0 is overwritten and two colours are added, which counts on the table starting with
    // one colour. Three colours need two ascending limits: red below 1 m, green between 1 and 8 m,
    // yellow above.
    lamp->m_table.m_colors.SetAt(0, RGB(255, 64, 64));
    lamp->m_table.m_colors.Add(RGB(64, 208, 64));
    lamp->m_table.m_colors.Add(RGB(255, 208, 0));
    lamp->m_table.m_limits.AddFloat(1.0f);
    lamp->m_table.m_limits.AddFloat(8.0f);
    lamp->SetVarName(0, kLevel);
    Place(p, lamp, {460, 200, 500, 240});

    // The pump's set point, 0 to 50 m3/h, set with the slider.
    Caption(p, {60, 404, 300, 424}, kSetPoint, label);
    auto* slider = new CXMoveBitmap;
    slider->m_nBitmap = knob;
    // kOperable lets the operator move the knob, and kForward makes the value grow from left to
    // right.
    slider->m_nFlags =
        static_cast<BYTE>(CAxisMoveBitmap::kFrame | CAxisMoveBitmap::kOperable | CAxisMoveBitmap::kForward |
                          (kValueFloat << CAxisMoveBitmap::kValueTypeShift) | 2);
    slider->m_min.SetFloat(0.0f);
    slider->m_max.SetFloat(50.0f);
    // Both margins are half the knob's width of 14 pixels, so they follow it if the bitmap
    // changes.
    slider->m_nMarginA = 7;
    slider->m_nMarginB = 7;
    slider->SetVarName(CAxisMoveBitmap::kMainSlot, kSetPoint);
    Place(p, slider, {60, 428, 460, 464});
    Number(p, {470, 434, 560, 458}, kSetPoint, "#0.0\" m3/h\"", value);

    // The balance: the inflow across and the outflow up, both 0 to 50 m3/h.
    Label(p, {560, 150, 760, 168}, "Inflow and outflow", label);
    auto* point = new CXYMoveBitmap;
    point->m_nBitmap = dot;
    // Without the forward flag of Y the outflow rises from the bottom.
    point->m_nFlags = static_cast<BYTE>(CXYMoveBitmap::kFrame | CXYMoveBitmap::kXForward |
                                        CXYMoveBitmap::kTransparent | kValueFloat);
    // The same magenta that the bitmap's pixel function returns outside the disc; the two must
    // match for the corners to vanish.
    point->m_crTransparent = kMagenta;
    point->m_xMin.SetFloat(0.0f);
    point->m_xMax.SetFloat(50.0f);
    point->m_yMin.SetFloat(0.0f);
    point->m_yMax.SetFloat(50.0f);
    point->SetVarName(CXYMoveBitmap::kXSlot, kInflow);
    point->SetVarName(CXYMoveBitmap::kYSlot, kFlow);
    Place(p, point, {560, 172, 760, 292});

    // The pump's mode: the pointer stands at the mode's name, and a click at another name
    // switches the mode.
    Label(p, {560, 306, 760, 324}, "Mode of P1", label);
    auto* mode = new CMoveBitmap;
    mode->m_nBitmap = pointer;
    mode->m_nFlags = static_cast<BYTE>(CMoveBitmap::kOperable | CMoveBitmap::kTransparent);
    mode->m_crTransparent = kMagenta;
    mode->SetPlaceCount(3);
    // Places are offsets inside the object, 0, 30 and 60 down. Place 2 puts the 20-pixel pointer
    // at 390 to 410 on the page, level with the label "Auto", which uses the same step of 30.
    for (int place = 0; place < 3; ++place)
        mode->m_places.SetAt(place, CMoveBitmap::MakePlace(0, static_cast<WORD>(place * 30)));
    mode->SetVarName(CMoveBitmap::kMainSlot, kMode);
    Place(p, mode, {560, 330, 580, 410});
    // The order is that of the mode's values 0, 1 and 2, and matches the states of the step button
    // on the overview.
    const char* const modes[] = {"Off", "Manual", "Auto"};
    for (int place = 0; place < 3; ++place)
        Label(p, {588, 330 + place * 30, 700, 350 + place * 30}, modes[place], label);

    PageButton(p, {600, 432, 740, 470}, "< Overview", kOverviewPage, value);
    content.m_pages.Add(page);

    // The overview's way here.
    for (int i = 0; i < content.m_pages.GetSize(); ++i)
    {
        // The overview is looked up by number, so its position in the list does not matter; if
        // there is none, no switch is added.
        auto* overview = static_cast<COnePage*>(content.m_pages.GetAt(i));
        if (overview->m_nNumber == kOverviewPage)
            AddPageSwitch(*overview, {560, 344, 740, 382}, "Motion page >", "Motion", value);
    }
}
} // namespace demo
