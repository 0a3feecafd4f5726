// Printer device contexts: a job on the PDF printer writes one PDF page per StartPage/EndPage
// bracket, at the paper and resolution of the settings, with the drawing as vector output;
// GetDeviceCaps answers as the information context does; a job that cannot start, a failed
// page, the abort procedure's cancel and AbortDoc leave no file behind.
#include "platform/ui/DC.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace
{
using namespace korvo::test;

// A printer context of the PDF printer: A4 portrait (or landscape), 300 dpi unless given.
bool MakePdfPrinter(CDC& dc, short quality = 300, short orientation = DMORIENT_PORTRAIT)
{
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    setup.printQuality = quality;
    setup.orientation = orientation;
    HGLOBAL block = korvo::ui::CreateDevModeBlock(setup);
    if (!block)
        return false;
    std::vector<BYTE> mode(sizeof(DEVMODE));
    std::memcpy(mode.data(), ::GlobalLock(block), mode.size());
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    return dc.CreateDC(kDevNamesDriver, kPdfPrinterName, nullptr, mode.data()) != FALSE;
}

DOCINFO DocInfo(const char* title, const CString& output)
{
    DOCINFO info{};
    info.cbSize = kDocInfoSize;
    info.lpszDocName = title;
    info.lpszOutput = output;
    return info;
}

struct FaultHookScope
{
    explicit FaultHookScope(korvo::ui::PrintFaultHook hook) { korvo::ui::SetPrintFaultHook(std::move(hook)); }
    ~FaultHookScope() { korvo::ui::SetPrintFaultHook({}); }
};

TEST(PrintingTest, APdfJobHasItsPagesAtThePaperAndResolutionOfItsSettings)
{
    const std::string folder = NewTestFolder();
    const CString output = SystemPath(folder + "/job.pdf");
    CDC dc;
    ASSERT_TRUE(MakePdfPrinter(dc));
    EXPECT_TRUE(dc.IsPrinting());
    // A4 at 300 dpi: 2480 x 3508 pixels, 210 x 297 mm.
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 2480);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 3508);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
    EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), 210);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);

    const DOCINFO info = DocInfo("Two pages", output);
    ASSERT_GT(dc.StartDoc(&info), 0);
    CBrush black(RGB(0, 0, 0));
    for (int page = 0; page < 2; ++page)
    {
        ASSERT_GT(dc.StartPage(), 0);
        // A filled square one inch wide at one inch from the corner, on its page's side.
        const int left = page == 0 ? 300 : 1800;
        const CRect square(left, 300, left + 300, 600);
        dc.FillRect(&square, &black);
        CPen pen(PS_SOLID, 10, RGB(255, 0, 0));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(300, 1500);
        dc.LineTo(2100, 1500);
        dc.SelectObject(old);
        ASSERT_GT(dc.EndPage(), 0);
    }
    ASSERT_GT(dc.EndDoc(), 0);
    dc.DeleteDC();

    const std::string pdf = folder + "/job.pdf";
    const PdfInfo read = ReadPdfInfo(pdf);
    EXPECT_EQ(read.pages, 2);
    EXPECT_EQ(read.pageWidth, 595);
    EXPECT_EQ(read.pageHeight, 842);
    KeepForLooking(pdf, "PrintingTest-job.pdf");
    // At 100 dpi one printer inch is 100 pixels: the squares sit where each page put them.
    for (int page = 1; page <= 2; ++page)
    {
        const std::string png = folder + "/page" + std::to_string(page) + ".png";
        ASSERT_TRUE(RenderPdfPage(pdf, page, 100, png));
        KeepForLooking(png, "PrintingTest-job-" + std::to_string(page) + ".png");
        const QImage canvas = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(canvas.width(), 827);
        const int squareX = page == 1 ? 150 : 650;
        const int otherX = page == 1 ? 650 : 150;
        EXPECT_EQ((canvas.pixel(squareX, 150) & 0xFFFFFFu), 0x000000u) << page;
        EXPECT_EQ((canvas.pixel(otherX, 150) & 0xFFFFFFu), 0xFFFFFFu) << page;
        // The red line across the middle.
        EXPECT_EQ(canvas.pixel(400, 500) & 0xFF0000u, 0xFF0000u) << page;
        EXPECT_LT(canvas.pixel(400, 500) & 0x00FF00u, 0x008000u) << page;
    }
}

