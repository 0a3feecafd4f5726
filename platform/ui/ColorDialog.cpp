// CColorDialog over the toolkit's colour dialog.
#include "platform/ui/ColorDialog.h"

#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/GdiData.h"
#include "platform/ui/qt/ToolkitDialog.h"
#include "platform/ui/qt/UiLoop.h"

#include <QColorDialog>

#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_hookMutex;
ColorDialogHook g_hook;

// Returns a copy, so DoModal calls the hook with the mutex released; a hook may then call
// SetColorDialogHook itself without a deadlock.
ColorDialogHook CurrentHook()
{
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

BOOL RunToolkit(ColorDialogRequest& request, COLORREF* custom)
{
    using namespace korvo::ui;
    // The toolkit keeps custom colours outside the dialog object, so they are loaded before it is
    // made. A non-null custom must point to 16 entries; null skips both loops.
    for (int i = 0; custom && i < 16; ++i)
        QColorDialog::setCustomColor(i, QColor::fromRgb(ToPixel(custom[i])));
    QColorDialog dialog(QColor::fromRgb(ToPixel(request.initial)), WidgetOfWindow(request.owner));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    bool done = false;
    // The finished signal comes on acceptance and rejection alike, so either one ends the wait in
    // RunToolkitDialog.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] { done = true; });
    RunToolkitDialog(&dialog, request.owner, MSGF_DIALOGBOX, [&done] { return done; });
    // Copied back before the result is tested, so custom colours edited in a cancelled dialog are
    // kept too.
    for (int i = 0; custom && i < 16; ++i)
        custom[i] = ToColorRef(QColorDialog::customColor(i).rgb());
    if (dialog.result() != QDialog::Accepted)
        return FALSE;
    request.chosen = ToColorRef(dialog.selectedColor().rgb());
    return TRUE;
}
} // namespace

void SetColorDialogHook(ColorDialogHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : CCommonDialog(parent)
{
    m_cc.lStructSize = sizeof m_cc;
    m_cc.rgbResult = initial;
    // A zero initial needs no flag, because DoModal starts from 0 (black) without it.
    m_cc.Flags = flags | (initial != 0 ? CC_RGBINIT : 0);
    m_cc.lpCustColors = GetSavedCustomColors();
}

// One static array serves the whole process. The constructor puts its address in lpCustColors, so
// edits made in one dialog show up in the next.
COLORREF* CColorDialog::GetSavedCustomColors()
{
    static COLORREF colours[16] = {
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
        RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return colours;
}

INT_PTR CColorDialog::DoModal()
{
    ColorDialogRequest request;
    request.owner = m_cc.hwndOwner ? m_cc.hwndOwner : OwnerWindow();
    // Only the three colour bytes are kept: 0x02FF8000 becomes 0x00FF8000.
    request.initial = (m_cc.Flags & CC_RGBINIT) ? m_cc.rgbResult & 0x00FFFFFF : 0;
    request.flags = m_cc.Flags;
    // A hook that accepts without setting chosen thereby returns the initial colour.
    request.chosen = request.initial;
    BOOL answered = FALSE;
    // An installed hook answers first, on whatever thread this is. Without one, a thread other
    // than the user interface's, or an offscreen platform, gets a cancel instead of waiting for an
    // answer.
    if (const ColorDialogHook hook = CurrentHook())
        answered = hook(request);
    else if (!korvo::ui::IsUiThread() || korvo::ui::OffscreenPlatform())
        std::fprintf(stderr, "no one to answer the colour dialog; cancelled\n");
    else
        answered = RunToolkit(request, m_cc.lpCustColors);
    // rgbResult is left alone on cancel, so GetColor still returns what it held before.
    if (!answered)
        return IDCANCEL;
    m_cc.rgbResult = request.chosen & 0x00FFFFFF;
    return IDOK;
}
