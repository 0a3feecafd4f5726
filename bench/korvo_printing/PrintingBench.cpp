// Printing a dialog: 200 pages of 60 lines sent to the PDF printer through the print command
// (the print dialog answered at once, the status dialog shown), beside the same lines drawn
// straight onto a QPdfWriter with the same font and resolution; and the report print sheet
// looking at the four shift files of a day.
#include "bench/korvo_printing/PdfQtPeer.h"
#include "bench/support/BenchMain.h"

#include "korvo/tools/DialogPrn.h"
#include "korvo/tools/ProtokolSheet.h"
#include "korvo/tools/ProtokolSheetSettings.h"
#include "korvo/util/LanguageLibrary.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
constexpr int kPages = 200;
constexpr int kLines = 60;
constexpr int kResolution = 300;
constexpr int kFontHeight = 40;

std::string g_folder;

class CLinesDialog : public CDialogPrn
{
public:
    CLinesDialog() : CDialogPrn(IDD_TIME_SHARE) {}
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        // The last page has to be known before DoPreparePrinting, which takes the page range from
        // info when it brings up the print dialog.
        info->SetMaxPage(kPages);
        return DoPreparePrinting(info);
    }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        LOGFONT logFont{};
        // A negative height asks for the height of the characters without the internal leading,
        // which corresponds to the pixel size the peer sets.
        logFont.lfHeight = -kFontHeight;
        std::strcpy(logFont.lfFaceName, "Arial");
        CFont font;
        font.CreateFontIndirect(&logFont);
        CFont* old = dc->SelectObject(&font);
        // Text without a background box, as the peer draws it.
        dc->SetBkMode(TRANSPARENT);
        // The step is worked out as in the peer, with four spare lines, so both spread the text
        // over the page in the same way.
        const int step = info->m_rectDraw.Height() / (kLines + 4);
        char text[48];
        for (int line = 0; line < kLines; ++line)
        {
            const int length =
                std::snprintf(text, sizeof text, "Page %u, line %d", info->m_nCurPage, line + 1);
            // TextOut places the top of the text at this point by default, while the peer's
            // drawText takes the baseline. That is why the peer adds the font height and this call
            // does not.
            dc->TextOut(info->m_rectDraw.left + 150, info->m_rectDraw.top + 100 + line * step, text, length);
        }
        // The font is a local object, so the old one must be selected back before it is destroyed.
        dc->SelectObject(old);
    }
};

void DialogPrint(benchmark::State& state)
{
    const std::string pdf = g_folder + "/dialog.pdf";
    korvo::ui::SetPrintSetupDialogHook([](korvo::ui::PrintSetupChoice&) { return IDOK; });
    // The print command asks for its output file through the file dialog. The hook answers with a
    // path it holds as its own copy, so each iteration writes to the same file.
    SetFileDialogHook([pdf](FileDialogRequest& request) {
        request.chosen = {pdf};
        return TRUE;
    });
    CWinApp app("Korvo");
    CLinesDialog dialog;
    if (!dialog.Create(IDD_TIME_SHARE, nullptr))
    {
        state.SkipWithError("the dialog's template is missing");
        return;
    }
    for (auto _ : state)
        dialog.OnFilePrint();
    dialog.DestroyWindow();
    // The hooks are global, so both are emptied to keep the answers from reaching benchmarks that
    // run later.
    SetFileDialogHook({});
    korvo::ui::SetPrintSetupDialogHook({});
    if (std::filesystem::file_size(pdf) < 1000)
        state.SkipWithError("no PDF written");
    // The items are pages, here and in the peer, so the two rates compare directly as pages per
    // second.
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(DialogPrint)->Unit(benchmark::kMillisecond);

void PeerQPdfWriter(benchmark::State& state)
{
    const std::string file = g_folder + "/peer.pdf";
    for (auto _ : state)
        WriteLinesWithQPdfWriter(file, kPages, kLines, kResolution, kFontHeight);
    state.SetItemsProcessed(state.iterations() * kPages);
}
BENCHMARK(PeerQPdfWriter)->Unit(benchmark::kMillisecond);

// The four shift files of a day in a folder of many days.
void RefreshShiftFiles(benchmark::State& state)
{
    const std::string folder = g_folder + "/days";
    std::filesystem::create_directories(folder);
    for (int day = 1; day <= 28; ++day)
        for (int shift = 1; shift <= 4; ++shift)
        {
            char name[64];
            // Files are named by date and shift, such as 20260114.2 for the second shift of 14
            // January. 28 days of 4 shifts make 112 files, each holding just the header.
            std::snprintf(name, sizeof name, "/202601%02d.%d", day, shift);
            std::ofstream out(folder + name, std::ios::binary);
            const unsigned char header[15] = {'K',  'A',  'F',  '3',  '1',  '8',  0,   0x80,
                                              0x51, 0x01, 0x00, 0x80, 0x70, 0x01, 0x00};
            out.write(reinterpret_cast<const char*>(header), sizeof header);
        }
    CProtokolSheetSettings settings;
    settings.m_arrSources.RemoveAll();
    settings.m_arrSources.Add("");
    settings.m_arrSources.Add("");
    settings.m_arrSources.Add(SystemPath(folder));
    settings.m_strSource = SystemPath(folder);
    // The chosen day lies in the middle of the files, so its four have others before and after
    // them.
    settings.m_timeFrom = CTime(2026, 1, 14, 6, 0, 0);
    settings.m_nShift = 2;
    LONG rememberDate = 0;
    CProtokolSheet sheet(0, settings, CString(), CString(), rememberDate);
    for (auto _ : state)
        sheet.RefreshShiftFiles();
    // An unchanged shift is taken as the sign that the refresh found the files; any other value
    // marks the run as failed.
    if (settings.m_nShift != 2)
        state.SkipWithError("the shift files were not found");
}
BENCHMARK(RefreshShiftFiles)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    CLanguageLibrary language;
    BenchProgram program;
    // The callback sets g_folder, which the benchmarks use to build their paths, so it has to run
    // before them. It refers to the language library in main, which lives until RunBenchProgram
    // returns. A failed load prints a message and the run goes on.
    program.beforeWindows = [&](const std::string& folder) {
        g_folder = folder;
        int index = 0;
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
            std::fprintf(stderr, "no English language library\n");
    };
    return RunBenchProgram(argc, argv, program);
}
