// PNG files of bitmaps and device contexts, and a picture of shapes and text drawn the way
// the system's screens draw, written for a person to look at.
#include "platform/ui/ImageFile.h"

#include "platform/base/Path.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>

using korvo::test::Canvas;
using korvo::test::kBlack;
using korvo::test::kBlue;
using korvo::test::kRed;
using korvo::test::kWhite;

namespace
{
// Shapes and text of every kind the drawing layer offers, on a light grey page.
void DrawSampler(CDC& dc, int width, int height)
{
    dc.FillSolidRect(0, 0, width, height, RGB(192, 192, 192));
    // Raised button frame and a sunken field.
    RECT button{10, 10, 130, 40};
    dc.DrawEdge(&button, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    RECT field{140, 10, 260, 40};
    dc.FillSolidRect(&field, RGB(255, 255, 255));
    dc.DrawEdge(&field, EDGE_SUNKEN, BF_RECT);

    CFont font;
    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "MS Sans Serif");
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.DrawText("&Start", -1, &button, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    RECT inner = field;
    inner.left += 4;
    dc.DrawText("Boiler 1: 82.5 \xC2\xB0"
                "C",
                -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);

    // A blue rectangle with a two-pixel pen, a red ellipse, a hatched round rectangle.
    CPen pen2(PS_SOLID, 2, RGB(0, 0, 128));
    CBrush yellow(RGB(255, 255, 0));
    CPen* oldPen = dc.SelectObject(&pen2);
    CBrush* oldBrush = dc.SelectObject(&yellow);
    dc.Rectangle(10, 50, 90, 110);
    CBrush red(RGB(220, 0, 0));
    dc.SelectObject(&red);
    dc.SelectStockObject(BLACK_PEN);
    dc.Ellipse(100, 50, 180, 110);
    CBrush hatch(HS_DIAGCROSS, RGB(0, 128, 0));
    dc.SelectObject(&hatch);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 255, 255));
    dc.RoundRect(190, 50, 290, 110, 20, 20);
    dc.SetBkMode(TRANSPARENT);

    // A pie chart and an arc of a gauge.
    CBrush blue(RGB(0, 0, 200));
    dc.SelectObject(&blue);
    dc.Pie(300, 50, 380, 130, 380, 90, 340, 50);
    dc.SelectStockObject(NULL_BRUSH);
    CPen thick(PS_SOLID, 4, RGB(200, 100, 0));
    dc.SelectObject(&thick);
    dc.Arc(300, 140, 380, 220, 380, 180, 300, 180);

    // Dashed, dotted and wide lines.
    const UINT styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 5; ++i)
    {
        CPen styled(static_cast<int>(styles[i]), 1, RGB(0, 0, 0));
        dc.SelectObject(&styled);
        dc.MoveTo(10, 125 + i * 8);
        dc.LineTo(180, 125 + i * 8);
        dc.SelectStockObject(BLACK_PEN);
    }
    CPen wide(PS_SOLID, 7, RGB(0, 120, 200));
    dc.SelectObject(&wide);
    dc.MoveTo(200, 130);
    dc.LineTo(280, 160);
    dc.SelectStockObject(BLACK_PEN);

    // A star polygon filled with the winding rule.
    const POINT star[] = {{60, 170}, {80, 230}, {30, 193}, {90, 193}, {40, 230}};
    CBrush purple(RGB(128, 0, 128));
    dc.SelectObject(&purple);
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(star, 5);

    // Word-wrapped text in a framed box, and rotated axis labels.
    RECT box{110, 170, 280, 240};
    CBrush frame(RGB(0, 0, 0));
    dc.FrameRect(&box, &frame);
    RECT textBox{box.left + 4, box.top + 2, box.right - 4, box.bottom - 2};
    dc.DrawText("Pressure above the warning limit for more than ten minutes.", -1, &textBox,
                DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
    LOGFONT rotated = lf;
    rotated.lfEscapement = 900;
    CFont vertical;
    vertical.CreateFontIndirect(&rotated);
    dc.SelectObject(&vertical);
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.TextOut(385, 290, "12:00");
    rotated.lfEscapement = 450;
    CFont diagonal;
    diagonal.CreateFontIndirect(&rotated);
    dc.SelectObject(&diagonal);
    dc.TextOut(300, 290, "Flow");

    // A focus rectangle and an XOR cross hair.
    RECT focus{8, 245, 100, 270};
    dc.DrawFocusRect(&focus);
    dc.SetROP2(R2_NOT);
    dc.MoveTo(150, 250);
    dc.LineTo(150, 290);
    dc.MoveTo(130, 270);
    dc.LineTo(170, 270);
    dc.SetROP2(R2_COPYPEN);

    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}
} // namespace

TEST(ImageFileTest, WritesBitmapAndContextImagesAsPng)
{
    Canvas c(7, 5, kRed);
    c.dc.SetPixel(6, 4, kBlue);
    const std::string folder = korvo::test::NewTestFolder();
    const CString bitmapPath = SystemPath(folder + "/bitmap.png");
    const CString dcPath = SystemPath(folder + "/dc.png");
    ASSERT_TRUE(SaveBitmapToPng(c.bitmap, bitmapPath));
    ASSERT_TRUE(SaveDCToPng(c.dc, dcPath));
    for (const std::string name : {"/bitmap.png", "/dc.png"})
    {
        SCOPED_TRACE(name);
        QImage image(QString::fromStdString(folder + name));
        ASSERT_EQ(image.size(), QSize(7, 5));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(6, 4), qRgb(0, 0, 255));
    }
}

TEST(ImageFileTest, RefusesWhatCannotBeWritten)
{
    CBitmap none;
    EXPECT_FALSE(SaveBitmapToPng(none, SystemPath(korvo::test::NewTestFolder() + "/none.png")));
    Canvas c(4, 4);
    EXPECT_FALSE(SaveDCToPng(c.dc, SystemPath(korvo::test::NewTestFolder() + "/missing/folder/x.png")));
}

// Writes sampler.png (kept with KORVO_KEEP_TEST_FOLDER=1) for a person to look at; the
// probes check that each part landed where it was drawn.
TEST(ImageFileTest, PictureOfShapesAndText)
{
    Canvas c(400, 300);
    DrawSampler(c.dc, 400, 300);
    const std::string path = korvo::test::NewTestFolder() + "/sampler.png";
    ASSERT_TRUE(SaveDCToPng(c.dc, SystemPath(path)));
    std::printf("picture: %s\n", path.c_str());
    EXPECT_EQ(c.At(50, 80), RGB(255, 255, 0));  // inside the rectangle
    EXPECT_EQ(c.At(140, 80), RGB(220, 0, 0));   // inside the ellipse
    EXPECT_EQ(c.At(60, 200), RGB(128, 0, 128)); // the star's centre, filled with WINDING
}
