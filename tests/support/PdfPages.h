// What the tests of printing read back from the PDF files a job wrote: the number of pages and
// the page size (pdfinfo), and a page rendered into a PNG picture (pdftoppm) for pixel probes
// and for a person to look at; copies go where KORVO_SCREENSHOT_DIR says.
#pragma once

#include <string>

namespace korvo::test
{
struct PdfInfo
{
    int pages = -1;
    // Points (1/72 inch), rounded.
    int pageWidth = 0;
    int pageHeight = 0;
};
// pages -1 when the file cannot be read.
PdfInfo ReadPdfInfo(const std::string& pdfPath);
// Page `page` (from 1) at `dpi` into pngPath; false when it cannot be rendered.
bool RenderPdfPage(const std::string& pdfPath, int page, int dpi, const std::string& pngPath);
// A copy of the file in KORVO_SCREENSHOT_DIR under `name`, when that is set.
void KeepForLooking(const std::string& path, const std::string& name);
} // namespace korvo::test
