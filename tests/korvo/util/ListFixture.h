// A sortable list over plain rows for the list's tests: a parent window that keeps what the
// list tells it, rows with a number and a text, columns over them, a list that reads its rows
// from a vector (own rows) or takes them as item data (normal mode), and pictures of windows.
#pragma once

#include "korvo/util/ListCtrlSorted.h"

#include "platform/base/Path.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace list_fixture
{
struct Row
{
    int number = 0;
    std::string text;
    bool flag = false;
    COLORREF colour = 0;
    bool bold = false;
    std::string level = "low";
};

inline Row* RowOf(DWORD_PTR object)
{
    return reinterpret_cast<Row*>(object);
}

// A parent that logs (message, code) of the list's WM_NOTIFY and WM_COMMAND.
class CLogParent : public CWnd
{
public:
    struct Entry
    {
        UINT message;
        int code;
    };
    std::vector<Entry> entries;

    BOOL Make(int width = 520, int height = 320)
    {
        if (!CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr))
            return FALSE;
        AfxPumpWaitingMessages();
        return TRUE;
    }
    int Count(UINT message, int code) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.message == message && e.code == code ? 1 : 0;
        return n;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY)
        {
            const auto* header = reinterpret_cast<NMHDR*>(lParam);
            entries.push_back({message, static_cast<int>(header->code)});
        }
        else if (message == WM_COMMAND && lParam)
            entries.push_back({message, static_cast<int>(HIWORD(wParam))});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class NumberColumn : public CListCtrlColumn
{
public:
    NumberColumn(int id, bool sortable = true) : CListCtrlColumn(0, id, 80), m_sortable(sortable)
    {
        SetCaption("Number");
    }
    BOOL IsSortable() override { return m_sortable; }
    void GetCellText(DWORD_PTR object, CString& text) override
    {
        text = CString(std::to_string(RowOf(object)->number));
    }

private:
    bool m_sortable;
};

class TextColumn : public CListCtrlColumn
{
public:
    explicit TextColumn(int id, bool sortable = true) : CListCtrlColumn(0, id, 120), m_sortable(sortable)
    {
        SetCaption("Text");
    }
    BOOL IsSortable() override { return m_sortable; }
    void GetCellText(DWORD_PTR object, CString& text) override { text = RowOf(object)->text.c_str(); }
    BOOL GetCellStyle(DWORD_PTR object, CellStyle* style) override
    {
        ++stylesAsked;
        const Row* row = RowOf(object);
        if (!row->colour && !row->bold)
            return FALSE;
        if (row->colour)
        {
            style->flags |= CellStyle::kTextColour;
            style->textColour = row->colour;
        }
        if (row->bold && boldFont)
        {
            style->flags |= CellStyle::kFont;
            style->font = boldFont;
        }
        return TRUE;
    }
    CFont* boldFont = nullptr;
    int stylesAsked = 0; // once per cell drawn

private:
    bool m_sortable;
};

// The rows of the list: item data in the normal mode, the vector in own-row mode.
class CTestList : public CListCtrlSorted
{
public:
    explicit CTestList(UINT options) : CListCtrlSorted(options) {}

    std::vector<Row>* rows = nullptr;
    // While filling the normal mode the items come from the vector too.
    bool filling = false;
    int insertedRows = 0;
    int redrawOff = 0;
    int redrawOn = 0;
    int notified = 0;
    std::vector<int> spaceKeys;
    int insertKeys = 0;
    int deleteKeys = 0;

