// Printer contexts. An information context answers what a program asks of a printer before it
// prints (the paper in millimetres, the printable area and the resolution) from the printer's
// settings block, without a print job and without drawing. A printing context answers the same
// and runs a job: its pages are painted as vector output straight onto the device (a PDF file
// for the PDF printer, a job of the print service for the others), never through an image.
#include "platform/ui/DC.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"
#include "platform/ui/qt/DeviceContext.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>

using namespace korvo::ui;

namespace
{
// What every printer of ours reports when its settings name no resolution.
constexpr int kDefaultResolution = 300;

std::mutex g_faultMutex;
PrintFaultHook g_faultHook;
// Whether print jobs draw text on a painter that keeps its state between calls.
std::atomic<bool> g_keepPrinterState{true};

bool StepAllowed(PrintStep step, int page)
{
    PrintFaultHook hook;
    {
        std::lock_guard lock(g_faultMutex);
        hook = g_faultHook;
    }
    return !hook || hook(step, page);
}

// The page and resolution a printer's settings give.
struct PrinterPageSetup
{
    CString printer;
    int widthMm10 = 2100;
    int lengthMm10 = 2970;
    int dpiX = kDefaultResolution;
    int dpiY = kDefaultResolution;
};

class PrinterInfoContext : public DeviceContext
{
public:
    explicit PrinterInfoContext(const PrinterPageSetup& page) : m_page(page) {}

    QImage* Image() override { return nullptr; }
    QPaintDevice* PaintDevice() override { return nullptr; }
    QRect Area() override { return QRect(0, 0, PixelsX(), PixelsY()); }
    bool IsMemory() const override { return false; }

    bool DeviceCaps(int index, int& value) const override
    {
        switch (index)
        {
        case TECHNOLOGY:
            value = DT_RASPRINTER;
            return true;
        case HORZSIZE:
            value = (m_page.widthMm10 + 5) / 10;
            return true;
        case VERTSIZE:
            value = (m_page.lengthMm10 + 5) / 10;
            return true;
        case HORZRES:
        case PHYSICALWIDTH:
            value = PixelsX();
            return true;
        case VERTRES:
        case PHYSICALHEIGHT:
            value = PixelsY();
            return true;
        case LOGPIXELSX:
            value = m_page.dpiX;
            return true;
        case LOGPIXELSY:
            value = m_page.dpiY;
            return true;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY:
            value = 0;
            return true;
        case RASTERCAPS:
            value = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
            return true;
        default:
            return false;
        }
    }

protected:
    // Pixels of a length in tenths of millimetres, rounded.
    int PixelsX() const
    {
        return static_cast<int>((static_cast<long long>(m_page.widthMm10) * m_page.dpiX + 127) / 254);
    }
    int PixelsY() const
    {
        return static_cast<int>((static_cast<long long>(m_page.lengthMm10) * m_page.dpiY + 127) / 254);
    }

    PrinterPageSetup m_page;
};

// A printer context with a job: StartDoc opens the device and its one painter, which every
// drawing call borrows while a page is open.
class PrintingContext final : public PrinterInfoContext
{
public:
    PrintingContext(const PrinterPageSetup& page, const CString& output)
        : PrinterInfoContext(page), m_output(output)
    {}
    ~PrintingContext() override { Abort(); }

    QPaintDevice* PaintDevice() override { return m_pageOpen ? Device() : nullptr; }
    bool IsPrinting() const override { return true; }

    PaintLease BeginPaint(const QRegion& clip) override
    {
        if (!m_pageOpen || !m_painter.isActive() || clip.isEmpty())
            return PaintLease();
        PaintLease lease(&m_painter);
        lease->setRenderHint(QPainter::Antialiasing, false);
        // The kept text clip (if any) is replaced, not narrowed: each call draws in its own.
        lease->setClipRegion(clip, Qt::ReplaceClip);
        return lease;
    }

    QPainter* KeptStatePainter(const QRegion& clip, const QFont& font, QRgb pen) override
    {
        if (!g_keepPrinterState || !m_pageOpen || !m_painter.isActive() || clip.isEmpty())
            return nullptr;
        // A lease restores what it found, so the kept state is the painter's between calls.
        if (!m_keptClip || *m_keptClip != clip)
        {
            m_painter.setClipRegion(clip, Qt::ReplaceClip);
            m_keptClip = clip;
        }
        if (!m_keptFont || *m_keptFont != font || m_keptFont->resolveMask() != font.resolveMask())
        {
            m_painter.setFont(font);
            m_keptFont = font;
        }
        if (!m_keptPen || *m_keptPen != pen)
        {
            m_painter.setPen(QColor::fromRgb(pen));
            m_keptPen = pen;
        }
        return &m_painter;
    }

