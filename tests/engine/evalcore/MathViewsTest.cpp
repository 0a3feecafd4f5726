// View-set classes of a script workbench are registered by name, the first of a name winning
// (what the base view set shows is the workbench's test).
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

TEST(MathViewsTest, ClassesAreRegisteredByName)
{
    EXPECT_EQ(CMathViews::GetRegistered("CTestViews"), nullptr);
    CMathViews::Register(RUNTIME_CLASS(CTestViews));
    CMathViews::Register(RUNTIME_CLASS(CTestViews));
    EXPECT_EQ(CMathViews::GetRegistered("CTestViews"), RUNTIME_CLASS(CTestViews));
    EXPECT_EQ(CMathViews::m_rcaRegistered.GetSize(), 1);
    EXPECT_EQ(CMathViews::GetRegistered("ctestviews"), nullptr);
}
