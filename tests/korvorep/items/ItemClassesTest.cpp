// The item classes as the document and the report file see them: the prototypes made by class
// name, and a report file of every built item kind written and read back into the same items.
#include "korvorep/items/ItemClasses.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/Obdel.h"
#include "korvorep/items/Ramec.h"
#include "korvorep/items/StaBit.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/ValueForScan.h"
#include "korvorep/items/ValueState.h"
#include "tests/support/TestSupport.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Reads the whole file in binary mode, so that no line ending is translated. A file that cannot be
// opened gives an empty vector, which would compare equal to another empty one; the first save
// test therefore asserts that its bytes are not empty.
std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every test here runs with the item classes registered and the time standing still. The clock is
// set for the whole process through a pointer to a member of the fixture, so TearDown takes it
// away before the fixture is destroyed.
class ItemClassesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterReportItemClasses();
        SetClock(&m_clock);
    }
    void TearDown() override { SetClock(nullptr); }

    // A fixed clock, so that both saves scramble the connection texts alike.
    ManualClock m_clock{1700000000000LL, 123456};
};
} // namespace

TEST_F(ItemClassesTest, ThePrototypesOfTheBuiltClassesAreMadeByName)
{
    CKorvolibDoc document;
    // An assertion and not an expectation, since the indexes below go up to 22 and would run past
    // a shorter list.
    ASSERT_EQ(document.m_prototypes.size(), 23u);
    // The slot numbers are fixed positions that the other tests here also use to pick a prototype
    // to clone. The casts below cover all the slots from 0 to 22, and an empty slot fails as well,
    // because casting a null pointer gives null.
    EXPECT_NE(dynamic_cast<CValue*>(document.m_prototypes[6]), nullptr);
    EXPECT_NE(dynamic_cast<CCatchTime*>(document.m_prototypes[17]), nullptr);
    EXPECT_NE(dynamic_cast<CFullGraph*>(document.m_prototypes[18]), nullptr);
    EXPECT_NE(dynamic_cast<CCara*>(document.m_prototypes[0]), nullptr) << "the line style's slot";
    EXPECT_NE(dynamic_cast<CText*>(document.m_prototypes[3]), nullptr);
    EXPECT_NE(dynamic_cast<CNoPage*>(document.m_prototypes[4]), nullptr);
    EXPECT_NE(dynamic_cast<CDatumek*>(document.m_prototypes[12]), nullptr);
    EXPECT_NE(dynamic_cast<CTimeValue*>(document.m_prototypes[13]), nullptr);
    EXPECT_NE(dynamic_cast<CSystemValue*>(document.m_prototypes[16]), nullptr);
    EXPECT_NE(dynamic_cast<CValueState*>(document.m_prototypes[20]), nullptr);
    EXPECT_NE(dynamic_cast<CFirstLastValue*>(document.m_prototypes[7]), nullptr);
    EXPECT_NE(dynamic_cast<CMinMaxValue*>(document.m_prototypes[8]), nullptr);
    EXPECT_NE(dynamic_cast<CCounter*>(document.m_prototypes[9]), nullptr);
    EXPECT_NE(dynamic_cast<CCalcValue*>(document.m_prototypes[22]), nullptr);
    EXPECT_NE(dynamic_cast<CRamec*>(document.m_prototypes[1]), nullptr);
    EXPECT_NE(dynamic_cast<CObdel*>(document.m_prototypes[2]), nullptr);
    EXPECT_NE(dynamic_cast<CStaBit*>(document.m_prototypes[5]), nullptr);
    EXPECT_NE(dynamic_cast<CErrorValue*>(document.m_prototypes[10]), nullptr);
    EXPECT_NE(dynamic_cast<CErrorCounter*>(document.m_prototypes[11]), nullptr);
    EXPECT_NE(dynamic_cast<CScanValue*>(document.m_prototypes[14]), nullptr);
    EXPECT_NE(dynamic_cast<CValueForScan*>(document.m_prototypes[15]), nullptr);
    EXPECT_NE(dynamic_cast<CCatchMult*>(document.m_prototypes[21]), nullptr);
    EXPECT_NE(dynamic_cast<CCtrlGraph*>(document.m_prototypes[19]), nullptr);
    // The 23 classes of the prototypes and four that have no slot: CYAxis, CXAxis, CXAxisCtrl and
    // CFloatArray. These must be found by name too, although no prototype of them is made.
    for (const char* name :
         {"CValue",       "CCatchTime",   "CFullGraph", "CYAxis",      "CXAxis",       "CCara",
          "CText",        "CNoPage",      "CDatumek",   "CSystemValue", "CTimeValue",   "CValueState",
          "CFloatArray",  "CMinMaxValue", "CFirstLastValue", "CCounter", "CCalcValue", "CRamec",
          "CObdel",       "CStaBit",      "CScanValue", "CValueForScan", "CCatchMult", "CErrorValue",
          "CErrorCounter", "CCtrlGraph", "CXAxisCtrl"})
        EXPECT_NE(CRuntimeClass::FromName(name), nullptr) << name;
    EXPECT_EQ(CRuntimeClass::FromName("CTextCell"), nullptr) << "the output cell is never stored";
}