    int StartDoc(const DOCINFO* info)
    {
        if (m_inDoc || !StepAllowed(PrintStep::startDoc, 0))
            return SP_ERROR;
        CString output = info && info->lpszOutput && *info->lpszOutput ? CString(info->lpszOutput) : m_output;
        const QString title = QString::fromUtf8(info && info->lpszDocName ? info->lpszDocName : "");
        const QPageLayout layout(QPageSize(QSizeF(m_page.widthMm10 / 10.0, m_page.lengthMm10 / 10.0),
                                           QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                 QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
        if (m_page.printer == kPdfPrinterName)
        {
            // The PDF printer has no output of its own: a job without a file cannot start.
            if (output.IsEmpty())
                return SP_ERROR;
            m_file = QString::fromStdString(HostPath(output.GetString()));
            auto writer = std::make_unique<QPdfWriter>(m_file);
            writer->setTitle(title);
            writer->setCreator(QStringLiteral("Korvo"));
            writer->setResolution(m_page.dpiX);
            writer->setPageLayout(layout);
            m_pdf = std::move(writer);
        }
        else
        {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setPrinterName(QString::fromUtf8(m_page.printer.GetString()));
            if (!output.IsEmpty())
                printer->setOutputFileName(QString::fromStdString(HostPath(output.GetString())));
            printer->setDocName(title);
            printer->setResolution(m_page.dpiX);
            printer->setFullPage(true);
            printer->setPageLayout(layout);
            m_printer = std::move(printer);
        }
        if (!m_painter.begin(Device()))
        {
            m_pdf.reset();
            m_printer.reset();
            if (!m_file.isEmpty())
                QFile::remove(m_file);
            m_file.clear();
            return SP_ERROR;
        }
        // The device's pixels are square at the horizontal resolution; a different vertical one
        // stretches the page's y.
        if (m_page.dpiY != m_page.dpiX && m_page.dpiY > 0)
            m_painter.scale(1.0, static_cast<double>(m_page.dpiX) / m_page.dpiY);
        m_inDoc = true;
        m_pages = 0;
        return 1;
    }

    int StartPage()
    {
        if (!m_inDoc || m_pageOpen || !StepAllowed(PrintStep::startPage, m_pages + 1))
            return SP_ERROR;
        // The device opens its first page itself.
        if (m_pages > 0)
        {
            const bool opened = m_pdf ? m_pdf->newPage() : m_printer->newPage();
            if (!opened)
                return SP_ERROR;
        }
        ++m_pages;
        m_pageOpen = true;
        // Each page starts from the job's state: no clip, the painter's own font and pen.
        ForgetKeptState();
        return 1;
    }

    int EndPage()
    {
        if (!m_inDoc || !m_pageOpen)
            return SP_ERROR;
        m_pageOpen = false;
        if (!StepAllowed(PrintStep::endPage, m_pages))
            return SP_ERROR;
        if (m_abortProc && !m_abortProc(handle, 0))
            return SP_APPABORT;
        return 1;
    }

    int EndDoc()
    {
        if (!m_inDoc)
            return SP_ERROR;
        if (!StepAllowed(PrintStep::endDoc, m_pages))
        {
            Abort();
            return SP_ERROR;
        }
        m_pageOpen = false;
        ForgetKeptState();
        m_painter.end();
        m_pdf.reset();
        m_printer.reset();
        m_file.clear();
        m_inDoc = false;
        return 1;
    }

    int AbortDoc()
    {
        if (!m_inDoc)
            return SP_ERROR;
        Abort();
        return 1;
    }

    void SetAbortProc(ABORTPROC proc) { m_abortProc = proc; }

private:
    void ForgetKeptState()
    {
        if (m_keptClip && m_painter.isActive())
            m_painter.setClipping(false);
        m_keptClip.reset();
        m_keptFont.reset();
        m_keptPen.reset();
    }

    QPaintDevice* Device() const
    {
        if (m_pdf)
            return m_pdf.get();
        return m_printer.get();
    }

    void Abort()
    {
        if (!m_inDoc)
            return;
        m_pageOpen = false;
        if (m_printer)
            m_printer->abort();
        ForgetKeptState();
        if (m_painter.isActive())
            m_painter.end();
        m_pdf.reset();
        m_printer.reset();
        if (!m_file.isEmpty())
            QFile::remove(m_file);
        m_file.clear();
        m_inDoc = false;
    }

    CString m_output;
    QString m_file;
    std::unique_ptr<QPdfWriter> m_pdf;
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    // The clip, font and pen text left on the painter (KeptStatePainter).
    std::optional<QRegion> m_keptClip;
    std::optional<QFont> m_keptFont;
    std::optional<QRgb> m_keptPen;
    bool m_inDoc = false;
    bool m_pageOpen = false;
    int m_pages = 0;
    ABORTPROC m_abortProc = nullptr;
};

// The page of a printer's settings: the printer must be one we offer, the DEVMODE (when
// given) ours and of that printer.
bool ReadPrinterPageSetup(LPCSTR driver, LPCSTR device, const void* initData, PrinterPageSetup& page)
{
    if (!device)
        return false;
    if (driver && *driver && std::strcmp(driver, kDevNamesDriver) != 0)
        return false;
    const CString printer(device);
    const std::vector<CString> printers = AvailablePrinterNames();
    if (std::find(printers.begin(), printers.end(), printer) == printers.end())
        return false;

    PrinterSetup setup = DefaultPrinterSetup(printer);
    int dpiY = 0;
    if (initData)
    {
        if (!IsOwnDevMode(initData, sizeof(DEVMODE)))
            return false;
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODE));
        if (!block)
            return false;
        std::memcpy(::GlobalLock(block), initData, sizeof(DEVMODE));
        ::GlobalUnlock(block);
        const bool read = ReadDevModeBlock(block, setup);
        ::GlobalFree(block);
        if (!read || setup.printer != printer)
            return false;
        DEVMODE mode;
        std::memcpy(&mode, initData, sizeof mode);
        dpiY = mode.dmYResolution;
    }
    page.printer = printer;
    page.dpiX = setup.printQuality > 0 ? setup.printQuality : kDefaultResolution;
    page.dpiY = dpiY > 0 ? dpiY : page.dpiX;
    page.widthMm10 = setup.paperWidth > 0 ? setup.paperWidth : 2100;
    page.lengthMm10 = setup.paperLength > 0 ? setup.paperLength : 2970;
    if (setup.orientation == DMORIENT_LANDSCAPE)
        std::swap(page.widthMm10, page.lengthMm10);
    return true;
}

PrintingContext* PrintingContextOf(HDC dc)
{
    return dynamic_cast<PrintingContext*>(FindDeviceContext(dc).get());
}
} // namespace

