// The pages step: on the plant's project the engineer makes two pages in the page list (each named
// in its properties), loads the graphic library and inserts its items, joins the tank's objects
// to the plant's levels in the item's join dialog, draws a line and an elbow line, arranges with
// the mouse and the arrangement commands, copies an item onto the other page and takes a change
// back; then makes a template page and puts the library manager's items, which hold an object
// of every kind, onto both pages, each dynamic object joined to a variable, the page switch and
// the template switch given their pages; the saved project, opened by a fresh start of the
// program, holds it all.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/engineering/JoinDlg.h"
#include "korvo/events/PagePro.h"
#include "korvo/objects/2StButton.h"
#include "korvo/objects/BarIndicator.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/KisRect.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/ItemList.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"
#include "lang/ids/Engineering.h"
#include "lang/ids/Objects.h"
#include "lang/ids/Pages.h"
#include "lang/ids/Screens.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace korvo::e2e
{
namespace
{
using test::DialogSteps;

constexpr const char* kTankPage = "TANK";
constexpr const char* kFlowsPage = "FLOWS";
// The template page the template switch opens, with its one value.
constexpr const char* kTemplatePage = "DETAIL";
constexpr const char* kTemplateValue = "LEVEL";
// The size the engineer gives the pages: the maximised page window shows all of it.
constexpr int kPageWidth = 770;
constexpr int kPageHeight = 680;
// The items of the graphic library the program's build writes beside its demo project.
constexpr const char* kTank = "Tank";
constexpr const char* kPump = "Pump";
constexpr const char* kValve = "Valve";

std::string Text(const RECT& r)
{
    std::ostringstream out;
    out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return out.str();
}

// The entry of a list box with that text chosen, as a click on it chooses it.
void ChooseInList(CWnd* dialog, int id, const char* text)
{
    auto* list = static_cast<CListBox*>(dialog->GetDlgItem(id));
    ASSERT_NE(list, nullptr) << id;
    for (int i = 0; i < list->GetCount(); ++i)
    {
        CString entry;
        list->GetText(i, entry);
        if (entry == text)
        {
            list->SetCurSel(i);
            test::SendControlCommand(*dialog, id, LBN_SELCHANGE);
            return;
        }
    }
    FAIL() << "no entry " << text << " in list " << id;
}

COnePage* PageNamed(WholeSystem& system, const char* name)
{
    if (!system.Project())
        return nullptr;
    CObArray& pages = system.Project()->Content().m_pages;
    for (int i = 0; i < pages.GetSize(); ++i)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(i));
        if (page->m_strName == name)
            return page;
    }
    return nullptr;
}

CKorvolibView* ActiveView(WholeSystem& system)
{
    CMDIChildWnd* child = system.Frame()->MDIGetActive();
    return child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr;
}

// The page editor's mouse, in page units.
void Mouse(CKorvolibView* view, UINT message, POINT page, UINT keys = 0)
{
    SimulateMouse(view->m_hWnd, message, view->PageToClient(page), keys);
}
void Drag(CKorvolibView* view, POINT from, POINT to, UINT keys = 0)
{
    Mouse(view, WM_LBUTTONDOWN, from, keys);
    Mouse(view, WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, keys | MK_LBUTTON);
    Mouse(view, WM_MOUSEMOVE, to, keys | MK_LBUTTON);
    Mouse(view, WM_LBUTTONUP, to, keys);
    AfxPumpWaitingMessages();
}
void ClickAt(CKorvolibView* view, POINT page, UINT keys = 0)
{
    Drag(view, page, page, keys);
}
POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A new page made in the page list, named and sized in its properties, and opened by OK. A
// template page gets the one template value kTemplateValue.
void MakePage(WholeSystem& system, const char* name, bool pictured, bool templatePage = false)
{
    DialogSteps steps;
    HWND list = nullptr;
    AddUntil(
        steps,
        [&] {
            CWnd* active = ActiveWindow();
            if (!active || !active->GetDlgItem(IDC_PAGE_LIST))
                return false;
            list = active->m_hWnd;
            return true;
        },
        "the page list");
    Add(steps, [&] { ClickLater(CWnd::FromHandle(list), IDC_PAGE_NEW); });
    AddUntil(
        steps, [] { return dynamic_cast<CPagePro*>(ActiveWindow()) != nullptr; }, "the page properties");
    Add(steps, [&] {
        auto* sheet = dynamic_cast<CPagePro*>(ActiveWindow());
        ASSERT_NE(sheet, nullptr);
        CWnd* nameField = sheet->m_general.GetDlgItem(IDC_PAGE_NAME);
        ASSERT_NE(nameField, nullptr);
        nameField->SetFocus();
        nameField->SetWindowText(name);
        test::SendControlCommand(sheet->m_general, IDC_PAGE_NAME, EN_CHANGE);
        Type(&sheet->m_general, IDC_PAGE_WIDTH, std::to_string(kPageWidth).c_str(), IDC_PAGE_HEIGHT);
        Type(&sheet->m_general, IDC_PAGE_HEIGHT, std::to_string(kPageHeight).c_str(), IDC_PAGE_WIDTH);
        EXPECT_EQ(sheet->m_nWidth, kPageWidth);
        EXPECT_EQ(sheet->m_nHeight, kPageHeight);
        if (pictured)
            system.Picture(sheet->m_hWnd, std::string("page-properties-") + name,
                           std::string("the properties of the new page, its name typed as ") + name +
                               ", its size as the page window shows it whole");
        if (templatePage)
        {
            // The template tab joins the sheet; its new value is named in place.
            Click(&sheet->m_general, IDC_PAGE_IS_TEMPLATE);
            ASSERT_NE(sheet->m_nFlags & CPagePro::kTemplateBit, 0);
            Click(&sheet->m_templatePage, IDC_PAGE_VALUE_ADD);
            // The keys reach the editor of the value's label: its text chosen whole, the name
            // typed over it, Enter.
            CWnd* values = sheet->m_templatePage.GetDlgItem(IDC_PAGE_VALUES);
            ASSERT_NE(values, nullptr);
            SimulateKey(values->m_hWnd, 'A', MK_CONTROL);
            for (const char* key = kTemplateValue; *key; ++key)
                SimulateKey(values->m_hWnd, static_cast<UINT>(*key), MK_SHIFT);
            SimulateKey(values->m_hWnd, VK_RETURN);
            AfxPumpWaitingMessages();
            ASSERT_EQ(sheet->m_values.GetSize(), 1);
            EXPECT_EQ(sheet->m_values[0], kTemplateValue);
            system.Picture(sheet->m_hWnd, std::string("page-properties-template-") + name,
                           std::string("the template tab of the new page ") + name + " with its value " +
                               kTemplateValue);
        }
        Click(sheet, IDOK);
    });
    AddUntil(
        steps, [] { return dynamic_cast<CPagePro*>(ActiveWindow()) == nullptr; }, "the sheet to close");
    Add(steps, [&] {
        CWnd* dialog = CWnd::FromHandle(list);
        auto* pages = static_cast<CListBox*>(dialog->GetDlgItem(IDC_PAGE_LIST));
        // The new page, and only it, stands chosen in the list.
        std::vector<std::string> chosen;
        for (int i = 0; i < pages->GetCount(); ++i)
        {
            CString entry;
            pages->GetText(i, entry);
            if (pages->GetSel(i) > 0)
                chosen.emplace_back(entry.GetString());
        }
        EXPECT_EQ(chosen, std::vector<std::string>{name});
        if (pictured)
            system.Picture(list, "page-list-new-page",
                           std::string("the page list with the new page ") + name + " chosen");
        Click(dialog, IDOK);
    });
    system.Command(ID_WINDOW_NEW);
    EXPECT_TRUE(steps.Done()) << "the page list did not take its steps";
    COnePage* page = PageNamed(system, name);
    ASSERT_NE(page, nullptr) << name;
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_pPage, page) << "the new page did not open";
}