TEST_F(ItemClassesTest, AReportFileKeepsItsItemsThroughASaveAndAnOpen)
{
    const std::string path = NewTestFolder() + "/items.krp";
    {
        // The writing document lives only in this block. It is gone before the file is opened
        // again, so what is checked later can come only from the file.
        CKorvolibDoc document;
        ASSERT_EQ(document.GetReportCount(), 1) << "a new document has its first report";
        COneReport* report = document.GetReport(0);
        // Starts from an empty report, so the count of three after reopening speaks only of the
        // items added here.
        report->DeleteItems();
        // Clone returns the base class, and the static cast relies on slot 6 holding a CValue,
        // which the test of the prototypes checks.
        auto* value = static_cast<CValue*>(document.m_prototypes[6]->Clone());
        value->m_strVarName = "Boiler.Temperature";
        value->m_valueType = CValue::kFloat;
        value->m_decimals = 2;
        const RECT valueRect{10, 20, 60, 30};
        value->SetRect(&valueRect);
        auto* catchTime = static_cast<CCatchTime*>(document.m_prototypes[17]->Clone());
        catchTime->m_strMask = "HH:mm";
        const RECT catchRect{0, 20, 10, 30};
        catchTime->SetRect(&catchRect);
        auto* graph = static_cast<CFullGraph*>(document.m_prototypes[18]->Clone());
        // Two curves, so the widths, the names and the colours below get two entries each.
        graph->m_nCurves = 2;
        graph->m_penWidths = {3, 1};
        graph->m_curveNames = {CString("Boiler.Temperature"), CString("Boiler.Pressure")};
        // Colours have red in the lowest byte: 0x0000FF is red and 0x00FF00 is green. The second
        // curve differs from the first in each list, so swapped entries would show.
        graph->m_curveColours = {0x0000FF, 0x00FF00};
        const RECT graphRect{0, 40, 90, 90};
        graph->SetRect(&graphRect);
        report->m_items = {value, catchTime, graph};
        ASSERT_TRUE(document.OnSaveDocument(SystemPath(path)));
    }
    // Kept for the end of the test, where a second save is compared with it.
    const std::vector<char> written = FileBytes(path);
    ASSERT_FALSE(written.empty());

    CKorvolibDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(SystemPath(path)));
    ASSERT_EQ(reopened.GetReportCount(), 1);
    const COneReport& report = *reopened.GetReport(0);
    ASSERT_EQ(report.m_items.size(), 3u);
    std::vector<CValue*> values;
    CCatchTime* catchTime = nullptr;
    CFullGraph* graph = nullptr;
    // The items are told apart by class and not by position, so this test does not depend on their
    // order. The first cast that fits wins; an item restored as another class leaves its pointer
    // null and fails the assertions below.
    for (CKisRect* item : report.m_items)
    {
        if (auto* v = dynamic_cast<CValue*>(item))
            values.push_back(v);
        else if (auto* c = dynamic_cast<CCatchTime*>(item))
            catchTime = c;
        else if (auto* g = dynamic_cast<CFullGraph*>(item))
            graph = g;
    }
    ASSERT_EQ(values.size(), 1u);
    ASSERT_NE(catchTime, nullptr);
    ASSERT_NE(graph, nullptr);
    EXPECT_STREQ(values[0]->m_strVarName, "Boiler.Temperature");
    EXPECT_TRUE(values[0]->IsFloat());
    EXPECT_EQ(values[0]->m_decimals, 2);
    EXPECT_STREQ(catchTime->m_strMask, "HH:mm");
    ASSERT_EQ(graph->m_curveNames.size(), 2u);
    EXPECT_STREQ(graph->m_curveNames[1], "Boiler.Pressure");
    // Only the 24 colour bits are compared; the top byte is left out.
    EXPECT_EQ(graph->m_curveColours[1] & 0xFFFFFF, 0x00FF00u);

    // Written again, the file is the same to the byte.
    const std::string again = NewTestFolder() + "/again.krp";
    ASSERT_TRUE(reopened.OnSaveDocument(SystemPath(again)));
    // Whatever was stored but read back wrongly would be written differently the second time, so
    // this also covers stored fields that are not checked one by one above. It holds only because
    // the fixture's clock gives both saves the same time.
    EXPECT_EQ(FileBytes(again), written);
}

