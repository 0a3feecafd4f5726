// The event definitions through the whole program: the main window's command opens the dialog
// over the open project's lists and its OK gives the document the edited ones; and the export
// and import through the main window's gateway link and the real exchange dialog bring back the
// same definitions from a table of SQLite and of PostgreSQL.
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/MainFrameEventLink.h"
#include "korvo/events/EventSettingDlg.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/repository/ExpImpDlg.h"

#include "lang/Resource.h"

#include "platform/base/Registry.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvo::test
{
namespace
{
// Every field the exchange carries, one line per definition.
std::string Describe(const CObArray& events)
{
    std::string all;
    for (INT_PTR i = 0; i < events.GetSize(); ++i)
    {
        const auto* e = static_cast<const CErrorMessage*>(events[i]);
        for (int t = 0; t <= 6; ++t)
            all += std::string(e->GetText(t) ? e->GetText(t) : "") + "|";
        all += std::to_string(e->m_flags) + "|" + std::to_string(e->m_kind) + "|" +
               std::to_string(e->m_groupMask) + "|" + std::to_string(e->m_rangeLow.bits) + "|" +
               std::to_string(e->m_rangeHigh.bits) + "|" + std::to_string(e->m_extra) + "|" +
               std::to_string(e->m_options) + "|" + std::to_string(e->m_variableId) + "\n";
    }
    return all;
}

void Free(CObArray& list)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        delete list[i];
    list.RemoveAll();
}

class EventSettingsDemoTest : public DemoProjectTest
{};

TEST_F(EventSettingsDemoTest, TheCommandEditsTheProjectsEventsOverItsVariables)
{
    OpenDemo(1100, 760);
    CObArray& events = m_document->Content().m_events;
    const struct
    {
        const char* name;
        const char* variable;
        int kind;
    } definitions[] = {{"Tank overflow", "LEVEL", CErrorMessage::kKindRange},
                       {"Pump started", "PUMP", CErrorMessage::kKindIncrease},
                       {"Outlet flow changed", "FLOW", CErrorMessage::kKindChange}};
    for (const auto& d : definitions)
    {
        auto* definition = new CErrorMessage();
        definition->SetText(CErrorMessage::kTextKey, d.name);
        definition->SetText(CErrorMessage::kTextName, d.variable);
        definition->m_kind = static_cast<BYTE>(d.kind);
        definition->m_rangeLow.SetLong(1);
        definition->m_rangeHigh.SetLong(9);
        events.Add(definition);
    }
    const CObject* before = events[0];
    m_frame->m_configChanged[2] = FALSE;
    m_document->m_settingsChanged = FALSE;

    ModalSteps steps;
    std::string seen;
    steps.Add([&] {
        auto* dialog = dynamic_cast<CEventSettingDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        if (!dialog)
            return;
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(IDC_EVENT_LIST));
        seen = std::to_string(list->GetCount());
        // The shown definition found its variable in the project.
        CPMaker* level = m_document->FindPMakerByName("LEVEL");
        EXPECT_EQ(dialog->GetCurrent()->GetVariable(), level);
        EXPECT_EQ(dialog->GetCurrent()->GetValueType(), level->GetValueType());
        SaveScreenshot(dialog->m_hWnd, "event-settings-demo.png");
        ::SetWindowText(::GetDlgItem(dialog->m_hWnd, IDC_EVENT_EXPLANATION), "Open the outlet valve.");
        Click(*dialog, IDOK);
    });
    m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdEventDefinitions, 0);
    EXPECT_EQ(seen, "3");
    ASSERT_EQ(events.GetSize(), 3);
    EXPECT_NE(events[0], before);
    EXPECT_STREQ(static_cast<CErrorMessage*>(events[0])->GetText(CErrorMessage::kTextFurther),
                 "Open the outlet valve.");
    EXPECT_TRUE(m_frame->m_configChanged[2]);
    EXPECT_TRUE(m_document->m_settingsChanged);
    // Closed without the question to save.
    m_document->m_settingsChanged = FALSE;
    m_document->SetModifiedFlag(FALSE);
}

class EventExchangeTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        LoadEnglishLanguageLibrary();
        StoreDataSource();
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            return MessageBoxDefaultResult(request.type);
        });
    }
    void TearDown() override
    {
        SetMessageBoxHook({});
        Free(events);
        Free(deleted);
        ConfDatabaseTest::TearDown();
    }

    // The data source the exchange dialog opens with. The dialog stores it again without the
    // password, which PostgreSQL needs: the test gives it back before each exchange.
    void StoreDataSource()
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &key), ERROR_SUCCESS);
        const std::string value = "ODBC;" + m_connect;
        RegSetValueEx(key, "EventConStr", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    // A step for the exchange dialog: the table named, then OK.
    static void ChooseTable(const char* name)
    {
        auto* exchange = dynamic_cast<CExpImpDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(exchange, nullptr);
        ::SetWindowText(::GetDlgItem(exchange->m_hWnd, IDC_EXPIMP_TABLE), name);
        SendControlCommand(*exchange, IDC_EXPIMP_TABLE, CBN_EDITCHANGE);
        Click(*exchange, IDOK);
    }
    // A click that the dialog's own loop takes (a nested dialog must not run inside a step).
    static void PostClick(CWnd& dialog, int id)
    {
        ::PostMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
    }

    CObArray events;
    CObArray deleted;
    std::vector<std::string> boxes;
};

TEST_P(EventExchangeTest, ExportAndImportThroughTheDialogGiveTheSameDefinitions)
{
    {
        auto* a = new CErrorMessage();
        a->SetText(CErrorMessage::kTextKey, "Boiler pressure");
        a->SetText(CErrorMessage::kTextName, "PRESSURE");
        a->SetText(CErrorMessage::kTextMessage, "Tlak v kotli příliš vysoký");
        a->SetText(CErrorMessage::kTextFurther, "Open the relief valve.");
        a->SetText(CErrorMessage::kTextProgram, "/usr/bin/horn");
        a->m_flags = static_cast<BYTE>(CErrorMessage::kFlagArchive | (1 << 2) | 1); // long, class 1
        a->m_extra = CErrorMessage::kExtraRunProgram | CErrorMessage::kExtraMaximised;
        a->m_rangeLow.SetLong(-5);
        a->m_rangeHigh.SetLong(4000000);
        a->m_groupMask = 0x8002;
        a->m_variableId = 12;
        events.Add(a);
        auto* b = new CErrorMessage();
        b->SetText(CErrorMessage::kTextKey, "Hot");
        b->SetText(CErrorMessage::kTextName, "TEMP");
        b->SetText(CErrorMessage::kTextStartSound, "*");
        b->m_flags =
            static_cast<BYTE>(CErrorMessage::kFlagEndIfInvalid | CErrorMessage::kFlagTextFromVariable |
                              CErrorMessage::kFlagAcknowledge | (2 << 2) | 2); // float, class 2
        b->m_kind = CErrorMessage::kKindHi;
        b->m_rangeLow.SetFloat(0.5f);
        b->m_rangeHigh.SetFloat(123.25f);
        b->m_options = 0;
        events.Add(b);
    }
    const std::string original = Describe(events);

    // A name of this test's own: the catalogue of a PostgreSQL database lists every schema's.
    const std::string table = "EV_" + m_dsn;
    CMainFrameEventLink link(nullptr);
    CSeam<EventSettingLink>::CScoped installed(&link);
    CEventSettingDlg dialog(nullptr, events, deleted);
    DialogSteps steps(&dialog);
    steps.Add([&] { PostClick(dialog, IDC_EVENT_EXPORT); });
    steps.Add([&] { ChooseTable(table.c_str()); });
    steps.Add([&] {
        EXPECT_EQ(boxes, std::vector<std::string>{"Ok"});
        // The working list changes; the import brings the table's back.
        Click(dialog, IDC_EVENT_DELETE);
        EXPECT_EQ(dialog.GetDefinitions().GetSize(), 1);
        StoreDataSource();
        PostClick(dialog, IDC_EVENT_IMPORT);
    });
    steps.Add([&] { ChooseTable(table.c_str()); });
    steps.Add([&] {
        EXPECT_EQ(boxes, (std::vector<std::string>{"Ok", "Ok"}));
        EXPECT_EQ(Describe(dialog.GetDefinitions()), original);
        // A table that is not there: the gateway's error, and the list stays.
        StoreDataSource();
        PostClick(dialog, IDC_EVENT_IMPORT);
    });
    steps.Add([&] { ChooseTable("NO_SUCH_TABLE"); });
    steps.Add([&] {
        ASSERT_EQ(boxes.size(), 3u);
        EXPECT_NE(boxes[2], "Ok");
        EXPECT_EQ(Describe(dialog.GetDefinitions()), original);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(Describe(events), original);
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + table), "2");
}

INSTANTIATE_TEST_SUITE_P(Drivers, EventExchangeTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