// The graphic library the program's build writes beside its demo project.
std::string DemoLibrary()
{
    return std::string(KORVO_BUILD_DIR) + "/demo/Demo.klb";
}

// Where the new item (at `index`) is grabbed: its middle, or else the first point of a grid over
// its objects that no other item covers (the insertion may put it over the items there).
POINT GripOf(const COnePage& page, int index)
{
    COneItem* added = page.GetItem(index);
    const RECT placed = *added->GetRect();
    std::vector<POINT> candidates{Centre(placed)};
    for (int o = 0; o < added->GetObjectCount(); ++o)
    {
        const RECT inItem = *added->GetObject(o)->GetRect();
        for (int y = 1; y < 8; y += 2)
        {
            for (int x = 1; x < 8; x += 2)
                candidates.push_back(POINT{placed.left + inItem.left + (inItem.right - inItem.left) * x / 8,
                                           placed.top + inItem.top + (inItem.bottom - inItem.top) * y / 8});
        }
    }
    for (const POINT& candidate : candidates)
    {
        bool covered = false;
        for (int i = 0; i < page.GetItemCount(); ++i)
            covered = covered || (i != index && ::PtInRect(page.GetItem(i)->GetRect(), candidate));
        if (!covered)
            return candidate;
    }
    ADD_FAILURE() << "other items cover the whole of " << added->m_strName.GetString();
    return candidates.front();
}

// The library's item chosen in the item list and inserted, then dragged to `where` (its new
// top-left corner). Returns its index on the page. Given a library, the insertion loads it first,
// whose loading offers its items at once.
int InsertItem(WholeSystem& system, const char* item, POINT where, const std::string& library = {})
{
    const bool loadTheLibrary = !library.empty();
    const bool pictured = loadTheLibrary;
    CKorvolibView* view = ActiveView(system);
    EXPECT_NE(view, nullptr);
    if (!view)
        return -1;
    const int before = view->m_pPage->GetItemCount();
    if (system.Project() == nullptr)
        return -1;
    DialogSteps steps;
    AddUntil(
        steps, [] { return dynamic_cast<CItemList*>(ActiveWindow()) != nullptr; }, "the item list");
    Add(steps, [&] {
        CWnd* dialog = ActiveWindow();
        ASSERT_NO_FATAL_FAILURE(ChooseInList(dialog, IDC_ITEM_ITEMS, item));
        if (pictured)
            system.Picture(dialog->m_hWnd, "insert-library-item",
                           std::string("the item list of the graphic library with ") + item + " chosen");
        Click(dialog, IDOK);
    });
    if (loadTheLibrary)
    {
        EXPECT_TRUE(std::filesystem::exists(library)) << library;
        int asked = 0;
        SetFileDialogHook([&](FileDialogRequest& request) {
            ++asked;
            request.chosen = {library};
            return TRUE;
        });
        system.Command(ID_LIBRARY_LOAD);
        SetFileDialogHook({});
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(system.Frame()->m_libraryList.GetSize(), 1);
    }
    else
    {
        system.Command(ID_LIBRARY_INSERT_ITEM);
    }
    EXPECT_TRUE(steps.Done()) << "the item list did not take its steps";
    EXPECT_EQ(view->m_pPage->GetItemCount(), before + 1) << item;
    if (view->m_pPage->GetItemCount() != before + 1)
        return -1;
    COneItem* added = view->m_pPage->GetItem(before);
    EXPECT_EQ(added->m_strName, item);
    const CRect placed(*added->GetRect());
    const POINT grip = GripOf(*view->m_pPage, before);
    Drag(view, grip, POINT{grip.x + where.x - placed.left, grip.y + where.y - placed.top});
    const RECT moved = *added->GetRect();
    EXPECT_EQ(moved.left, where.x) << item;
    EXPECT_EQ(moved.top, where.y) << item;
    EXPECT_EQ(moved.right - moved.left, placed.Width()) << item;
    return before;
}

