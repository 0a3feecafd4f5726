// What the tests of the multi-tab control share: a control over named objects (their texts and
// images, whether the user may select, and the clipboard calls it receives), a notify window
// that records the notifications, a bitmap of twelve kind images given to the control as a
// resource, and a window to put it all in.
#pragma once

#include "korvo/tools/ListPage.h"
#include "korvo/tools/MultiTab.h"
#include "korvo/tools/TreePage.h"

#include "platform/base/Path.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
// An object of the control: what the tree and the list show for it.
struct Node
{
    std::string name;
    int image = 0;
};

// One call of the control's clipboard operations: the records' kinds and values.
struct ClipboardCall
{
    std::string action;
    std::vector<std::pair<BYTE, DWORD_PTR>> records;
    int flag = 0;
};

class CNamedTab : public CMultiTab
{
public:
    DWORD_PTR Make(const std::string& name, int image = 0)
    {
        nodes.push_back(std::make_unique<Node>(Node{name, image}));
        return reinterpret_cast<DWORD_PTR>(nodes.back().get());
    }
    static Node* NodeOf(DWORD_PTR object) { return reinterpret_cast<Node*>(object); }

    void GetItemViewData(DWORD_PTR object, CString& treeText, int& treeImage, int& treeSelectedImage,
                         CString& listText, int& listImage) override
    {
        ++viewDataCalls;
        const Node* node = NodeOf(object);
        treeText = node ? node->name.c_str() : "";
        listText = node ? ("list " + node->name).c_str() : "";
        treeImage = node ? node->image : 0;
        treeSelectedImage = node ? node->image + 1 : 0;
        listImage = treeImage;
    }
    BOOL CanSelect() override { return allowSelect; }

    void Copy(CPtrArray& records) override { Record("copy", records, 0); }
    void Paste(CItemRecord* record) override
    {
        calls.push_back({"paste", {{record->kind, record->value}}, 0});
    }
    void Cut(CPtrArray& records) override { Record("cut", records, 0); }
    void Delete(CPtrArray& records, int flag) override { Record("delete", records, flag); }

    // What a derived control may set before it creates its pages.
    using CMultiTab::m_bFollowsPlaceholder;
    using CMultiTab::m_bListEnabled;
    using CMultiTab::m_bTreeEnabled;
    using CMultiTab::m_nBitmapId;
    using CMultiTab::m_nListTabImage;
    using CMultiTab::m_nTreeTabImage;
    using CMultiTab::m_pListPage;
    using CMultiTab::m_pTreePage;

    std::vector<std::unique_ptr<Node>> nodes;
    std::vector<ClipboardCall> calls;
    BOOL allowSelect = TRUE;
    int viewDataCalls = 0;

private:
    void Record(const char* action, CPtrArray& records, int flag)
    {
        ClipboardCall call{action, {}, flag};
        for (int i = 0; i < records.GetSize(); ++i)
        {
            const auto* record = static_cast<CItemRecord*>(records.GetAt(i));
            call.records.emplace_back(record->kind, record->value);
        }
        calls.push_back(call);
    }
};

// The window the control is put in; it records the WM_COMMANDs it is sent.
class CNotifyRecorder : public CWnd
{
public:
    struct Command
    {
        WORD id;
        WORD code;
        DWORD_PTR object;
    };
    std::vector<Command> commands;

    BOOL Make(int width = 420, int height = 320)
    {
        if (!CreateEx(0, nullptr, "multi-tab", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height,
                      nullptr, nullptr))
            return FALSE;
        AfxPumpWaitingMessages();
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND && lParam && !::IsWindow(reinterpret_cast<HWND>(lParam)))
        {
            commands.push_back({LOWORD(wParam), HIWORD(wParam), static_cast<DWORD_PTR>(lParam)});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Bitmap resource `id` of the current module while the object lives: twelve images of 18 x 16
// pixels, each a coloured square with a dark frame on the transparent colour (magenta).
class KindBitmap
{
public:
    explicit KindBitmap(UINT id) : m_id(id), m_previous(GetBitmapResourceLoader())
    {
        constexpr int kCount = 12;
        constexpr int kWidth = 18 * kCount;
        constexpr int kHeight = 16;
        const std::size_t stride = (static_cast<std::size_t>(kWidth) * 3 + 3) / 4 * 4;
        const auto put32 = [this](unsigned long v) {
            for (int i = 0; i < 4; ++i)
                m_packed.push_back(static_cast<BYTE>(v >> (8 * i)));
        };
        const auto put16 = [this](unsigned v) {
            m_packed.push_back(static_cast<BYTE>(v));
            m_packed.push_back(static_cast<BYTE>(v >> 8));
        };
        put32(40);
        put32(kWidth);
        put32(kHeight);
        put16(1);
        put16(24);
        put32(0);
        put32(static_cast<unsigned long>(stride * kHeight));
        put32(3780);
        put32(3780);
        put32(0);
        put32(0);
        for (int row = kHeight - 1; row >= 0; --row)
        {
            std::vector<BYTE> line(stride, 0);
            for (int x = 0; x < kWidth; ++x)
            {
                const int image = x / 18;
                const int ix = x % 18;
                COLORREF colour = RGB(255, 0, 255);
                if (ix >= 2 && ix <= 15 && row >= 1 && row <= 14)
                {
                    const bool frame = ix == 2 || ix == 15 || row == 1 || row == 14;
                    colour =
                        frame ? RGB(40, 40, 40)
                              : RGB((image * 70) % 256, (image * 130 + 60) % 256, (image * 40 + 120) % 256);
                }
                line[static_cast<std::size_t>(x) * 3] = GetBValue(colour);
                line[static_cast<std::size_t>(x) * 3 + 1] = GetGValue(colour);
                line[static_cast<std::size_t>(x) * 3 + 2] = GetRValue(colour);
            }
            m_packed.insert(m_packed.end(), line.begin(), line.end());
        }
        SetBitmapResourceLoader([this](LPCTSTR name, UINT id, std::vector<BYTE>& packed) -> BOOL {
            if (name || id != m_id)
                return m_previous ? m_previous(name, id, packed) : FALSE;
            packed = m_packed;
            return TRUE;
        });
    }
    ~KindBitmap() { SetBitmapResourceLoader(m_previous); }
    KindBitmap(const KindBitmap&) = delete;
    KindBitmap& operator=(const KindBitmap&) = delete;

private:
    UINT m_id;
    BitmapResourceLoader m_previous;
    std::vector<BYTE> m_packed;
};

// Keeps a picture of a window where KORVO_SCREENSHOT_DIR says, and writes it into the test's
// folder; the path of the latter.
inline std::string SavePicture(HWND hwnd, const std::string& name)
{
    const std::string path = NewTestFolder() + "/" + name;
    SaveWindowToPng(hwnd, SystemPath(path));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(hwnd, SystemPath(std::string(keep) + "/" + name));
    return path;
}

// The centre of an item of the tree page, in its client coordinates.
inline POINT CentreOf(CTreeCtrl& tree, HTREEITEM item)
{
    CRect rect;
    tree.GetItemRect(item, &rect, TRUE);
    return rect.CenterPoint();
}
} // namespace korvo::test
