// Which installed family a LOGFONT's face becomes, and that the family is really there.
#include "platform/ui/qt/FontMapping.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cstring>

using korvo::ui::MapFontFamily;
using korvo::ui::RealizeFont;

namespace
{
LOGFONT Face(const char* name, BYTE pitchAndFamily = 0)
{
    LOGFONT lf{};
    std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
    lf.lfPitchAndFamily = pitchAndFamily;
    return lf;
}
} // namespace

TEST(FontMappingTest, FacesMapToTheDejaVuFamilies)
{
    const std::pair<LOGFONT, const char*> cases[] = {
        {Face("System"), "DejaVu Sans"},
        {Face("MS Sans Serif"), "DejaVu Sans"},
        {Face("Arial"), "DejaVu Sans"},
        {Face("arial"), "DejaVu Sans"},
        {Face("Courier New"), "DejaVu Sans Mono"},
        {Face("Fixedsys"), "DejaVu Sans Mono"},
        {Face("Times New Roman"), "DejaVu Serif"},
        {Face("Unknown Face"), "DejaVu Sans"},
        {Face("Unknown Face", FIXED_PITCH), "DejaVu Sans Mono"},
        {Face("", FF_MODERN), "DejaVu Sans Mono"},
        {Face("", FF_ROMAN | VARIABLE_PITCH), "DejaVu Serif"},
        {Face("Arial", FIXED_PITCH), "DejaVu Sans"}, // a known face wins over the pitch
    };
    for (const auto& [lf, family] : cases)
    {
        SCOPED_TRACE(lf.lfFaceName);
        EXPECT_EQ(MapFontFamily(lf).toStdString(), family);
        // The family is installed: the realised font is that family, not a fallback.
        const auto font = RealizeFont(lf, -13, 0);
        EXPECT_EQ(QFontInfo(font->font).family().toStdString(), family);
        EXPECT_EQ(font->emHeight, 13);
    }
}