// The item's join dialog, which a double click on the item opens, once it is the active window.
void AddItemJoinDialog(DialogSteps& steps, WholeSystem& system, HWND& itemDialog)
{
    AddUntil(
        steps,
        [&system, &itemDialog] {
            const HWND active = ::GetActiveWindow();
            if (!active || active == system.Frame()->m_hWnd)
                return false;
            itemDialog = active;
            return true;
        },
        "the item's join dialog");
}

// The item double-clicked in the editor: its join dialog, where a double click on each object
// opens the variable join dialog, the variable's name typed there.
void JoinItem(WholeSystem& system, int index, const std::vector<std::pair<POINT, const char*>>& joins,
              bool pictured)
{
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    const POINT centre = view->PageToClient(Centre(*view->m_pPage->GetItem(index)->GetRect()));
    DialogSteps steps;
    HWND itemDialog = nullptr;
    AddItemJoinDialog(steps, system, itemDialog);
    bool first = true;
    for (const auto& [at, variable] : joins)
    {
        Add(steps, [&, at, first] {
            if (first && pictured)
                system.Picture(itemDialog, "item-join-dialog",
                               "the join dialog of the tank item: its level bar and value text");
            ::PostMessage(itemDialog, WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
        });
        AddUntil(
            steps,
            [&] {
                CWnd* active = ActiveWindow();
                return active && active->m_hWnd != itemDialog && active->GetDlgItem(IDC_VARIABLE_SEARCH);
            },
            "the variable join dialog");
        Add(steps, [&, variable, first] {
            CWnd* dialog = ActiveWindow();
            dialog->GetDlgItem(IDC_VARIABLE_SEARCH)->SetWindowText(variable);
            AfxPumpWaitingMessages();
            if (first && pictured)
                system.Picture(dialog->m_hWnd, "variable-join-dialog",
                               std::string("the variable join dialog with ") + variable + " typed");
            Click(dialog, IDOK);
        });
        AddUntil(
            steps, [&] { return ::GetActiveWindow() == itemDialog; }, "the item's join dialog again");
        first = false;
    }
    Add(steps, [&] { Click(CWnd::FromHandle(itemDialog), IDOK); });
    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONDBLCLK, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done()) << "the item's join dialog did not take its steps";
}

// An item of one object double-clicked in the editor opens the variable join dialog at once.
void JoinSingleObjectItem(WholeSystem& system, int index, const char* variable)
{
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_pPage->GetItem(index)->GetObjectCount(), 1);
    const POINT centre = view->PageToClient(Centre(*view->m_pPage->GetItem(index)->GetRect()));
    DialogSteps steps;
    AddUntil(
        steps, [] { return ActiveWindow() && ActiveWindow()->GetDlgItem(IDC_VARIABLE_SEARCH); },
        "the variable join dialog");
    Add(steps, [&] {
        CWnd* dialog = ActiveWindow();
        dialog->GetDlgItem(IDC_VARIABLE_SEARCH)->SetWindowText(variable);
        AfxPumpWaitingMessages();
        Click(dialog, IDOK);
    });
    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONDBLCLK, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done()) << "the variable join dialog did not take its steps";
}

void ExpectTankJoinedTo(COneItem* tank, const char* variable)
{
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(tank->GetObjectCount(), 2);
    EXPECT_STREQ(tank->GetObject(0)->GetVarName(CBarIndicator::kMainSlot), variable);
    EXPECT_STREQ(tank->GetObject(1)->GetVarName(CDynText::kValueSlot), variable);
}

// Where the tank's objects stand in its join dialog, which draws the item at (10, 10): the level
// bar above the value text.
const POINT kTankBarInDialog{10 + 70, 10 + 130};
const POINT kTankTextInDialog{10 + 70, 10 + 292};

std::string ObjectClasses(COneItem* item)
{
    std::string classes;
    for (int i = 0; i < item->GetObjectCount(); ++i)
        classes += std::string(i ? " " : "") + item->GetObject(i)->GetRuntimeClass()->m_lpszClassName;
    return classes;
}

// What a page holds, item by item, as the editor left it and as the reopened project must read it.
struct ItemRecord
{
    std::string name;
    std::string rect;
    std::string classes;
    std::vector<std::string> joins;
    bool line = false;
};
std::vector<ItemRecord> Record(const COnePage& page)
{
    std::vector<ItemRecord> items;
    for (int i = 0; i < page.GetItemCount(); ++i)
    {
        COneItem* item = page.GetItem(i);
        ItemRecord record{item->m_strName.GetString(),
                          Text(*item->GetRect()),
                          ObjectClasses(item),
                          {},
                          item->IsLine() != FALSE};
        // Every slot of every object, joined or not.
        for (int j = 0; j < item->GetObjectCount(); ++j)
        {
            CKisRect* object = item->GetObject(j);
            std::string joins;
            for (int k = 0; k < object->GetVarCount(); ++k)
            {
                const char* joined = object->GetVarName(k);
                joins += std::string(k ? "," : "") + (joined ? joined : "");
            }
            record.joins.push_back(joins);
        }
        items.push_back(std::move(record));
    }
    return items;
}
void PrintItems(const COnePage& page)
{
    for (const ItemRecord& item : Record(page))
    {
        std::string joins;
        for (const std::string& join : item.joins)
            joins += " [" + join + "]";
        std::printf("[item] %s: %s (%s) at %s, joined%s\n", page.m_strName.GetString(), item.name.c_str(),
                    item.classes.c_str(), item.rect.c_str(), joins.c_str());
    }
    std::fflush(stdout);
}

