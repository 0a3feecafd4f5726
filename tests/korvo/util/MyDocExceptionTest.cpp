// The project file set's own failures name the file in the language library's texts, in the
// form the user knows from the host.
#include "korvo/util/MyDocException.h"

#include <gtest/gtest.h>

namespace
{
BOOL Texts(UINT id, CString& out)
{
    if (id == 10289)
        out = "newer: %1";
    else if (id == 10306)
        out = "damaged: %1";
    else
        return FALSE;
    return TRUE;
}
} // namespace

TEST(MyDocExceptionTest, EachKindHasItsTextWithTheFileNameInTheHostsForm)
{
    const StringLoader previous = GetStringLoader();
    SetStringLoader(Texts);
    EXPECT_EQ(CMyDocException(CMyDocException::newerVersion, "\\p\\a.KPR").GetErrorText(), "newer: /p/a.KPR");
    EXPECT_EQ(CMyDocException(CMyDocException::damagedPageCounts, "\\p\\a.KPR").GetErrorText(),
              "damaged: /p/a.KPR");
    // Caught as any exception of the class library.
    try
    {
        throw CMyDocException(CMyDocException::newerVersion, "\\receipt.dat");
    }
    catch (const CException& e)
    {
        EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CMyDocException)));
        EXPECT_EQ(e.GetErrorText(), "newer: /receipt.dat");
    }
    // Without the language library the file is still named.
    SetStringLoader(nullptr);
    EXPECT_NE(CMyDocException(CMyDocException::newerVersion, "\\p\\a.KPR").GetErrorText().Find("/p/a.KPR"),
              -1);
    SetStringLoader(previous);
}
