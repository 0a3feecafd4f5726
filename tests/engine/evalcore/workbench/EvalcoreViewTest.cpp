// The workbench view: it takes its document's engine context, passes the run and step
// commands to the document, titles its frame, and places its frame in the main frame's
// client area. The whole test workbench on a picture.
#include "engine/evalcore/workbench/EvalcoreView.h"

#include "platform/base/Path.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "tests/engine/evalcore/workbench/WorkbenchTestApp.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


#include <cstdlib>

namespace workbench_test
{
namespace
{
CEvalcoreView* SourceView(CWbDoc* document)
{
    return CEvalcoreDoc::ToMathView(document->GetMathView(kSource));
}

// The frame's rectangle in the MDI client.
CRect PlaceOf(CFrameWnd* frame)
{
    CRect rect;
    frame->GetWindowRect(&rect);
    frame->GetParent()->ScreenToClient(&rect);
    return rect;
}

CRect MdiClientArea(Workbench& workbench)
{
    CRect client;
    ::GetClientRect(workbench.frame->m_hWndMDIClient, &client);
    return client;
}
} // namespace

TEST(EvalcoreViewTest, TheViewTakesItsDocumentsContext)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript();
    CEvalcoreView* view = SourceView(document);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetMathDoc(), static_cast<CEvalcoreDoc*>(document));
    EXPECT_EQ(view->GetView(), document->GetMathView(kSource));
    EXPECT_EQ(view->GetFrame(), FrameOf(document, kSource));
    EXPECT_EQ(view->m_pArgs, &document->m_vars);
    EXPECT_EQ(view->m_pText, &document->m_strSource);
    EXPECT_EQ(view->m_pArgClass, RUNTIME_CLASS(CTestArg));
    EXPECT_EQ(view->m_pErrors, &document->m_errors);
    EXPECT_EQ(view->m_pCompiler, &document->m_compiler);

    // Taken again, it follows what the document has now.
    CTestErrors other;
    document->m_pErrors = &other;
    view->InitialUpdate();
    EXPECT_EQ(view->m_pErrors, &other);
    document->m_pErrors = &document->m_errors;

    // A view that is not part of a platform view has no frame, document or place.
    CEvalcoreView alone;
    EXPECT_EQ(alone.GetView(), nullptr);
    EXPECT_EQ(alone.GetFrame(), nullptr);
    EXPECT_EQ(alone.GetMathDoc(), nullptr);
    alone.InitialUpdate();
    EXPECT_EQ(alone.m_pArgs, nullptr);
    EXPECT_EQ(alone.Run(), 0);
    EXPECT_EQ(alone.GetWidthHeight(), CSize(0, 0));
    alone.AlignInMainFrm(CEvalcoreView::alignEnd, CEvalcoreView::alignEnd);
}

TEST(EvalcoreViewTest, CommandsGoToTheDocument)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript("y = x; z = y;");
    ASSERT_EQ(document->Compile(), 1);
    CEvalcoreView* view = SourceView(document);
    CActionBase* first = document->GetFirstAction();

    // Through the menu: the main frame routes to the active view.
    workbench.frame->SendMessage(WM_COMMAND, ID_WB_RUN, 0);
    EXPECT_EQ(document->Var("z")->m_value, 5);
    EXPECT_EQ(TitleOf(view->GetFrame()), "Running OK");

    const struct
    {
        const char* name;
        int (CEvalcoreView::*command)();
        CActionBase* activeAfter;
        const char* title;
    } steps[] = {
        {"step over prepares", &CEvalcoreView::StepOver, first, "Prepared to step over/trace into"},
        {"trace into", &CEvalcoreView::TraceInto, first->GetNext(), "Trace into OK"},
        {"step over by line", &CEvalcoreView::StepOverLine, nullptr, "Step over OK"},
        {"trace into by line prepares", &CEvalcoreView::TraceIntoLine, first,
         "Prepared to step over/trace into"},
        {"stop", &CEvalcoreView::Stop, nullptr, "Stopped !!!"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        EXPECT_EQ((view->*s.command)(), 1);
        EXPECT_EQ(document->GetActiveAction(), s.activeAfter);
        EXPECT_EQ(TitleOf(view->GetFrame()), s.title);
    }
    view->SetStatusBarText("From the view");
    EXPECT_EQ(TitleOf(view->GetFrame()), "From the view");
}

