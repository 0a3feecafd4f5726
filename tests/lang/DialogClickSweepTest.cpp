// A click of the mouse as the display server delivers it, on every check box and radio button
// of every dialog and property page of the three language libraries (the main program's, the
// report generator's and the library manager's). The server gives a press to the top-most of
// its own windows under the pointer; the toolkit then finds the widget inside that window, and
// only there do the controls that let clicks through (group boxes, labels) step aside. So the
// clicks go to the window the server would pick, not straight to a control's widget, and each
// dialog first owns a window of its own for a moment, as a dialog does that opens a message box
// or another dialog.
#include "platform/ui/PropertySheet.h"
#include "platform/ui/WindowClass.h"

#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/ResourceIds.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace korvo::test;

namespace dialog_click_sweep_test
{
// What the controls of the dialog being swept said.
std::vector<std::pair<HWND, WORD>> g_commands;

void NoteCommand(WPARAM wParam, LPARAM lParam)
{
    g_commands.emplace_back(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
}

class CSweptDialog : public CDialog
{
protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        NoteCommand(wParam, lParam);
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnOK() override {}
    void OnCancel() override {}
};

class CSweptPage : public CPropertyPage
{
public:
    explicit CSweptPage(const DialogTemplate& t) { InitModalIndirect(t); }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        NoteCommand(wParam, lParam);
        return CPropertyPage::OnCommand(wParam, lParam);
    }
};

// The display server's windows under a point: a native child of `parent` (perhaps below alien
// widgets, which the server does not know), the top-most first, else none.
QWidget* NativeChildAt(QWidget* parent, const QPoint& global)
{
    const QObjectList& children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        auto* child = qobject_cast<QWidget*>(*it);
        if (!child || child->isWindow() || !child->isVisible())
            continue;
        if (!child->rect().contains(child->mapFromGlobal(global)))
            continue;
        if (child->internalWinId())
            return child;
        if (QWidget* deeper = NativeChildAt(child, global))
            return deeper;
    }
    return nullptr;
}

// A left click where the display server would deliver it: in the deepest native window under
// the point, at the point.
void ClickAsTheServerDoes(QWidget* topLevel, const QPoint& global)
{
    QWidget* target = topLevel;
    while (QWidget* inner = NativeChildAt(target, global))
        target = inner;
    QWindow* window = target->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(global));
}

// A dialog opened over this one for a moment (a message box, a name to enter).
void OpenAndCloseOwnedWindow(CWnd* owner)
{
    CSweptDialog owned;
    const DialogTemplate t = MakeDialogTemplate(80, 30, "Owned");
    ASSERT_TRUE(owned.CreateIndirect(t, owner));
    owned.ShowWindow(SW_SHOWNA);
    owned.DestroyWindow();
    QApplication::processEvents();
}

bool IsSwept(HWND control)
{
    char className[32] = {};
    ::GetClassName(control, className, sizeof className);
    if (CString(className).CompareNoCase(WC_BUTTON) != 0)
        return false;
    const UINT type = static_cast<UINT>(::GetWindowLong(control, GWL_STYLE)) & BS_TYPEMASK;
    const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
                     type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    return box && ::IsWindowVisible(control) && ::IsWindowEnabled(control);
}

void CollectButtons(HWND parent, std::vector<HWND>& out)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (IsSwept(child))
            out.push_back(child);
        else if (!korvo::ui::FindControl(child))
            CollectButtons(child, out);
    }
}

