// What the tests of the layout view share: the main window's links as fakes that record what the
// view asks (status bar panes, the end of a run, posted commands, the second tool bar), a report
// document of three sheets with coloured items on each, and a frame that shows it in a layout
// view (of a class the test may choose) as the application's main window.
#pragma once

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/Value.h"
#include "korvorep/view/KorvolibView.h"
#include "korvorep/view/LayoutFrameLink.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TestSupport.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvo::test
{
// The sheets' colours: the item on sheet i is filled with kSheetColours[i].
constexpr COLORREF kSheetColours[3] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
// Screen pixels of an A4 sheet at 96 pixels per inch.
constexpr LONG kSheetWidth = 794;
constexpr LONG kSheetHeight = 1123;

class FakeFrameLink : public LayoutFrameLink
{
public:
    BOOL IsRunMode() const override { return runMode; }
    int GetRunReport() const override { return runReport; }
    BOOL IsUnattendedRun() const override { return unattended; }
    BOOL IsSystemCommandAllowed() const override { return systemCommands; }
    DWORD GetTimeSlice() const override { return 100; }
    void SetClosingByProgram() override { closingByProgram = TRUE; }
    void ShowSecondToolBar(BOOL show) override { secondBar.push_back(show); }
    void SetPaneText(UINT pane, const char* text) override { panes[pane] = text ? text : ""; }
    void GetEditorOptions(LONG options[4]) const override
    {
        for (int i = 0; i < 4; ++i)
            options[i] = editorOptions[i];
    }
    void RegisterView(CFrameWnd*, CView* view) override { registered = view; }
    void StartPrintAbort() override
    {
        userAbort = FALSE;
        ++printJobs;
    }
    BOOL PrintAbortProc() override
    {
        ++abortCalls;
        return !userAbort && abortCalls != failAbortAt;
    }
    void SetUserAbort() override { userAbort = TRUE; }
    UINT GetPreviewPages() const override { return previewPages; }
    CString GetProgramFolder() const override { return programFolder; }
    BOOL IsMainProgramRunning() const override { return mainProgramRunning; }
    BOOL ActivateMainProgram() override
    {
        ++activations;
        return TRUE;
    }

    BOOL runMode = FALSE;
    int runReport = 0;
    BOOL unattended = FALSE;
    BOOL systemCommands = TRUE;
    BOOL closingByProgram = FALSE;
    std::vector<BOOL> secondBar;
    std::map<UINT, std::string> panes;
    LONG editorOptions[4] = {1, 1, 1, 0};
    CView* registered = nullptr;
    BOOL userAbort = FALSE;
    int printJobs = 0;
    int abortCalls = 0;
    // The abort procedure answers FALSE at this call (0: never).
    int failAbortAt = 0;
    UINT previewPages = 1;
    CString programFolder;
    BOOL mainProgramRunning = FALSE;
    int activations = 0;
};

class FakeShellLink : public ReportShellLink
{
public:
    BOOL IsCommandLineRun() const override { return commandLine; }
    const std::vector<WORD>& GetCommandLineReports() const override { return reports; }
    BOOL GetKeepLayout() const override { return FALSE; }
    BOOL IsClosingByProgram() const override { return FALSE; }
    void PostFrameCommand(UINT id) override { posted.push_back(id); }
    int GetScreenPixelsPerInch(BOOL) const override { return 96; }
    CDC* GetBitmapMemoryDC() override { return nullptr; }
    CDC* GetSecondMemoryDC() override { return nullptr; }
    void CaptureWindowLayout(CKorvolibDoc&) override {}
    CReportVariables& GetVariables() override { return variables; }

    BOOL commandLine = FALSE;
    std::vector<WORD> reports;
    std::vector<UINT> posted;
    CReportVariables variables;
};

// Records what an update handler says of a command.
class RecordedCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on = TRUE) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check = 1) override { checked = check; }
    BOOL enabled = -1;
    int checked = -1;
};

class LayoutViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        RegisterReportItemClasses();
        BuildLocaleFormats();
        app = std::make_unique<CWinApp>("KorvoRep");
        folder = NewTestFolder();
        link.programFolder = SystemPath(folder);
        installedLink.emplace(&link);
        installedShell.emplace(&shell);
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            return IDOK;
        });
    }

    void TearDown() override
    {
        SetMessageBoxHook({});
        SetMessageLoopBlockHook({});
        // Not as the main window: its end would ask the next test's loops to quit.
        if (app)
            app->m_pMainWnd = nullptr;
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        frame = nullptr;
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {}
        app.reset();
        installedShell.reset();
        installedLink.reset();
    }

    // A report of three A4 sheets with bands, a value field filled with the sheet's colour on
    // each sheet (and one with its sample), a trend graph and a catch time field.
    void MakeReport(CKorvolibDoc& document)
    {
        COneReport& report = *document.GetReport(0);
        report.m_nPageCount = 3;
        report.m_rectPage = RECT{0, 0, kSheetWidth, 3 * kSheetHeight};
        report.m_rectPage2 = report.m_rectPage;
        report.m_nHeaderHeight = 60;
        report.m_nFooterHeight = 50;
        report.m_nOption2 = 1;
        for (int sheet = 0; sheet < 3; ++sheet)
        {
            auto* value = new CValue;
            const LONG top = sheet * kSheetHeight;
            const RECT rect{100, top + 100, 300, top + 200};
            value->SetRect(&rect);
            value->m_bkColour = kSheetColours[sheet];
            value->m_strVarName = "Plant.Value";
            report.m_items.push_back(value);
        }
        auto* sample = new CValue;
        const RECT sampleRect{400, 100, 700, 160};
        sample->SetRect(&sampleRect);
        sample->m_sampleLong = 12345;
        sample->m_digits = 7;
        sample->m_strVarName = "Plant.Sample";
        report.m_items.push_back(sample);
        auto* graph = new CFullGraph;
        const RECT graphRect{60, kSheetHeight + 300, 740, kSheetHeight + 700};
        graph->SetRect(&graphRect);
        report.m_items.push_back(graph);
        auto* catchTime = new CCatchTime;
        const RECT catchRect{100, 2 * kSheetHeight + 300, 400, 2 * kSheetHeight + 340};
        catchTime->SetRect(&catchRect);
        report.m_items.push_back(catchTime);
        document.RebuildFontsAndBitmaps(FALSE, TRUE, TRUE, FALSE);
    }

    // The report's printer: the PDF printer writing into `output` (a host path; empty: none).
    void PrintInto(CKorvolibDoc& document, const std::string& output)
    {
        COneReport& report = *document.GetReport(0);
        PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
        setup.output = output.empty() ? CString() : SystemPath(output);
        if (report.m_hDevNames)
            ::GlobalFree(report.m_hDevNames);
        if (report.m_hDevMode)
            ::GlobalFree(report.m_hDevMode);
        report.m_hDevNames = korvo::ui::CreateDevNamesBlock(setup);
        report.m_hDevMode = korvo::ui::CreateDevModeBlock(setup);
    }

    // A frame of the given size as the main window, showing the document's first report in a
    // view of `viewClass`.
    CKorvolibView* OpenView(CRuntimeClass* viewClass = RUNTIME_CLASS(CKorvolibView), int width = 820,
                            int height = 1200)
    {
        document = new CKorvolibDoc;
        MakeReport(*document);
        PrintInto(*document, folder + "/report.pdf");
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = document;
        if (!frame->Create(nullptr, "report", WS_OVERLAPPEDWINDOW, CRect(0, 0, width, height), nullptr,
                           nullptr, 0, &context))
            return nullptr;
        app->m_pMainWnd = frame;
        frame->InitialUpdateFrame(document, TRUE);
        view = dynamic_cast<CKorvolibView*>(frame->GetActiveView());
        return view;
    }

    // The view's window as a picture in the test folder (and for a person to look at).
    std::string Picture(HWND hwnd, const std::string& name)
    {
        const std::string path = folder + "/" + name;
        ::UpdateWindow(hwnd);
        SaveWindowToPng(hwnd, SystemPath(path));
        KeepForLooking(path, name);
        return path;
    }

    std::unique_ptr<CWinApp> app;
    FakeFrameLink link;
    FakeShellLink shell;
    std::optional<CSeam<LayoutFrameLink>::CScoped> installedLink;
    std::optional<CSeam<ReportShellLink>::CScoped> installedShell;
    std::vector<std::string> boxes;
    std::string folder;
    CKorvolibDoc* document = nullptr;
    CFrameWnd* frame = nullptr;
    CKorvolibView* view = nullptr;
};
} // namespace korvo::test
