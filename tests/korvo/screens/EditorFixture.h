// What the tests of the page editor's commands share: a page of stored items (rectangles,
// which the clipboard and the deletion records can archive), a view on it in development mode
// with the right to edit pages, and the selection set as the mouse would leave it.
#pragma once

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/Obdel.h"
#include "tests/korvo/screens/PageViewFixture.h"

#include <initializer_list>
#include <sstream>
#include <string>

namespace page_view_test
{
// An item at the page rectangle holding one rectangle object that fills it.
inline COneItem* MakeStoredItem(RECT rect, const char* name)
{
    auto* item = new COneItem;
    item->m_strName = name;
    const LONG w = rect.right - rect.left;
    const LONG h = rect.bottom - rect.top;
    item->m_rcDesign = DESIGNRECT{0, 0, static_cast<short>(w), static_cast<short>(h)};
    item->m_rect = rect;
    auto* shape = new CObdel;
    shape->SetRect(RECT{0, 0, w, h});
    item->AddObject(shape);
    item->SetResizable(TRUE);
    return item;
}

inline std::string RectText(const RECT& r)
{
    std::ostringstream out;
    out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return out.str();
}

class EditorTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = 0;
    }

    void TearDown() override
    {
        PageViewTest::TearDown();
        GetMainFrameState().m_accessLevel = CMainFrameState::kLevelAfterStart;
    }

    // A page of `count` items named "0", "1", ... in a row 30 units apart, and its view.
    CKorvolibView* OpenRow(int count, RECT page = {0, 0, 620, 400})
    {
        COnePage* made = doc.AddPage("Row", page);
        for (int i = 0; i < count; ++i)
            made->AddItem(MakeStoredItem(RECT{10 + 30 * i, 10, 30 + 30 * i, 30}, std::to_string(i).c_str()));
        return OpenLast();
    }

    CKorvolibView* OpenLast()
    {
        CKorvolibView* view = Open(doc.pages.GetSize() - 1, RECT{0, 0, 700, 500});
        if (view)
            view->m_nMode = CKorvolibView::kModeIdle;
        return view;
    }

    // The selection as a click (one item) or Ctrl+clicks (several) leave it.
    static void Select(CKorvolibView* view, std::initializer_list<int> indexes)
    {
        view->m_selItems.RemoveAll();
        for (int i : indexes)
            view->m_selItems.Add(static_cast<WORD>(i));
        if (view->m_selItems.GetSize() == 1)
        {
            auto* item = static_cast<COneItem*>(view->m_pItems->GetAt(view->m_selItems[0]));
            view->m_rcSel = *item->GetRect();
            view->m_bSelFixed = item->IsFixed();
            view->m_bSelResizable = TRUE;
            view->m_bSelIsLine = item->IsLine();
            if (item->IsLine())
            {
                CPoint first;
                CPoint second;
                static_cast<CCaraGl*>(item)->GetEndPoints(first, second);
                view->m_ptLineStart = first;
                view->m_ptLineEnd = second;
            }
            view->m_nMode =
                item->IsLine() ? CKorvolibView::kModeLineSelected : CKorvolibView::kModeItemSelected;
        }
        else
        {
            view->UpdateSelectionState(TRUE);
            view->m_nMode = CKorvolibView::kModeItemsSelected;
            view->m_rcSelStart = view->m_rcSel;
        }
    }

    // The names of the page's items in drawing order.
    static std::string Names(CKorvolibView* view)
    {
        std::string text;
        for (int i = 0; i < view->m_pItems->GetSize(); ++i)
            text += (i ? " " : "") + std::string(static_cast<COneItem*>(view->m_pItems->GetAt(i))->m_strName);
        return text;
    }

    static std::string SelectionText(CKorvolibView* view)
    {
        std::string text;
        for (int i = 0; i < view->m_selItems.GetSize(); ++i)
            text += (i ? " " : "") + std::to_string(view->m_selItems[i]);
        return text;
    }

    static COneItem* ItemOf(CKorvolibView* view, int index)
    {
        return static_cast<COneItem*>(view->m_pItems->GetAt(index));
    }
};
} // namespace page_view_test
