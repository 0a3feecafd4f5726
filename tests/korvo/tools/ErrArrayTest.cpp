// The list of check errors: entries with and without a position, and the main window's list.
#include "korvo/tools/ErrArray.h"

#include <gtest/gtest.h>

TEST(ErrArrayTest, EntriesAndTheMainWindowsList)
{
    CErrArray errors;
    EXPECT_EQ(errors.AddError("first"), 0);
    EXPECT_EQ(errors.AddErrorAt("second", 3, 4), 1);
    ASSERT_EQ(errors.GetSize(), 2);
    EXPECT_EQ(errors.m_values1[0], 0xFFFFFFFFu);
    EXPECT_EQ(errors.m_values2[0], 0xFFFFFFFFu);
    EXPECT_EQ(errors.m_texts[1], "second");
    EXPECT_EQ(errors.m_values2[1], 4u);
    ConfigurationErrorList& list = errors;
    EXPECT_EQ(list.AddError("third"), 2);

    // The standby list until the main window publishes its own.
    CErrArray& standby = GetCheckErrors();
    standby.AddError("x");
    PublishCheckErrors(&errors);
    EXPECT_EQ(&GetCheckErrors(), &errors);
    PublishCheckErrors(nullptr);
    EXPECT_EQ(&GetCheckErrors(), &standby);
    errors.RemoveAll();
    EXPECT_EQ(errors.GetSize(), 0);
    EXPECT_EQ(errors.m_values1.GetSize(), 0);
}
