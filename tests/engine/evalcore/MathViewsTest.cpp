// The view kinds of a script workbench: the base offers none, and view-set classes are
// registered by name, the first of a name winning.
#include "engine/evalcore/MathViews.h"

#include <gtest/gtest.h>

namespace
{
class CTestViews : public CMathViews
{
    DECLARE_DYNCREATE(CTestViews)
};
IMPLEMENT_DYNCREATE(CTestViews, CMathViews)
} // namespace

TEST(MathViewsTest, TheBaseOffersNoKindAndNamesItself)
{
    CMathViews views;
    EXPECT_STREQ(views.GetName(), "MathViews");
    EXPECT_STREQ(views.GetRuntimeClass()->m_lpszClassName, "CMathViews");
    for (int kind = -1; kind <= CMathViews::kViewKinds; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(views.GetRuntimeClass(kind), nullptr);
        EXPECT_EQ(views.CreateTemplate(kind, nullptr, nullptr), nullptr);
    }
}

TEST(MathViewsTest, ClassesAreRegisteredByName)
{
    EXPECT_EQ(CMathViews::GetRegistered("CTestViews"), nullptr);
    CMathViews::Register(RUNTIME_CLASS(CTestViews));
    CMathViews::Register(RUNTIME_CLASS(CTestViews));
    EXPECT_EQ(CMathViews::GetRegistered("CTestViews"), RUNTIME_CLASS(CTestViews));
    EXPECT_EQ(CMathViews::m_rcaRegistered.GetSize(), 1);
    EXPECT_EQ(CMathViews::GetRegistered("ctestviews"), nullptr);
}