namespace korvo::ui
{
void SetPrintFaultHook(PrintFaultHook hook)
{
    std::lock_guard lock(g_faultMutex);
    g_faultHook = std::move(hook);
}

void SetPrinterStateKept(bool kept)
{
    g_keepPrinterState = kept;
}
} // namespace korvo::ui

BOOL CDC::CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    (void)output;
    PrinterPageSetup page;
    if (m_hDC || !ReadPrinterPageSetup(driver, device, initData, page))
        return FALSE;
    auto context = std::make_shared<PrinterInfoContext>(page);
    RegisterDeviceContext(context);
    if (!AttachContext(context))
        return FALSE;
    m_bPrinting = FALSE;
    return TRUE;
}

BOOL CDC::CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    PrinterPageSetup page;
    if (m_hDC || !ReadPrinterPageSetup(driver, device, initData, page))
        return FALSE;
    auto context = std::make_shared<PrintingContext>(page, CString(output ? output : ""));
    RegisterDeviceContext(context);
    if (!AttachContext(context))
        return FALSE;
    m_bPrinting = TRUE;
    return TRUE;
}

int CDC::StartDoc(const DOCINFO* docInfo)
{
    return ::StartDoc(m_hDC, docInfo);
}

int CDC::StartDoc(LPCSTR docName)
{
    DOCINFO info{};
    info.cbSize = kDocInfoSize;
    info.lpszDocName = docName;
    return ::StartDoc(m_hDC, &info);
}

int CDC::StartPage()
{
    return ::StartPage(m_hDC);
}

int CDC::EndPage()
{
    return ::EndPage(m_hDC);
}

int CDC::EndDoc()
{
    return ::EndDoc(m_hDC);
}

int CDC::AbortDoc()
{
    return ::AbortDoc(m_hDC);
}

int CDC::SetAbortProc(ABORTPROC proc)
{
    return ::SetAbortProc(m_hDC, proc);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    CDC info;
    if (!info.CreateIC(driver, device, output, initData))
        return nullptr;
    return info.Detach(); // the context lives on in the table until DeleteDC
}

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    CDC printer;
    if (!printer.CreateDC(driver, device, output, initData))
        return nullptr;
    return printer.Detach();
}

int StartDoc(HDC dc, const DOCINFO* docInfo)
{
    PrintingContext* context = PrintingContextOf(dc);
    return context ? context->StartDoc(docInfo) : SP_ERROR;
}

int StartPage(HDC dc)
{
    PrintingContext* context = PrintingContextOf(dc);
    return context ? context->StartPage() : SP_ERROR;
}

int EndPage(HDC dc)
{
    PrintingContext* context = PrintingContextOf(dc);
    return context ? context->EndPage() : SP_ERROR;
}

int EndDoc(HDC dc)
{
    PrintingContext* context = PrintingContextOf(dc);
    return context ? context->EndDoc() : SP_ERROR;
}

int AbortDoc(HDC dc)
{
    PrintingContext* context = PrintingContextOf(dc);
    return context ? context->AbortDoc() : SP_ERROR;
}

int SetAbortProc(HDC dc, ABORTPROC proc)
{
    PrintingContext* context = PrintingContextOf(dc);
    if (!context)
        return SP_ERROR;
    context->SetAbortProc(proc);
    return 1;
}
