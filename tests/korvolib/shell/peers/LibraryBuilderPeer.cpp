// A second program for the main program's end-to-end test of graphic libraries: the library
// manager started offscreen in its own installation builds a library as a user builds it (the
// organiser names the group "Tanks" and its item "Tank", the object chooser puts a level bar
// and a value text into the item's window, the layout option is confirmed stored) and saves it
// through the save command's file dialog. Without KORVOLIB_BUILD_OUTPUT (the library's host
// path) it builds nothing. The program ends with 0 only when every step went through and the
// saved file reads back with the group, the item and both objects. Its windows are pictured as
// it passes them (into KORVO_SCREENSHOT_DIR as well, when that is set).
#include "tests/korvolib/shell/LibraryShellFixture.h"

#include "korvolib/core/LibraryFrameLink.h"
#include "korvolib/shell/LibraryOrganizerDlg.h"
#include "korvolib/shell/ObjectChooserWnd.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"

#include <cstdlib>
#include <cstring>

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
    ASSERT_EQ(saved.GetGroup(0)->GetItemCount(), 1);
    const COneItem& tank = *saved.GetGroup(0)->GetItem(0);
    EXPECT_EQ(tank.m_strName, "Tank");
    EXPECT_EQ(tank.m_nFlags, 0);
    ASSERT_EQ(tank.GetObjectCount(), 2);
    EXPECT_STREQ(tank.GetObject(0)->GetRuntimeClass()->m_lpszClassName, "CVerticalBarNew");
    EXPECT_STREQ(tank.GetObject(1)->GetRuntimeClass()->m_lpszClassName, "CDynText");
}
