// The variable selection dialog (the sorted names, typing that selects the first name it
// begins, OK that gives the copy of the item its first or second variable, an empty list) and
// the variable validity dialog (the identifier and period of the selected variable, "- - -"
// without one, a period taken when the field loses the focus, OK and Cancel), with pictures.
#include "korvorep/core/VariableSelectDlg.h"
#include "korvorep/core/VariableValidityDlg.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/ReportState.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/ReportItems.h"
#include "tests/support/TestSupport.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvo::test;

namespace
{
// Drives two modal dialogs from inside their own message loops and checks what they leave behind.
// Each test first registers a function through WithDialog, then calls DoModal; the function runs
// while the loop waits, works the controls by messages and ends the dialog, which lets DoModal
// return. What it saw is gathered in local variables captured by reference or checked on the spot,
// and the result is compared after the return. The registration must come before DoModal, as
// nothing else answers the dialog.
class VariableDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        std::vector<std::unique_ptr<CPMakerConf>> configured;
        const struct
        {
            const char* name;
            LONG id;
            LONG period;
        } variables[] = {
            {"Tank.Level", 11, 120}, {"Pump.Speed", 12, 60}, {"Tank.Temperature", 13, 0}, {"Flow", 14, 300}};
        for (const auto& v : variables)
        {
            auto variable = std::make_unique<CPMakerConf>();
            variable->m_strName = v.name;
            variable->m_archiveId = v.id;
            variable->m_validityPeriod = v.period;
            configured.push_back(std::move(variable));
        }
        // The configured order differs from the sorted order of the dialogs: Flow is configured
        // last, at index 3, but is listed first. Indexes into a list box and into GetConfigured()
        // are therefore not interchangeable.
        list.ReplaceConfigured(std::move(configured));
    }
    // The hook is set outside the fixture and its function refers to locals of the test body, so
    // it must not remain after the test.
    void TearDown() override { SetMessageLoopBlockHook({}); }

    // Acts once on the dialog of the template when its modal loop waits.
    void WithDialog(int control, std::function<void(CWnd&)> act)
    {
        // Shared, so that every copy of the hook sees the same flag; a plain captured bool would
        // be separate in each copy.
        auto done = std::make_shared<bool>(false);
        SetMessageLoopBlockHook([act = std::move(act), done, control] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            // The loop may wait while no window is active or while another one is; the control's
            // presence tells that the expected dialog is up. The flag is set before the action,
            // since the messages it sends could bring the loop to wait again and start it a second
            // time.
            if (*done || !dialog || !dialog->GetDlgItem(control))
                return;
            *done = true;
            act(*dialog);
        });
    }
    static CString Text(CWnd& dialog, int id)
    {
        CString text;
        dialog.GetDlgItemText(id, text);
        return text;
    }
    static std::vector<std::string> Names(CWnd& dialog, int id)
    {
        auto* box = static_cast<CListBox*>(dialog.GetDlgItem(id));
        std::vector<std::string> names;
        for (int i = 0; i < box->GetCount(); ++i)
        {
            CString text;
            box->GetText(i, text);
            names.push_back(text.Str());
        }
        return names;
    }
    // Gives an empty string when nothing is selected, as the index is then negative.
    static std::string Selected(CWnd& dialog, int id)
    {
        auto* box = static_cast<CListBox*>(dialog.GetDlgItem(id));
        CString text;
        if (box->GetCurSel() >= 0)
            box->GetText(box->GetCurSel(), text);
        return text.Str();
    }
    static void Type(CWnd& dialog, int id, const char* text)
    {
        // The change notification is sent explicitly, and SendMessage returns only after the
        // dialog has handled it, so the caller can read the new selection at once.
        dialog.SetDlgItemText(id, text);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
    // A failed ASSERT leaves only this function; the calling action goes on and still closes the
    // dialog.
    void Picture(CWnd& dialog, const std::string& name)
    {
        const std::string path = NewTestFolder() + "/" + name;
        dialog.UpdateWindow();
        ASSERT_TRUE(SaveWindowToPng(dialog.m_hWnd, SystemPath(path)));
        KeepForLooking(path, name);
    }

    CReportVariables list;
};
} // namespace