// A line drawn with a line tool from one point to the other; the tool is chosen again to end it.
// The elbow line is made of two straight lines.
void DrawLine(WholeSystem& system, UINT tool, POINT from, POINT to)
{
    const int lines = tool == ID_TOOL_ELBOW_LINE ? 2 : 1;
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    COnePage* page = view->m_pPage;
    const int before = page->GetItemCount();
    system.Command(tool);
    Drag(view, from, to);
    ASSERT_EQ(page->GetItemCount(), before + lines);
    for (int i = before; i < before + lines; ++i)
        EXPECT_TRUE(page->GetItem(i)->IsLine());
    system.Command(tool);
    EXPECT_EQ(view->m_nMode == CKorvolibView::kModeIdle || view->m_nMode == CKorvolibView::kModeLineSelected,
              true)
        << view->m_nMode;
}

// The items of the tank page by their place: the tank, the pump, the valve, then the line.
enum TankPageItem : int
{
    kTankItem = 0,
    kPumpItem = 1,
    kValveItem = 2,
    kLineItem = 3,
};

void DrawTheTankPage(WholeSystem& system)
{
    ASSERT_NO_FATAL_FAILURE(MakePage(system, kTankPage, true));
    const int tank = InsertItem(system, kTank, POINT{40, 40}, DemoLibrary());
    ASSERT_GE(tank, 0);
    const int pump = InsertItem(system, kPump, POINT{260, 60});
    ASSERT_GE(pump, 0);
    const int valve = InsertItem(system, kValve, POINT{480, 90});
    ASSERT_GE(valve, 0);
    ASSERT_EQ(tank, kTankItem);
    ASSERT_EQ(pump, kPumpItem);
    ASSERT_EQ(valve, kValveItem);
    ASSERT_NO_FATAL_FAILURE(
        JoinItem(system, tank, {{kTankBarInDialog, "DDE_LEVEL"}, {kTankTextInDialog, "DDE_LEVEL"}}, true));
    COnePage* page = PageNamed(system, kTankPage);
    ASSERT_NO_FATAL_FAILURE(ExpectTankJoinedTo(page->GetItem(tank), "DDE_LEVEL"));
    // The buttons switch the pump and the valve.
    ASSERT_NO_FATAL_FAILURE(JoinSingleObjectItem(system, pump, "DDE_PUMP"));
    ASSERT_NO_FATAL_FAILURE(JoinSingleObjectItem(system, valve, "DDE_VALVE"));
    for (const auto& [item, variable] : {std::pair{pump, "DDE_PUMP"}, std::pair{valve, "DDE_VALVE"}})
    {
        ASSERT_EQ(page->GetItem(item)->GetObjectCount(), 1);
        EXPECT_STREQ(page->GetItem(item)->GetObject(0)->GetVarName(C2StButton::kMainSlot), variable);
    }
    ASSERT_NO_FATAL_FAILURE(DrawLine(system, ID_TOOL_LINE, POINT{200, 300}, POINT{400, 300}));
    PrintItems(*page);
}

// The engineer's edits on the tank page: a line made longer by its end's handle, the pump and
// the valve aligned by their tops, the valve dragged away and the drag taken back.
void EditTheTankPage(WholeSystem& system)
{
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    COnePage* page = view->m_pPage;
    ASSERT_EQ(page->GetItemCount(), kLineItem + 1);
    const int line = kLineItem;
    const int valve = kValveItem;
    ASSERT_TRUE(page->GetItem(line)->IsLine());

    ClickAt(view, POINT{300, 300});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeLineSelected);
    Drag(view, POINT{400, 300}, POINT{440, 300});
    std::printf("[edit] the line after its end was dragged: %s\n",
                Text(*page->GetItem(line)->GetRect()).c_str());
    EXPECT_EQ(page->GetItem(line)->GetRect()->right, 441);
    EXPECT_EQ(page->GetItem(line)->GetRect()->left, 199);

    const RECT pumpRect = *page->GetItem(kPumpItem)->GetRect();
    ClickAt(view, Centre(pumpRect));
    ClickAt(view, Centre(*page->GetItem(valve)->GetRect()), MK_CONTROL);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeItemsSelected);
    ASSERT_EQ(view->m_selItems.GetSize(), 2);
    system.Command(ID_ALIGN_TOP);
    EXPECT_EQ(Text(*page->GetItem(valve)->GetRect()), "480,60,680,110");
    EXPECT_EQ(Text(*page->GetItem(kPumpItem)->GetRect()), Text(pumpRect));
    system.Picture(system.Frame()->m_hWnd, "page-tank-aligned",
                   "the TANK page with the pump and the valve selected and aligned by their tops");

    ClickAt(view, POINT{20, 560});
    const std::string aligned = Text(*page->GetItem(valve)->GetRect());
    Drag(view, POINT{580, 85}, POINT{620, 185});
    EXPECT_EQ(Text(*page->GetItem(valve)->GetRect()), "520,160,720,210");
    system.Command(ID_EDIT_UNDO);
    EXPECT_EQ(Text(*page->GetItem(valve)->GetRect()), aligned);

    // The pump onto the clipboard for the flows page.
    ClickAt(view, Centre(pumpRect));
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    system.Command(ID_EDIT_COPY);
    PrintItems(*page);
}

