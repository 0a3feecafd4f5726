// The library item choice: the lists fill from the libraries and from each other, the last
// choice preselects, OK only with an item, double click and button 8.
#include "korvo/screens/ItemList.h"

#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs the item choice dialog modally over three small libraries and checks what it shows and what
// it leaves chosen. DoModal does not return until the dialog ends, so a test first queues its
// checks and input in ModalSteps; they run inside the modal loop while the controls exist, and the
// results are read from the dialog object afterwards. Libraries and items are known by position,
// so the order in which SetUp adds them fixes the numbers used in the tests.
class ItemListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        AddLibrary("Valves", {"Gate", "Ball", "Check"});
        AddLibrary("Pumps", {"Centrifugal", "Piston"});
        AddLibrary("Empty", {});
    }
    void TearDown() override
    {
        // CObArray holds plain pointers and frees nothing, so the libraries made with new have to
        // be deleted here.
        for (int i = 0; i < m_libraries.GetSize(); ++i)
            delete m_libraries.GetAt(i);
    }
    void AddLibrary(const char* name, const std::vector<const char*>& items)
    {
        auto* library = new COneLib;
        library->m_strName = name;
        for (const char* itemName : items)
        {
            auto* item = new COneItem;
            item->m_strName = itemName;
            library->AddItem(item);
        }
        m_libraries.Add(library);
    }
    static CListBox& List(CWnd& dialog, int id) { return *static_cast<CListBox*>(dialog.GetDlgItem(id)); }
    static std::vector<std::string> Entries(CWnd& dialog, int id)
    {
        std::vector<std::string> texts;
        CListBox& list = List(dialog, id);
        for (int i = 0; i < list.GetCount(); ++i)
        {
            CString text;
            list.GetText(i, text);
            texts.emplace_back(text);
        }
        return texts;
    }
    static bool OkEnabled(CWnd& dialog)
    {
        return ::IsWindowEnabled(dialog.GetDlgItem(IDOK)->m_hWnd) != FALSE;
    }
    // Sends the message a list box would send its parent: the control's id in the low word, the
    // code in the high word, the control's handle in lParam. It is needed after SetCurSel, which
    // moves the highlight without notifying the dialog, and to stand for a double click.
    static void Notify(CWnd& dialog, int id, WORD code)
    {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }

    CObArray m_libraries;
};

// Positions 1, 1 mean Pumps and its second item, Piston; as neither is 0, a dialog that merely
// took the first entries would fail.
TEST_F(ItemListTest, TheLastChoiceIsPreselectedAndOkAppendsTheChoice)
{
    CItemList dialog(nullptr, &m_libraries, 1, 1);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        EXPECT_EQ(Entries(dialog, IDC_ITEM_LIBRARIES),
                  (std::vector<std::string>{"Valves", "Pumps", "Empty"}));
        EXPECT_EQ(List(dialog, IDC_ITEM_LIBRARIES).GetCurSel(), 1);
        EXPECT_EQ(Entries(dialog, IDC_ITEM_ITEMS), (std::vector<std::string>{"Centrifugal", "Piston"}));
        EXPECT_EQ(List(dialog, IDC_ITEM_ITEMS).GetCurSel(), 1);
        EXPECT_TRUE(OkEnabled(dialog));
        korvo::test::SaveScreenshot(dialog.m_hWnd, "item_list.png");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Asserted rather than expected, because the reads of entry 0 below need an entry to be there.
    ASSERT_EQ(dialog.m_pChosenLibraries->GetSize(), 1);
    EXPECT_EQ(dialog.m_pChosenLibraries->GetAt(0), 1);
    EXPECT_EQ(dialog.m_pChosenItems->GetAt(0), 1);
    EXPECT_EQ(dialog.m_nLibrary, 1);
    EXPECT_EQ(dialog.m_nItem, 1);
}

TEST_F(ItemListTest, ChoosingALibraryRefillsTheItemsAndAnEmptyOneDisablesOk)
{
    // A last choice past the libraries selects the first one.
    CItemList dialog(nullptr, &m_libraries, 7, 9);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        // With three libraries 7 is out of range, so library 0 and its item 0 are selected and the
        // 9 given for the item is not used either.
        EXPECT_EQ(List(dialog, IDC_ITEM_LIBRARIES).GetCurSel(), 0);
        EXPECT_EQ(Entries(dialog, IDC_ITEM_ITEMS), (std::vector<std::string>{"Gate", "Ball", "Check"}));
        EXPECT_EQ(List(dialog, IDC_ITEM_ITEMS).GetCurSel(), 0);
        List(dialog, IDC_ITEM_LIBRARIES).SetCurSel(2);
        Notify(dialog, IDC_ITEM_LIBRARIES, LBN_SELCHANGE);
        EXPECT_EQ(dialog.m_nLibrary, 2);
        EXPECT_EQ(dialog.m_nItem, -1);
        EXPECT_TRUE(Entries(dialog, IDC_ITEM_ITEMS).empty());
        EXPECT_FALSE(OkEnabled(dialog));
        // A double click on the empty list does nothing.
        Notify(dialog, IDC_ITEM_ITEMS, LBN_DBLCLK);
        EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
        List(dialog, IDC_ITEM_LIBRARIES).SetCurSel(0);
        Notify(dialog, IDC_ITEM_LIBRARIES, LBN_SELCHANGE);
        EXPECT_TRUE(OkEnabled(dialog));
        List(dialog, IDC_ITEM_ITEMS).SetCurSel(2);
        // Ends the dialog as OK does, with library 0 and item 2, so it has to be the last input of
        // the step.
        Notify(dialog, IDC_ITEM_ITEMS, LBN_DBLCLK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nLibrary, 0);
    EXPECT_EQ(dialog.m_nItem, 2);
    EXPECT_EQ(dialog.m_pChosenItems->GetAt(0), 2);
}

TEST_F(ItemListTest, WithoutLibrariesOnlyCancelAndButtonEightLeave)
{
    CObArray none;
    // Each way out closes the dialog, so each gets a new one.
    for (UINT end : {static_cast<UINT>(IDCANCEL), CItemList::kOtherButton})
    {
        CItemList dialog(nullptr, &none, 0, 0);
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            EXPECT_TRUE(Entries(dialog, IDC_ITEM_LIBRARIES).empty());
            EXPECT_TRUE(Entries(dialog, IDC_ITEM_ITEMS).empty());
            EXPECT_FALSE(OkEnabled(dialog));
            // OK (by Enter) does not end it.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(end, BN_CLICKED), 0);
        });
        EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(end));
        // The constructor was given 0, 0, but with no library at that position the choice becomes
        // -1, and nothing is appended.
        EXPECT_EQ(dialog.m_nLibrary, -1);
        EXPECT_EQ(dialog.m_pChosenLibraries->GetSize(), 0);
    }
}
} // namespace
