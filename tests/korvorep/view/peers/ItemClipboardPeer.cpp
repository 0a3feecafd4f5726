// A second report program for the layout view's clipboard tests: it shows a report of its own in
// a layout view, selects a fixed text (in a font of its own) and a value field with the band and
// copies them with the view's copy command, then keeps the clipboard served until it is told to
// stop.
//   korvorep_item_clipboard_peer <ready file> <stop file>
// The program writes the ready file once the copy is on the clipboard and ends when the stop
// file exists (or after 60 seconds).
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/Value.h"
#include "korvorep/view/KorvolibView.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/ui/CreateContext.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    if (!AfxWinInit(argc, argv))
        return 3;
    RegisterReportItemClasses();
    BuildLocaleFormats();
    int result = 1;
    {
        CWinApp app("KorvoRep");
        auto* document = new CKorvolibDoc;
        COneReport& report = *document->GetReport(0);
        report.m_nPageCount = 1;
        report.m_rectPage = RECT{0, 0, 794, 1123};
        report.m_rectPage2 = report.m_rectPage;
        auto* text = new CText;
        const RECT textRect{40, 30, 240, 60};
        text->SetRect(&textRect);
        text->m_strText = "Peer text";
        SetDefaultLogFont(&text->m_logFont);
        text->m_logFont.lfHeight = -17;
        std::strcpy(text->m_logFont.lfFaceName, "DejaVu Serif");
        report.m_items.push_back(text);
        auto* value = new CValue;
        const RECT valueRect{40, 70, 140, 90};
        value->SetRect(&valueRect);
        value->m_strVarName = "Peer.Flow";
        value->m_digits = 6;
        report.m_items.push_back(value);
        document->RebuildFontsAndBitmaps(FALSE, TRUE, TRUE, FALSE);

        auto* frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
        context.m_pCurrentDoc = document;
        if (frame->Create(nullptr, "Peer report", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400),
                          nullptr, nullptr, 0, &context))
        {
            app.m_pMainWnd = frame;
            frame->InitialUpdateFrame(document, TRUE);
            AfxPumpWaitingMessages();
            auto* view = dynamic_cast<CKorvolibView*>(frame->GetActiveView());
            if (view)
            {
                SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, POINT{20, 20}, 0);
                SimulateMouse(view->m_hWnd, WM_MOUSEMOVE, POINT{260, 100}, MK_LBUTTON);
                SimulateMouse(view->m_hWnd, WM_LBUTTONUP, POINT{260, 100}, 0);
                if (view->m_selection.size() == 2)
                {
                    view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
                    AfxPumpWaitingMessages();
                    std::ofstream(argv[1]) << "ready\n";
                    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (!std::filesystem::exists(argv[2]) && std::chrono::steady_clock::now() < end)
                    {
                        AfxPumpWaitingMessages();
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                    result = 0;
                }
            }
            app.m_pMainWnd = nullptr;
        }
        if (::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        AfxPumpWaitingMessages();
    }
    AfxWinTerm();
    return result;
}