// The flows page: the pump pasted from the tank page, the library's tank joined to the OPC level,
// a valve, and an elbow line between them.
void DrawTheFlowsPage(WholeSystem& system)
{
    ASSERT_NO_FATAL_FAILURE(MakePage(system, kFlowsPage, false));
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    COnePage* page = view->m_pPage;
    ASSERT_EQ(page->GetItemCount(), 0);
    view->SetCursorClientPos(view->PageToClient(POINT{300, 60}));
    system.Command(ID_EDIT_PASTE);
    ASSERT_EQ(page->GetItemCount(), 1);
    EXPECT_EQ(page->GetItem(0)->m_strName, kPump);
    EXPECT_EQ(ObjectClasses(page->GetItem(0)),
              ObjectClasses(PageNamed(system, kTankPage)->GetItem(kPumpItem)));
    // The copy keeps its join.
    EXPECT_STREQ(page->GetItem(0)->GetObject(0)->GetVarName(C2StButton::kMainSlot), "DDE_PUMP");
    std::printf("[edit] the pasted pump: %s\n", Text(*page->GetItem(0)->GetRect()).c_str());

    const int tank = InsertItem(system, kTank, POINT{40, 40});
    ASSERT_GE(tank, 0);
    ASSERT_NO_FATAL_FAILURE(
        JoinItem(system, tank, {{kTankBarInDialog, "OPC_LEVEL"}, {kTankTextInDialog, "OPC_LEVEL"}}, false));
    ASSERT_NO_FATAL_FAILURE(ExpectTankJoinedTo(page->GetItem(tank), "OPC_LEVEL"));
    const int valve = InsertItem(system, kValve, POINT{300, 200});
    ASSERT_GE(valve, 0);
    ASSERT_NO_FATAL_FAILURE(JoinSingleObjectItem(system, valve, "OPC_VALVE"));
    EXPECT_STREQ(page->GetItem(valve)->GetObject(0)->GetVarName(C2StButton::kMainSlot), "OPC_VALVE");
    ASSERT_NO_FATAL_FAILURE(DrawLine(system, ID_TOOL_ELBOW_LINE, POINT{180, 300}, POINT{400, 250}));
    ClickAt(view, POINT{20, 560});
    PrintItems(*page);
    system.Picture(system.Frame()->m_hWnd, "page-flows-drawn",
                   "the FLOWS page drawn: the pasted pump, the tank joined to OPC_LEVEL, the valve to "
                   "OPC_VALVE, an elbow line");
}
// An existing page chosen in the page list and opened by OK.
void OpenPage(WholeSystem& system, const char* name)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return ActiveWindow() && ActiveWindow()->GetDlgItem(IDC_PAGE_LIST); }, "the page list");
    Add(steps, [&] {
        CWnd* dialog = ActiveWindow();
        auto* pages = static_cast<CListBox*>(dialog->GetDlgItem(IDC_PAGE_LIST));
        for (int i = 0; i < pages->GetCount(); ++i)
        {
            CString entry;
            pages->GetText(i, entry);
            pages->SetSel(i, entry == name);
        }
        test::SendControlCommand(*dialog, IDC_PAGE_LIST, LBN_SELCHANGE);
        Click(dialog, IDOK);
    });
    system.Command(ID_WINDOW_NEW);
    EXPECT_TRUE(steps.Done()) << "the page list did not take its steps";
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_pPage, PageNamed(system, name)) << name;
}

// ---- Every kind of object ----

// The library the library manager built beside the project: the tank and, in further items, one
// object of every kind its chooser offers.
std::string TanksLibrary(WholeSystem& system)
{
    return system.Scratch() + "/Tanks.klb";
}

// The items of every kind, where they go on the two pages (their top-left corners, clear of
// what the pages hold already and of each other).
struct KindPlace
{
    const char* page;
    const char* item;
    POINT where;
};
const KindPlace kKindPlaces[] = {
    {kTankPage, "Bars", {200, 118}},    {kTankPage, "Meters", {460, 310}},
    {kTankPage, "Texts", {10, 450}},    {kTankPage, "Buttons", {395, 450}},
    {kFlowsPage, "Bitmaps", {505, 10}}, {kFlowsPage, "Shapes", {505, 260}},
    {kFlowsPage, "Graphs", {5, 440}},
};

// An item of the kinds, not one of the demo's.
bool IsKindItem(const COneItem& item)
{
    for (const KindPlace& place : kKindPlaces)
    {
        if (item.m_strName == place.item)
            return true;
    }
    return false;
}

