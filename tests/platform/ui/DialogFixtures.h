// What the dialog and control tests share: dialog templates built in code, the English
// language library as the current resource module, steps that run each time a modal loop is
// about to wait (the tests' hands while a dialog is open), input to a control's widget through
// the toolkit's test functions, and a recorder that answers message boxes.
#pragma once

#include "platform/ui/CommCtrl.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/res/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include "platform/base/DynamicLibrary.h"

#include <QApplication>
#include <QTest>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace korvo::test
{
// A dialog template in "MS Sans Serif" 8, as the resource scripts write them.
inline DialogTemplate MakeDialogTemplate(SHORT cx, SHORT cy, const char* caption,
                                         DWORD style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)
{
    DialogTemplate t;
    t.style = style | DS_SETFONT;
    t.cx = cx;
    t.cy = cy;
    t.caption = caption;
    t.pointSize = 8;
    t.faceName = "MS Sans Serif";
    return t;
}

inline void AddItem(DialogTemplate& t, const char* className, const char* text, DWORD id, DWORD style,
                    SHORT x, SHORT y, SHORT cx, SHORT cy)
{
    DialogItemTemplate item;
    item.className = className;
    item.text = ResourceKey::FromName(text);
    item.id = id;
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    t.items.push_back(item);
}

// The English language library as the current resource module while the object lives.
class EnglishResources
{
public:
    EnglishResources() : m_module(LoadLibrary("KorvoENG.DLL")), m_previous(AfxGetResourceHandle())
    {
        if (m_module)
            AfxSetResourceHandle(m_module);
    }
    ~EnglishResources()
    {
        AfxSetResourceHandle(m_previous);
        if (m_module)
            FreeLibrary(m_module);
    }
    EnglishResources(const EnglishResources&) = delete;
    EnglishResources& operator=(const EnglishResources&) = delete;
    HMODULE Module() const { return m_module; }

private:
    HMODULE m_module;
    HINSTANCE m_previous;
};

// Steps run one at a time, each when a loop is about to wait for input (a modal dialog is
// then up and idle). A step that leaves the dialog open lets the next step run at the next
// wait; when the steps run out, the last resort ends every loop (so a failing test never hangs).
class IdleSteps
{
public:
    IdleSteps()
    {
        SetMessageLoopBlockHook([this] { RunNext(); });
    }
    ~IdleSteps() { SetMessageLoopBlockHook({}); }
    IdleSteps(const IdleSteps&) = delete;
    IdleSteps& operator=(const IdleSteps&) = delete;

    void Add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    int Ran() const { return m_ran; }
    // What ends a dialog whose steps ran out (Escape to the focus, or the window's close).
    std::function<void()> fallback;

private:
    void RunNext()
    {
        if (m_running)
            return;
        m_running = true;
        if (!m_steps.empty())
        {
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            ++m_ran;
            step();
        }
        else
        {
            ++m_overruns;
            if (fallback)
                fallback();
            // A loop that would wait forever ends: quit wakes and ends every loop.
            if (m_overruns > 3)
                ::PostQuitMessage(99);
        }
        m_running = false;
    }

    std::deque<std::function<void()>> m_steps;
    int m_ran = 0;
    int m_overruns = 0;
    bool m_running = false;
};

// The toolkit widget that shows a control.
inline QWidget* InnerOf(HWND control)
{
    korvo::ui::ControlState* state = korvo::ui::FindControl(control);
    return state ? state->Inner() : nullptr;
}

// A left click in the middle of a control's widget.
inline void ClickControl(HWND control)
{
    if (QWidget* inner = InnerOf(control))
        QTest::mouseClick(inner, Qt::LeftButton, Qt::NoModifier, inner->rect().center());
}

// A double click as the mouse makes it: a click, then the second press that is a double click.
inline void DoubleClick(QWidget* widget, QPoint where)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, where);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, where);
}

// The widget that takes a control's keys: its focus proxy chain's end (an editable combo's
// line edit), else the hosted widget.
inline QWidget* KeyTargetOf(HWND control)
{
    QWidget* inner = InnerOf(control);
    if (!inner)
    {
        const korvo::ui::WindowRecord* record = korvo::ui::FindWindowRecord(control);
        return record ? static_cast<QWidget*>(record->widget.data()) : nullptr;
    }
    while (inner->focusProxy())
        inner = inner->focusProxy();
    return inner;
}

// A key pressed where the focus is (the window that has it, else the given one).
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, HWND where = nullptr)
{
    const HWND focus = ::GetFocus() ? ::GetFocus() : where;
    if (QWidget* target = KeyTargetOf(focus))
        QTest::keyClick(target, key, modifiers);
}

inline void TypeText(const char* text, HWND where = nullptr)
{
    const HWND focus = ::GetFocus() ? ::GetFocus() : where;
    if (QWidget* target = KeyTargetOf(focus))
        QTest::keyClicks(target, QString::fromUtf8(text));
}

// Answers every message box with `answer` and keeps what they would have shown.
class MessageBoxRecorder
{
public:
    explicit MessageBoxRecorder(int answer = IDOK) : m_answer(answer)
    {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            requests.push_back(request);
            return m_answer;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHook({}); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
    void Answer(int answer) { m_answer = answer; }

    std::vector<MessageBoxRequest> requests;

private:
    int m_answer;
};

// A visible top-level window that keeps what its controls tell it: WM_COMMAND notifications
// (id, code), WM_NOTIFY (id, code; `answer` gives the result), WM_HSCROLL/WM_VSCROLL (code,
// position).
class CNotifyLog : public CWnd
{
public:
    struct Entry
    {
        UINT message;
        UINT id;
        UINT code;
        int position = 0;
    };
    std::vector<Entry> entries;
    std::function<LRESULT(NMHDR* header)> answer;
    std::function<void(NMHDR* header)> seeNotify;

    // Shown, and on the screen before the test's input arrives.
    BOOL Make(int width = 400, int height = 300)
    {
        if (!CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr))
            return FALSE;
        AfxPumpWaitingMessages();
        return TRUE;
    }

    // The codes of one message kind, in order.
    std::vector<UINT> Codes(UINT message, UINT id = 0) const
    {
        std::vector<UINT> codes;
        for (const Entry& e : entries)
        {
            if (e.message == message && (id == 0 || e.id == id))
                codes.push_back(e.code);
        }
        return codes;
    }
    int Count(UINT message, UINT code) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.message == message && e.code == code ? 1 : 0;
        return n;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_COMMAND:
            if (lParam)
                entries.push_back({WM_COMMAND, LOWORD(wParam), HIWORD(wParam)});
            break;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            entries.push_back({WM_NOTIFY, static_cast<UINT>(header->idFrom), header->code});
            if (seeNotify)
                seeNotify(header);
            // The window's own maps and the reflection to the control run as for any window.
            const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
            return answer ? answer(header) : result;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            entries.push_back({message, static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(lParam))),
                               LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))});
            return 0;
        default:
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

inline CString WindowText(HWND hwnd)
{
    char buffer[1024] = {};
    ::GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

inline RECT WindowRectIn(HWND hwnd, HWND parent)
{
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}
} // namespace korvo::test
