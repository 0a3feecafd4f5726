// What the schedule tests share: real process variables found by name as the project's
// index finds them, items made from the texts a user types, local times of the configured
// zone, and a daylight-saving zone for a scope.
#pragma once

#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/ProjectDocumentState.h"

#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvo::test
{
// Process variables ready for writes, installed as the project's index by name while the
// object lives.
class ScheduleVariables : public CProjectDocumentState::VariableIndex
{
public:
    ScheduleVariables() : m_previous(GetProjectDocumentState().m_pVariables)
    {
        GetProjectDocumentState().m_pVariables = this;
    }
    ~ScheduleVariables() override { GetProjectDocumentState().m_pVariables = m_previous; }
    ScheduleVariables(const ScheduleVariables&) = delete;
    ScheduleVariables& operator=(const ScheduleVariables&) = delete;

    CPMaker* Add(const char* name, BYTE valueType = kValueLong, bool schedulable = true)
    {
        m_variables.push_back(std::make_unique<CPMaker>());
        CPMaker* variable = m_variables.back().get();
        variable->SetText(kPMakerName, name);
        variable->SetText(kTextComment, (std::string("comment of ") + name).c_str());
        variable->Flags.ConstType = valueType;
        variable->Flags.SoftSchedulAllowed = schedulable ? 1 : 0;
        variable->PrepareForRun(FALSE, {});
        variable->SetStoredQuality(CPMaker::kQualityGood);
        return variable;
    }

    CPMaker* FindPMakerByName(const char* name) override
    {
        for (const auto& variable : m_variables)
            if (CString(variable->GetNameText()) == name)
                return variable.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    CProjectDocumentState::VariableIndex* m_previous;
};

// Parses a rule text as a user types it; the test fails when the rule refuses it.
inline void ParseRule(CPMCalDate& rule, const char* text)
{
    CString typed(text);
    ASSERT_TRUE(rule.Parse(typed)) << "rule text \"" << text << "\"";
}

// The texts of an item as the schedule list's cells take them.
struct ItemTexts
{
    const char* variable = "V";
    LONG type = CPMCalendarItem::kPeriodic;
    const char* begin = "";         // the window's begin offset
    const char* end = "";           // its end
    const char* repeat = "";        // its repetition
    const char* period = "0:10:00"; // the item's own begin: period or moment
    const char* values = "1";
    LONG repeatCount = -1;
    LONG hardness = CPMCalendarItem::kHardnessAll;
    bool enable = true;
    bool start = true;
};

// A new item (not filed) of the variable's entry in the table.
inline CPMCalendarItem* MakeItem(CPMNameArray& names, const ItemTexts& texts)
{
    auto* item = new CPMCalendarItem;
    item->m_pName = names.AddName(texts.variable);
    item->m_nType = texts.type;
    item->m_nHardness = texts.hardness;
    item->SetBeginFlagsFromType();
    ParseRule(item->m_window.m_begin, texts.begin);
    ParseRule(item->m_window.m_end, texts.end);
    ParseRule(item->m_window.m_repeat, texts.repeat);
    ParseRule(*item, texts.period);
    EXPECT_TRUE(item->SetValuesFromText(texts.values));
    item->m_nRepeatCount = texts.repeatCount;
    item->m_bEnable = texts.enable ? 1 : 0;
    item->m_bStart = texts.start ? 1 : 0;
    return item;
}

// Calendar seconds of a local time in the configured zone.
inline LONGLONG LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    return CTime(year, month, day, hour, minute, second).GetTime();
}

// Central European time with its daylight saving (last Sunday of March to the last Sunday of
// October) as the configured zone for a scope; universal time afterwards.
class DaylightSavingZone
{
public:
    DaylightSavingZone() { SetConfiguredZone(*ParsePosixZone("CET-1CEST,M3.5.0,M10.5.0/3")); }
    ~DaylightSavingZone() { SetConfiguredZone(TimeZone{}); }
    DaylightSavingZone(const DaylightSavingZone&) = delete;
    DaylightSavingZone& operator=(const DaylightSavingZone&) = delete;
};
} // namespace korvo::test