// The variable each dynamic object is joined to, by its class; the page switch and the template
// switch name their pages instead (the template switch's variable goes to the template's value).
struct KindJoin
{
    const char* className;
    const char* variable;
};
const KindJoin kKindJoins[] = {
    {"CVerticalBar", "DDE_LEVEL"},  {"CVerticalBarNew", "OPC_LEVEL"},  {"CTermoMetr", "DDE_SETPOINT"},
    {"CHorizontalBar", "DDE_FLOW"}, {"CHorizontalBarNew", "OPC_FLOW"}, {"CMeas", "DDE_INFLOW"},
    {"CMeas4", "OPC_INFLOW"},       {"CDynText", "DDE_FLOW"},          {"CSetValue", "DDE_SETPOINT"},
    {"CSpin", "OPC_SETPOINT"},      {"CDynKecy", "OPC_MODE"},          {"C2StButton", "OPC_PUMP"},
    {"CStepButton", "DDE_CYCLES"},  {"CSwitchTemplate", "OPC_LEVEL"},  {"CFullGraph", "DDE_LEVEL"},
    {"CGraphXY", "DDE_FLOW"},       {"CDynBit", "DDE_PUMP"},           {"CMoveBitmap", "OPC_FLOW"},
    {"CXMoveBitmap", "DDE_FLOW"},   {"CYMoveBitmap", "DDE_LEVEL"},     {"CXYMoveBitmap", "OPC_LEVEL"},
    {"CStateBitmap", "DDE_VALVE"},  {"CStateColor", "OPC_VALVE"},
};
// Every kind of the pages: the kinds of the items above, static ones included.
const char* const kEveryKind[] = {
    "CVerticalBar",      "CVerticalBarNew", "CMarkScaleV",  "CTermoMetr",      "CHorizontalBar",
    "CHorizontalBarNew", "CMarkScaleH",     "CMeas",        "CMeas4",          "CText",
    "CDynText",          "CSetValue",       "CSpin",        "CReceiptText",    "CDynKecy",
    "C2StButton",        "CStepButton",     "CSwitchPage",  "CSwitchTemplate", "CFullGraph",
    "CGraphXY",          "CStaBit",         "CDynBit",      "CMoveBitmap",     "CXMoveBitmap",
    "CYMoveBitmap",      "CXYMoveBitmap",   "CStateBitmap", "CObdel",          "CRamec",
    "CStateColor",       "CSipka",          "CPropoj",
};

const char* ClassOf(CKisRect* object)
{
    return object->GetRuntimeClass()->m_lpszClassName;
}

const char* JoinedVariableOf(const char* className)
{
    for (const KindJoin& join : kKindJoins)
    {
        if (std::strcmp(join.className, className) == 0)
            return join.variable;
    }
    return nullptr;
}

// The variable in an object's first slot after its enable variable.
std::string MainVariable(CKisRect* object)
{
    const char* name = object->GetVarName(object->HasEnableVar());
    return name ? name : "";
}

// The target page list of a switch's property dialog: the page chosen as a user chooses it.
void ChooseTarget(CWnd* dialog, const char* page)
{
    ASSERT_NO_FATAL_FAILURE(ChooseInCombo(dialog, IDC_TARGET_PAGE, page));
    test::SendControlCommand(*dialog, IDC_TARGET_PAGE, CBN_SELENDOK);
    AfxPumpWaitingMessages();
}

bool IsVariableJoinDialog(HWND itemDialog)
{
    CWnd* active = ActiveWindow();
    return active && active->m_hWnd != itemDialog && active->GetDlgItem(IDC_VARIABLE_SEARCH);
}