TEST_F(VariableDialogsTest, TheSelectionDialogChoosesTheItemsVariable)
{
    auto item = MakeItem(2007, 0, 0, 100, 20);
    item->m_strVarName = "Pump.Speed";
    item->m_archiveId1 = 12;
    std::vector<std::string> names;
    std::vector<std::string> selections;
    WithDialog(IDC_REP_VARIABLE_LIST, [&](CWnd& dialog) {
        names = Names(dialog, IDC_REP_VARIABLE_LIST);
        selections.push_back(Selected(dialog, IDC_REP_VARIABLE_LIST));
        EXPECT_EQ(Text(dialog, IDC_REP_VARIABLE_NAME), "Pump.Speed");
        Picture(dialog, "VariableSelectDlg.png");
        // The T after the dot matters: "Tank." alone would stop at Tank.Level, which sorts first.
        Type(dialog, IDC_REP_VARIABLE_NAME, "Tank.T");
        selections.push_back(Selected(dialog, IDC_REP_VARIABLE_LIST));
        Type(dialog, IDC_REP_VARIABLE_NAME, "Zz");
        selections.push_back(Selected(dialog, IDC_REP_VARIABLE_LIST));
        // The action runs only once, so it has to end the dialog itself. The field holds "Zz"
        // here, yet OK takes the selected entry, Tank.Temperature with identifier 13.
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CVariableSelectDlg dialog(*item, list.GetConfigured(), nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(names, (std::vector<std::string>{"Flow", "Pump.Speed", "Tank.Level", "Tank.Temperature"}));
    EXPECT_EQ(selections, (std::vector<std::string>{"Pump.Speed", "Tank.Temperature", "Tank.Temperature"}))
        << "a text no name begins keeps the selection";
    EXPECT_EQ(dialog.GetItem()->m_strVarName, "Tank.Temperature");
    EXPECT_EQ(dialog.GetItem()->m_archiveId1, 13);
    EXPECT_EQ(item->m_strVarName, "Pump.Speed") << "the dialog works on a copy";

    // The second variable, from a name not in the list: the first entry is taken.
    item->m_nVarSelector = 1;
    item->m_strVarName2 = "Gone";
    WithDialog(IDC_REP_VARIABLE_LIST, [&](CWnd& dialog) {
        EXPECT_EQ(Selected(dialog, IDC_REP_VARIABLE_LIST), "Flow");
        EXPECT_EQ(Text(dialog, IDC_REP_VARIABLE_NAME), "Flow");
        auto* box = static_cast<CListBox*>(dialog.GetDlgItem(IDC_REP_VARIABLE_LIST));
        // Index 2 of the sorted names is Tank.Level. Setting the selection from code sends no
        // notification, so LBN_SELCHANGE follows by hand.
        box->SetCurSel(2);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_VARIABLE_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(box->m_hWnd));
        EXPECT_EQ(Text(dialog, IDC_REP_VARIABLE_NAME), "Tank.Level");
        // The double click alone must close the dialog with IDOK; no OK is sent in this action.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_VARIABLE_LIST, LBN_DBLCLK),
                           reinterpret_cast<LPARAM>(box->m_hWnd));
    });
    CVariableSelectDlg second(*item, list.GetConfigured(), nullptr);
    ASSERT_EQ(second.DoModal(), IDOK);
    EXPECT_EQ(second.GetItem()->m_strVarName2, "Tank.Level");
    EXPECT_EQ(second.GetItem()->m_archiveId2, 11);
    // Only the variable chosen by m_nVarSelector may change; the first one keeps its name.
    EXPECT_EQ(second.GetItem()->m_strVarName, "Pump.Speed");

    // An empty list: OK changes nothing.
    CReportVariables none;
    WithDialog(IDC_REP_VARIABLE_LIST, [&](CWnd& dialog) { dialog.SendMessage(WM_COMMAND, IDOK, 0); });
    CVariableSelectDlg empty(*item, none.GetConfigured(), nullptr);
    ASSERT_EQ(empty.DoModal(), IDOK);
    // The selector is still 1, so the second name is the one OK could have overwritten.
    EXPECT_EQ(empty.GetItem()->m_strVarName2, "Gone");
}

TEST_F(VariableDialogsTest, TheValidityDialogEditsThePeriodsOfCopies)
{
    std::vector<std::string> ids;
    WithDialog(IDC_REP_VALIDITY_LIST, [&](CWnd& dialog) {
        ids.push_back(Text(dialog, IDC_REP_VALIDITY_ID).Str());
        // With no variable selected yet, the period reads "0" beside the "- - -" of the
        // identifier.
        EXPECT_EQ(Text(dialog, IDC_REP_VALIDITY_PERIOD), "0");
        auto* box = static_cast<CListBox*>(dialog.GetDlgItem(IDC_REP_VALIDITY_LIST));
        auto select = [&](int index) {
            box->SetCurSel(index);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_VALIDITY_LIST, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(box->m_hWnd));
        };
        // The text alone is not enough: the period is taken when EN_KILLFOCUS arrives.
        auto edit = [&](const char* text) {
            dialog.SetDlgItemText(IDC_REP_VALIDITY_PERIOD, text);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_VALIDITY_PERIOD, EN_KILLFOCUS),
                               reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDC_REP_VALIDITY_PERIOD)->m_hWnd));
        };
        select(1); // Pump.Speed
        ids.push_back(Text(dialog, IDC_REP_VALIDITY_ID).Str());
        EXPECT_EQ(Text(dialog, IDC_REP_VALIDITY_PERIOD), "60");
        Picture(dialog, "VariableValidityDlg.png");
        edit("90");
        edit("soon"); // not a number: the period stays
        select(3);    // Tank.Temperature
        ids.push_back(Text(dialog, IDC_REP_VALIDITY_ID).Str());
        edit("45");
        // Going to another variable and back makes the dialog show the stored period again: 90
        // from the first edit, untouched by "soon".
        select(1);
        EXPECT_EQ(Text(dialog, IDC_REP_VALIDITY_PERIOD), "90");
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CVariableValidityDlg dialog(list, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(ids, (std::vector<std::string>{"- - -", "12", "13"}));
    const auto& configured = list.GetConfigured();
    // Indexes in configured order: Pump.Speed is 1 in both orders, but Tank.Temperature, row 3 of
    // the list, is 2 here. Tank.Level was never selected and keeps 120.
    EXPECT_EQ(configured[1]->m_validityPeriod, 90);
    EXPECT_EQ(configured[2]->m_validityPeriod, 45);
    EXPECT_EQ(configured[0]->m_validityPeriod, 120);

    // Cancel keeps the variables as they were.
    WithDialog(IDC_REP_VALIDITY_LIST, [&](CWnd& dialog) {
        auto* box = static_cast<CListBox*>(dialog.GetDlgItem(IDC_REP_VALIDITY_LIST));
        box->SetCurSel(0);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_VALIDITY_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(box->m_hWnd));
        dialog.SetDlgItemText(IDC_REP_VALIDITY_PERIOD, "1");
        // The focus loss comes before Cancel, so the 1 has already been taken by the dialog and
        // Cancel must drop it. Row 0 is Flow, configured[3], which stays at 300.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REP_VALIDITY_PERIOD, EN_KILLFOCUS), 0);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    CVariableValidityDlg cancelled(list, nullptr);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(configured[3]->m_validityPeriod, 300);
}
