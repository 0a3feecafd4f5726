// The demo project saved as a new project into the program's embedded configuration database
// and opened from there again by the main window's command: the same stations, data blocks,
// variables, event definitions and pages come back.
#include "korvo/app/MainFrame.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/EmbeddedConfDatabase.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// What the project holds, one line per object, in order; the stations in name order (the
// database gives them back grouped by their servers).
std::vector<std::string> Outline(const CProjectContent& c)
{
    std::vector<std::string> lines;
    std::vector<const CStation*> stations;
    for (INT_PTR s = 0; s < c.m_stations.GetSize(); ++s)
        stations.push_back(static_cast<const CStation*>(c.m_stations[s]));
    std::sort(stations.begin(), stations.end(), [](const CStation* a, const CStation* b) {
        return a->StationName.Str() < b->StationName.Str();
    });
    for (const CStation* station : stations)
    {
        lines.push_back("station " + station->StationName.Str());
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            const CDbs* block = station->GetDbs(b);
            lines.push_back(" block " + block->BufferName.Str());
            for (int v = 0; v < block->GetVariableCount(); ++v)
                lines.push_back("  variable " + std::string(block->GetVariable(v)->GetText(kPMakerName)) +
                                " / " + block->GetVariable(v)->GetText(kTextComment));
        }
    }
    for (INT_PTR i = 0; i < c.m_events.GetSize(); ++i)
    {
        const auto* event = static_cast<const CErrorMessage*>(c.m_events[i]);
        lines.push_back("event " + std::string(event->GetText(CErrorMessage::kTextKey)) + " / " +
                        event->GetText(CErrorMessage::kTextMessage));
    }
    for (INT_PTR i = 0; i < c.m_pages.GetSize(); ++i)
        lines.push_back("page " + c.GetPage(static_cast<int>(i))->m_strName.Str() + " " +
                        std::to_string(c.GetPage(static_cast<int>(i))->m_nNumber));
    return lines;
}

class DemoDatabaseTest : public korvo::test::DemoProjectTest
{};
} // namespace

TEST_F(DemoDatabaseTest, TheDemoSavedAsANewProjectOpensFromTheEmbeddedDatabase)
{
    korvo::test::EmbeddedConfDatabase database;
    database.newProjectName = "DEMO";
    OpenDemo(1024, 768);
    const std::vector<std::string> before = Outline(m_document->Content());
    ASSERT_GT(before.size(), 10u);

    ASSERT_TRUE(m_document->OnNewDatabaseProject()) << Why();
    ASSERT_TRUE(m_document->CloseDatabaseWork());
    m_frame->SendMessage(WM_COMMAND, ID_DATABASE_OPEN, 0);
    ASSERT_TRUE(m_document->m_loadedFromDatabase) << Why();
    EXPECT_EQ(Outline(m_document->Content()), before);
    EXPECT_EQ(m_document->m_projectPath, "DEMO.KPR");

    // The first page of the version opened in the main window.
    m_frame->m_pageIndex = 0;
    m_frame->SendMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
    AfxPumpWaitingMessages();
    POSITION position = m_document->GetFirstViewPosition();
    ASSERT_NE(position, nullptr);
    auto* view = dynamic_cast<CKorvolibView*>(m_document->GetNextView(position));
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOWMAXIMIZED);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "demo_opened_from_database.png");
    // The binding ends, so that the window closes without the question about the locks; the
    // project files the load left to write are not written.
    EXPECT_TRUE(m_document->CloseDatabaseWork());
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDNO; });
}