// The steps of one object in the item's join dialog (which draws the item at its origin): a
// double click on the object, then what its dialog asks.
void AddObjectSteps(DialogSteps& steps, WholeSystem& system, HWND& itemDialog, CKisRect* object,
                    bool pictured)
{
    const POINT inItem = Centre(*object->GetRect());
    const POINT at{CJoinDlg::kOrigin + inItem.x, CJoinDlg::kOrigin + inItem.y};
    const std::string className = ClassOf(object);
    const auto doubleClick = [&itemDialog, at] {
        ::PostMessage(itemDialog, WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
    };
    const auto backInTheItem = [&steps, &itemDialog] {
        AddUntil(
            steps, [&itemDialog] { return ::GetActiveWindow() == itemDialog; },
            "the item's join dialog again");
    };
    const auto joinTyped = [&steps, &system, &itemDialog, className, pictured](const char* variable) {
        AddUntil(
            steps, [&itemDialog] { return IsVariableJoinDialog(itemDialog); }, "the variable join dialog");
        Add(steps, [&system, variable, className, pictured] {
            CWnd* dialog = ActiveWindow();
            dialog->GetDlgItem(IDC_VARIABLE_SEARCH)->SetWindowText(variable);
            AfxPumpWaitingMessages();
            if (pictured)
                system.Picture(dialog->m_hWnd, "variable-join-" + className,
                               std::string("the variable join dialog of the ") + className + " with " +
                                   variable + " typed for its first slot");
            // An object drawn by two values (a graph of one over the other, a bitmap moving in
            // both directions) needs every slot joined: each further slot chosen and typed.
            if (className == "CGraphXY" || className == "CXYMoveBitmap")
            {
                auto* slots = static_cast<CComboBox*>(dialog->GetDlgItem(IDC_JOIN_SLOT));
                ASSERT_NE(slots, nullptr);
                const char* const further[] = {"OPC_LEVEL", "DDE_INFLOW", "OPC_INFLOW", "DDE_SETPOINT"};
                int next = 0;
                for (int entry = slots->GetCurSel() + 1; entry < slots->GetCount(); ++entry)
                {
                    slots->SetCurSel(entry);
                    test::SendControlCommand(*dialog, IDC_JOIN_SLOT, CBN_SELCHANGE);
                    dialog->GetDlgItem(IDC_VARIABLE_SEARCH)
                        ->SetWindowText(further[next++ % std::size(further)]);
                    AfxPumpWaitingMessages();
                }
            }
            Click(dialog, IDOK);
        });
    };
    if (className == "CSwitchPage")
    {
        // A static object: its property dialog, where the page it opens is chosen.
        Add(steps, doubleClick);
        AddUntil(
            steps,
            [&itemDialog] {
                CWnd* active = ActiveWindow();
                return active && active->m_hWnd != itemDialog && active->GetDlgItem(IDC_TARGET_PAGE);
            },
            "the page switch's properties");
        Add(steps, [] {
            CWnd* dialog = ActiveWindow();
            ASSERT_NO_FATAL_FAILURE(ChooseTarget(dialog, kFlowsPage));
            Click(dialog, IDOK);
        });
        backInTheItem();
        return;
    }
    const char* variable = JoinedVariableOf(className.c_str());
    if (!variable)
        return;
    if (className == "CSwitchTemplate")
    {
        // The template page chosen in its properties, from the variable join dialog; joined
        // again, the switch offers the template's value as its slot.
        Add(steps, doubleClick);
        AddUntil(
            steps, [&itemDialog] { return IsVariableJoinDialog(itemDialog); }, "the variable join dialog");
        Add(steps, [] { ClickLater(ActiveWindow(), IDC_JOIN_PROPERTIES); });
        AddUntil(
            steps, [] { return ActiveWindow() && ActiveWindow()->GetDlgItem(IDC_TARGET_PAGE); },
            "the template switch's properties");
        Add(steps, [&system] {
            CWnd* dialog = ActiveWindow();
            ASSERT_NO_FATAL_FAILURE(ChooseTarget(dialog, kTemplatePage));
            system.Picture(dialog->m_hWnd, "template-switch-properties",
                           std::string("the template switch's properties with the template page ") +
                               kTemplatePage + " chosen");
            Click(dialog, IDOK);
        });
        AddUntil(
            steps, [&itemDialog] { return IsVariableJoinDialog(itemDialog); },
            "the variable join dialog again");
        Add(steps, [] { Click(ActiveWindow(), IDOK); });
        backInTheItem();
    }
    Add(steps, doubleClick);
    joinTyped(variable);
    backInTheItem();
}

// Every object of the item joined or given its page in the item's join dialog.
void JoinKinds(WholeSystem& system, int index, bool pictured)
{
    CKorvolibView* view = ActiveView(system);
    ASSERT_NE(view, nullptr);
    COneItem* item = view->m_pPage->GetItem(index);
    const POINT centre = view->PageToClient(GripOf(*view->m_pPage, index));
    DialogSteps steps;
    HWND itemDialog = nullptr;
    AddItemJoinDialog(steps, system, itemDialog);
    for (int o = 0; o < item->GetObjectCount(); ++o)
        AddObjectSteps(steps, system, itemDialog, item->GetObject(o),
                       pictured && std::strcmp(ClassOf(item->GetObject(o)), "CSwitchTemplate") == 0);
    Add(steps, [&] {
        if (pictured)
            system.Picture(itemDialog, std::string("item-join-") + item->m_strName.GetString(),
                           std::string("the join dialog of the item ") + item->m_strName.GetString() +
                               " after each of its objects was joined");
        Click(CWnd::FromHandle(itemDialog), IDOK);
    });
    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONDBLCLK, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done()) << "the join dialog of " << item->m_strName.GetString()
                              << " did not take its steps";
}

// Each kind where it was put, with its variable or its page.
void CheckKinds(WholeSystem& system)
{
    std::set<std::string> found;
    for (const char* name : {kTankPage, kFlowsPage})
    {
        COnePage* page = PageNamed(system, name);
        ASSERT_NE(page, nullptr) << name;
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            for (int o = 0; o < item->GetObjectCount(); ++o)
            {
                CKisRect* object = item->GetObject(o);
                const char* className = ClassOf(object);
                SCOPED_TRACE(std::string(name) + " " + item->m_strName.GetString() + " " + className);
                if (!IsKindItem(*item))
                    continue;
                found.insert(className);
                // No dynamic object is left unjoined.
                const char* variable = JoinedVariableOf(className);
                EXPECT_TRUE(variable || !object->IsDynamic());
                if (variable)
                {
                    EXPECT_EQ(MainVariable(object), variable);
                }
                if (std::strcmp(className, "CSwitchPage") == 0)
                {
                    EXPECT_STREQ(object->GetTargetName(), kFlowsPage);
                }
                if (std::strcmp(className, "CSwitchTemplate") == 0)
                {
                    EXPECT_STREQ(object->GetTargetName(), kTemplatePage);
                }
            }
        }
    }
    EXPECT_EQ(found, std::set<std::string>(std::begin(kEveryKind), std::end(kEveryKind)));
    COnePage* detail = PageNamed(system, kTemplatePage);
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->IsTemplate());
}

// The page window draws every object of the kinds' items: within each object's rectangle some
// pixel differs from the page's background.
void CheckKindsAreDrawn(CKorvolibView& view)
{
    const std::string file = test::NewTestFolder() + "/kinds.png";
    ASSERT_TRUE(SaveWindowToPng(view.m_hWnd, SystemPath(file)));
    const test::PngPicture picture(file);
    ASSERT_FALSE(picture.IsEmpty());
    const POINT free = view.PageToClient(POINT{kPageWidth - 5, kPageHeight - 5});
    const std::uint32_t background = picture.Pixel(free.x, free.y);
    const COnePage& page = *view.m_pPage;
    for (int i = 0; i < page.GetItemCount(); ++i)
    {
        COneItem* item = page.GetItem(i);
        if (!IsKindItem(*item))
            continue;
        const RECT placed = *item->GetRect();
        for (int o = 0; o < item->GetObjectCount(); ++o)
        {
            const RECT inItem = *item->GetObject(o)->GetRect();
            const POINT from = view.PageToClient(POINT{placed.left + inItem.left, placed.top + inItem.top});
            const POINT to = view.PageToClient(POINT{placed.left + inItem.right, placed.top + inItem.bottom});
            // Only what the window shows counts.
            bool drawn = false;
            for (int y = std::max<int>(from.y, 0); y < std::min<int>(to.y, picture.Height()) && !drawn; ++y)
            {
                for (int x = std::max<int>(from.x, 0); x < std::min<int>(to.x, picture.Width()) && !drawn;
                     ++x)
                    drawn = picture.Pixel(x, y) != background;
            }
            EXPECT_TRUE(drawn) << item->m_strName.GetString() << " " << ClassOf(item->GetObject(o)) << " at "
                               << Text(inItem);
        }
    }
}

