// The report item base: a new item, the copy of its base fields, the screen rectangle from
// the design rectangle at two factors, the design rectangle held to 16 bits, and the binding
// of items to run-time variables by name, in the read list, and by archive identifier.
#include "korvorep/core/KisRect.h"

#include "korvorep/core/PMaker.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ReportItems.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
// A copy by value, so that EXPECT_EQ compares the four edges of the screen rectangle in one go.
CRect Screen(const CKisRect& item)
{
    return CRect(*item.GetRect());
}

// Widens the edges into a CRect, so that the design rectangle compares in the same type as the
// screen rectangle and the case tables.
CRect Design(const CKisRect& item)
{
    const DesignRect& d = *item.GetDesignRect();
    return CRect(d.left, d.top, d.right, d.bottom);
}

// SetRect sets both rectangles: the screen one takes the edges as given, the design one holds them
// to 16 bits. The two start equal as long as each edge lies between -32768 and 32767.
CKisRect ItemAt(LONG left, LONG top, LONG right, LONG bottom)
{
    CKisRect item;
    const RECT rect{left, top, right, bottom};
    item.SetRect(&rect);
    return item;
}

// The configured map keeps the raw pointer, so the owner returned here has to outlive it. An id of
// 0 means no archive identifier, and AttachVariablesById then binds nothing.
std::unique_ptr<CPMakerConf> Configured(const char* name, LONG id)
{
    auto variable = std::make_unique<CPMakerConf>();
    variable->m_strName = name;
    variable->m_archiveId = id;
    variable->m_validityPeriod = 200;
    variable->m_valueKind = 1;
    variable->m_strDescription = "text";
    return variable;
}
} // namespace

TEST(KisRectTest, ANewItemHasItsDefaults)
{
    CKisRect item;
    EXPECT_EQ(Screen(item), CRect(0, 0, 20, 20));
    EXPECT_EQ(Design(item), CRect(0, 0, 20, 20));
    EXPECT_EQ(item.GetFont(0), -1);
    EXPECT_EQ(item.GetBitmap(0), -1);
    EXPECT_EQ(item.GetTypeId(), 2000);
    EXPECT_TRUE(item.IsDynamic());
    EXPECT_EQ(item.m_nRow, -1);
    EXPECT_EQ(item.Clone(), nullptr);
    // CRect::PtInRect would leave out the right and bottom edges; this hit test takes (20, 20) as
    // inside.
    EXPECT_TRUE(item.HitTest(20, 20)) << "edges included";
    EXPECT_FALSE(item.HitTest(21, 0));
}

TEST(KisRectTest, TheBaseCopiesItsSettingsButNotPageRowOrBand)
{
    CKisRect source = ItemAt(5, 6, 7, 8);
    source.m_strVarName = "A";
    source.m_strVarName2 = "B";
    source.m_archiveId1 = 3;
    source.m_wGroup = 9;
    source.m_bFixed = 1;
    source.m_bLeader = 1;
    source.m_nVarSelector = 1;
    source.m_nPage = 4;
    source.m_nRow = 2;
    // Bits 0 to 2 are flags that a copy keeps; the band number sits from bit 3 up. Band 2 makes
    // 0x17 here, and the copy comes out as 0x07, which is the body band.
    source.m_flags = 0x07 | (2 << 3);
    CKisRect copy(source);
    EXPECT_EQ(Screen(copy), CRect(5, 6, 7, 8));
    EXPECT_EQ(copy.m_strVarName2, "B");
    EXPECT_EQ(copy.m_wGroup, 9);
    EXPECT_TRUE(copy.IsFixed());
    EXPECT_EQ(copy.m_nPage, 0);
    EXPECT_EQ(copy.m_nRow, -1);
    EXPECT_EQ(copy.m_flags, 0x07);
    EXPECT_EQ(copy.GetBand(), bandBody);
}

// The expected edges fit this rule: left and top are edge * factor, right and bottom are (edge -
// 1) * factor + 1, each rounded by adding 0.5 and truncating. So 20 at factor 2 gives 19 * 2 + 1 =
// 39, and 300 at 1.5 gives 449.5, rounded to 450. A one-unit item therefore stays one unit wide at
// factor 3.
TEST(KisRectTest, ScaleRectAndRescaleDesignRect)
{
    const struct
    {
        CRect design;
        float sx, sy;
        CRect screen;
    } cases[] = {
        {CRect(10, 10, 20, 20), 1.0f, 1.0f, CRect(10, 10, 20, 20)},
        {CRect(10, 10, 20, 20), 2.0f, 2.0f, CRect(20, 20, 39, 39)},
        {CRect(100, 50, 300, 90), 1.5f, 0.5f, CRect(150, 25, 450, 46)},
        {CRect(0, 0, 1, 1), 3.0f, 3.0f, CRect(0, 0, 1, 1)},
        {CRect(7, 3, 13, 9), 0.25f, 4.0f, CRect(2, 12, 4, 33)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sx);
        CKisRect item = ItemAt(c.design.left, c.design.top, c.design.right, c.design.bottom);
        item.ScaleRect(c.sx, c.sy);
        EXPECT_EQ(Screen(item), c.screen);
        EXPECT_EQ(Design(item), c.design) << "ScaleRect leaves the design rectangle";
        // Rescaling starts from the design rectangle, which ScaleRect left alone, so the factor is
        // applied once and the result equals the screen rectangle.
        item.RescaleDesignRect(c.sx, c.sy);
        EXPECT_EQ(Design(item), c.screen);
    }
}