// Clicks each check box and radio button of a window at its centre; what did not answer is
// added to `failures`. Returns how many were clicked.
int ClickEveryButton(HWND window, const std::string& where, std::vector<std::string>& failures)
{
    std::vector<HWND> buttons;
    CollectButtons(window, buttons);
    QWidget* topLevel = korvo::ui::FindWindowRecord(window)->widget->window();
    int clicked = 0;
    for (HWND button : buttons)
    {
        const UINT type = static_cast<UINT>(::GetWindowLong(button, GWL_STYLE)) & BS_TYPEMASK;
        // A radio button that is checked already would not show the click.
        if (type == BS_AUTORADIOBUTTON)
            ::SendMessage(button, BM_SETCHECK, BST_UNCHECKED, 0);
        const LRESULT before = ::SendMessage(button, BM_GETCHECK, 0, 0);
        RECT rect{};
        ::GetWindowRect(button, &rect);
        g_commands.clear();
        ClickAsTheServerDoes(topLevel, QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
        ++clicked;
        const LRESULT after = ::SendMessage(button, BM_GETCHECK, 0, 0);
        const bool told = std::find(g_commands.begin(), g_commands.end(),
                                    std::make_pair(button, WORD(BN_CLICKED))) != g_commands.end();
        const bool automatic = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
        if (!told || (automatic && after == before))
        {
            char text[128] = {};
            ::GetWindowText(button, text, sizeof text);
            failures.push_back(where + ": control " + std::to_string(::GetDlgCtrlID(button)) + " \"" + text +
                               "\"");
        }
    }
    return clicked;
}

struct Library
{
    const char* file;
    const char* header;
};

struct SweepCount
{
    int dialogs = 0;
    int pages = 0;
    int buttons = 0;
};

void SweepLibrary(const Library& library, SweepCount& count, std::vector<std::string>& failures)
{
    const HMODULE module = LoadLibrary(library.file);
    ASSERT_NE(module, nullptr) << library.file;
    const HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    std::set<long> seen;
    for (const IdDefinition& id : ReadIds(library.header))
    {
        if (id.name.rfind("IDD_", 0) != 0 || id.isText || !seen.insert(id.number).second)
            continue;
        DialogTemplate t;
        if (!LoadDialogTemplate(module, MAKEINTRESOURCE(id.number), t))
            continue;
        const std::string where = std::string(library.file) + " " + id.name;
        SCOPED_TRACE(where);
        // Controls of the programs' own classes and a dialog class of their own are not made
        // here; the buttons are.
        t.style |= DS_NOFAILCREATE;
        t.className = "";
        if (t.style & WS_CHILD)
        {
            // A page (or a panel): inside a sheet, as the programs show them.
            CSweptPage page(t);
            CPropertySheet sheet("Sheet");
            sheet.AddPage(&page);
            if (!sheet.Create(nullptr, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE))
            {
                failures.push_back(where + ": the sheet was not made");
                continue;
            }
            OpenAndCloseOwnedWindow(&sheet);
            count.buttons += ClickEveryButton(sheet.m_hWnd, where, failures);
            ++count.pages;
            sheet.DestroyWindow();
        }
        else
        {
            t.style &= ~static_cast<DWORD>(WS_CHILD | DS_CONTROL);
            CSweptDialog dialog;
            if (!dialog.CreateIndirect(t, nullptr))
            {
                failures.push_back(where + ": the dialog was not made");
                continue;
            }
            dialog.ShowWindow(SW_SHOW);
            OpenAndCloseOwnedWindow(&dialog);
            count.buttons += ClickEveryButton(dialog.m_hWnd, where, failures);
            ++count.dialogs;
            dialog.DestroyWindow();
        }
        QApplication::processEvents();
    }
    AfxSetResourceHandle(previous);
    FreeLibrary(module);
}
} // namespace dialog_click_sweep_test

using namespace dialog_click_sweep_test;

TEST(DialogClickSweepTest, EveryCheckBoxAndRadioButtonOfEveryDialogAnswersAClickAtItsCentre)
{
    const Library libraries[] = {
        {"KorvoENG.DLL", "lang/Resource.h"},
        {"KorvoRepENG.DLL", "lang/KorvoRepResource.h"},
        {"KorvoLibENG.DLL", "lang/KorvoLibResource.h"},
    };
    SweepCount count;
    std::vector<std::string> failures;
    for (const Library& library : libraries)
        SweepLibrary(library, count, failures);
    std::printf("clicked %d check boxes and radio buttons in %d dialogs and %d pages\n", count.buttons,
                count.dialogs, count.pages);
    // Every library has dialogs with such buttons: the sweep reached them.
    EXPECT_GT(count.dialogs, 50);
    EXPECT_GT(count.pages, 20);
    EXPECT_GT(count.buttons, 300);
    std::string list;
    for (const std::string& failure : failures)
        list += failure + "\n";
    EXPECT_TRUE(failures.empty()) << failures.size() << " did not answer:\n" << list;
}
