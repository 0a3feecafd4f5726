// A second program for the main program's end-to-end test of graphic libraries: the library
// manager started offscreen in its own installation builds a library as a user builds it (the
// organiser names the group "Tanks" and its item "Tank", the object chooser puts a level bar
// and a value text into the item's window, the layout option is confirmed stored, further items
// get one object of every kind the chooser offers) and saves it through the save command's file
// dialog. Without KORVOLIB_BUILD_OUTPUT (the library's host path) it builds nothing. The program
// ends with 0 only when every step went through and the saved file reads back with the group,
// its items and their objects. Its windows are pictured as it passes them (into
// KORVO_SCREENSHOT_DIR as well, when that is set). The items of every kind are built only when
// KORVOLIB_BUILD_KINDS names the folder of their bitmaps.
#include "tests/korvolib/shell/LibraryShellFixture.h"

#include "korvolib/core/LibraryFrameLink.h"
#include "korvolib/shell/LibraryOrganizerDlg.h"
#include "korvolib/shell/ObjectChooserWnd.h"

#include "korvo/objects/ObjectLinks.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace korvo::test;
using namespace korvolib_shell_test;

namespace
{
CLibraryOrganizerDlg* Organizer()
{
    for (HWND window = ::GetActiveWindow(); window; window = ::GetParent(window))
    {
        if (auto* dialog = dynamic_cast<CLibraryOrganizerDlg*>(CWnd::FromHandlePermanent(window)))
            return dialog;
    }
    return nullptr;
}

// Selects the only entry of one of the organiser's lists as a click selects it.
void SelectFirst(CLibraryOrganizerDlg& organizer, int id, bool multiple)
{
    auto* list = static_cast<CListBox*>(organizer.GetDlgItem(id));
    ASSERT_EQ(list->GetCount(), 1) << id;
    if (multiple)
        list->SetSel(0, TRUE);
    else
        list->SetCurSel(0);
    organizer.SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
}

void Press(int id)
{
    CLibraryOrganizerDlg* organizer = Organizer();
    ASSERT_NE(organizer, nullptr);
    ::PostMessage(organizer->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// The name dialog in front of the organiser: the field filled, then OK.
void Answer(int field, const char* text)
{
    HWND dialog = ::GetActiveWindow();
    ASSERT_NE(Organizer(), nullptr);
    ASSERT_EQ(Organizer()->m_hWnd, ::GetParent(dialog));
    ::SetDlgItemText(dialog, field, text);
    ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
}

// Selects the entry of that text, and only it, in one of the organiser's lists, as a click
// selects it.
void SelectNamed(CLibraryOrganizerDlg& organizer, int id, const char* text)
{
    auto* list = static_cast<CListBox*>(organizer.GetDlgItem(id));
    const int at = list->FindStringExact(-1, text);
    ASSERT_GE(at, 0) << text;
    for (int i = 0; i < list->GetCount(); ++i)
        list->SetSel(i, i == at);
    organizer.SendMessage(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list->m_hWnd));
}

// The items that hold one object of every kind the chooser offers, beside the tank: each
// object by its chooser, its class and its place in the item's own coordinates. The objects of
// an item never overlap, so that a double click in the item's join dialog finds each one.
struct KindObject
{
    UINT chooser;
    const char* className;
    RECT rect;
    // The bitmap files (in KORVOLIB_BUILD_KINDS) its bitmaps show, in turn; a bitmap object
    // takes the size of its bitmap.
    std::vector<const char*> bitmaps = {};
    // The text or button caption typed in its property dialog.
    const char* caption = nullptr;
};
struct KindItem
{
    const char* name;
    int width;
    int height;
    std::vector<KindObject> objects;
};
const KindItem kKindItems[] = {
    {"Bars",
     480,
     170,
     {{ID_LIB_CHOOSE_DYNAMIC, "CVerticalBar", {0, 0, 30, 170}},
      {ID_LIB_CHOOSE_DYNAMIC, "CVerticalBarNew", {45, 0, 75, 170}},
      {ID_LIB_CHOOSE_STATIC, "CMarkScaleV", {80, 0, 125, 170}},
      {ID_LIB_CHOOSE_DYNAMIC, "CTermoMetr", {140, 0, 180, 170}},
      {ID_LIB_CHOOSE_DYNAMIC, "CHorizontalBar", {200, 0, 480, 30}},
      {ID_LIB_CHOOSE_DYNAMIC, "CHorizontalBarNew", {200, 45, 480, 75}},
      {ID_LIB_CHOOSE_STATIC, "CMarkScaleH", {200, 80, 480, 125}}}},
    {"Meters",
     260,
     120,
     {{ID_LIB_CHOOSE_DYNAMIC, "CMeas", {0, 0, 120, 120}},
      {ID_LIB_CHOOSE_DYNAMIC, "CMeas4", {140, 0, 260, 120}}}},
    {"Texts",
     370,
     130,
     {{ID_LIB_CHOOSE_STATIC, "CText", {0, 0, 170, 24}, {}, "Every kind"},
      {ID_LIB_CHOOSE_DYNAMIC, "CDynText", {0, 34, 170, 58}},
      {ID_LIB_CHOOSE_DYNAMIC, "CSetValue", {0, 68, 170, 92}, {}, "SET"},
      {ID_LIB_CHOOSE_DYNAMIC, "CSpin", {0, 102, 170, 126}},
      {ID_LIB_CHOOSE_STATIC, "CReceiptText", {190, 0, 370, 24}},
      {ID_LIB_CHOOSE_DYNAMIC, "CDynKecy", {190, 34, 370, 58}}}},
    {"Buttons",
     360,
     90,
     {{ID_LIB_CHOOSE_DYNAMIC, "C2StButton", {0, 0, 170, 40}, {}, "PUMP"},
      {ID_LIB_CHOOSE_DYNAMIC, "CStepButton", {0, 50, 170, 90}, {}, "STEP"},
      {ID_LIB_CHOOSE_STATIC, "CSwitchPage", {190, 0, 360, 40}, {}, "FLOWS"},
      {ID_LIB_CHOOSE_DYNAMIC, "CSwitchTemplate", {190, 50, 360, 90}, {}, "DETAIL"}}},
    {"Graphs",
     760,
     230,
     {{ID_LIB_CHOOSE_DYNAMIC, "CFullGraph", {0, 0, 480, 230}},
      {ID_LIB_CHOOSE_DYNAMIC, "CGraphXY", {500, 0, 760, 230}}}},
    // The bitmaps above, the tracks of the moving ones below.
    {"Bitmaps",
     260,
     210,
     {{ID_LIB_CHOOSE_STATIC, "CStaBit", {0, 0, 60, 60}, {"Logo.bmp"}},
      {ID_LIB_CHOOSE_DYNAMIC, "CDynBit", {70, 0, 130, 60}, {"pump_stopped.bmp", "pump_running.bmp"}},
      {ID_LIB_CHOOSE_DYNAMIC, "CStateBitmap", {140, 0, 200, 60}, {"valve_closed.bmp", "valve_open.bmp"}},
      {ID_LIB_CHOOSE_DYNAMIC, "CMoveBitmap", {0, 110, 60, 210}, {"balance_point.bmp"}},
      {ID_LIB_CHOOSE_DYNAMIC, "CXMoveBitmap", {65, 110, 125, 210}, {"slider_knob.bmp"}},
      {ID_LIB_CHOOSE_DYNAMIC, "CYMoveBitmap", {130, 110, 190, 210}, {"level_marker.bmp"}},
      {ID_LIB_CHOOSE_DYNAMIC, "CXYMoveBitmap", {195, 110, 255, 210}, {"mode_pointer.bmp"}}}},
    {"Shapes",
     260,
     120,
     {{ID_LIB_CHOOSE_STATIC, "CObdel", {0, 0, 80, 60}},
      {ID_LIB_CHOOSE_STATIC, "CRamec", {100, 0, 180, 60}},
      {ID_LIB_CHOOSE_DYNAMIC, "CStateColor", {200, 0, 260, 60}},
      {ID_LIB_CHOOSE_STATIC, "CSipka", {0, 80, 80, 120}},
      {ID_LIB_CHOOSE_STATIC, "CPropoj", {100, 80, 180, 120}}}},
};

class LibraryBuilder : public LibraryShellTest
{
protected:
    // Chooses the prototype of that class in the chooser of the kind, which inserts it into the
    // active item window.
    void Choose(UINT command, const char* className)
    {
        Frame()->SendMessage(WM_COMMAND, command, 0);
        CObjectChooserWnd* chooser = Frame()->GetObjectChooser();
        ASSERT_NE(chooser, nullptr);
        int entry = -1;
        for (int i = 0; i < chooser->GetList().GetCount(); ++i)
        {
            if (std::strcmp(
                    Document()->GetPrototype(chooser->GetIndexMap()[i])->GetRuntimeClass()->m_lpszClassName,
                    className) == 0)
                entry = i;
        }
        ASSERT_GE(entry, 0) << className;
        chooser->GetList().SetCurSel(entry);
        chooser->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LIB_CHOOSER_LIST, LBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(chooser->GetList().m_hWnd));
        Run();
        EXPECT_EQ(Frame()->GetObjectChooser(), nullptr);
    }

    // A double click in the item window opens the property dialog of the object the chooser
    // left selected; its caption is typed there and takes effect as the field is left.
    void TypeCaption(CKorvolibView& view, const char* caption)
    {
        DialogSteps steps;
        steps.Add([caption] {
            HWND dialog = ::GetActiveWindow();
            HWND field = ::GetDlgItem(dialog, IDC_CAPTION);
            ASSERT_NE(field, nullptr) << caption;
            ::SetFocus(field);
            ::SetWindowText(field, caption);
            ::SetFocus(::GetDlgItem(dialog, IDOK));
            AfxPumpWaitingMessages();
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        view.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
        EXPECT_TRUE(steps.Done()) << caption;
        Run();
    }

    // A new item of the group made in the organiser, at its own size, and opened in its window,
    // where the chooser puts its objects, each then placed.
    void BuildKindItem(const KindItem& kind, const char* bitmapFolder)
    {
        {
            DialogSteps steps;
            steps.Add([] {
                ASSERT_NE(Organizer(), nullptr);
                SelectFirst(*Organizer(), IDC_LIB_ORG_GROUPS, false);
                Press(IDC_LIB_ORG_NEW_ITEM);
            });
            steps.Add([&kind] {
                HWND dialog = ::GetActiveWindow();
                ::SetDlgItemText(dialog, IDC_LIB_ITEM_WIDTH, std::to_string(kind.width).c_str());
                ::SetDlgItemText(dialog, IDC_LIB_ITEM_HEIGHT, std::to_string(kind.height).c_str());
                if (::IsDlgButtonChecked(dialog, IDC_LIB_ITEM_FLAG) == BST_CHECKED)
                    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_LIB_ITEM_FLAG, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_LIB_ITEM_FLAG)));
                Answer(IDC_LIB_ITEM_NAME, kind.name);
            });
            steps.Add([&kind] {
                ASSERT_NE(Organizer(), nullptr);
                SelectNamed(*Organizer(), IDC_LIB_ORG_ITEMS, kind.name);
                Press(IDOK);
            });
            Frame()->OnOrganizer();
            EXPECT_TRUE(steps.Done()) << kind.name;
        }
        Run();
        CKorvolibView* view = CMainFrame::ViewOf(Frame()->MDIGetActive());
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->m_strItemName, kind.name);
        ASSERT_EQ(view->m_pItem->GetObjectCount(), 0);
        for (const KindObject& object : kind.objects)
        {
            ASSERT_NO_FATAL_FAILURE(Choose(object.chooser, object.className));
            const int last = view->m_pItem->GetObjectCount() - 1;
            ASSERT_GE(last, 0);
            CKisRect& placed = *view->m_pItem->GetObject(last);
            placed.SetRect(CRect(object.rect));
            if (!object.bitmaps.empty())
            {
                ASSERT_GT(placed.GetBitmapCount(), 0) << object.className;
                for (int b = 0; b < placed.GetBitmapCount(); ++b)
                {
                    const std::string file = std::string(bitmapFolder) + "/" +
                                             object.bitmaps[static_cast<size_t>(b) % object.bitmaps.size()];
                    ASSERT_TRUE(std::filesystem::exists(file)) << file;
                    placed.SetBitmap(b, static_cast<WORD>(AddAppBitmap(SystemPath(file))));
                }
            }
            // As the item window does after a move or a resize: the graphs lay out their plots,
            // a bitmap object takes its bitmap's size.
            if (placed.NeedsRecalcMetrics())
                placed.RecalcMetrics();
            if (object.caption)
            {
                ASSERT_NO_FATAL_FAILURE(TypeCaption(*view, object.caption));
            }
        }
        ASSERT_EQ(view->m_pItem->GetObjectCount(), static_cast<int>(kind.objects.size()));
        view->Invalidate();
        Run();
        // A click beside the item ends the selection the chooser left.
        SimulateClick(view->m_hWnd, POINT{kind.width + 40, kind.height + 30});
        Run();
    }
};
} // namespace