TEST(PrintingTest, LandscapeSettingsTurnThePageAndOtherContextsRefuseAJob)
{
    CDC dc;
    ASSERT_TRUE(MakePdfPrinter(dc, 600, DMORIENT_LANDSCAPE));
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 7016);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 4961);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
    // An information context and a memory context have no job.
    CDC info;
    ASSERT_TRUE(info.CreateIC(kDevNamesDriver, kPdfPrinterName, nullptr, nullptr));
    EXPECT_FALSE(info.IsPrinting());
    EXPECT_EQ(info.StartDoc("none"), SP_ERROR);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
    EXPECT_EQ(memory.StartPage(), SP_ERROR);
    // Pages only inside a job, one at a time.
    EXPECT_EQ(dc.StartPage(), SP_ERROR);
    EXPECT_EQ(dc.EndDoc(), SP_ERROR);
    // Another driver or an unknown printer gives no context.
    CDC other;
    EXPECT_FALSE(other.CreateDC("winspool", kPdfPrinterName, nullptr, nullptr));
    EXPECT_FALSE(other.CreateDC(kDevNamesDriver, "No such printer", nullptr, nullptr));
}

TEST(PrintingTest, AJobThatFailsOrIsAbortedLeavesNoFile)
{
    const std::string folder = NewTestFolder();
    // A folder that is not there: the job cannot start.
    {
        CDC dc;
        ASSERT_TRUE(MakePdfPrinter(dc));
        const CString output = SystemPath(folder + "/missing/job.pdf");
        const DOCINFO info = DocInfo("Nowhere", output);
        EXPECT_EQ(dc.StartDoc(&info), SP_ERROR);
        // Nor without any output: the PDF printer has none of its own.
        EXPECT_EQ(dc.StartDoc("No output"), SP_ERROR);
    }
    // AbortDoc after a page.
    {
        CDC dc;
        ASSERT_TRUE(MakePdfPrinter(dc));
        const CString output = SystemPath(folder + "/aborted.pdf");
        const DOCINFO info = DocInfo("Aborted", output);
        ASSERT_GT(dc.StartDoc(&info), 0);
        ASSERT_GT(dc.StartPage(), 0);
        dc.TextOut(100, 100, "gone");
        ASSERT_GT(dc.EndPage(), 0);
        EXPECT_GT(dc.AbortDoc(), 0);
        EXPECT_FALSE(std::filesystem::exists(folder + "/aborted.pdf"));
        EXPECT_EQ(dc.AbortDoc(), SP_ERROR);
    }
    // The abort procedure answers FALSE at the end of the second page.
    {
        static int calls = 0;
        calls = 0;
        CDC dc;
        ASSERT_TRUE(MakePdfPrinter(dc));
        ASSERT_GT(dc.SetAbortProc([](HDC, int) -> BOOL { return ++calls < 2; }), 0);
        const CString output = SystemPath(folder + "/cancelled.pdf");
        const DOCINFO info = DocInfo("Cancelled", output);
        ASSERT_GT(dc.StartDoc(&info), 0);
        ASSERT_GT(dc.StartPage(), 0);
        EXPECT_GT(dc.EndPage(), 0);
        ASSERT_GT(dc.StartPage(), 0);
        EXPECT_EQ(dc.EndPage(), SP_APPABORT);
        EXPECT_GT(dc.AbortDoc(), 0);
        EXPECT_FALSE(std::filesystem::exists(folder + "/cancelled.pdf"));
    }
    // A step failed on purpose; a context deleted in the middle of its job takes its file along.
    {
        FaultHookScope faults([](korvo::ui::PrintStep step, int page) {
            return !(step == korvo::ui::PrintStep::startPage && page == 2);
        });
        CDC dc;
        ASSERT_TRUE(MakePdfPrinter(dc));
        const CString output = SystemPath(folder + "/failed.pdf");
        const DOCINFO info = DocInfo("Failed", output);
        ASSERT_GT(dc.StartDoc(&info), 0);
        ASSERT_GT(dc.StartPage(), 0);
        ASSERT_GT(dc.EndPage(), 0);
        EXPECT_EQ(dc.StartPage(), SP_ERROR);
        dc.DeleteDC();
        EXPECT_FALSE(std::filesystem::exists(folder + "/failed.pdf"));
    }
}