    int GetItemCount() override
    {
        return m_bOwnRows && rows ? static_cast<int>(rows->size()) : CListCtrlSorted::GetItemCount();
    }
    // Items whose row objects were asked for while `recording` (a printed row asks once).
    bool recording = false;
    std::vector<int> asked;
    DWORD_PTR GetItemObject(int item) override
    {
        if (recording)
            asked.push_back(item);
        if ((m_bOwnRows || filling) && rows)
            return item >= 0 && item < static_cast<int>(rows->size())
                       ? reinterpret_cast<DWORD_PTR>(&(*rows)[static_cast<std::size_t>(item)])
                       : 0;
        return CListCtrlSorted::GetItemObject(item);
    }
    int InsertRow(int item, int at) override
    {
        ++insertedRows;
        return CListCtrlSorted::InsertRow(item, at);
    }
    int CompareItemData(DWORD_PTR a, DWORD_PTR b, int columnId) override
    {
        const Row* x = RowOf(a);
        const Row* y = RowOf(b);
        if (columnId == 1)
            return x->number < y->number ? -1 : (x->number > y->number ? 1 : 0);
        if (columnId == 2)
            return x->text.compare(y->text);
        return 0;
    }
    void NotifyParent() override
    {
        ++notified;
        CListCtrlSorted::NotifyParent();
    }
    void OnSpaceKey() override { spaceKeys.push_back(GetSingleSelectedItem()); }
    void OnInsertKey() override { ++insertKeys; }
    void OnDeleteKey() override { ++deleteKeys; }
    // The control rows drawn, in order.
    std::vector<UINT> drawnRows;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        drawnRows.push_back(drawItem->itemID);
        CListCtrlSorted::DrawItem(drawItem);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SETREDRAW)
            ++(wParam ? redrawOn : redrawOff);
        return CListCtrlSorted::WindowProc(message, wParam, lParam);
    }
};

// Rows numbered 0..n-1 with texts "row 0000" ...
inline std::vector<Row> MakeRows(int count)
{
    std::vector<Row> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        char text[32];
        std::snprintf(text, sizeof text, "row %04d", i);
        rows[static_cast<std::size_t>(i)] = Row{i, text};
    }
    return rows;
}

// A list in a parent with the number, text and a fixed column, filled with the rows.
struct ListFixture
{
    CLogParent parent;
    CTestList list;
    NumberColumn number{1};
    TextColumn text{2};
    NumberColumn fixed{3, false};
    CListCtrlColumnArray columns;
    std::vector<Row> rows;

    explicit ListFixture(int count, UINT options = LCS_OWNERDRAW, DWORD style = 0,
                         CRect place = CRect(5, 5, 505, 305))
        : list(options), rows(MakeRows(count))
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(list.Create(style | LVS_REPORT | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, place,
                                &parent, 70));
        columns.Add(&number);
        columns.Add(&text);
        columns.Add(&fixed);
        list.rows = &rows;
        list.SetColumns(columns);
        if (options & LCS_OWNROWS)
        {
            list.CreateRowScrollBar();
            list.SetTopRow(0, 1);
        }
        else
        {
            list.filling = true;
            list.InsertRows(0, count - 1, 0);
            list.filling = false;
        }
        AfxPumpWaitingMessages();
        parent.entries.clear();
        list.notified = 0;
        list.insertedRows = 0;
    }

    // The row numbers in control order.
    std::vector<int> Order()
    {
        std::vector<int> order;
        for (int i = 0; i < list.CListCtrl::GetItemCount(); ++i)
            order.push_back(RowOf(list.GetItemData(i))->number);
        return order;
    }
    // Handles what was posted (scrolls, recalculations).
    static void Pump() { AfxPumpWaitingMessages(); }
};

// Where the client area's origin lies in the window's picture (the border before it).
inline CPoint ClientOrigin(HWND hwnd)
{
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    return CPoint(origin.x - window.left, origin.y - window.top);
}

// The window as a picture in the test's folder (kept where KORVO_SCREENSHOT_DIR says).
inline std::string Picture(HWND hwnd, const std::string& name)
{
    AfxPumpWaitingMessages();
    const std::string path = korvo::test::NewTestFolder() + "/" + name;
    SaveWindowToPng(hwnd, SystemPath(path));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(hwnd, SystemPath(std::string(keep) + "/" + name));
    return path;
}
} // namespace list_fixture
