// CFontDialog: choosing a font, in and out as a LOGFONT. The faces are the ones installed
// (the DejaVu families stand in for the system's faces); the chosen face's name, its size as
// the character height for the screen, weight, italic, underline and strike-out come back.
#pragma once

#include "platform/ui/CommonDialog.h"
#include "platform/ui/Gdi.h"

#include <functional>

class CDC;
struct CHARFORMAT;

constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_USESTYLE = 0x00000080;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_APPLY = 0x00000200;
constexpr DWORD CF_ANSIONLY = 0x00000400;
constexpr DWORD CF_SCRIPTSONLY = CF_ANSIONLY;
constexpr DWORD CF_NOVECTORFONTS = 0x00000800;
constexpr DWORD CF_NOSIMULATIONS = 0x00001000;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_WYSIWYG = 0x00008000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;
constexpr DWORD CF_TTONLY = 0x00040000;
constexpr DWORD CF_NOFACESEL = 0x00080000;
constexpr DWORD CF_NOSTYLESEL = 0x00100000;
constexpr DWORD CF_NOSIZESEL = 0x00200000;

struct CHOOSEFONT
{
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONT* lpLogFont;
    // Tenths of a point.
    INT iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPSTR lpszStyle;
    WORD nFontType;
    INT nSizeMin;
    INT nSizeMax;
};

struct FontDialogRequest
{
    HWND owner = nullptr;
    LOGFONT initial{};
    COLORREF colour = 0;
    DWORD flags = 0;
    LOGFONT chosen{};
    COLORREF chosenColour = 0;
};
// FALSE cancels.
using FontDialogHook = std::function<BOOL(FontDialogRequest& request)>;
void SetFontDialogHook(FontDialogHook hook);

class CFontDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(LPLOGFONT initial = nullptr, DWORD flags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* printer = nullptr, CWnd* parent = nullptr);

    // Over a rich edit control's character format (face, size in twips, effects, colour).
    explicit CFontDialog(const CHARFORMAT& format, DWORD flags = CF_SCREENFONTS, CDC* printer = nullptr,
                         CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    // The chosen font as a character format (face, size, bold, italic, underline, strike-out, colour).
    void GetCharFormat(CHARFORMAT& format) const;
    void GetCurrentFont(LPLOGFONT logFont) const;
    CString GetFaceName() const;
    CString GetStyleName() const;
    // Tenths of a point.
    int GetSize() const;
    COLORREF GetColor() const;
    int GetWeight() const;
    BOOL IsStrikeOut() const;
    BOOL IsUnderline() const;
    BOOL IsBold() const;
    BOOL IsItalic() const;

    CHOOSEFONT m_cf{};
    LOGFONT m_lf{};
};
