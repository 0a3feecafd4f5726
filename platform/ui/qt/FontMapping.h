// LOGFONT to Qt font: the face's DejaVu family, the height rule (negative: character
// height, positive: cell height), width, weight, style, quality and escapement, at the
// size a device context needs in pixels.
#pragma once

#include "platform/ui/qt/GdiData.h"

#include <QString>

namespace korvo::ui
{
// "DejaVu Sans", "DejaVu Sans Mono" or "DejaVu Serif" for a LOGFONT.
QString MapFontFamily(const LOGFONT& logFont);
// The realised font for a LOGFONT whose height and width are already in device pixels.
std::shared_ptr<RealizedFont> RealizeFont(const LOGFONT& logFont, int deviceHeight, int deviceWidth);
// True while fonts can be had (a Qt GUI application exists).
bool FontsAvailable();
// The LOGFONT of a stock font.
LOGFONT StockLogFont(int index);
} // namespace korvo::ui
