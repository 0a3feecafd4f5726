// Message boxes over the toolkit's message box, run in a modal loop of ours; the test hook;
// MessageBeep; the layer's reporter for CException::ReportError.
#include "platform/ui/MessageBox.h"

#include "platform/base/Exception.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Sound.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/ToolkitDialog.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <cstdio>
#include <mutex>
#include <vector>

namespace korvo::ui
{
namespace
{
// Puts up message boxes and sounds beeps, giving back the id of the button chosen. Small functions
// decode the type bits into buttons, icon and default. MessageBox then goes one of three ways: an
// installed hook answers, or the text goes to standard error and the default button is the result,
// or a toolkit box runs in the nested loop with its owner disabled. AfxMessageBox supplies owner
// and caption and hands on to it. Each hook has its own mutex and is copied out under it but
// called after release, so a hook may open another box or replace itself.
std::mutex g_hookMutex;
MessageBoxHook g_hook;

struct ButtonSet
{
    // In the order by which the MB_DEFBUTTON bits count them.
    std::vector<int> ids;
    int escape; // 0: Escape does nothing
};

// MB_OK has no case of its own and shares the default with unknown values, so a set has at least
// one id. Type 0x124 (MB_YESNO, question icon, second button) is masked to 4 and gives Yes and No.
ButtonSet ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{IDOK, IDCANCEL}, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, IDRETRY, IDIGNORE}, 0};
    case MB_YESNOCANCEL:
        return {{IDYES, IDNO, IDCANCEL}, IDCANCEL};
    case MB_YESNO:
        return {{IDYES, IDNO}, 0};
    case MB_RETRYCANCEL:
        return {{IDRETRY, IDCANCEL}, IDCANCEL};
    default:
        return {{IDOK}, IDOK};
    }
}

QMessageBox::StandardButton StandardButtonOf(int id)
{
    switch (id)
    {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDABORT:
        return QMessageBox::Abort;
    case IDRETRY:
        return QMessageBox::Retry;
    case IDIGNORE:
        return QMessageBox::Ignore;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

// The icons are numbers, not separate flags: MB_ICONEXCLAMATION (0x30) contains the bits of 0x10
// and 0x20, so the masked value must be compared whole.
QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

HWND TopLevelOf(HWND hwnd)
{
    // The window's own pop-up (a dialog asks over itself, not over the frame that owns it).
    return hwnd ? ::GetAncestor(hwnd, GA_ROOT) : nullptr;
}

// MB_OK is 0, so a report that asks for it looks like one without a type and also gets the
// exclamation icon. On other threads the text is printed without asking the hook.
int ReportWithBox(const char* text, UINT type)
{
    if (!IsUiThread())
    {
        std::fprintf(stderr, "%s\n", text ? text : "");
        return IDOK;
    }
    return ::AfxMessageBox(text, type ? type : MB_OK | MB_ICONEXCLAMATION);
}

// Needed for its initializer alone: the comma expression registers the reporter during static
// initialization.
const bool g_reporterInstalled = (SetErrorReporter(ReportWithBox), true);
} // namespace

bool OffscreenPlatform()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

// Falls back from the given window to the active one, then to the main window. The result can
// still be null, and then nothing is disabled.
HWND ModalOwner(HWND owner)
{
    if (!owner)
        owner = ::GetActiveWindow();
    if (!owner)
        owner = AfxGetSafeHwnd(AfxGetMainWnd());
    return TopLevelOf(owner);
}

QWidget* WidgetOfWindow(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    return record ? static_cast<QWidget*>(record->widget.data()) : nullptr;
}

void RunToolkitDialog(QWidget* dialog, HWND owner, UINT idleReason, const std::function<bool()>& finished)
{
    // An owner that is already disabled, say by an outer modal loop, is left so at the end too;
    // enabling it here would open it while that loop still runs.
    const bool disable = owner && ::IsWindowEnabled(owner);
    if (disable)
        ::EnableWindow(owner, FALSE);
    // A window inside a disabled one is disabled with it by the toolkit.
    dialog->setEnabled(true);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // The loop gets no modal window, so WM_KICKIDLE is not sent and the owner's WM_ENTERIDLE is
    // the idle notice.
    RunModalMessageLoop(nullptr, owner, idleReason, 0, [&] { return finished() ? FALSE : TRUE; });
    dialog->hide();
    if (disable && ::IsWindow(owner))
    {
        ::EnableWindow(owner, TRUE);
        ::SetActiveWindow(owner);
    }
}
} // namespace korvo::ui

