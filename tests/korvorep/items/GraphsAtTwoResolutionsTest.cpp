// The graphs of a report opened at another screen resolution than it was saved at: the control
// chart and the trend graph draw as the same report laid out at that resolution from the start,
// not with the margins of the rescaling.
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/ItemClasses.h"
#include "tests/support/PdfPages.h"
#include "tests/support/TestSupport.h"

#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// The main window's side: a screen of the given resolution.
class ScreenLink : public ReportShellLink
{
public:
    explicit ScreenLink(int ppi) : m_ppi(ppi) {}
    BOOL IsCommandLineRun() const override { return FALSE; }
    const std::vector<WORD>& GetCommandLineReports() const override { return m_reports; }
    BOOL GetKeepLayout() const override { return FALSE; }
    BOOL IsClosingByProgram() const override { return FALSE; }
    void PostFrameCommand(UINT) override {}
    // The one answer that differs between the screens of this test. The argument is ignored, so
    // both of its values get the same resolution.
    int GetScreenPixelsPerInch(BOOL) const override { return m_ppi; }
    CDC* GetBitmapMemoryDC() override { return nullptr; }
    CDC* GetSecondMemoryDC() override { return nullptr; }
    void CaptureWindowLayout(CKorvolibDoc&) override {}
    CReportVariables& GetVariables() override { return m_variables; }

private:
    int m_ppi;
    std::vector<WORD> m_reports{0};
    CReportVariables m_variables;
};

// Stores the document through an archive into memory and hands back the bytes, so a report can
// pass from one screen to another without a file on disk.
std::vector<BYTE> Saved(CKorvolibDoc& document)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.m_pDocument = &document;
        document.Serialize(ar);
        // The archive buffers what it writes. It is closed before the length is taken, or the end
        // of the report could be missing from the bytes.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    // Writing leaves the position at the end of the file, where a read would give nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// The counterpart of Saved: the bytes go into a memory file, which is rewound and read by a
// loading archive. The document must be a fresh one whose screen link is already installed.
void Load(CKorvolibDoc& document, const std::vector<BYTE>& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &document;
    ar.m_strFileName = "graphs.krp";
    document.Serialize(ar);
}

// A report saved on a screen of `ppi` holding one graph with the given rectangle.
std::vector<BYTE> ReportWith(int ppi, const std::function<CKisRect*()>& make, const RECT& rect)
{
    ScreenLink screen(ppi);
    // Installed before the document and the item are made, so both see this resolution from the
    // start. Locals are destroyed in reverse order, so the link also outlasts the document.
    CSeam<ReportShellLink>::CScoped installed(&screen);
    CKorvolibDoc document;
    CKisRect* item = make();
    item->SetRect(&rect);
    document.GetReport(0)->m_items.push_back(item);
    return Saved(document);
}

struct Drawing
{
    // Row by row from the top, each row rect.right + 10 pixels wide. InkOutside relies on this
    // layout.
    std::vector<COLORREF> pixels;
    RECT rect{};
};

// The report opened on a screen of `ppi`, its graph drawn as the layout view draws it at zoom 1.
Drawing OpenAndDraw(int ppi, const std::vector<BYTE>& report, const std::string& picture)
{
    ScreenLink screen(ppi);
    CSeam<ReportShellLink>::CScoped installed(&screen);
    CKorvolibDoc document;
    Load(document, report);
    Drawing drawing;
    const COneReport& opened = *document.GetReport(0);
    EXPECT_EQ(opened.m_items.size(), 1u);
    // The ASSERT macros need a function returning void, so a wrong count is reported above and an
    // empty drawing is returned instead of taking front() of an empty list.
    if (opened.m_items.size() != 1)
        return drawing;
    CKisRect& item = *opened.m_items.front();
    drawing.rect = *item.GetRect();
    // The bitmap starts at 0,0 and reaches 10 pixels past the item, to leave room for ink that
    // strays to the right or below. A rectangle of 20,30,420,270 gives 430 x 280.
    const LONG width = drawing.rect.right + 10;
    const LONG height = drawing.rect.bottom + 10;
    CDC dc;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    EXPECT_TRUE(bitmap.CreateBitmap(width, height, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, width, height);
    dc.FillSolidRect(&all, RGB(128, 128, 128));
    item.Draw(&dc, nullptr, 1);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            drawing.pixels.push_back(dc.GetPixel(x, y));
    const std::string png = NewTestFolder() + "/" + picture;
    EXPECT_TRUE(SaveDCToPng(dc, SystemPath(png)));
    KeepForLooking(png, picture);
    // A bitmap cannot be deleted while it is selected into a DC, and this one is destroyed before
    // the DC.
    dc.SelectObject(old);
    return drawing;
}

// Ink (anything but the gray around the item) outside the item's rectangle.
int InkOutside(const Drawing& drawing)
{
    const LONG width = drawing.rect.right + 10;
    int ink = 0;
    for (std::size_t i = 0; i < drawing.pixels.size(); ++i)
    {
        // Turns the index back into a point: with rows of 430 pixels, index 12940 is x 40, y 30.
        // The width must match the one OpenAndDraw used.
        const LONG x = static_cast<LONG>(i) % width;
        const LONG y = static_cast<LONG>(i) / width;
        const bool inside = x >= drawing.rect.left && x < drawing.rect.right && y >= drawing.rect.top &&
                            y < drawing.rect.bottom;
        ink += !inside && drawing.pixels[i] != RGB(128, 128, 128) ? 1 : 0;
    }
    return ink;
}
} // namespace

TEST(GraphsAtTwoResolutionsTest, AGraphOpenedAtAnotherResolutionDrawsAsOneLaidOutThere)
{
    RegisterReportItemClasses();
    const struct
    {
        const char* name;
        std::function<CKisRect*()> make;
    } cases[] = {
        {"control chart", [] { return new CCtrlGraph; }},
        {"trend graph", [] { return new CFullGraph; }},
    };
    // 400 x 240 at 96 pixels an inch are 600 x 360 at 144.
    const RECT at96{20, 30, 420, 270};
    // Each coordinate times 144 / 96 = 1.5, so 20 becomes 30 and 270 becomes 405, with nothing
    // lost to rounding.
    const RECT at144{30, 45, 630, 405};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name =
            std::string("GraphsAtTwoResolutions-") + (c.name[0] == 'c' ? "chart" : "trend");
        const Drawing small = OpenAndDraw(96, ReportWith(96, c.make, at96), name + "-96.png");
        // Saved at 96 but opened at 144, so this is the drawing that goes through the rescaling.
        // The next one never leaves 144 and is what it has to match.
        const Drawing rescaled = OpenAndDraw(144, ReportWith(96, c.make, at96), name + "-96-at-144.png");
        const Drawing native = OpenAndDraw(144, ReportWith(144, c.make, at144), name + "-144.png");
        EXPECT_TRUE(::EqualRect(&rescaled.rect, &at144));
        EXPECT_TRUE(::EqualRect(&native.rect, &at144));
        EXPECT_EQ(InkOutside(small), 0);
        EXPECT_EQ(InkOutside(rescaled), 0);
        // Compared inside EXPECT_TRUE, so a failure prints the message and not some 265,000 pixel
        // values.
        EXPECT_TRUE(rescaled.pixels == native.pixels) << "the rescaled report draws as one made at 144";
    }
}
