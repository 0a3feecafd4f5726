// The font and bitmap tables in front of the report generator's clipboard blocks (whole reports
// and page items): the fonts as stored font records and the bitmaps by file name, each after
// its 16-bit count; the items behind them name fonts and bitmaps by their index here.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

#include <vector>

void WriteBlockTables(CArchive& ar, const std::vector<LOGFONT>& fonts, const std::vector<CString>& bitmaps);
// In the form of the block's version. Counts are checked against the bytes left before
// anything is made; a name that is not a proper text is an archive error.
void ReadBlockTables(CArchive& ar, int version, std::vector<LOGFONT>& fonts, std::vector<CString>& bitmaps);