using namespace korvo::ui;

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

int MessageBoxDefaultResult(UINT type)
{
    const ButtonSet set = ButtonsOf(type);
    // For 0x124 the index is 1, which is IDNO. MB_OKCANCEL with MB_DEFBUTTON3 (0x201) gives 2,
    // past the end of two ids, and falls back to the first, IDOK.
    const std::size_t index = (type & MB_DEFMASK) >> 8;
    return set.ids[index < set.ids.size() ? index : 0];
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    MessageBoxRequest request;
    request.owner = owner;
    request.text = text ? text : "";
    request.caption = caption ? caption : "Error";
    request.type = type;
    MessageBoxHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        return hook(request);
    if (!IsUiThread() || OffscreenPlatform())
    {
        std::fprintf(stderr, "%s: %s\n", request.caption.GetString(), request.text.GetString());
        return MessageBoxDefaultResult(type);
    }

    const HWND ownerWindow = ModalOwner(owner);
    const ButtonSet set = ButtonsOf(type);
    QMessageBox box(IconOf(type), ToQString(request.caption), ToQString(request.text), QMessageBox::NoButton,
                    WidgetOfWindow(ownerWindow));
    // Modality comes from RunToolkitDialog disabling the owner, not from the toolkit.
    box.setWindowModality(Qt::NonModal);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (int id : set.ids)
        buttons.emplace_back(box.addButton(StandardButtonOf(id)), id);
    const int defaultId = MessageBoxDefaultResult(type);
    for (const auto& [button, id] : buttons)
    {
        if (id == defaultId)
            box.setDefaultButton(qobject_cast<QPushButton*>(button));
        if (id == set.escape)
            box.setEscapeButton(button);
    }
    bool done = false;
    QObject::connect(&box, &QMessageBox::finished, &box, [&done] { done = true; });
    RunToolkitDialog(&box, ownerWindow, MSGF_MESSAGEBOX, [&done] { return done; });
    QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, id] : buttons)
    {
        if (button == clicked)
            return id;
    }
    // Closed without a button (the session ends): the answer that does the least.
    if (set.escape)
        return set.escape;
    // Yes/No gives IDNO and Abort/Retry/Ignore gives IDABORT.
    return std::find(set.ids.begin(), set.ids.end(), IDNO) != set.ids.end()      ? IDNO
           : std::find(set.ids.begin(), set.ids.end(), IDABORT) != set.ids.end() ? IDABORT
                                                                                 : IDCANCEL;
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId)
{
    CWnd* main = AfxGetMainWnd();
    const HWND owner = ModalOwner(::GetActiveWindow() ? ::GetActiveWindow() : AfxGetSafeHwnd(main));
    const char* name = AfxGetAppName();
    MessageBoxHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    // The hook is asked here because MessageBox has no parameter for helpId. It sees the resolved
    // top-level owner, whereas MessageBox hands its hook the owner as passed.
    if (hook)
    {
        MessageBoxRequest request;
        request.owner = owner;
        request.text = text ? text : "";
        request.caption = name ? name : "";
        request.type = type;
        request.helpId = helpId;
        return hook(request);
    }
    return ::MessageBox(owner, text, name ? name : "", type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    CString text;
    if (!text.LoadString(promptId))
        text.Format("Message %u", promptId);
    // The default of -1 makes the string's own id the help id.
    return ::AfxMessageBox(text, type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}

namespace
{
std::mutex g_beepMutex;
MessageBeepHook g_beepHook;
} // namespace

MessageBeepHook SetMessageBeepHook(MessageBeepHook hook)
{
    std::lock_guard lock(g_beepMutex);
    // After the swap the parameter holds the previous hook, which is the result.
    std::swap(g_beepHook, hook);
    return hook;
}

BOOL MessageBeep(UINT type)
{
    MessageBeepHook hook;
    {
        std::lock_guard lock(g_beepMutex);
        hook = g_beepHook;
    }
    if (hook)
    {
        hook(type);
        return TRUE;
    }
    // The desktop's sound event of the type (the sound output notes once when there is no
    // audio device); the sound output's hook hears it in tests that record every sound.
    korvo::ui::PlayBeep(type);
    return TRUE;
}