TEST_F(ItemClassesTest, AReportFileKeepsTheConditionFieldsThroughASaveAndAnOpen)
{
    const std::string path = NewTestFolder() + "/conditions.krp";
    {
        CKorvolibDoc document;
        COneReport* report = document.GetReport(0);
        report->DeleteItems();
        // Each of the four items gets at least one value set by hand, which the loop after
        // reopening looks for. A field left at its default would prove nothing, since a fresh
        // object has it too.
        auto* rows = static_cast<CMinMaxValue*>(document.m_prototypes[8]->Clone());
        rows->m_strVarName = "Tank.Level";
        rows->m_period = 60;
        auto* firstLast = static_cast<CFirstLastValue*>(document.m_prototypes[7]->Clone());
        // One text and one threshold are added to what the clone already has. After reopening,
        // TextCount() has to be 2.
        firstLast->m_texts.Add("high");
        firstLast->m_thresholds.Add(50);
        auto* counter = static_cast<CCounter*>(document.m_prototypes[9]->Clone());
        counter->m_outputMode = CCounter::kOutPercentage;
        auto* calc = static_cast<CCalcValue*>(document.m_prototypes[22]->Clone());
        calc->m_strVarName = "Tank.Flow";
        calc->m_strVarName2 = "Tank.Level";
        LONG top = 0;
        // Stacks the items in one column: tops at 0, 20, 40 and 60, each 10 high, so that no two
        // of them overlap.
        for (CKisRect* item : std::initializer_list<CKisRect*>{rows, firstLast, counter, calc})
        {
            const RECT rect{0, top, 80, top + 10};
            item->SetRect(&rect);
            top += 20;
            report->m_items.push_back(item);
        }
        ASSERT_TRUE(document.OnSaveDocument(SystemPath(path)));
    }
    CKorvolibDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(SystemPath(path)));
    const COneReport& report = *reopened.GetReport(0);
    ASSERT_EQ(report.m_items.size(), 4u);
    // A right item adds 1 and a wrong one 100, so only four right items make 4. With one wrong
    // item the sum is 103, and an item of some other class adds nothing and leaves it at 3. The
    // sum thus tells a damaged item from a missing one.
    int found = 0;
    for (CKisRect* item : report.m_items)
    {
        // The condition is evaluated as a whole before the choice between 1 and 100, and the
        // result is added last, so no brackets are needed.
        if (auto* rows = dynamic_cast<CMinMaxValue*>(item))
            found += rows->m_period == 60 && rows->m_strVarName == "Tank.Level" ? 1 : 100;
        else if (auto* firstLast = dynamic_cast<CFirstLastValue*>(item))
            found += firstLast->TextCount() == 2 ? 1 : 100;
        else if (auto* counter = dynamic_cast<CCounter*>(item))
            found += counter->m_outputMode == CCounter::kOutPercentage ? 1 : 100;
        else if (auto* calc = dynamic_cast<CCalcValue*>(item))
            found += calc->m_strVarName2 == "Tank.Level" ? 1 : 100;
    }
    EXPECT_EQ(found, 4);
}

