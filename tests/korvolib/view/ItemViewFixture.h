// What the item window's tests share: a recording main-window link (panes, editor options), an
// object application link with the font and bitmap tables, the library manager's English
// language library, a new library document whose item shows frames and lines placed by the
// test, a frame window that shows it in the item window, and simulated mouse and keys given in
// item coordinates.
#pragma once

#include "korvo/objects/Cara.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Ramec.h"
#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/LibraryFrameLink.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"
#include "korvolib/view/KorvolibView.h"
#include "lang/KorvoLibResource.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TestSupport.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvolib_view_test
{
// Stands in for the main window and only records, so a test can read afterwards what the view
// asked for. The fixture owns one, installs it in SetUp and removes it in TearDown.
class RecordingFrameLink : public CLibraryFrameLink
{
public:
    // A later text for the same pane replaces the earlier one. Null is stored as an empty string,
    // because a std::string must not be built from a null pointer.
    void SetPaneText(UINT pane, const char* text) override { panes[pane] = text ? text : ""; }
    // The array parameter is really a pointer, so the caller must provide room for four values. A
    // test changes the options field to choose what is reported here.
    void GetEditorOptions(LONG values[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            values[i] = options[i];
    }
    void RegisterView(CFrameWnd*, CView* view) override { registered = view; }
    // Commands are kept in the order of arrival and not carried out, so a test that needs the
    // effect has to trigger it itself.
    void PostCommand(UINT command) override { posted.push_back(command); }

    std::map<UINT, std::string> panes;
    LONG options[4] = {1, 1, 1, 0};
    CView* registered = nullptr;
    std::vector<UINT> posted;
};

class TablesApplication : public CObjectApplicationLink
{
public:
    TablesApplication()
    {
        // The tables are filled before the link is installed, so whoever reaches them through the
        // link already finds the default font and bitmap.
        tables.AddDefaultFontAndBitmap();
        m_installed.emplace(this);
    }
    ~TablesApplication() override
    {
        // The reverse of the constructor: the link goes first, so nobody can reach the tables
        // through it while they are being emptied.
        m_installed.reset();
        tables.DeleteAll();
    }
    // Copying is ruled out because m_installed was set up with the address of this very object.
    TablesApplication(const TablesApplication&) = delete;
    TablesApplication& operator=(const TablesApplication&) = delete;
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return nullptr; }
    CRgn* GetPaintClipRegion() override { return nullptr; }
    CFontBitmapTables tables;

private:
    // Optional, so that the constructor can start the installation after filling the tables and
    // the destructor can end it before clearing them.
    std::optional<CSeam<CObjectApplicationLink>::CScoped> m_installed;
};

// One input in item coordinates: a press ('D'), a move with the button held ('M'), a release
// ('U'), a move without buttons ('H'), a middle click ('C'), a key down ('K') or up ('k')
// (x: the key), a double click ('2').
struct Input
{
    char kind;
    LONG x;
    LONG y;
    // Key flags sent along with the input. Play adds MK_LBUTTON itself for 'M' and 'C', so callers
    // pass only the further flags.
    UINT keys = 0;
};

inline std::vector<Input> Click(LONG x, LONG y, UINT keys = 0)
{
    return {{'D', x, y, keys}, {'U', x, y, keys}};
}

// Goes through the midpoint, so the view sees a move on the way and one at the end point before
// the release. Halves are cut: a drag from 10,10 to 41,30 moves through 25,20.
inline std::vector<Input> Drag(LONG x0, LONG y0, LONG x1, LONG y1, UINT keys = 0)
{
    return {{'D', x0, y0, keys},
            {'M', (x0 + x1) / 2, (y0 + y1) / 2, keys},
            {'M', x1, y1, keys},
            {'U', x1, y1, keys}};
}

inline std::vector<Input> Key(UINT vk, UINT keys = 0)
{
    return {{'K', static_cast<LONG>(vk), 0, keys}, {'k', static_cast<LONG>(vk), 0, keys}};
}

// Gives left, top, right and bottom as one text, such as "20,20,320,220", so a failed comparison
// shows the whole rectangle.
inline std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Records what an update handler says of a command.
class RecordedCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on = TRUE) override
    {
        enabled = on;
        // The override does not call the base class, so it has to set this flag itself.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check = 1) override { checked = check; }
    // -1 is neither TRUE nor FALSE, so a test can tell a handler that never called Enable from one
    // that disabled the command.
    BOOL enabled = -1;
    int checked = -1;
};

// A test calls MakeDocument, adds its objects, then calls OpenView, and only then uses Play,
// Command, Update, Selection or Picture. The helpers dereference document and view without a
// check, so this order must be kept.
class ItemViewTest : public testing::Test
{
protected:
    // The item's screen rectangle: its origin where new items are placed.
    static constexpr LONG kOriginX = 20;
    static constexpr LONG kOriginY = 20;

