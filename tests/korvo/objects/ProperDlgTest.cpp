// The property dialog base: the title from the object's class, OK disabled while the project
// may not be changed (Enter too), the edit field with the focus taken before OK, the preview
// pane painted light grey and then the working copy, the same picture after a change and
// after the pane was uncovered, and the plain preview's clone.
#include "korvo/objects/ProperDlg.h"

#include "korvo/objects/KisRect.h"
#include "lang/ids/Objects.h"

#include "platform/ui/DC.h"
#include "platform/ui/Paint.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvo::test;

namespace
{
// An object that fills the middle of its rectangle (a quarter inset on each side) with its
// colour, and counts its clones and drawings.
class CPreviewObject : public CKisRect
{
public:
    CKisRect* Clone() const override
    {
        ++clones;
        auto* copy = new CPreviewObject;
        copy->colour = colour;
        copy->draws = draws;
        copy->lastRect = lastRect;
        return copy;
    }
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override
    {
        ++*draws;
        *lastRect = m_rect;
        *lastOrigin = *origin;
        EXPECT_EQ(scroll, nullptr);
        EXPECT_EQ(zoom, 0.0f);
        RECT inner = m_rect;
        const LONG dx = (inner.right - inner.left) / 4;
        const LONG dy = (inner.bottom - inner.top) / 4;
        ::InflateRect(&inner, -dx, -dy);
        dc->FillSolidRect(&inner, colour);
    }
    COLORREF colour = RGB(0, 0, 255);
    std::shared_ptr<int> draws = std::make_shared<int>(0);
    std::shared_ptr<RECT> lastRect = std::make_shared<RECT>();
    std::shared_ptr<POINT> lastOrigin = std::make_shared<POINT>();
    static inline int clones = 0;
};

// A dialog over the two-state button's template that edits nothing of its own.
class CTestProperDlg : public CProperDlg
{
public:
    CTestProperDlg(UINT titleId, CPreviewObject* object)
        : CProperDlg(IDD_TWO_STATE_BUTTON, nullptr, 0, titleId), m_object(object)
    {}
    void UpdateControls() override { ++updates; }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (id == IDOK && code == BN_CLICKED)
            EndWithOk();
        else if (id == IDCANCEL && code == BN_CLICKED)
            EndWithCancel();
        else if (id == IDC_CAPTION && code == EN_KILLFOCUS)
            GetDlgItemText(IDC_CAPTION, committed);
        else
            return CProperDlg::OnCommand(wParam, lParam);
        return TRUE;
    }
    int updates = 0;
    CString committed;

protected:
    CKisRect* GetWorkingCopy() override { return m_object; }

private:
    CPreviewObject* m_object;
};

class ProperDlgTest : public ObjectDialogTest
{};

// Every pixel of the preview pane: the rest of the dialog holds a blinking caret.
std::vector<COLORREF> PanePixels(CWnd& dialog)
{
    CWnd* pane = dialog.GetDlgItem(IDC_PREVIEW);
    CRect area;
    pane->GetClientRect(&area);
    CClientDC dc(pane);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x)
            pixels.push_back(dc.GetPixel(x, y));
    return pixels;
}
} // namespace

TEST_F(ProperDlgTest, TheTitleNamesTheObjectsClassOrKeepsTheResourceTitle)
{
    for (const UINT titleId : {0u, 2030u})
    {
        CPreviewObject object;
        CTestProperDlg dialog(titleId, &object);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            CString title;
            dialog.GetWindowText(title);
            EXPECT_EQ(title, titleId ? "Horizontal bar Properties" : "Two-State Button");
            EXPECT_EQ(dialog.updates, 1);
            EXPECT_TRUE(IsItemEnabled(dialog, IDOK));
            Click(dialog, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), 1);
    }
}

TEST_F(ProperDlgTest, AProjectThatMayNotChangeDisablesOkAlsoForEnter)
{
    document.changeAllowed = FALSE;
    CPreviewObject object;
    CTestProperDlg dialog(2018, &object);
    DialogSteps steps(&dialog);
    bool stillOpen = false;
    steps.Add([&] {
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        // Enter sends OK's command even to a disabled button: it ends nothing.
        Click(dialog, IDOK);
        stillOpen = ::IsWindowVisible(dialog.m_hWnd) != FALSE;
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(stillOpen);
}

TEST_F(ProperDlgTest, OkTakesTheEditFieldThatHasTheFocusFirst)
{
    CPreviewObject object;
    CTestProperDlg dialog(0, &object);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        HWND caption = ::GetDlgItem(dialog.m_hWnd, IDC_CAPTION);
        ::SetFocus(caption);
        dialog.committed.Empty();
        ::SetWindowText(caption, "typed, then Enter");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.committed, "typed, then Enter");
}

TEST_F(ProperDlgTest, ThePaneShowsTheWorkingCopyAfterAChangeAndWhenUncovered)
{
    CPreviewObject object;
    CTestProperDlg dialog(0, &object);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        RECT pane;
        dialog.GetDlgItem(IDC_PREVIEW)->GetClientRect(&pane);
        const int cx = pane.right / 2;
        const int cy = pane.bottom / 2;
        // Light grey around what the object draws, the object in the middle, given the pane's
        // rectangle at origin (0, 0) as a clone of the working copy.
        EXPECT_EQ(PanePixel(dialog, 2, 2), RGB(192, 192, 192));
        EXPECT_EQ(PanePixel(dialog, cx, cy), RGB(0, 0, 255));
        EXPECT_EQ(object.lastRect->right - object.lastRect->left, pane.right);
        EXPECT_EQ(object.lastRect->bottom - object.lastRect->top, pane.bottom);
        EXPECT_EQ(object.lastOrigin->x, 0);
        EXPECT_EQ(object.m_rect.right, 20); // the working copy itself keeps its rectangle

        // A change painted by the dialog.
        object.colour = RGB(255, 0, 0);
        const int before = *object.draws;
        dialog.PaintPreview();
        EXPECT_GT(*object.draws, before);
        EXPECT_EQ(PanePixel(dialog, cx, cy), RGB(255, 0, 0));
        EXPECT_EQ(PanePixel(dialog, 2, 2), RGB(192, 192, 192));
        SaveScreenshot(dialog.m_hWnd, "preview_after_change.png");
        const std::vector<COLORREF> first = PanePixels(dialog);

        // Covered and uncovered: the pane paints the same picture itself.
        {
            CWnd* paneWindow = dialog.GetDlgItem(IDC_PREVIEW);
            CClientDC dc(paneWindow);
            dc.FillSolidRect(&pane, RGB(0, 0, 0));
        }
        EXPECT_EQ(PanePixel(dialog, cx, cy), RGB(0, 0, 0));
        const int beforePaint = *object.draws;
        dialog.GetDlgItem(IDC_PREVIEW)->Invalidate();
        AfxPumpWaitingMessages();
        EXPECT_EQ(*object.draws, beforePaint + 1);
        EXPECT_EQ(PanePixel(dialog, cx, cy), RGB(255, 0, 0));
        EXPECT_EQ(PanePixel(dialog, 2, 2), RGB(192, 192, 192));
        SaveScreenshot(dialog.m_hWnd, "preview_uncovered.png");
        EXPECT_EQ(first, PanePixels(dialog));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
}