// The template page, then the items of every kind inserted from the library manager's library
// onto both pages and joined.
void DrawEveryKind(WholeSystem& system)
{
    ASSERT_NO_FATAL_FAILURE(MakePage(system, kTemplatePage, false, true));
    bool first = true;
    for (const char* pageName : {kTankPage, kFlowsPage})
    {
        ASSERT_NO_FATAL_FAILURE(OpenPage(system, pageName));
        for (const KindPlace& place : kKindPlaces)
        {
            if (std::strcmp(place.page, pageName) != 0)
                continue;
            SCOPED_TRACE(place.item);
            const int index =
                InsertItem(system, place.item, place.where, first ? TanksLibrary(system) : std::string());
            first = false;
            ASSERT_GE(index, 0);
            ASSERT_NO_FATAL_FAILURE(JoinKinds(system, index, std::strcmp(place.item, "Buttons") == 0));
        }
        CKorvolibView* view = ActiveView(system);
        ASSERT_NE(view, nullptr);
        // A click on the page's free corner ends the selection before the picture.
        ClickAt(view, POINT{kPageWidth - 5, kPageHeight - 5});
        PrintItems(*view->m_pPage);
        system.Picture(system.Frame()->m_hWnd, std::string("page-") + pageName + "-every-kind",
                       std::string("the ") + pageName +
                           " page with the items of every kind of object joined");
    }
    ASSERT_NO_FATAL_FAILURE(CheckKinds(system));
}

void SaveAndReadBack(WholeSystem& system)
{
    std::map<std::string, std::vector<ItemRecord>> drawn;
    for (const char* name : {kTankPage, kFlowsPage})
    {
        COnePage* page = PageNamed(system, name);
        ASSERT_NE(page, nullptr) << name;
        drawn[name] = Record(*page);
    }
    system.Command(ID_FILE_SAVE);
    EXPECT_FALSE(system.Project()->IsModified());
    EXPECT_EQ(system.TakeBoxes(), std::vector<std::string>{});
    system.CloseProgram();

    ASSERT_NO_FATAL_FAILURE(system.StartProgram(false));
    ASSERT_NO_FATAL_FAILURE(system.LogIn(0, plant::kEngineerPassword));
    int asked = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++asked;
        request.chosen = {system.ProjectPath()};
        return TRUE;
    });
    system.Command(ID_FILE_OPEN);
    SetFileDialogHook({});
    EXPECT_EQ(asked, 1);
    ASSERT_NE(system.Project(), nullptr);
    ASSERT_EQ(system.Project()->GetPathName(), SystemPath(system.ProjectPath()));

    for (const char* name : {kTankPage, kFlowsPage})
    {
        SCOPED_TRACE(name);
        COnePage* page = PageNamed(system, name);
        ASSERT_NE(page, nullptr);
        const std::vector<ItemRecord> read = Record(*page);
        const std::vector<ItemRecord>& expected = drawn[name];
        ASSERT_EQ(read.size(), expected.size());
        for (std::size_t i = 0; i < read.size(); ++i)
        {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(read[i].name, expected[i].name);
            EXPECT_EQ(read[i].rect, expected[i].rect);
            EXPECT_EQ(read[i].classes, expected[i].classes);
            EXPECT_EQ(read[i].joins, expected[i].joins);
            EXPECT_EQ(read[i].line, expected[i].line);
        }
        ASSERT_NO_FATAL_FAILURE(OpenPage(system, name));
        ASSERT_NO_FATAL_FAILURE(CheckKindsAreDrawn(*ActiveView(system)));
        system.Picture(system.Frame()->m_hWnd, std::string("page-") + name + "-reopened",
                       std::string("the ") + name + " page of the reopened project, as it was drawn");
    }
    ExpectTankJoinedTo(PageNamed(system, kTankPage)->GetItem(0), "DDE_LEVEL");
    ExpectTankJoinedTo(PageNamed(system, kFlowsPage)->GetItem(1), "OPC_LEVEL");
    CheckKinds(system);
}
} // namespace

void DrawPages(WholeSystem& system)
{
    Step step("an engineer draws the plant's pages in the page editor");
    ASSERT_TRUE(system.IsRunning());
    ASSERT_NE(system.Project(), nullptr);
    // The boxes of the earlier steps are theirs; from here on none is expected.
    system.TakeBoxes();
    ASSERT_NO_FATAL_FAILURE(DrawTheTankPage(system));
    ASSERT_NO_FATAL_FAILURE(EditTheTankPage(system));
    ASSERT_NO_FATAL_FAILURE(DrawTheFlowsPage(system));
    ASSERT_NO_FATAL_FAILURE(DrawEveryKind(system));
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(system));
}
} // namespace korvo::e2e