TEST(PrintingTest, ThePrintDialogsPrinterContextIsOfItsChoice)
{
    CPrintDialog dialog(FALSE);
    ASSERT_TRUE(dialog.GetDefaults());
    ASSERT_NE(dialog.CreatePrinterDC(), nullptr);
    CDC* dc = CDC::FromHandle(dialog.m_pd.hDC);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(dc->IsPrinting());
    EXPECT_GT(dc->GetDeviceCaps(LOGPIXELSX), 0);
    ::GlobalFree(dialog.m_pd.hDevMode);
    ::GlobalFree(dialog.m_pd.hDevNames);
    dialog.m_pd.hDevMode = dialog.m_pd.hDevNames = nullptr;
}
} // namespace

TEST(PrintingTest, HatchesAndTheMaskPenReachThePdf)
{
    const std::string folder = NewTestFolder();
    const CString output = SystemPath(folder + "/fills.pdf");
    CDC dc;
    // 100 dpi: one printer pixel is one pixel of the page rendered at 100 dpi.
    ASSERT_TRUE(MakePdfPrinter(dc, 100));
    const DOCINFO info = DocInfo("Fills", output);
    ASSERT_GT(dc.StartDoc(&info), 0);
    ASSERT_GT(dc.StartPage(), 0);
    CPen* oldPen = static_cast<CPen*>(dc.SelectStockObject(NULL_PEN));
    // 1: an opaque horizontal hatch, blue lines on yellow.
    CBrush hatch;
    ASSERT_TRUE(hatch.CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 255)));
    CBrush* oldBrush = dc.SelectObject(&hatch);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 255, 0));
    dc.Rectangle(100, 100, 300, 200);
    CBrush diagonals;
    ASSERT_TRUE(diagonals.CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)));
    dc.SelectObject(&diagonals);
    dc.Rectangle(400, 100, 600, 200);
    dc.SelectObject(&hatch);
    // 2: the same hatch transparent over a red band: the band shows between the lines.
    CBrush red(RGB(255, 0, 0));
    const CRect band(100, 300, 300, 400);
    dc.FillRect(&band, &red);
    dc.SetBkMode(TRANSPARENT);
    dc.Rectangle(100, 300, 300, 400);
    // 3: a black bar, and over it and the paper a yellow rectangle drawn with the mask pen.
    CBrush black(RGB(0, 0, 0));
    const CRect bar(100, 520, 300, 540);
    dc.FillRect(&bar, &black);
    CBrush yellow(RGB(255, 255, 0));
    dc.SelectObject(&yellow);
    const int oldRop = dc.SetROP2(R2_MASKPEN);
    dc.Rectangle(150, 500, 250, 560);
    dc.SetROP2(oldRop);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    // 4: a dashed thin line with opaque gaps of the background colour.
    CPen dashed(PS_DASH, 1, RGB(0, 0, 255));
    dc.SelectObject(&dashed);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 0, 0));
    dc.MoveTo(100, 650);
    dc.LineTo(300, 650);
    dc.SelectObject(oldPen);
    ASSERT_GT(dc.EndPage(), 0);
    ASSERT_GT(dc.EndDoc(), 0);
    dc.DeleteDC();

    const std::string pdf = folder + "/fills.pdf";
    const std::string png = folder + "/fills.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 100, png));
    KeepForLooking(png, "PrintingTest-fills.png");
    const QImage page = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const auto count = [&](int y, QRgb colour) {
        int n = 0;
        for (int x = 110; x < 290; ++x)
            n += (page.pixel(x, y) & 0xFFFFFFu) == colour ? 1 : 0;
        return n;
    };
    const auto column = [&](int x, int top, int bottom, QRgb colour) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            n += (page.pixel(x, y) & 0xFFFFFFu) == colour ? 1 : 0;
        return n;
    };
    // Lines every 8 pixels, the background between: never black, never the paper.
    EXPECT_GE(column(200, 104, 196, 0x0000FFu), 10);
    EXPECT_GE(column(200, 104, 196, 0xFFFF00u), 70);
    EXPECT_EQ(column(200, 104, 196, 0x000000u), 0);
    EXPECT_EQ(column(200, 104, 196, 0xFFFFFFu), 0);
    // The diagonal cross: two pixels of every eight in a row.
    int diagonal = 0;
    for (int x = 404; x < 596; ++x)
        diagonal += (page.pixel(x, 150) & 0xFFFFFFu) == 0x0000FFu ? 1 : 0;
    EXPECT_GE(diagonal, 40);
    EXPECT_LE(diagonal, 56);
    EXPECT_GE(column(200, 304, 396, 0x0000FFu), 10);
    EXPECT_GE(column(200, 304, 396, 0xFF0000u), 70) << "the band between the transparent lines";
    // The mask: the PDF has no blend modes, so the colour goes on half transparent: the bar
    // stays dark under it (not hidden), the paper takes a light tint, outside nothing changes.
    const QRgb onBar = page.pixel(200, 530);
    const QRgb onPaper = page.pixel(200, 510);
    EXPECT_LT(qRed(onBar), 160);
    EXPECT_EQ(qBlue(onBar), 0);
    EXPECT_EQ(qRed(onBar), qGreen(onBar));
    EXPECT_EQ(qRed(onPaper), 255);
    EXPECT_GT(qBlue(onPaper), 100);
    EXPECT_LT(qBlue(onPaper), 160);
    EXPECT_EQ(page.pixel(120, 510) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(page.pixel(120, 530) & 0xFFFFFFu, 0x000000u);
    // The dashes and their gaps.
    EXPECT_GE(count(650, 0x0000FFu), 60);
    EXPECT_GE(count(650, 0xFF0000u), 30);
}

