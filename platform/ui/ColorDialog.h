// CColorDialog: choosing a colour, with the sixteen custom colours kept for the process.
#pragma once

#include "platform/ui/CommonDialog.h"

#include <functional>

// CC_RGBINIT decides whether DoModal starts from rgbResult or from 0; the complete flags value is
// handed to the hook.
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002;
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct CHOOSECOLOR
{
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    // Null or 16 entries, not owned; the toolkit dialog both reads and writes them.
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
};

// DoModal fills in every field before calling the hook, and reads chosen back only if the hook
// returns nonzero.
struct ColorDialogRequest
{
    HWND owner = nullptr;
    COLORREF initial = 0;
    DWORD flags = 0;
    COLORREF chosen = 0;
};
// FALSE cancels.
using ColorDialogHook = std::function<BOOL(ColorDialogRequest& request)>;
void SetColorDialogHook(ColorDialogHook hook);

class CColorDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF colour) { m_cc.rgbResult = colour; }
    // The sixteen custom colours of the process.
    static COLORREF* GetSavedCustomColors();

    // Public, so a caller can change the owner, flags or custom colours between construction and
    // DoModal.
    CHOOSECOLOR m_cc{};
};
