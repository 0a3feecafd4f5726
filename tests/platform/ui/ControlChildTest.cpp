// A window made as a child of a control (a small button inside an edit field) shows above
// the control's own face, as a child shows over its parent's client area.
#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace control_child_test
{
// An edit that draws its owner-drawn child button blue.
class CFieldWithButton : public CEdit
{
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_DRAWITEM)
        {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            CDC::FromHandle(item->hDC)->FillSolidRect(&item->rcItem, RGB(0, 0, 255));
            return TRUE;
        }
        return CEdit::WindowProc(message, wParam, lParam);
    }
};

TEST(ControlChildTest, AChildOfAnEditShowsAboveTheEditsText)
{
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CFieldWithButton field;
    ASSERT_TRUE(field.CreateEx(0, "Edit", "2.3.2005", WS_CHILD | WS_VISIBLE | WS_BORDER,
                               CRect(10, 10, 150, 34), &parent, 101));
    CButton button;
    ASSERT_TRUE(
        button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(110, 2, 136, 20), &field, 1999));
    AfxPumpWaitingMessages();
    const std::string path = korvo::test::NewTestFolder() + "/field.png";
    ASSERT_TRUE(SaveWindowToPng(parent.m_hWnd, SystemPath(path)));
    const QImage picture(QString::fromStdString(path));
    CRect place;
    button.GetWindowRect(&place);
    parent.ScreenToClient(&place);
    EXPECT_EQ(picture.pixel(place.CenterPoint().x, place.CenterPoint().y) & 0xFFFFFF, 0x0000FFu);
    button.DestroyWindow();
    field.DestroyWindow();
    parent.DestroyWindow();
}
} // namespace control_child_test
