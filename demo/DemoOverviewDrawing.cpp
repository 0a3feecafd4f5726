// The overview's drawing of the plant, made of static objects and laid beneath the live ones:
// the tank as a rounded shape around the level bar, the feed pump as a picture on a hatched
// base, the pipes as lines joined by connectors from the pump into the tank and from the tank's
// foot to the outlet valve, the tank's name turned along its side, and the current recipe with
// its variant. The picture is written beside the project, which names it relative to its
// folder.
#include "demo/DemoPlant.h"

#include "korvo/objects/Cara.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/Propoj.h"
#include "korvo/objects/ReceiptText.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/Text.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Rect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace demo
{
namespace
{
constexpr COLORREF kMagenta = RGB(255, 0, 255); // left transparent
constexpr COLORREF kOutline = RGB(32, 48, 80);
constexpr COLORREF kPipe = RGB(0, 96, 192);
constexpr int kPipeWidth = 6;

// The items of the drawing, in drawing order, to go in front of the page's own.
class Drawing
{
public:
    void Place(CKisRect* object, RECT where)
    {
        object->SetRect(RECT{0, 0, where.right - where.left, where.bottom - where.top});
        Add(object, where);
    }
    // A pipe from a to b (page points).
    void Pipe(POINT a, POINT b)
    {
        auto* line = new CCara;
        line->m_crLine = kPipe;
        line->m_nWidth = kPipeWidth;
        const int m = line->GetMargin();
        const RECT where{std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::max(a.x, b.x) + m,
                         std::max(a.y, b.y) + m};
        line->SetLineEnds(CPoint(a.x - where.left, a.y - where.top),
                          CPoint(b.x - where.left, b.y - where.top));
        Add(line, where);
    }
    // A joint of two pipes, centred on the point.
    void Joint(POINT at)
    {
        auto* joint = new CPropoj;
        joint->m_crColor = kOutline;
        joint->m_nSize = 9;
        const int half = joint->m_nSize / 2;
        Place(joint, RECT{at.x - half, at.y - half, at.x + half + 1, at.y + half + 1});
    }
    void Caption(RECT where, const char* text, WORD font, SHORT height, int hAlign = 0)
    {
        auto* caption = new CText;
        caption->m_strText = text;
        caption->m_crText = kOutline;
        caption->m_nFont = font;
        caption->m_nFontHeight = height;
        caption->m_nFlags =
            static_cast<BYTE>(hAlign | 2 << CText::kVAlignShift | CText::kTransparent | CText::kSingleLine);
        Place(caption, where);
    }
    // In front of the page's items, in the order they were made.
    void PutBeneath(COnePage& page)
    {
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
            page.m_pItems->InsertAt(i, m_items[static_cast<std::size_t>(i)]);
        m_items.clear();
    }

private:
    void Add(CKisRect* object, RECT where)
    {
        auto* item = new COneItem;
        item->m_rcDesign = MakeDesignRect(where);
        item->m_rect = where;
        item->AddObject(object);
        m_items.push_back(item);
    }

    std::vector<COneItem*> m_items;
};

// The feed pump from the side: a round casing with its outlet to the right, on magenta.
COLORREF PumpPixel(int x, int y)
{
    const int dx = x - 22;
    const int dy = y - 26;
    const int r2 = dx * dx + dy * dy;
    const bool outlet = x >= 30 && y >= 20 && y <= 31;
    if (r2 > 20 * 20 && !outlet)
        return kMagenta;
    if (r2 >= 18 * 18 && !outlet)
        return RGB(0, 0, 0);
    if (outlet)
        return y == 20 || y == 31 || x == 47 ? RGB(0, 0, 0) : RGB(0, 120, 200);
    if (r2 < 5 * 5)
        return RGB(255, 255, 255);
    return RGB(0, 150, 70);
}

WORD AddFont(CFontBitmapTables& tables, LONG height, LONG weight, LONG escapement)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = -height;
    font.lfWeight = weight;
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
    return static_cast<WORD>(tables.AddFont(font));
}
} // namespace

bool AddOverviewDrawing(CProjectContent& content, CFontBitmapTables& tables, const std::string& folder)
{
    COnePage* overview = nullptr;
    for (int i = 0; i < content.m_pages.GetSize() && !overview; ++i)
    {
        auto* page = static_cast<COnePage*>(content.m_pages.GetAt(i));
        if (page->m_nNumber == kOverviewPage)
            overview = page;
    }
    if (!overview)
        return false;
    const std::string picture = folder + "/feed_pump.bmp";
    const WORD pumpPicture = WriteBitmapFile(tables, picture, 48, 48, PumpPixel);
    if (!std::filesystem::exists(picture))
        return false;
    const WORD label = AddFont(tables, 14, 400, 0);
    const WORD turned = AddFont(tables, 16, 700, 900);
    const WORD recipe = AddFont(tables, 14, 700, 0);

    Drawing d;
    // The tank around the level bar, filled pale.
    auto* tank = new CObdel;
    tank->m_crLine = kOutline;
    tank->m_crFill = RGB(210, 226, 240);
    tank->m_nFlags = CObdel::kOutline | CObdel::kRounded;
    d.Place(tank, {336, 82, 444, 362});
    // The pump on its hatched base.
    auto* base = new CObdel;
    base->m_crLine = kOutline;
    base->m_crFill = RGB(96, 96, 96);
    base->m_nPattern = 5; // diagonal cross hatch
    base->m_nFlags = CObdel::kOutline;
    d.Place(base, {252, 164, 312, 172});
    auto* pump = new CStaBit;
    pump->m_nBitmap = pumpPicture;
    pump->m_bTransparent = 1;
    pump->m_crKey = kMagenta;
    d.Place(pump, {258, 116, 306, 164});
    // The feed pipe into the tank, the outlet pipe from its foot round to the valve.
    d.Pipe({306, 142}, {336, 142});
    d.Pipe({444, 332}, {490, 332});
    d.Pipe({490, 332}, {490, 139});
    d.Pipe({490, 139}, {540, 139});
    d.Joint({336, 142});
    d.Joint({444, 332});
    d.Joint({490, 332});
    d.Joint({490, 139});
    // The tank's name up its side.
    d.Caption({452, 120, 480, 320}, "TANK T1", turned, 16, 2);
    // The current recipe and its variant.
    d.Caption({40, 352, 110, 374}, "Recipe", label, 14);
    d.Caption({40, 378, 110, 400}, "Variant", label, 14);
    for (const BYTE choice : {CReceiptText::kRecipeName, CReceiptText::kVariantName})
    {
        auto* text = new CReceiptText;
        text->m_nNameChoice = choice;
        text->m_crText = kOutline;
        text->m_crBackground = RGB(255, 255, 224);
        text->m_nFont = recipe;
        text->m_nFontHeight = 14;
        // Left, in the middle, on one line, on its background.
        text->m_nFlags = static_cast<BYTE>(2 << CText::kVAlignShift | CText::kSingleLine);
        const LONG top = choice == CReceiptText::kRecipeName ? 352 : 378;
        d.Place(text, {110, top, 240, top + 22});
    }
    d.PutBeneath(*overview);
    return true;
}
} // namespace demo
