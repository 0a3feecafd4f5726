// The drawing surface that hosts could offer: coordinates convert unchanged or truncated.
#include "engine/evalcore/DrawBase.h"

#include "engine/evalcore/MathFormulaBase.h"
#include "engine/evalcore/MathTreeBase.h"

#include <gtest/gtest.h>

#include <memory>

TEST(DrawBaseTest, ConversionsAndTheDoNothingHosts)
{
    CDrawBase surface;
    EXPECT_EQ(surface.Xto(LONG{-17}), -17);
    EXPECT_EQ(surface.Yto(LONG{40}), 40);
    EXPECT_EQ(surface.Xto(2.9f), 2);
    EXPECT_EQ(surface.Yto(-2.9f), -2);
    EXPECT_EQ(surface.GetDC(), nullptr);
    EXPECT_EQ(surface.GetSizeW(), 0.0f);
    CDrawObject object;
    object.Draw(&surface);
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CDrawBase"));
    EXPECT_NE(dynamic_cast<CDrawBase*>(made.get()), nullptr);

    CMathTreeBase tree;
    EXPECT_EQ(tree.Add(nullptr, "label"), nullptr);
    EXPECT_EQ(tree.Add(nullptr, &object), nullptr);
    CMathFormulaBase formula;
    EXPECT_EQ(formula.AddLine(1, nullptr, 0), 0);
    EXPECT_EQ(formula.StepOverTraceInto(nullptr, 1), 0);
}