    void SetUp() override
    {
        module = LoadLibrary("KorvoLibENG.DLL");
        ASSERT_NE(module, nullptr);
        previousModule = AfxGetResourceHandle();
        AfxSetResourceHandle(module);
        app = std::make_unique<CWinApp>("KorvoLib");
        application = std::make_unique<TablesApplication>();
        CSeam<CLibraryFrameLink>::Install(&link);
        // Answers each box with OK at once and keeps its text in boxes, so no test waits for a
        // user.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            return IDOK;
        });
        folder = korvo::test::NewTestFolder();
    }

    void TearDown() override
    {
        // The hook captured this fixture, so it must be gone before the fixture is.
        SetMessageBoxHook({});
        // TearDown also runs when SetUp stopped at the missing language library; app and module
        // are null then, hence the checks.
        if (app)
            app->m_pMainWnd = nullptr;
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        frame = nullptr;
        MSG msg;
        // Drains messages still queued, so that they do not reach the next test.
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {}
        // Deleted only after the window, because the view works on this document until it is
        // destroyed.
        delete document;
        document = nullptr;
        CSeam<CLibraryFrameLink>::Remove(&link);
        application.reset();
        app.reset();
        // The former handle is put back before the library is freed, so the resource handle never
        // names an unloaded module.
        AfxSetResourceHandle(previousModule);
        if (module)
            FreeLibrary(module);
    }

    COneItem& Item() const { return *document->GetGroup(0)->GetItem(0); }
    int Count() const { return Item().GetObjectCount(); }
    CKisRect* Object(int index) const { return Item().GetObject(index); }
    // Returns a copy, so a rectangle taken before a drag can be compared with the one after it.
    RECT RectOf(int index) const { return *Object(index)->GetRect(); }

    // A frame object at the item rectangle (item coordinates).
    CRamec* AddFrame(RECT rect)
    {
        auto* frameObject = new CRamec;
        frameObject->SetRect(rect);
        Item().AddObject(frameObject);
        return frameObject;
    }
    CCara* AddLine(POINT start, POINT end, int width = 1)
    {
        auto* line = new CCara;
        // The flag and the width share one byte, so the width must stay clear of the flag's bits.
        line->m_nWidth = static_cast<BYTE>(CCara::kTransparent | width);
        line->SetLineEnds(CPoint(start), CPoint(end));
        Item().AddObject(line);
        return line;
    }

    // The document (made before the objects are added), then the window of the given size
    // showing its first item as the application's main window.
    void MakeDocument(RECT itemRect = {kOriginX, kOriginY, kOriginX + 300, kOriginY + 200})
    {
        document = new CKorvolibDoc;
        // Keeps the document alive when its last view closes; TearDown deletes it.
        document->m_bAutoDelete = FALSE;
        Item().m_rect = itemRect;
    }

    CKorvolibView* OpenView(int width = 420, int height = 320)
    {
        // Width and height are those of the outer frame, so the view's client area is smaller. The
        // result is null if the frame cannot be created or its active view is of another class.
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
        context.m_pCurrentDoc = document;
        if (!frame->Create(nullptr, "item", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height), nullptr, nullptr,
                           0, &context))
            return nullptr;
        app->m_pMainWnd = frame;
        frame->InitialUpdateFrame(document, TRUE);
        view = dynamic_cast<CKorvolibView*>(frame->GetActiveView());
        if (view)
            ::UpdateWindow(view->m_hWnd);
        return view;
    }

    // An item point as a client point of the view (not scrolled).
    POINT ToClient(LONG x, LONG y) const
    {
        // Adds the item's origin and takes off the scroll position: with the item at 20,20 and a
        // scroll of 0,50, item point 10,60 becomes client point 30,30.
        const CPoint scroll = view->GetScrollPosition();
        return POINT{x + view->m_rcItem.left - scroll.x, y + view->m_rcItem.top - scroll.y};
    }

    void Play(const std::vector<Input>& inputs)
    {
        const HWND hwnd = view->m_hWnd;
        for (const Input& in : inputs)
        {
            // Converted anew for each input, since an earlier one may have scrolled the view. For
            // keys the point is computed but not used.
            const POINT at = ToClient(in.x, in.y);
            switch (in.kind)
            {
            case 'D':
                SimulateMouse(hwnd, WM_LBUTTONDOWN, at, in.keys);
                break;
            case 'M':
                SimulateMouse(hwnd, WM_MOUSEMOVE, at, in.keys | MK_LBUTTON);
                break;
            case 'U':
                SimulateMouse(hwnd, WM_LBUTTONUP, at, in.keys);
                break;
            case 'H':
                SimulateMouse(hwnd, WM_MOUSEMOVE, at, in.keys);
                break;
            case 'C':
                // The middle button is pressed and released with the left one reported as held, as
                // during a drag.
                SimulateMouse(hwnd, WM_MBUTTONDOWN, at, in.keys | MK_LBUTTON);
                SimulateMouse(hwnd, WM_MBUTTONUP, at, in.keys | MK_LBUTTON);
                break;
            case '2':
                SimulateDoubleClick(hwnd, at, in.keys);
                break;
            case 'K':
                SimulateKeyDown(hwnd, static_cast<UINT>(in.x), in.keys);
                break;
            case 'k':
                SimulateKeyUp(hwnd, static_cast<UINT>(in.x), in.keys);
                break;
            default:
                break;
            }
        }
    }

    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }

    RecordedCmdUI Update(UINT id)
    {
        RecordedCmdUI state;
        state.m_nID = id;
        // Asks the view's command routing directly, without a menu. If no handler answers, the
        // fields of state keep their -1.
        view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state;
    }

    // Lists the selected indices in the order m_selection holds them, separated by blanks, such as
    // "0 2"; no selection gives an empty text.
    std::string Selection() const
    {
        std::string text;
        for (const int index : view->m_selection)
            text += (text.empty() ? "" : " ") + std::to_string(index);
        return text;
    }

    // The view's window as a picture kept for looking at.
    std::string Picture(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        ::UpdateWindow(view->m_hWnd);
        SaveWindowToPng(view->m_hWnd, SystemPath(path));
        korvo::test::KeepForLooking(path, name);
        return path;
    }

    HMODULE module = nullptr;
    HINSTANCE previousModule = nullptr;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<TablesApplication> application;
    RecordingFrameLink link;
    std::vector<std::string> boxes;
    std::string folder;
    CKorvolibDoc* document = nullptr;
    CFrameWnd* frame = nullptr;
    CKorvolibView* view = nullptr;
};
} // namespace korvolib_view_test