TEST_F(LibraryBuilder, TheTankLibraryIsBuiltAndSaved)
{
    const char* output = std::getenv("KORVOLIB_BUILD_OUTPUT");
    if (!output)
        GTEST_SKIP() << "no library asked for";
    UseKorvoCof("level0");
    ASSERT_TRUE(Start());
    Frame()->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
    Run();
    ASSERT_EQ(Document()->GetGroupCount(), 1);
    ASSERT_EQ(Document()->GetGroup(0)->GetItemCount(), 1);
    // A first start has no settings file of its own and says so; nothing else may be asked.
    boxes.clear();

    // The organiser: the group renamed "Tanks", its item "Tank", the item chosen to be shown.
    {
        DialogSteps steps;
        steps.Add([] {
            ASSERT_NE(Organizer(), nullptr);
            SelectFirst(*Organizer(), IDC_LIB_ORG_GROUPS, false);
            Press(IDC_LIB_ORG_RENAME_GROUP);
        });
        steps.Add([] { Answer(IDC_LIB_GROUP_NAME, "Tanks"); });
        steps.Add([] {
            ASSERT_NE(Organizer(), nullptr);
            SelectFirst(*Organizer(), IDC_LIB_ORG_ITEMS, true);
            Press(IDC_LIB_ORG_PROPERTIES);
        });
        // The tank's size, and the flag off: the main program places it at its own size.
        steps.Add([] {
            HWND dialog = ::GetActiveWindow();
            ::SetDlgItemText(dialog, IDC_LIB_ITEM_WIDTH, "140");
            ::SetDlgItemText(dialog, IDC_LIB_ITEM_HEIGHT, "304");
            if (::IsDlgButtonChecked(dialog, IDC_LIB_ITEM_FLAG) == BST_CHECKED)
                ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_LIB_ITEM_FLAG, BN_CLICKED),
                              reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDC_LIB_ITEM_FLAG)));
            EXPECT_NE(::IsDlgButtonChecked(dialog, IDC_LIB_ITEM_FLAG), BST_CHECKED);
            ::SetDlgItemText(dialog, IDC_LIB_ITEM_NAME, "Tank");
            SaveScreenshot(dialog, "lib-e2e-item-properties.png");
            Answer(IDC_LIB_ITEM_NAME, "Tank");
        });
        steps.Add([] {
            ASSERT_NE(Organizer(), nullptr);
            SaveScreenshot(Organizer()->m_hWnd, "lib-e2e-organizer.png");
            SelectFirst(*Organizer(), IDC_LIB_ORG_ITEMS, true);
            Press(IDOK);
        });
        Frame()->OnOrganizer();
        EXPECT_TRUE(steps.Done());
    }
    Run();
    ASSERT_EQ(Document()->GetGroup(0)->m_strName, "Tanks");
    const COneItem& item = *Document()->GetGroup(0)->GetItem(0);
    ASSERT_EQ(item.m_strName, "Tank");
    EXPECT_EQ(item.m_nFlags, 0);
    EXPECT_EQ(item.m_rect.right - item.m_rect.left, 140);
    EXPECT_EQ(item.m_rect.bottom - item.m_rect.top, 304);

    // A level bar and, below it, a value text from the chooser, in the tank's window.
    CKorvolibView* view = CMainFrame::ViewOf(Frame()->MDIGetActive());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_strItemName, "Tank");
    CString caption;
    Frame()->MDIGetActive()->GetWindowText(caption);
    EXPECT_EQ(caption, "Tank");
    ASSERT_EQ(view->m_pItem->GetObjectCount(), 0);
    ASSERT_NO_FATAL_FAILURE(Choose(ID_LIB_CHOOSE_DYNAMIC, "CVerticalBarNew"));
    ASSERT_NO_FATAL_FAILURE(Choose(ID_LIB_CHOOSE_DYNAMIC, "CDynText"));
    ASSERT_EQ(view->m_pItem->GetObjectCount(), 2);
    // In the item's own coordinates: the bar above, the text along the bottom.
    view->m_pItem->GetObject(0)->SetRect(CRect(30, 0, 110, 270));
    view->m_pItem->GetObject(1)->SetRect(CRect(0, 278, 140, 304));
    view->Invalidate();
    Run();
    // A click beside the objects ends the selection that the chooser left where it put the text.
    SimulateClick(view->m_hWnd, POINT{360, 280});
    Run();
    SaveScreenshot(Frame()->MDIGetActive()->m_hWnd, "lib-e2e-item-window.png");

    // The layout option confirmed with the layout stored.
    {
        DialogSteps steps;
        steps.Add([] {
            HWND dialog = ::GetActiveWindow();
            if (::SendMessage(::GetDlgItem(dialog, IDC_LIB_STORE_LAYOUT), BM_GETCHECK, 0, 0) != BST_CHECKED)
                ::SendMessage(::GetDlgItem(dialog, IDC_LIB_STORE_LAYOUT), BM_CLICK, 0, 0);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
        });
        Frame()->OnLayoutOption();
        EXPECT_TRUE(steps.Done());
    }
    EXPECT_TRUE(CSeam<CLibraryFrameLink>::Get()->IsLayoutStored());
    SaveScreenshot(Frame()->m_hWnd, "lib-e2e-tank.png");

    // Asked for, items with an object of every kind the chooser offers beside the tank, their
    // bitmaps from the folder KORVOLIB_BUILD_KINDS names; a kind the chooser gains must find its
    // place among them.
    const char* bitmapFolder = std::getenv("KORVOLIB_BUILD_KINDS");
    const int kindItems = bitmapFolder ? static_cast<int>(std::size(kKindItems)) : 0;
    if (bitmapFolder)
    {
        std::set<std::string> offered;
        for (int i = 0; i < CKorvolibDoc::kPrototypeCount; ++i)
        {
            CKisRect* prototype = Document()->GetPrototype(i);
            if (prototype && (prototype->IsDynamic() || !prototype->IsLine()))
                offered.insert(prototype->GetRuntimeClass()->m_lpszClassName);
        }
        std::set<std::string> placed;
        for (const KindItem& kind : kKindItems)
        {
            for (const KindObject& object : kind.objects)
                EXPECT_TRUE(placed.insert(object.className).second) << object.className;
        }
        EXPECT_EQ(placed, offered);
    }
    for (int i = 0; i < kindItems; ++i)
    {
        SCOPED_TRACE(kKindItems[i].name);
        ASSERT_NO_FATAL_FAILURE(BuildKindItem(kKindItems[i], bitmapFolder));
    }
    if (bitmapFolder)
        SaveScreenshot(Frame()->MDIGetActive()->m_hWnd, "lib-e2e-kinds-window.png");

    // Saved through the save command, which asks for the new library's file.
    SetFileDialogHook([output](FileDialogRequest& request) {
        request.chosen = {output};
        return TRUE;
    });
    Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    SetFileDialogHook({});
    Run();
    EXPECT_FALSE(Document()->IsModified());
    Close();
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    CKorvolibDoc saved;
    ASSERT_TRUE(saved.OnOpenDocument(SystemPath(output)));
    ASSERT_EQ(saved.GetGroupCount(), 1);
    ASSERT_EQ(saved.GetGroup(0)->m_strName, "Tanks");
    ASSERT_EQ(saved.GetGroup(0)->GetItemCount(), 1 + kindItems);
    const COneItem& tank = *saved.GetGroup(0)->GetItem(0);
    EXPECT_EQ(tank.m_strName, "Tank");
    EXPECT_EQ(tank.m_nFlags, 0);
    ASSERT_EQ(tank.GetObjectCount(), 2);
    EXPECT_STREQ(tank.GetObject(0)->GetRuntimeClass()->m_lpszClassName, "CVerticalBarNew");
    EXPECT_STREQ(tank.GetObject(1)->GetRuntimeClass()->m_lpszClassName, "CDynText");
    for (int i = 0; i < kindItems; ++i)
    {
        const KindItem& kind = kKindItems[i];
        SCOPED_TRACE(kind.name);
        const COneItem& item = *saved.GetGroup(0)->GetItem(1 + i);
        EXPECT_EQ(item.m_strName, kind.name);
        EXPECT_EQ(item.m_nFlags, 0);
        EXPECT_EQ(item.m_rect.right - item.m_rect.left, kind.width);
        EXPECT_EQ(item.m_rect.bottom - item.m_rect.top, kind.height);
        ASSERT_EQ(item.GetObjectCount(), static_cast<int>(kind.objects.size()));
        for (int o = 0; o < item.GetObjectCount(); ++o)
        {
            EXPECT_STREQ(item.GetObject(o)->GetRuntimeClass()->m_lpszClassName, kind.objects[o].className);
            // A bitmap object may have taken its bitmap's size at the place it was given.
            const RECT& rect = *item.GetObject(o)->GetRect();
            const RECT& given = kind.objects[o].rect;
            EXPECT_EQ(rect.left, given.left) << kind.objects[o].className;
            EXPECT_EQ(rect.top, given.top) << kind.objects[o].className;
            if (kind.objects[o].bitmaps.empty())
            {
                EXPECT_EQ(rect.right, given.right) << kind.objects[o].className;
                EXPECT_EQ(rect.bottom, given.bottom) << kind.objects[o].className;
            }
        }
    }
}
