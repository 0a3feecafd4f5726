// What the station sheet's page tests do as the user: type into an edit field and leave it,
// click a button, read a control's text.
#pragma once

#include "lang/ids/Engineering.h"

#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo::test
{
// Types into an edit and leaves it, as the user does; `mustBeEnabled` fails the test on a
// disabled edit first.
inline void TypeIntoPage(CWnd* page, int id, const char* text, bool mustBeEnabled = false)
{
    CWnd* edit = page->GetDlgItem(id);
    ASSERT_NE(edit, nullptr) << id;
    if (mustBeEnabled)
    {
        ASSERT_TRUE(edit->IsWindowEnabled()) << id;
    }
    edit->SetFocus();
    edit->SetWindowText(text);
    page->GetDlgItem(IDC_PAGE_OBJECT_NAME)->SetFocus();
    AfxPumpWaitingMessages();
}

// Clicks the middle of an enabled button.
inline void ClickOnPage(CWnd* page, int id)
{
    CWnd* button = page->GetDlgItem(id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->IsWindowEnabled()) << id;
    CRect rect;
    button->GetClientRect(&rect);
    ASSERT_TRUE(SimulateClick(button->m_hWnd, CPoint(rect.Width() / 2, rect.Height() / 2)));
    AfxPumpWaitingMessages();
}

inline std::string PageText(CWnd* page, int id)
{
    CString text;
    page->GetDlgItemText(id, text);
    return text.GetString();
}
} // namespace korvo::test