TEST(KisRectTest, DesignCoordinatesBeyond16BitsAreHeldWithALogLine)
{
    LogCapture log;
    CKisRect item = ItemAt(-40000, 10, 40000, 20);
    EXPECT_EQ(Screen(item), CRect(-40000, 10, 40000, 20));
    EXPECT_EQ(Design(item), CRect(-32768, 10, 32767, 20));
    // One line for each edge that was held: left and right. Top and bottom fit and log nothing.
    EXPECT_EQ(log.Count(), 2);
    // Rescaled at 1, the edges stay (the left one by truncation toward zero).
    item.RescaleDesignRect(1.0f, 1.0f);
    // -32768 + 0.5 is -32767.5, which truncates to -32767. The right edge comes to 32766 + 1 + 0.5
    // and truncates back to 32767.
    EXPECT_EQ(Design(item), CRect(-32767, 10, 32767, 20));
    EXPECT_EQ(log.Count(), 2);
}

TEST(KisRectTest, ItemsOfOneNameShareOneRunTimeVariable)
{
    const auto pump = Configured("Pump", 17);
    const auto valve = Configured("Valve", 0);
    const CPMakerConfMap configured{{"Pump", pump.get()}, {"Valve", valve.get()}};
    CKisRect a, b, c, unknown;
    a.m_strVarName = b.m_strVarName = "Pump";
    c.m_strVarName = "Valve";
    unknown.m_strVarName = "Nothing";

    CPMakerNameMap byName;
    CPMakerReadList read;
    for (CKisRect* item : {&a, &b, &c, &unknown})
        EXPECT_TRUE(item->AttachVariablesQueued(byName, configured, read));
    ASSERT_NE(a.m_pVariable, nullptr);
    EXPECT_EQ(a.m_pVariable, b.m_pVariable);
    EXPECT_EQ(unknown.m_pVariable, nullptr);
    // The read list gets a variable once, when the first item asks for it, in the order of the
    // items. The second Pump item and the unknown name add nothing.
    EXPECT_EQ(read, (CPMakerReadList{a.m_pVariable, c.m_pVariable}));
    // What a run-time variable takes of its configuration.
    EXPECT_EQ(a.m_pVariable->m_archiveId, 17);
    EXPECT_EQ(a.m_pVariable->m_validityPeriod, 200);
    EXPECT_EQ(a.m_pVariable->m_strDescription, "text");
    EXPECT_EQ(a.m_pVariable->m_dataType, CPMakerConf::kDefaultDataType);
    EXPECT_EQ(a.m_pVariable->m_noValue, 1);

    // Binding by name keeps what is bound and finds the rest.
    CKisRect d;
    d.m_strVarName = "Pump";
    EXPECT_TRUE(d.BindVariables(byName));
    EXPECT_EQ(d.m_pVariable, a.m_pVariable);
    d.m_strVarName = "Nothing";
    // The new name is in no map, yet the call succeeds because d is still bound from before. The
    // unbound e with the same name fails below.
    EXPECT_TRUE(d.BindVariables(byName));
    CKisRect e;
    e.m_strVarName = "Nothing";
    EXPECT_FALSE(e.BindVariables(byName));

    // By archive identifier: one per identifier; identifier 0 binds nothing.
    CPMakerIdMap byId;
    EXPECT_TRUE(a.AttachVariablesById(byId, configured));
    EXPECT_TRUE(b.AttachVariablesById(byId, configured));
    EXPECT_TRUE(c.AttachVariablesById(byId, configured));
    EXPECT_EQ(byId.size(), 1u);
    EXPECT_EQ(a.m_pVariable, b.m_pVariable);
    EXPECT_EQ(a.m_pVariable, byId.at(17).get());
    // Valve has identifier 0, so attaching by identifier also drops the variable that c got by
    // name earlier.
    EXPECT_EQ(c.m_pVariable, nullptr);

    CPMakerNameMap second;
    // Attaching with another map binds again to that map's own variable, even though the item is
    // already bound.
    EXPECT_TRUE(a.AttachVariables(second, configured));
    EXPECT_EQ(a.m_pVariable, second.at("Pump").get());
}

TEST(KisRectTest, TheTypeNameComesFromTheLanguageLibraryByTypeNumber)
{
    LoadReportEnglishLanguageLibrary();
    EXPECT_EQ(MakeItem(2014, 0, 0, 10, 10)->GetTypeName(), "Date");
    EXPECT_EQ(CKisRect().GetTypeName(), "Item");
}
