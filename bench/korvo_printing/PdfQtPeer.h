// The peer of dialog printing: the same numbered lines drawn straight onto a QPdfWriter.
#pragma once

#include <string>

// `pages` A4 pages of `lines` lines "Page p, line l" at `resolution` dots per inch in a font
// `fontHeight` pixels high, into `file` (host path).
void WriteLinesWithQPdfWriter(const std::string& file, int pages, int lines, int resolution, int fontHeight);
