// The items of the layout editor's Insert menu that print a variable's value, made as the menu
// makes them (copies of the document's prototypes) and set in their dialogs' fields, printed by
// the engine over the scripted day that the main program's own day-file recorder wrote
// (tests/fixtures/MainProgramFiles.cpp): LEVEL m / 10 at minute m after 12:00, invalid 13:20 to
// 13:30, a second shift file from 14:01, the run stopped 14:30 to 14:40, no record 15:00 to
// 15:06. What is looked at is the output the engine pages for printing: its text cells and the
// copies of its graphs.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/TextCell.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/ValueState.h"
#include "tests/support/EnglishLanguage.h"

#include "korvo/util/LocaleFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace korvo::test;

namespace
{
class InsertedItemsDayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
        RegisterReportItemClasses();
        m_f.document.CreateItemPrototypes();
    }
    void TearDown() override { GetEvalState() = ReportEvalState{}; }

    std::string CopyDay()
    {
        for (const char* name : {"20240131.1", "20240131.2"})
            std::filesystem::copy_file(std::string(KORVO_MAIN_FILES_DIR) + "/day/archive/" + name,
                                       m_f.folder + "/" + name);
        std::string system = m_f.folder + "/20240131.1";
        for (char& c : system)
            if (c == '/')
                c = '\\';
        return system;
    }

    // A copy of the prototype of the class, as the Insert menu places it, on a line of its own
    // (one line per group) with the variable LEVEL.
    template <class Item> Item& Insert(WORD group)
    {
        for (const CKisRect* prototype : m_f.document.m_prototypes)
        {
            if (!prototype || typeid(*prototype) != typeid(Item))
                continue;
            auto* item = dynamic_cast<Item*>(prototype->Clone());
            const LONG top = 110 + 40 * group;
            const LONG left = 10 + 110 * static_cast<LONG>(m_columns[group]++);
            const RECT rect{left, top, left + 100, top + 20};
            item->SetRect(&rect);
            item->m_strVarName = "LEVEL";
            item->m_wGroup = group;
            m_f.report().m_items.push_back(item);
            m_kinds[item] = prototype->GetRuntimeClass()->m_lpszClassName;
            return *item;
        }
        ADD_FAILURE() << "no prototype of " << typeid(Item).name();
        throw std::runtime_error("no prototype");
    }

    EngineFixture m_f;
    std::map<WORD, int> m_columns;
    std::map<CKisRect*, std::string> m_kinds;
};

void Band(ItemCondition& cond, float a, float b)
{
    cond.SetValueType(ItemCondition::kFloat);
    cond.limitA = std::bit_cast<DWORD>(a);
    cond.limitB = std::bit_cast<DWORD>(b);
}
} // namespace

// Every kind prints LEVEL's value: the driven value fields in the rows of a minimum/maximum
// field and of a catch time field of their groups, the others by themselves; the graphs hold
// samples of it.
TEST_F(InsertedItemsDayTest, EveryKindThatShowsAValuePrintsOneOverTheDayTheProgramWrote)
{
    // Group 1: the level inside 0 .. 100, its value at each start, a value field and a value
    // state beside it.
    auto& extremes = Insert<CMinMaxValue>(1);
    Band(extremes.m_cond, 0, 100);
    extremes.m_rowMode = CMinMaxValue::kModeValue;
    auto& value = Insert<CValue>(1);
    value.SetValueType(CValue::kFloat);
    value.m_decimals = 1;
    auto& state = Insert<CValueState>(1);
    // Group 2: every hour, the value beside the time.
    auto& hours = Insert<CCatchTime>(2);
    hours.m_period = 3600;
    auto& hourly = Insert<CValue>(2);
    hourly.SetValueType(CValue::kFloat);
    hourly.m_decimals = 1;
    auto& first = Insert<CFirstLastValue>(3);
    first.m_outputMode = CFirstLastValue::kModeValue;
    auto& counter = Insert<CCounter>(4);
    Band(counter.m_cond, 10, 100);
    auto& atHalfPast = Insert<CTimeValue>(5);
    atHalfPast.m_showValue = 1;
    atHalfPast.m_timeKind = CTimeValue::kAfterStart;
    atHalfPast.m_timeSetting = 1800;
    atHalfPast.m_valueType = CTimeValue::kFloat;
    atHalfPast.m_decimals = 1;
    auto& changes = Insert<CCatchMult>(6);
    changes.m_names = {"LEVEL"};
    changes.m_outputMode = CCatchMult::kOutValue;
    auto& average = Insert<CCalcValue>(7);
    average.m_strVarName2 = "LEVEL";
    Band(average.m_cond, 0, 100);
    average.m_resultKind = CCalcValue::kAverage;
    average.m_decimals = 1;
    auto& trend = Insert<CFullGraph>(8);
    trend.m_curveNames = {"LEVEL"};
    auto& chart = Insert<CCtrlGraph>(9);
    chart.m_span = 1800;
    chart.m_step = 60;
    m_f.report().m_rectPage = RECT{0, 0, 700, 20000};
    m_f.host.command.type = 3;
    m_f.host.command.start = 6 * 60;
    m_f.host.command.length = 4 * 60;
    ASSERT_TRUE(m_f.Run(CopyDay()));
    ASSERT_EQ(m_f.host.handOvers.size(), 1u);

    // The printed texts of each item, by its place; the graphs' copies.
    std::map<std::pair<WORD, LONG>, std::vector<std::string>> cells;
    std::vector<const CFullGraph*> trends;
    std::vector<const CCtrlGraph*> charts;
    for (COutputPage* page : m_f.host.output.m_pages)
        for (CKisRect* item : page->m_items)
        {
            if (auto* cell = dynamic_cast<CTextCell*>(item))
                cells[{cell->m_wGroup, cell->GetRect()->left}].push_back(cell->m_strText.Str());
            else if (auto* graph = dynamic_cast<CFullGraph*>(item))
                trends.push_back(graph);
            else if (auto* copy = dynamic_cast<CCtrlGraph*>(item))
                charts.push_back(copy);
        }
    // A number, or the time that a catch time field takes.
    const std::regex number("-?\\d+(\\.\\d+)?|\\d\\d:\\d\\d:\\d\\d");
    for (const auto& [item, kind] : m_kinds)
    {
        SCOPED_TRACE(kind + " of group " + std::to_string(item->m_wGroup));
        if (dynamic_cast<CFullGraph*>(item) || dynamic_cast<CCtrlGraph*>(item))
            continue;
        const auto& texts = cells[{item->m_wGroup, item->GetRect()->left}];
        ASSERT_FALSE(texts.empty()) << "nothing printed";
        int numbers = 0;
        for (const std::string& text : texts)
            numbers += std::regex_match(text, number) ? 1 : 0;
        if (item == &state)
            EXPECT_GT(
                std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return !t.empty(); }),
                0);
        else
            EXPECT_GT(numbers, 0) << "no value printed: " << testing::PrintToString(texts);
    }
    // The level over the afternoon: 0.0 at 12:00, 6.0 at 13:00 (the hours' value fields).
    const auto& hourlyTexts = cells[{2, hourly.GetRect()->left}];
    ASSERT_GE(hourlyTexts.size(), 2u);
    EXPECT_EQ(hourlyTexts[0], "0.0");
    EXPECT_EQ(hourlyTexts[1], "6.0");
    ASSERT_EQ(trends.size(), 1u);
    EXPECT_TRUE(trends[0]->m_hasSamples);
    ASSERT_EQ(charts.size(), 1u);
    EXPECT_TRUE(charts[0]->m_hasData);
}