TEST_F(ItemClassesTest, AReportFileKeepsFramesRectanglesAndPictures)
{
    const std::string path = NewTestFolder() + "/static.krp";
    {
        CKorvolibDoc document;
        COneReport* report = document.GetReport(0);
        report->DeleteItems();
        // Frame, rectangle and picture go in as items 0, 1 and 2 and are looked up by those
        // numbers after reopening. Unlike the tests that search by class, this one therefore also
        // requires the order of the items to be kept.
        auto* frame = static_cast<CRamec*>(document.m_prototypes[1]->Clone());
        frame->m_width = 12;
        frame->m_style = PS_DOT;
        auto* rectangle = static_cast<CObdel*>(document.m_prototypes[2]->Clone());
        rectangle->m_hatch = HS_DIAGCROSS;
        rectangle->m_rounded = 1;
        const RECT frameRect{0, 0, 80, 40};
        const RECT rectangleRect{0, 50, 80, 90};
        frame->SetRect(&frameRect);
        rectangle->SetRect(&rectangleRect);
        // A picture whose file is not there: its name is all it keeps.
        auto* picture = static_cast<CStaBit*>(document.m_prototypes[5]->Clone());
        picture->m_strFileName = "missing.bmp";
        picture->m_groupMode = 1;
        report->m_items = {frame, rectangle, picture};
        ASSERT_TRUE(document.OnSaveDocument(SystemPath(path)));
    }
    CKorvolibDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(SystemPath(path)));
    const COneReport& report = *reopened.GetReport(0);
    ASSERT_EQ(report.m_items.size(), 3u);
    // A failed cast gives null. The pointers are asserted further down, each before its first use.
    auto* frame = dynamic_cast<CRamec*>(report.m_items[0]);
    auto* picture = dynamic_cast<CStaBit*>(report.m_items[2]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->m_strFileName, "missing.bmp");
    EXPECT_EQ(picture->m_groupMode, 1);
    auto* rectangle = dynamic_cast<CObdel*>(report.m_items[1]);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(frame->m_width, 12);
    EXPECT_EQ(frame->m_style, PS_DOT);
    EXPECT_EQ(rectangle->m_hatch, HS_DIAGCROSS);
    EXPECT_EQ(rectangle->m_rounded, 1);
    // The whole rectangle is compared, so a mix-up of its sides in the file would show: its four
    // numbers are all different.
    EXPECT_EQ(CRect(*rectangle->GetRect()), CRect(0, 50, 80, 90));
}

TEST_F(ItemClassesTest, AReportFileKeepsItsControlChartsThroughASaveAndAnOpen)
{
    const std::string path = NewTestFolder() + "/charts.krp";
    {
        CKorvolibDoc document;
        COneReport* report = document.GetReport(0);
        report->DeleteItems();
        // The first chart is set up completely before it is cloned, so the second one starts with
        // the same variable, span, step, subgroup size and axis setting. That is why the loop
        // after reopening can expect the same values of both.
        auto* means = static_cast<CCtrlGraph*>(document.m_prototypes[19]->Clone());
        means->m_strVarName = "Tank.Level";
        means->m_span = 600;
        means->m_step = 60;
        means->m_subgroupSize = 5;
        // Set on the axis object that the chart points to and not on the chart itself. It comes
        // back only if the axis is stored along with its chart.
        means->m_pXAxis->m_threeStep = 1;
        const RECT chartRect{0, 0, 300, 200};
        means->SetRect(&chartRect);
        auto* cp = static_cast<CCtrlGraph*>(means->Clone());
        // From here on the two charts differ. These three values are not looked at one by one
        // after reopening; the comparison of the two files at the end of the test is what reaches
        // them.
        cp->m_outputKind = 22;
        cp->m_specLimits = 1;
        cp->m_upperSpec = 9;
        const RECT textRect{0, 210, 100, 230};
        cp->SetRect(&textRect);
        report->m_items = {means, cp};
        ASSERT_TRUE(document.OnSaveDocument(SystemPath(path)));
    }
    const std::vector<char> written = FileBytes(path);
    CKorvolibDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(SystemPath(path)));
    const COneReport& report = *reopened.GetReport(0);
    ASSERT_EQ(report.m_items.size(), 2u);
    // Collected by class first. A count below 2 would mean that one of the items came back as
    // something else.
    std::vector<CCtrlGraph*> charts;
    for (CKisRect* item : report.m_items)
        if (auto* chart = dynamic_cast<CCtrlGraph*>(item))
            charts.push_back(chart);
    ASSERT_EQ(charts.size(), 2u);
    for (CCtrlGraph* chart : charts)
    {
        EXPECT_STREQ(chart->m_strVarName, "Tank.Level");
        EXPECT_EQ(chart->m_span, 600u);
        EXPECT_EQ(chart->m_subgroupSize, 5);
        EXPECT_EQ(chart->m_pXAxis->m_threeStep, 1);
        // Each axis must point back to the chart that holds it. If the two charts shared one axis
        // after loading, or if the pointer were left unset, at least one of the two would fail
        // here.
        EXPECT_EQ(chart->m_pXAxis->m_pOwner, chart);
    }
    const std::string again = NewTestFolder() + "/again.krp";
    ASSERT_TRUE(reopened.OnSaveDocument(SystemPath(again)));
    // Both saves run under the same fixed clock, so any difference comes from a value that was
    // changed on its way through the file.
    EXPECT_EQ(FileBytes(again), written);
}