// Text on a printer keeps the painter's clip, font and colour from one call to the next: the
// pages come out the same as when every call saves and restores the painter's whole state.
// Between the texts: a new colour, a new font, a clip set and lifted, lines and fills (which
// borrow the painter with their own clip), opaque, right-aligned, centred and turned text,
// and a second page that selects nothing again.
TEST(PrintingTest, TextKeepsThePainterStateAndPrintsAsWithoutIt)
{
    const std::string folder = NewTestFolder();
    const auto print = [&](bool kept, const std::string& name) {
        korvo::ui::SetPrinterStateKept(kept);
        CDC dc;
        if (!MakePdfPrinter(dc))
            return false;
        const CString output = SystemPath(folder + "/" + name);
        const DOCINFO info = DocInfo("Texts", output);
        if (dc.StartDoc(&info) <= 0)
            return false;
        LOGFONT small{};
        small.lfHeight = -40;
        std::strcpy(small.lfFaceName, "Arial");
        LOGFONT large = small;
        large.lfHeight = -70;
        large.lfWeight = FW_BOLD;
        LOGFONT turned = small;
        turned.lfEscapement = 900;
        CFont smallFont, largeFont, turnedFont;
        smallFont.CreateFontIndirect(&small);
        largeFont.CreateFontIndirect(&large);
        turnedFont.CreateFontIndirect(&turned);
        CBrush blue(RGB(0, 0, 255));
        CPen green(PS_SOLID, 6, RGB(0, 160, 0));
        for (int page = 0; page < 2; ++page)
        {
            if (dc.StartPage() <= 0)
                return false;
            CFont* oldFont = dc.SelectObject(&smallFont);
            CPen* oldPen = dc.SelectObject(&green);
            dc.SetBkMode(TRANSPARENT);
            if (page == 0)
            {
                dc.SetTextColor(RGB(0, 0, 0));
                dc.TextOut(300, 300, "Black text in the small font");
                dc.SetTextColor(RGB(220, 0, 0));
                dc.TextOut(300, 400, "Red text in the small font");
                dc.SelectObject(&largeFont);
                dc.TextOut(300, 500, "Red text in the large font");
                dc.MoveTo(300, 620);
                dc.LineTo(2000, 620);
                dc.TextOut(300, 650, "After a line");
                dc.IntersectClipRect(300, 800, 1200, 900);
                dc.TextOut(300, 810, "Clipped clipped clipped clipped clipped clipped");
                const CRect outside(1400, 800, 1600, 900);
                dc.FillRect(&outside, &blue);
                dc.SelectClipRgn(nullptr);
                dc.TextOut(300, 950, "Whole again whole again whole again whole again");
                dc.SelectObject(&smallFont);
                dc.SetBkMode(OPAQUE);
                dc.SetBkColor(RGB(255, 255, 0));
                dc.TextOut(300, 1100, "On yellow");
                dc.SetBkMode(TRANSPARENT);
                dc.SetTextAlign(TA_RIGHT | TA_TOP);
                dc.TextOut(2000, 1200, "Right-aligned");
                dc.SetTextAlign(TA_CENTER | TA_TOP);
                dc.TextOut(1240, 1300, "Centred");
                dc.SetTextAlign(TA_LEFT | TA_TOP);
                dc.SelectObject(&turnedFont);
                dc.TextOut(300, 2000, "Turned");
                dc.SelectObject(&smallFont);
                dc.TextOut(500, 2000, "Upright after turned");
            }
            else
            {
                // The colour and font of the first page's end, chosen again by nothing.
                dc.TextOut(300, 300, "Second page, small font, red");
            }
            dc.SelectObject(oldPen);
            dc.SelectObject(oldFont);
            if (dc.EndPage() <= 0)
                return false;
        }
        return dc.EndDoc() > 0;
    };
    ASSERT_TRUE(print(false, "each.pdf"));
    ASSERT_TRUE(print(true, "kept.pdf"));
    korvo::ui::SetPrinterStateKept(true);
    for (int page = 1; page <= 2; ++page)
    {
        SCOPED_TRACE(page);
        const std::string each = folder + "/each" + std::to_string(page) + ".png";
        const std::string kept = folder + "/kept" + std::to_string(page) + ".png";
        ASSERT_TRUE(RenderPdfPage(folder + "/each.pdf", page, 100, each));
        ASSERT_TRUE(RenderPdfPage(folder + "/kept.pdf", page, 100, kept));
        KeepForLooking(kept, "PrintingTest-kept-" + std::to_string(page) + ".png");
        const QImage a = QImage(QString::fromStdString(each)).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(QString::fromStdString(kept)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size());
        // The same ink: text placed by a moved origin or at the moved point may differ in the
        // shade of an edge pixel (a right-aligned run's fraction of a printer pixel), never more.
        int differing = 0;
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (p == q)
                    continue;
                ++differing;
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_LE(differing, 100);
        EXPECT_LE(largest, 80);
        // What the page shows: red ink on the red lines, none right of the clip, ink right
        // of it once the clip is lifted, no blue fill outside the clip.
        const auto ink = [&](int left, int right, int top, int bottom, auto test) {
            int n = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    n += test(b.pixel(x, y) & 0xFFFFFFu) ? 1 : 0;
            return n;
        };
        const auto dark = [](QRgb c) { return qRed(c) < 128 && qGreen(c) < 128 && qBlue(c) < 128; };
        const auto red = [](QRgb c) { return qRed(c) > 160 && qGreen(c) < 90 && qBlue(c) < 90; };
        if (page == 1)
        {
            EXPECT_GT(ink(100, 400, 133, 150, red), 20);
            EXPECT_EQ(ink(100, 400, 100, 116, red), 0);
            EXPECT_EQ(ink(402, 827, 266, 300, red), 0);
            EXPECT_GT(ink(402, 827, 316, 340, red), 20);
            EXPECT_EQ(ink(460, 540, 266, 300, [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }), 0);
            EXPECT_EQ(ink(100, 827, 100, 116, dark) > 20, true);
        }
        else
        {
            EXPECT_GT(ink(100, 400, 100, 116, red), 20);
        }
    }
}
