// The drawing surface that hosts could offer to scripts: an object draws only through the
// surface it is given, and the base surface has neither device nor view, so that drawing
// through it shows nothing; coordinates map unchanged (floats cut toward zero).
#include "engine/evalcore/DrawBase.h"

#include "engine/evalcore/MathFormulaBase.h"
#include "engine/evalcore/MathTreeBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A host's surface that records what is asked of it.
class CRecordingSurface : public CDrawBase
{
public:
    void Add(CDrawObject*) override { calls.push_back("add"); }
    void Draw(CDC*, CScrollView*) override { calls.push_back("draw"); }
    void SetCoord(LONG, LONG, LONG, LONG) override { calls.push_back("coordinates"); }
    void SetPenColorRGB(COLORREF) override { calls.push_back("pen"); }
    void SetBrushColorRGB(COLORREF) override { calls.push_back("brush"); }
    LONG Xto(LONG x) override
    {
        calls.push_back("x");
        return x;
    }
    LONG Yto(LONG y) override
    {
        calls.push_back("y");
        return y;
    }
    std::vector<std::string> calls;
};
} // namespace

TEST(DrawBaseTest, AnObjectDrawsOnlyThroughAHostsSurfaceAndTheBaseShowsNothing)
{
    // The base object asks nothing of the surface: nothing is drawn for it.
    CRecordingSurface host;
    CDrawObject object;
    object.Draw(&host);
    EXPECT_TRUE(host.calls.empty());

    // The base surface has no device to draw on and no view to show in.
    CDrawBase surface;
    EXPECT_EQ(surface.GetDC(), nullptr);
    EXPECT_EQ(surface.GetView(), nullptr);
    surface.Draw(nullptr, nullptr);
    const struct
    {
        float x;
        LONG expected;
    } cuts[] = {{2.9f, 2}, {-2.9f, -2}, {0.5f, 0}, {-0.5f, 0}};
    for (const auto& c : cuts)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(surface.Xto(c.x), c.expected);
        EXPECT_EQ(surface.Yto(c.x), c.expected);
    }
    EXPECT_EQ(surface.Xto(LONG{-17}), -17);
    EXPECT_EQ(surface.Yto(LONG{40}), 40);
    // A host creates the surface by its class name.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CDrawBase"));
    EXPECT_NE(dynamic_cast<CDrawBase*>(made.get()), nullptr);

    // The bases of the workbench's tree and formula views show nothing either: no item is
    // made, no line is added, nothing is stepped.
    CMathTreeBase tree;
    EXPECT_EQ(tree.Add(nullptr, "label"), nullptr);
    EXPECT_EQ(tree.Add(nullptr, &object), nullptr);
    CMathFormulaBase formula;
    EXPECT_EQ(formula.AddLine(1, nullptr, 0), 0);
    EXPECT_EQ(formula.StepOverTraceInto(nullptr, 1), 0);
}
