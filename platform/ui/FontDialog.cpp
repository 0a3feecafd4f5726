// CFontDialog over the toolkit's font dialog.
#include "platform/ui/FontDialog.h"

#include "platform/ui/DC.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/FontMapping.h"
#include "platform/ui/qt/ToolkitDialog.h"
#include "platform/ui/qt/UiLoop.h"

#include <QFontDialog>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
// Runs a modal font choice and carries its result between a LOGFONT, a CHARFORMAT and the
// toolkit's font. The constructors fill m_lf and m_cf; DoModal packs them into a request, gives it
// to the installed hook or, without one on the UI thread of a real screen, to RunToolkit, and
// unpacks the answer. The getters read what DoModal left there, so the size has a meaning after
// IDOK. One hook serves the whole process and is read and set under g_hookMutex.
std::mutex g_hookMutex;
FontDialogHook g_hook;

// Returns a copy, so the hook runs after the lock is released and may itself call
// SetFontDialogHook without a deadlock.
FontDialogHook CurrentHook()
{
    std::lock_guard lock(g_hookMutex);
    return g_hook;
}

int ScreenDpi()
{
    CDC screen;
    const int dpi = screen.CreateCompatibleDC(nullptr) ? screen.GetDeviceCaps(LOGPIXELSY) : 96;
    return dpi > 0 ? dpi : 96;
}

// A LOGFONT's size in points: a negative height is the character height in pixels.
double PointsOf(const LOGFONT& logFont)
{
    const int height = logFont.lfHeight;
    if (height == 0)
        return 10;
    // At 96 dots an inch, -13 gives 13 * 72 / 96 = 9.75 points. A positive height is a cell
    // height, which includes the leading, so 0.85 estimates the character part.
    const double pixels = height < 0 ? -height : height * 0.85;
    return pixels * 72.0 / ScreenDpi();
}

BOOL RunToolkit(FontDialogRequest& request)
{
    using namespace korvo::ui;
    QFont initial(MapFontFamily(request.initial));
    initial.setPointSizeF(std::max(1.0, PointsOf(request.initial)));
    // Weight 0 means no preference in a LOGFONT and becomes 400; the clamp holds other values in
    // the toolkit's range of 1 to 1000.
    initial.setWeight(static_cast<QFont::Weight>(
        std::clamp<int>(request.initial.lfWeight ? request.initial.lfWeight : 400, 1, 1000)));
    initial.setItalic(request.initial.lfItalic != 0);
    initial.setUnderline(request.initial.lfUnderline != 0);
    initial.setStrikeOut(request.initial.lfStrikeOut != 0);
    QFontDialog dialog(initial, WidgetOfWindow(request.owner));
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (request.flags & CF_FIXEDPITCHONLY)
        options |= QFontDialog::MonospacedFonts;
    if (request.flags & CF_SCALABLEONLY)
        options |= QFontDialog::ScalableFonts;
    dialog.setOptions(options);
    bool done = false;
    // finished comes for OK and for cancel alike, so the loop below ends either way; the result is
    // then read from the dialog.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&done] { done = true; });
    RunToolkitDialog(&dialog, request.owner, MSGF_DIALOGBOX, [&done] { return done; });
    if (dialog.result() != QDialog::Accepted)
        return FALSE;
    const QFont font = dialog.selectedFont();
    // Starting from the initial font keeps the fields that are not set below, such as the
    // character set.
    LOGFONT chosen = request.initial;
    const QByteArray face = font.family().toUtf8();
    // The strict comparison leaves room for the final zero. A longer name keeps the initial face
    // instead of being cut to a name that may not exist.
    if (face.size() < LF_FACESIZE)
    {
        std::memset(chosen.lfFaceName, 0, sizeof chosen.lfFaceName);
        std::memcpy(chosen.lfFaceName, face.constData(), static_cast<std::size_t>(face.size()));
    }
    // The inverse of PointsOf: 9.75 points at 96 dots an inch give -13 again.
    chosen.lfHeight = -static_cast<LONG>(std::lround(font.pointSizeF() * ScreenDpi() / 72.0));
    chosen.lfWidth = 0;
    chosen.lfWeight = font.weight();
    chosen.lfItalic = font.italic() ? 1 : 0;
    chosen.lfUnderline = font.underline() ? 1 : 0;
    chosen.lfStrikeOut = font.strikeOut() ? 1 : 0;
    request.chosen = chosen;
    return TRUE;
}
} // namespace

