// What the tests of the graphic objects' dialogs share: the objects' application and document
// with the English resources the dialogs are built from, the common dialogs answered without a
// user, and the ways a test reaches into a running dialog (its preview pane, its state arrows)
// or runs one through an object's own EditProperties.
#pragma once

#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/Paint.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <functional>

namespace korvo::test
{
class ObjectDialogTest : public testing::Test
{
protected:
    // A hook left behind would answer the common dialogs of every later test.
    void TearDown() override
    {
        SetColorDialogHook({});
        SetFileDialogHook({});
        SetFontDialogHook({});
    }
    RecordingDocument document;
    ObjectApplication application{&document};
    EnglishResources resources;
};

// The colour dialog, when a dialog opens it, picks RGB(10, 20, 30).
class ColourPickingDialogTest : public ObjectDialogTest
{
protected:
    void SetUp() override
    {
        SetColorDialogHook([](ColorDialogRequest& request) {
            request.chosen = RGB(10, 20, 30);
            return TRUE;
        });
    }
};

// The preview pane's pixel at (x, y).
inline COLORREF PanePixel(CWnd& dialog, int x, int y)
{
    CClientDC dc(dialog.GetDlgItem(IDC_PREVIEW));
    return dc.GetPixel(x, y);
}

// A mouse click on the upper or lower arrow of the state up-down control.
inline void ClickArrow(CWnd& dialog, bool up)
{
    HWND spin = ::GetDlgItem(dialog.m_hWnd, IDC_STATE_SPIN);
    RECT arrows;
    ::GetClientRect(spin, &arrows);
    SimulateClick(spin, POINT{arrows.right / 2, up ? 2 : arrows.bottom - 2});
}

// The state up-down control's arrow as the control reports it, without a mouse.
inline void StepStateSpin(CWnd& dialog, int delta)
{
    NMUPDOWN step{};
    step.hdr.hwndFrom = ::GetDlgItem(dialog.m_hWnd, IDC_STATE_SPIN);
    step.hdr.idFrom = IDC_STATE_SPIN;
    step.hdr.code = UDN_DELTAPOS;
    step.iDelta = delta;
    ::SendMessage(dialog.m_hWnd, WM_NOTIFY, IDC_STATE_SPIN, reinterpret_cast<LPARAM>(&step));
}

// Edits the object through its own EditProperties: `steps` run in the dialog, which then ends
// with `end`; EditProperties' result.
template <class Object>
int Edit(Object& object, int mode, const std::function<void(CWnd&)>& steps, int end = IDOK)
{
    DialogSteps modal;
    modal.Add([&] {
        CWnd* shown = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(shown, nullptr);
        steps(*shown);
        Click(*shown, end);
    });
    const int result = object.EditProperties(nullptr, mode);
    EXPECT_TRUE(modal.Done());
    return result;
}
} // namespace korvo::test
