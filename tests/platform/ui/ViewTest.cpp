// Views: painting through OnPrepareDC and OnDraw, the first update, commands routed to the
// document after the view's own map, and a click making a view its frame's active view.
#include "platform/ui/View.h"

#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include <string>
#include <vector>

namespace view_test
{
std::vector<std::string> g_log;

class CLogDoc : public CDocument
{
    DECLARE_DYNCREATE(CLogDoc)
protected:
    void OnShared() { g_log.push_back("document"); }
    void OnOwn() { g_log.push_back("document"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CLogDoc, CDocument)
BEGIN_MESSAGE_MAP(CLogDoc, CDocument)
ON_COMMAND(0x8101, OnShared)
ON_COMMAND(0x8102, OnOwn)
END_MESSAGE_MAP()

class CLogView : public CView
{
    DECLARE_DYNCREATE(CLogView)
public:
    void OnDraw(CDC* dc) override
    {
        g_log.push_back("draw");
        // The origin was moved by OnPrepareDC.
        dc->FillSolidRect(CRect(0, 0, 10, 10), RGB(0, 128, 0));
    }
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override
    {
        dc->SetViewportOrg(30, 40);
        CView::OnPrepareDC(dc, info);
    }
    void OnInitialUpdate() override
    {
        g_log.push_back("initial update");
        CView::OnInitialUpdate();
    }

protected:
    void OnShared() { g_log.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CLogView, CView)
BEGIN_MESSAGE_MAP(CLogView, CView)
ON_COMMAND(0x8101, OnShared)
END_MESSAGE_MAP()

TEST(ViewTest, ViewsPaintThroughTheirContextAndPassCommandsToTheirDocument)
{
    g_log.clear();
    CWinApp app("ViewTest");
    auto* document = new CLogDoc;
    auto* frame = new CFrameWnd;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CLogView);
    context.m_pCurrentDoc = document;
    ASSERT_TRUE(frame->Create(nullptr, "views", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, nullptr,
                              0, &context));
    // A second view beside the first, as a split frame has.
    auto* second = static_cast<CLogView*>(frame->CreateView(&context, AFX_IDW_PANE_FIRST + 1));
    ASSERT_NE(second, nullptr);
    frame->InitialUpdateFrame(document, TRUE);
    auto* first = static_cast<CLogView*>(frame->GetActiveView());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDocument(), document);
    EXPECT_EQ(second->GetDocument(), document);
    EXPECT_EQ(document->Views().size(), 2u);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "initial update"), 2);
    second->MoveWindow(150, 0, 100, 100);

    g_log.clear();
    first->UpdateWindow();
    EXPECT_EQ(g_log, std::vector<std::string>{"draw"});
    {
        CClientDC dc(first);
        EXPECT_EQ(dc.GetPixel(35, 45), RGB(0, 128, 0));
        EXPECT_NE(dc.GetPixel(5, 5), RGB(0, 128, 0));
    }

    // The active view's own handler first, then its document's.
    g_log.clear();
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(0x8101, 0), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(0x8102, 0), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"view", "document"}));

    // A click in the other view makes it the active one, with the focus.
    QTest::mouseClick(korvo::ui::FindWindowRecord(second->m_hWnd)->widget, Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, 10));
    EXPECT_EQ(frame->GetActiveView(), second);
    EXPECT_EQ(CWnd::GetFocus(), second);
    EXPECT_EQ(second->GetParentFrame(), frame);
    EXPECT_EQ(second->GetTopLevelFrame(), frame);

    // The frame goes with its views; the document goes with its last view.
    frame->DestroyWindow();
}
} // namespace view_test