void SetFontDialogHook(FontDialogHook hook)
{
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

CFontDialog::CFontDialog(LPLOGFONT initial, DWORD flags, CDC* printer, CWnd* parent) : CCommonDialog(parent)
{
    m_cf.lStructSize = sizeof m_cf;
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = flags;
    m_cf.hDC = printer ? printer->GetSafeHdc() : nullptr;
    if (initial)
    {
        // The caller's LOGFONT is copied. DoModal writes back through m_cf.lpLogFont, which points
        // at m_lf unless the caller changes it.
        m_lf = *initial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
    else
    {
        m_lf.lfHeight = -13;
        m_lf.lfWeight = FW_NORMAL;
        std::strcpy(m_lf.lfFaceName, "MS Sans Serif");
    }
}

// Delegates with no LOGFONT so that m_lf starts from the defaults; face, size and colour are then
// replaced where dwMask marks them valid. 200 twips become -13 pixels (200 * 96 / 1440 = 13.3).
CFontDialog::CFontDialog(const CHARFORMAT& format, DWORD flags, CDC* printer, CWnd* parent)
    : CFontDialog(static_cast<LPLOGFONT>(nullptr), flags, printer, parent)
{
    if (format.dwMask & CFM_FACE)
    {
        std::memcpy(m_lf.lfFaceName, format.szFaceName, LF_FACESIZE);
        m_lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    }
    m_lf.lfPitchAndFamily = format.bPitchAndFamily;
    m_lf.lfCharSet = format.bCharSet;
    // Twips to the screen's character height (96 pixels an inch).
    if ((format.dwMask & CFM_SIZE) && format.yHeight > 0)
        m_lf.lfHeight = -static_cast<LONG>(std::lround(format.yHeight * 96.0 / 1440.0));
    m_lf.lfWeight = (format.dwMask & CFM_BOLD) && (format.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    m_lf.lfItalic = (format.dwMask & CFM_ITALIC) && (format.dwEffects & CFE_ITALIC) ? 1 : 0;
    m_lf.lfUnderline = (format.dwMask & CFM_UNDERLINE) && (format.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    m_lf.lfStrikeOut = (format.dwMask & CFM_STRIKEOUT) && (format.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    if ((format.dwMask & CFM_COLOR) && !(format.dwEffects & CFE_AUTOCOLOR))
        m_cf.rgbColors = format.crTextColor;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
}

// Call it after DoModal has returned IDOK, which sets iPointSize: 98 tenths of a point become 196
// twips. The caller's cbSize is kept across the reset.
void CFontDialog::GetCharFormat(CHARFORMAT& format) const
{
    const UINT size = format.cbSize;
    format = CHARFORMAT{};
    format.cbSize = size;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR;
    std::memcpy(format.szFaceName, m_lf.lfFaceName, LF_FACESIZE);
    format.szFaceName[LF_FACESIZE - 1] = '\0';
    // Tenths of a point are two twips each.
    format.yHeight = m_cf.iPointSize * 2;
    format.bCharSet = m_lf.lfCharSet;
    format.bPitchAndFamily = m_lf.lfPitchAndFamily;
    if (m_lf.lfWeight >= FW_BOLD)
        format.dwEffects |= CFE_BOLD;
    if (m_lf.lfItalic)
        format.dwEffects |= CFE_ITALIC;
    if (m_lf.lfUnderline)
        format.dwEffects |= CFE_UNDERLINE;
    if (m_lf.lfStrikeOut)
        format.dwEffects |= CFE_STRIKEOUT;
    format.crTextColor = m_cf.rgbColors;
}

INT_PTR CFontDialog::DoModal()
{
    FontDialogRequest request;
    request.owner = m_cf.hwndOwner ? m_cf.hwndOwner : OwnerWindow();
    request.initial = m_cf.lpLogFont ? *m_cf.lpLogFont : m_lf;
    request.colour = m_cf.rgbColors;
    request.flags = m_cf.Flags;
    // Prefilled, so a hook that answers TRUE without touching a field returns the initial value.
    // RunToolkit leaves the colour this way.
    request.chosen = request.initial;
    request.chosenColour = request.colour;
    BOOL answered = FALSE;
    if (const FontDialogHook hook = CurrentHook())
        answered = hook(request);
    else if (!korvo::ui::IsUiThread() || korvo::ui::OffscreenPlatform())
        std::fprintf(stderr, "no one to answer the font dialog; cancelled\n");
    else
        answered = RunToolkit(request);
    if (!answered)
        return IDCANCEL;
    m_lf = request.chosen;
    if (m_cf.lpLogFont && m_cf.lpLogFont != &m_lf)
        *m_cf.lpLogFont = m_lf;
    m_cf.rgbColors = request.chosenColour;
    // Taken from the chosen height, so -13 at 96 dots an inch is 9.75 points and is stored as 98.
    m_cf.iPointSize = static_cast<INT>(std::lround(PointsOf(m_lf) * 10));
    return IDOK;
}

void CFontDialog::GetCurrentFont(LPLOGFONT logFont) const
{
    if (logFont)
        *logFont = m_lf;
}

CString CFontDialog::GetFaceName() const
{
    // The extra byte ends the string even when the name fills all of lfFaceName.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, m_lf.lfFaceName, LF_FACESIZE);
    return face;
}

CString CFontDialog::GetStyleName() const
{
    if (IsBold() && IsItalic())
        return "Bold Italic";
    if (IsBold())
        return "Bold";
    return IsItalic() ? "Italic" : "Regular";
}

int CFontDialog::GetSize() const
{
    return m_cf.iPointSize;
}

COLORREF CFontDialog::GetColor() const
{
    return m_cf.rgbColors;
}

int CFontDialog::GetWeight() const
{
    return m_lf.lfWeight;
}

BOOL CFontDialog::IsStrikeOut() const
{
    return m_lf.lfStrikeOut ? TRUE : FALSE;
}

BOOL CFontDialog::IsUnderline() const
{
    return m_lf.lfUnderline ? TRUE : FALSE;
}

BOOL CFontDialog::IsBold() const
{
    return m_lf.lfWeight >= 600 ? TRUE : FALSE;
}

BOOL CFontDialog::IsItalic() const
{
    return m_lf.lfItalic ? TRUE : FALSE;
}