TEST(EvalcoreViewTest, ActivatingAViewActivatesItsFrame)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript();
    CFrameWnd* values = document->CreateOrActivateMathFrame(kValues);
    workbench.Settle();
    ASSERT_EQ(workbench.frame->MDIGetActive(), values);
    SourceView(document)->ActivateView();
    workbench.Settle();
    EXPECT_EQ(workbench.frame->MDIGetActive(), FrameOf(document, kSource));
}

TEST(EvalcoreViewTest, TheFramesPlaceAndSize)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript();
    CEvalcoreView* view = SourceView(document);
    CFrameWnd* frame = view->GetFrame();
    ASSERT_NE(frame, nullptr);

    view->MoveView(CRect(10, 20, 310, 220));
    EXPECT_EQ(PlaceOf(frame), CRect(10, 20, 310, 220));
    EXPECT_EQ(view->GetWidth(), 300);
    EXPECT_EQ(view->GetHeight(), 200);
    EXPECT_EQ(view->GetWidthHeight(), CSize(300, 200));
    // Moved, it keeps its size; sized, it keeps its place.
    view->MoveView(40, 30);
    EXPECT_EQ(PlaceOf(frame), CRect(40, 30, 340, 230));
    view->SetSize(250, 150);
    EXPECT_EQ(PlaceOf(frame), CRect(40, 30, 290, 180));

    const CRect client = MdiClientArea(workbench);
    using V = CEvalcoreView;
    const struct
    {
        int horz, vert;
        CRect expected;
    } cases[] = {
        {V::alignNone, V::alignNone, CRect(40, 30, 290, 180)},
        {V::alignStart, V::alignNone, CRect(0, 30, 250, 180)},
        {V::alignNone, V::alignStart, CRect(40, 0, 290, 150)},
        {V::alignEnd, V::alignNone, CRect(client.right - 250, 30, client.right, 180)},
        {V::alignNone, V::alignEnd, CRect(40, client.bottom - 150, 290, client.bottom)},
        {V::alignEnd, V::alignEnd,
         CRect(client.right - 250, client.bottom - 150, client.right, client.bottom)},
        {V::alignStart, V::alignEnd, CRect(0, client.bottom - 150, 250, client.bottom)},
        // Values that name no alignment leave the frame where it is.
        {3, -1, CRect(40, 30, 290, 180)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.horz) + "," + std::to_string(c.vert));
        view->MoveView(CRect(40, 30, 290, 180));
        view->AlignInMainFrm(c.horz, c.vert);
        EXPECT_EQ(PlaceOf(frame), c.expected);
    }
    // One axis at a time.
    view->MoveView(CRect(40, 30, 290, 180));
    view->MoveHorz(V::alignEnd);
    EXPECT_EQ(PlaceOf(frame), CRect(client.right - 250, 30, client.right, 180));
    view->MoveVert(V::alignEnd);
    EXPECT_EQ(PlaceOf(frame), CRect(client.right - 250, client.bottom - 150, client.right, client.bottom));
}

// A view whose frame is a window of its own aligns it in the main frame's client area on
// the screen.
TEST(EvalcoreViewTest, AFrameOfItsOwnAlignsOnTheScreen)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript();
    // A frame of its own takes its menu from the resources.
    CMultiDocTemplate own(IDR_WB_SOURCE, RUNTIME_CLASS(CWbDoc), RUNTIME_CLASS(CWbTopFrame),
                          RUNTIME_CLASS(CWbValuesView));
    CFrameWnd* frame = own.CreateNewFrame(document, nullptr);
    ASSERT_NE(frame, nullptr);
    own.InitialUpdateFrame(frame, document);
    workbench.Settle();
    ASSERT_EQ(frame->GetParent(), nullptr);
    CEvalcoreView* view = CEvalcoreDoc::ToMathView(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFrame(), frame);

    CRect client;
    workbench.frame->GetClientRect(&client);
    workbench.frame->ClientToScreen(&client);
    view->MoveView(CRect(client.left + 30, client.top + 40, client.left + 230, client.top + 140));
    view->AlignInMainFrm(CEvalcoreView::alignEnd, CEvalcoreView::alignEnd);
    CRect place;
    frame->GetWindowRect(&place);
    EXPECT_EQ(place, CRect(client.right - 200, client.bottom - 100, client.right, client.bottom));
    view->AlignInMainFrm(CEvalcoreView::alignStart, CEvalcoreView::alignStart);
    frame->GetWindowRect(&place);
    EXPECT_EQ(place, CRect(client.left, client.top, client.left + 200, client.top + 100));
    frame->DestroyWindow();
    workbench.Settle();
}

