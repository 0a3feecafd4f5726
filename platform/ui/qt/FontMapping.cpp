// LOGFONT to Qt font. Faces map to the DejaVu families installed with the system; sizes
// follow GDI's height rule.
#include "platform/ui/qt/FontMapping.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvo::ui
{
namespace
{
const char* const kSans = "DejaVu Sans";
const char* const kMono = "DejaVu Sans Mono";
const char* const kSerif = "DejaVu Serif";

// The comparison is exact, so the caller must pass a trimmed, lower-case name and the lists must
// hold lower-case names.
bool FaceIn(const QString& face, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        if (face == QLatin1String(name))
            return true;
    }
    return false;
}

// Leading is left out: GDI's cell height is ascent plus descent, with external leading counted
// apart.
int CellHeight(const QFont& font)
{
    const QFontMetrics m(font);
    return m.ascent() + m.descent();
}
} // namespace

QString MapFontFamily(const LOGFONT& logFont)
{
    // A face name may fill all LF_FACESIZE characters without a terminator. The extra zeroed byte
    // ends the string in that case too.
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, logFont.lfFaceName, LF_FACESIZE);
    const QString face = QString::fromUtf8(name).trimmed().toLower();
    if (FaceIn(face, {"courier new", "courier", "fixedsys", "terminal", "lucida console", "consolas",
                      "lucida sans typewriter", "dejavu sans mono", "monospace"}))
        return kMono;
    if (FaceIn(face, {"times new roman", "times", "ms serif", "georgia", "garamond", "book antiqua",
                      "century schoolbook", "dejavu serif", "serif"}))
        return kSerif;
    if (FaceIn(face, {"system", "ms sans serif", "microsoft sans serif", "arial", "helvetica", "tahoma",
                      "verdana", "ms shell dlg", "ms shell dlg 2", "segoe ui", "small fonts", "dejavu sans",
                      "sans serif", "sans"}))
        return kSans;
    // An unknown face: its pitch and family decide.
    const BYTE family = logFont.lfPitchAndFamily & 0xF0;
    // The low two bits hold the pitch and the high four the family. VARIABLE_PITCH | FF_ROMAN is
    // 0x12: the pitch is 2, not fixed, and the family 0x10 leads to the serif face.
    if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN)
        return kMono;
    if (family == FF_ROMAN)
        return kSerif;
    return kSans;
}

bool FontsAvailable()
{
    // The cast gives null both when there is no application and when it is a plain
    // QCoreApplication, which has no fonts.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Sets family and style first, then finds the pixel size, then the stretch, and measures last, as
// each step depends on the ones before. Height and width come from the parameters; lfHeight and
// lfWidth are not read.
std::shared_ptr<RealizedFont> RealizeFont(const LOGFONT& logFont, int deviceHeight, int deviceWidth)
{
    auto result = std::make_shared<RealizedFont>();
    QFont font(MapFontFamily(logFont));
    // GDI places characters by their own widths without pair kerning, so kerning would make text
    // widths differ.
    font.setKerning(false);
    font.setStyleHint(QFont::AnyStyle, logFont.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias
                                                                                   : QFont::PreferDefault);
    // Zero means "don't care" and becomes 400, the normal weight. Other values are held to the 1
    // to 1000 that QFont accepts.
    const int weight = logFont.lfWeight <= 0 ? 400 : std::clamp<int>(logFont.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);

    constexpr int kMaxPixels = 4096;
    int pixels;
    if (deviceHeight < 0)
        pixels = -deviceHeight; // the character height
    else if (deviceHeight == 0)
        pixels = 13; // the default size
    else
    {
        // The cell height (ascent plus descent): the largest character height that fits.
        QFont probe(font);
        // Measures the cell at 100 pixels to get a first estimate. If it were 116, the ratio would
        // be 1.16 and a height of 16 would start at 14 pixels. The floor of 0.5 keeps the division
        // from running away on odd metrics.
        probe.setPixelSize(100);
        const double ratio = std::max(0.5, CellHeight(probe) / 100.0);
        pixels = std::clamp(static_cast<int>(std::lround(deviceHeight / ratio)), 1, kMaxPixels);
        probe.setPixelSize(pixels);
        // Metrics are rounded to whole pixels, so the estimate can be slightly off. This loop
        // steps down until the cell fits, stopping at 1; the next one steps up while one more
        // pixel still fits.
        while (pixels > 1 && CellHeight(probe) > deviceHeight)
            probe.setPixelSize(--pixels);
        while (pixels < kMaxPixels)
        {
            probe.setPixelSize(pixels + 1);
            if (CellHeight(probe) > deviceHeight)
                break;
            ++pixels;
        }
    }
    // Needed for the character height, which has not been bounded yet: -9000 ends as 4096.
    pixels = std::clamp(pixels, 1, kMaxPixels);
    font.setPixelSize(pixels);

    if (deviceWidth != 0)
    {
        // The natural width must be measured at the final pixel size. Stretch is a percentage: a
        // natural width of 8 and a wanted width of 6 give 75. The sign of the width is ignored,
        // and a natural width of 0 would divide by zero.
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0)
            font.setStretch(
                std::clamp(static_cast<int>(std::lround(100.0 * std::abs(deviceWidth) / natural)), 1, 4000));
    }

    // Measured after the stretch, so the widths include it.
    const QFontMetrics metrics(font);
    result->font = font;
    result->emHeight = pixels;
    result->ascent = metrics.ascent();
    result->descent = metrics.descent();
    result->externalLeading = std::max(0, metrics.leading());
    result->averageWidth = metrics.averageCharWidth();
    result->maxWidth = metrics.maxWidth();
    // Escapement is in tenths of a degree: 900 becomes 90.0.
    result->rotation = logFont.lfEscapement / 10.0;
    // QFontInfo describes the font that was really matched, which may differ from the one
    // requested.
    result->fixedPitch = QFontInfo(font).fixedPitch();
    return result;
}

LOGFONT StockLogFont(int index)
{
    // The zeroed struct, with at most LF_FACESIZE - 1 characters copied, leaves the face name
    // terminated.
    LOGFONT lf{};
    auto set = [&](LONG height, LONG weight, BYTE pitchAndFamily, BYTE charSet, const char* face) {
        lf.lfHeight = height;
        lf.lfWeight = weight;
        lf.lfPitchAndFamily = pitchAndFamily;
        lf.lfCharSet = charSet;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    };
    switch (index)
    {
    case OEM_FIXED_FONT:
        set(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET, "Terminal");
        break;
    case ANSI_FIXED_FONT:
        set(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Courier");
        break;
    case ANSI_VAR_FONT:
        set(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "MS Sans Serif");
        break;
    case SYSTEM_FIXED_FONT:
        set(15, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET, "Fixedsys");
        break;
    // The negative height is a character height; the other stock fonts give cell heights.
    case DEFAULT_GUI_FONT:
        set(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET, "MS Shell Dlg");
        break;
    // An index that is not a known font also gets the system font.
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    default:
        set(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET, "System");
        break;
    }
    return lf;
}
} // namespace korvo::ui
