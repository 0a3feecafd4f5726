// The pages step: on the plant's project the engineer makes two pages in the page list (each named
// in its properties), loads the graphic library and inserts its items, joins the tank's objects
// to the plant's levels in the item's join dialog, draws a line and an elbow line, arranges with
// the mouse and the arrangement commands, copies an item onto the other page and takes a change
// back; the saved project, opened by a fresh start of the program, holds it all.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/WholeSystem.h"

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
#include "lang/ids/Pages.h"
#include "lang/ids/Screens.h"

#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/DialogSteps.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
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

// A new page made in the page list, named in its properties, and opened by OK.
void MakePage(WholeSystem& system, const char* name, bool pictured)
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
        sheet->m_general.GetDlgItem(IDC_PAGE_WIDTH)->SetFocus();
        AfxPumpWaitingMessages();
        if (pictured)
            system.Picture(sheet->m_hWnd, std::string("page-properties-") + name,
                           std::string("the properties of the new page, its name typed as ") + name);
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

// The library's item chosen in the item list and inserted, then dragged by its middle to `where`
// (its new top-left corner). Returns its index on the page. The first insertion loads the library,
// whose loading offers its items at once.
int InsertItem(WholeSystem& system, const char* item, POINT where, bool loadTheLibrary)
{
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
        const std::string library = std::string(KORVO_BUILD_DIR) + "/demo/Demo.klb";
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
    // Grabbed a little inside its top-left corner, where every library item has its drawing.
    const POINT grip{placed.left + placed.Width() / 2, placed.top + placed.Height() / 2};
    Drag(view, grip, POINT{grip.x + where.x - placed.left, grip.y + where.y - placed.top});
    const RECT moved = *added->GetRect();
    EXPECT_EQ(moved.left, where.x) << item;
    EXPECT_EQ(moved.top, where.y) << item;
    EXPECT_EQ(moved.right - moved.left, placed.Width()) << item;
    return before;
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
    AddUntil(
        steps,
        [&] {
            const HWND active = ::GetActiveWindow();
            if (!active || active == system.Frame()->m_hWnd)
                return false;
            itemDialog = active;
            return true;
        },
        "the item's join dialog");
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
    const int tank = InsertItem(system, kTank, POINT{40, 40}, true);
    ASSERT_GE(tank, 0);
    const int pump = InsertItem(system, kPump, POINT{260, 60}, false);
    ASSERT_GE(pump, 0);
    const int valve = InsertItem(system, kValve, POINT{480, 90}, false);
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

    const int tank = InsertItem(system, kTank, POINT{40, 40}, false);
    ASSERT_GE(tank, 0);
    ASSERT_NO_FATAL_FAILURE(
        JoinItem(system, tank, {{kTankBarInDialog, "OPC_LEVEL"}, {kTankTextInDialog, "OPC_LEVEL"}}, false));
    ASSERT_NO_FATAL_FAILURE(ExpectTankJoinedTo(page->GetItem(tank), "OPC_LEVEL"));
    const int valve = InsertItem(system, kValve, POINT{300, 200}, false);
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
        system.Picture(system.Frame()->m_hWnd, std::string("page-") + name + "-reopened",
                       std::string("the ") + name + " page of the reopened project, as it was drawn");
    }
    ExpectTankJoinedTo(PageNamed(system, kTankPage)->GetItem(0), "DDE_LEVEL");
    ExpectTankJoinedTo(PageNamed(system, kFlowsPage)->GetItem(1), "OPC_LEVEL");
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
    ASSERT_NO_FATAL_FAILURE(SaveAndReadBack(system));
}
} // namespace korvo::e2e