// The workbench while a script is being stepped: the script with the statement it stands
// at, the values so far and the messages, each view's frame placed by the view.
// KORVO_SCREENSHOT_DIR keeps a copy to look at.
TEST(EvalcoreViewTest, TheWorkbenchOnAPicture)
{
    Workbench workbench(true, 860, 600);
    CWbDoc* document = workbench.NewScript("y = x;\nnote;\nz = y;\n");
    ASSERT_EQ(document->Compile(), 1);
    document->StepOver();
    document->StepOver();
    document->StepOver();
    workbench.Settle();

    const CRect client = MdiClientArea(workbench);
    CEvalcoreView* source = SourceView(document);
    source->MoveView(CRect(0, 0, client.Width() * 3 / 5, client.Height() * 3 / 5));
    document->CreateOrActivateMathFrame(kValues);
    workbench.Settle();
    CEvalcoreView* values = CEvalcoreDoc::ToMathView(document->GetMathView(kValues));
    ASSERT_NE(values, nullptr);
    values->SetSize(client.Width() - source->GetWidth(), source->GetHeight());
    values->AlignInMainFrm(CEvalcoreView::alignEnd, CEvalcoreView::alignStart);
    values->SetStatusBarText("Values");
    workbench.Settle();
    CEvalcoreView* errors = CEvalcoreDoc::ToMathView(document->GetMathView(kErrors));
    ASSERT_NE(errors, nullptr);
    errors->SetSize(client.Width(), client.Height() - source->GetHeight());
    errors->AlignInMainFrm(CEvalcoreView::alignStart, CEvalcoreView::alignEnd);
    errors->SetStatusBarText("Messages");
    source->ActivateView();
    workbench.Settle();
    document->UpdateView();
    workbench.Settle();

    const std::string path = korvo::test::NewTestFolder() + "/workbench.png";
    ASSERT_TRUE(SaveWindowToPng(workbench.frame->m_hWnd, SystemPath(path)));
    if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(workbench.frame->m_hWnd, SystemPath(std::string(folder) + "/workbench.png"));
    const korvo::test::PngPicture image(path);
    ASSERT_FALSE(image.IsEmpty());

    // The background each view draws, where no text lies.
    const struct
    {
        const char* name;
        CEvalcoreView* view;
        std::uint32_t colour;
    } backgrounds[] = {
        {"source", source, 0xFFFFFF},
        {"values", values, 0xF0FAF0},
        {"errors", errors, 0xFFF4F0},
    };
    CRect mainWindow;
    workbench.frame->GetWindowRect(&mainWindow);
    for (const auto& b : backgrounds)
    {
        SCOPED_TRACE(b.name);
        CRect area;
        b.view->GetView()->GetClientRect(&area);
        CPoint corner(area.right - 6, area.bottom - 6);
        b.view->GetView()->ClientToScreen(&corner);
        EXPECT_EQ(image.Pixel(corner.x - mainWindow.left, corner.y - mainWindow.top), b.colour);
    }
    // The band of the statement the runner stands at: the third.
    CPoint band(200, 6 + 2 * 20 + 8);
    source->GetView()->ClientToScreen(&band);
    EXPECT_EQ(image.Pixel(band.x - mainWindow.left, band.y - mainWindow.top), 0xFFEC8Cu);
    // The note the second statement left opened the messages.
    EXPECT_EQ(TitleOf(source->GetFrame()), "Step over with errors !!!");
}
} // namespace workbench_test
