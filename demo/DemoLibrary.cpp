// The demo's graphic library (Demo.klb), written by the library manager's own document: one
// group "Plant" with a tank (a level bar over its value text), a pump and a valve (two-state
// buttons), left unbound for the page editor's variable dialogs to join them to the plant's
// variables.
#include "demo/DemoLibrary.h"

#include "korvo/objects/2StButton.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/NewBar.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <cstring>

namespace
{
WORD ValueFont(CFontBitmapTables& tables)
{
    LOGFONT font;
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
    font.lfHeight = -14;
    font.lfWeight = 700;
    return static_cast<WORD>(tables.AddFont(font));
}

// An item of the given size; its objects are placed in its own coordinates.
COneItem* NewItem(const char* name, LONG width, LONG height)
{
    auto* item = new COneItem;
    item->m_strName = name;
    item->m_rect = RECT{0, 0, width, height};
    item->m_rcDesign = MakeDesignRect(item->m_rect);
    // Placed at their own size, as the demo's pages show them.
    item->m_nFlags = 0;
    return item;
}

void Add(COneItem& item, CKisRect* object, RECT where)
{
    object->SetRect(where);
    item.AddObject(object);
}

COneItem* Tank(WORD font)
{
    COneItem* item = NewItem("Tank", 140, 304);
    auto* bar = new CVerticalBarNew;
    bar->m_crBackground = RGB(255, 255, 255);
    bar->m_nFlagsA = CNewBar::kFrame;
    bar->m_nFlagsB = CNewBar::kModeLimitState;
    Add(*item, bar, RECT{30, 0, 110, 270});
    auto* value = new CDynText;
    value->SetValueType(CDynText::kTypeFloat);
    value->m_nValueFlags = static_cast<BYTE>(CDynText::kTypeFloat);
    value->m_nTextFlags = static_cast<BYTE>(1 | 2 << CDynText::kVAlignShift | CDynText::kUseMask);
    value->m_mask = "#0.00\" m\"";
    value->m_textColor = RGB(0, 0, 0);
    value->m_bkColor = RGB(255, 255, 255);
    value->m_nFont = font;
    value->m_nFontHeight = 26;
    Add(*item, value, RECT{0, 278, 140, 304});
    return item;
}

COneItem* TwoStateItem(const char* name, const char* off, const char* on, WORD font)
{
    COneItem* item = NewItem(name, 200, 50);
    auto* button = new C2StButton;
    button->SetLookCount(2);
    const int zero = button->GetStatePair() == 0 ? 0 : 1;
    const DWORD style = C2StButton::kDefaultBackground & ~C2StButton::kColorMask;
    const DWORD centred = (style & ~(0x0Fu << C2StButton::kHAlignShift)) | 2u << C2StButton::kHAlignShift |
                          2u << C2StButton::kVAlignShift;
    button->m_captions.SetAt(zero, off);
    button->m_captions.SetAt(1 - zero, on);
    button->m_backgrounds.SetAt(zero, centred | RGB(240, 128, 128));
    button->m_backgrounds.SetAt(1 - zero, centred | RGB(128, 224, 128));
    button->m_nFont = font;
    button->m_nFontHeight = 16;
    Add(*item, button, RECT{0, 0, 200, 50});
    return item;
}
} // namespace

namespace demo
{
bool WriteDemoLibrary(CFontBitmapTables& tables, const std::string& path)
{
    // A new library purges the fonts nothing uses yet, so the items' font comes after it.
    CKorvolibDoc doc;
    const WORD font = ValueFont(tables);
    CObArray& groups = doc.GetGroups();
    DeleteLibraryGroups(groups);
    auto* plant = new COneLib;
    plant->m_strName = "Plant";
    plant->AddItem(Tank(font));
    plant->AddItem(TwoStateItem("Pump", "STOPPED", "RUNNING", font));
    plant->AddItem(TwoStateItem("Valve", "CLOSED", "OPEN", font));
    groups.Add(plant);
    // The library opens as it was left: the three items' windows side by side, the tank first.
    auto placement = [](LONG left, LONG top, LONG right, LONG bottom) {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        p.showCmd = SW_SHOWNORMAL;
        p.rcNormalPosition = RECT{left, top, right, bottom};
        return p;
    };
    doc.m_nNoStoredLayout = 0;
    doc.SetFramePlacement(placement(0, 0, 960, 600));
    doc.m_nStoredViews = 3;
    for (int item = 0; item < 3; ++item)
        doc.SetViewPlacement(item, placement(10 + 300 * item, 10, 300 + 300 * item, 440), 0, item);
    CFile file;
    if (!file.Open(SystemPath(path), CFile::modeCreate | CFile::modeWrite))
        return false;
    try
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
        file.Close();
        return true;
    }
    catch (const CException&)
    {
        file.Abort();
        return false;
    }
}
} // namespace demo
