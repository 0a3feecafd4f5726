// korvodemoreport: writes the demo's report file Demo.KRP with the report generator's own
// classes into the folder given on the command line, beside Demo.KPR, and the plant's logo
// Logo.bmp beside it. Report 0, "Hourly values": the logo and a title with the evaluated
// interval over a line, a trend graph of the tank's LEVEL and FLOW in a green frame, the level
// an hour after the start, and a table with a line for every hour of the evaluated interval in
// which the plant was archived: the hour (on a yellow band), both values and the level's
// state; the level's excursions above 7 m (their moments with the outflow, their count, time
// and share, the outflow at their starts) and its first and last value; the date and the page
// number in the footer. It prints on the PDF printer into "Demo.pdf", a path relative to the
// folder the report generator runs in. Report 1, "Level excursions", a scan report: each time
// the level rises above 7 m, its moment, the level then and the outflow at it and 5 s later,
// printed into "DemoScan.pdf". Report 2, "Level control chart": the level in subgroups of 5
// values 10 s apart every 5 minutes, a chart of their means and one of their ranges with
// their centre lines and control limits, the subgroup size and the capability indices against
// the limits 1 m and 9 m, printed into "DemoChart.pdf". Report 3, "Hourly values from the
// database": report 0's page read from the archive database the main program fills, with its
// own table settings (the main program's table layout) and a head statement that counts the
// value table's rows before the reading, printed into "DemoDatabase.pdf". With
// "--archive-source <data source>" the database reports read that data source instead of the
// main program's embedded archive.
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/Obdel.h"
#include "korvorep/items/Ramec.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/StaBit.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/ValueForScan.h"
#include "korvorep/items/ValueState.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// The plant's logo beside the report: 48 x 24, a dark blue field with a yellow wave.
constexpr int kLogoWidth = 48;
constexpr int kLogoHeight = 24;

bool WriteLogo(const std::string& path)
{
    const int rowBytes = ((kLogoWidth * 24 + 31) / 32) * 4;
    const unsigned offset = 54;
    const unsigned size = offset + static_cast<unsigned>(rowBytes * kLogoHeight);
    std::vector<unsigned char> bytes(size, 0);
    const auto put32 = [&](std::size_t at, unsigned value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, kLogoWidth);
    put32(22, kLogoHeight);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(34, static_cast<unsigned>(rowBytes * kLogoHeight));
    for (int y = 0; y < kLogoHeight; ++y)
    {
        for (int x = 0; x < kLogoWidth; ++x)
        {
            // Rows run bottom-up; the wave's band is 6 rows high.
            const int wave = 9 + static_cast<int>(5.0 * std::sin(x / 7.0));
            const bool yellow = y >= wave && y < wave + 6;
            unsigned char* pixel = &bytes[offset + static_cast<std::size_t>(y * rowBytes + x * 3)];
            pixel[0] = yellow ? 0 : 120;  // blue
            pixel[1] = yellow ? 220 : 40; // green
            pixel[2] = yellow ? 255 : 0;  // red
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

LOGFONT Font(int height, LONG weight = 400)
{
    LOGFONT font{};
    font.lfHeight = -height;
    font.lfWeight = weight;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

template <class Item> Item* Place(COneReport& report, RECT rect, WORD group)
{
    auto* item = new Item;
    item->SetRect(&rect);
    item->m_wGroup = group;
    report.m_items.push_back(item);
    return item;
}

// Above 7 m: above limit A, or below a limit B the level never reaches.
void AboveSeven(ItemCondition& cond)
{
    cond.SetValueType(ItemCondition::kFloat);
    cond.limitA = std::bit_cast<DWORD>(7.0f);
    cond.limitB = std::bit_cast<DWORD>(-1.0f);
}

CText* Label(COneReport& report, RECT rect, const char* text, WORD group)
{
    auto* label = Place<CText>(report, rect, group);
    label->m_strText = text;
    label->m_logFont = Font(14);
    label->m_hAlign = 0;
    return label;
}

template <class Field> Field* Stat(COneReport& report, RECT rect, WORD group)
{
    auto* field = Place<Field>(report, rect, group);
    field->m_strVarName = "LEVEL";
    field->m_logFont = Font(14);
    field->m_hAlign = 0;
    return field;
}

// Below the hours: each time the level rose above 7 m or fell back (the moment, the kind and
// the outflow then), how often, how long in all and for what share of the interval it was
// above, the outflow's average and largest value at those starts; and the level's first and
// last value with their difference.
void AddLevelStatistics(COneReport& report)
{
    Label(report, {60, 566, 400, 584}, "Level T1 above 7 m:", 0);
    auto* moment = Stat<CMinMaxValue>(report, {140, 588, 240, 606}, 2);
    AboveSeven(moment->m_cond);
    moment->m_rowMode = CMinMaxValue::kModeTime;
    auto* kind = Stat<CMinMaxValue>(report, {240, 588, 370, 606}, 2);
    AboveSeven(kind->m_cond);
    kind->m_rowMode = CMinMaxValue::kModeKind;
    auto* outflow = Place<CValue>(report, {370, 588, 550, 606}, 2);
    outflow->m_strVarName = "FLOW";
    outflow->SetValueType(CValue::kFloat);
    outflow->m_useMask = 1;
    outflow->m_strMask = "#0.00";
    outflow->m_logFont = Font(14);
    outflow->m_hAlign = 0;

    Label(report, {60, 612, 120, 630}, "Times:", 0);
    auto* count = Stat<CCounter>(report, {130, 612, 160, 630}, 3);
    AboveSeven(count->m_cond);
    Label(report, {160, 612, 220, 630}, "in all:", 0);
    auto* total = Stat<CCounter>(report, {220, 612, 320, 630}, 3);
    AboveSeven(total->m_cond);
    total->m_outputMode = CCounter::kOutTime;
    Label(report, {320, 612, 400, 630}, "share %:", 0);
    auto* share = Stat<CCounter>(report, {410, 612, 480, 630}, 3);
    AboveSeven(share->m_cond);
    share->m_outputMode = CCounter::kOutPercentage;

    Label(report, {60, 634, 470, 652}, "Outflow at the starts, average and largest:", 0);
    const LONG left[] = {470, 560};
    for (int i = 0; i < 2; ++i)
    {
        auto* calc = Stat<CCalcValue>(report, {left[i], 634, left[i] + 90, 652}, 0);
        calc->m_strVarName = "FLOW";
        calc->m_strVarName2 = "LEVEL";
        AboveSeven(calc->m_cond);
        calc->m_resultKind = i == 0 ? CCalcValue::kAverage : CCalcValue::kMaximum;
        calc->m_decimals = 2;
    }

    Label(report, {60, 656, 220, 674}, "Level first, last:", 0);
    const WORD selectors[] = {CFirstLastValue::kFirst, CFirstLastValue::kLast, CFirstLastValue::kDifference};
    Label(report, {380, 656, 480, 674}, "difference:", 0);
    const LONG at[] = {220, 300, 480};
    for (int i = 0; i < 3; ++i)
    {
        auto* value = Stat<CFirstLastValue>(report, {at[i], 656, at[i] + 80, 674}, 0);
        value->m_valueType = CFirstLastValue::kFloat;
        value->m_selector = selectors[i];
        value->m_outputMode = CFirstLastValue::kModeValue;
        value->m_decimals = 2;
    }
}

// Below the statistics: every event of the interval (messages raised, acknowledged and cleared,
// texts the operator typed) with its time and kind; each message with how often it was raised,
// how long it was active in all and for what share of the interval; and every change of the
// set point, the pump and the valve with its time and the new value.
void AddEventsAndChanges(COneReport& report)
{
    Label(report, {60, 684, 400, 702}, "Events:", 0);
    const LONG eventColumns[] = {60, 160, 300, 734};
    for (int mode = 1; mode <= 3; ++mode)
    {
        auto* event = Stat<CErrorValue>(report, {eventColumns[mode - 1], 706, eventColumns[mode], 726}, 4);
        event->m_selection = CErrorValue::kSelMessages | CErrorValue::kSelTexts | CErrorValue::kSel08;
        event->m_messageGroups = 0xFFFF;
        event->m_mergeSeconds = 5;
        event->m_outputMode = static_cast<WORD>(mode);
    }

    Label(report, {60, 732, 734, 750}, "Messages (times raised, active, share %):", 0);
    const LONG messageColumns[] = {60, 460, 510, 620, 734};
    for (WORD mode = CErrorCounter::kOutText; mode <= CErrorCounter::kOutPercentage; ++mode)
    {
        auto* message =
            Stat<CErrorCounter>(report, {messageColumns[mode], 754, messageColumns[mode + 1], 774}, 5);
        message->m_outputMode = mode;
    }

    Label(report, {60, 780, 734, 798}, "Changes of the set point, the pump and the valve:", 0);
    const LONG changeColumns[] = {60, 160, 300, 734};
    const BYTE changeModes[] = {CCatchMult::kOutTime, CCatchMult::kOutName, CCatchMult::kOutValue};
    for (int i = 0; i < 3; ++i)
    {
        auto* change = Stat<CCatchMult>(report, {changeColumns[i], 802, changeColumns[i + 1], 822}, 6);
        change->m_names = {"SP_INFLOW", "PUMP", "VALVE"};
        change->m_valueType = 2;
        change->m_altFormat = 1;
        change->m_decimals = 6;
        change->m_outputMode = changeModes[i];
    }
}

// An A4 page with a header and footer of 60 units, printed on the PDF printer into the file
// named (relative to the folder the report generator runs in).
void SetPage(COneReport& report, const char* pdf)
{
    report.m_rectPage = RECT{0, 0, 794, 1123};
    report.m_nHeaderHeight = 60;
    report.m_nFooterHeight = 60;
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    setup.output = pdf;
    if (report.m_hDevNames)
        ::GlobalFree(report.m_hDevNames);
    if (report.m_hDevMode)
        ::GlobalFree(report.m_hDevMode);
    report.m_hDevNames = korvo::ui::CreateDevNamesBlock(setup);
    report.m_hDevMode = korvo::ui::CreateDevModeBlock(setup);
    report.m_printerResolution = SIZE{300, 300};
}

// Report 1: one output per excursion of the level above 7 m (a scan report, printed by scan
// number): the title, the moment the level rose above 7 m, the level then, and the outflow at
// that moment and 5 s later, under their headings.
void FillScanReport(COneReport& report)
{
    report.m_strName = "Level excursions";
    SetPage(report, "DemoScan.pdf");
    // Scan fields are checked against the report's option: a scan report has none.
    report.m_nOption = 0;
    auto* title = Place<CText>(report, {60, 8, 500, 34}, 0);
    title->m_strText = "Tank plant T1: level above 7 m";
    title->m_logFont = Font(16, 700);
    title->m_hAlign = 0;
    auto* rule = new CCara;
    rule->m_width = 2;
    rule->SetEndPointsAndDesign(POINT{60, 44}, POINT{734, 44});
    report.m_items.push_back(rule);

    const LONG columns[] = {60, 180, 300, 480, 734};
    const char* headings[] = {"Since", "Level [m]", "Outflow [m3/h]", "Outflow 5 s later"};
    for (int i = 0; i < 4; ++i)
    {
        auto* heading = Place<CText>(report, {columns[i], 100, columns[i + 1], 120}, 0);
        heading->m_strText = headings[i];
        heading->m_logFont = Font(14, 700);
        heading->m_hAlign = 0;
    }
    const WORD outputs[] = {CScanValue::kOutTime, CScanValue::kOutValue};
    for (int i = 0; i < 2; ++i)
    {
        auto* scan = Stat<CScanValue>(report, {columns[i], 124, columns[i + 1], 144}, 1);
        scan->m_strVarName2 = "LEVEL";
        scan->m_condition = CScanValue::kOutside;
        scan->m_valueType = 2;
        scan->m_lowLimit = std::bit_cast<DWORD>(0.0f);
        scan->m_highLimit = std::bit_cast<DWORD>(7.0f);
        scan->m_decimals = 2;
        scan->m_outputMode = outputs[i];
    }
    const WORD offsets[] = {0, 5};
    for (int i = 0; i < 2; ++i)
    {
        auto* flow = Stat<CValueForScan>(report, {columns[2 + i], 124, columns[3 + i], 144}, 1);
        flow->m_strVarName = "FLOW";
        flow->m_offset = offsets[i];
        flow->m_valueType = 2;
        flow->m_decimals = 2;
        flow->m_outputMode = 2;
    }
    auto* date = Place<CDatumek>(report, {60, 1080, 300, 1102}, 0);
    date->m_logFont = Font(12);
    date->m_hAlign = 0;
}

// The control chart's sampling: a subgroup of 5 values 10 s apart (the level is archived every
// 10 s) every 5 minutes, the shortest span a chart takes, so that a run of a few minutes
// completes a subgroup; a record up to 30 s after a subgroup's moment still starts it, so that a
// run that starts just after the moment is not lost to it.
void SetChartSampling(CCtrlGraph& chart)
{
    chart.m_strVarName = "LEVEL";
    chart.m_span = 300;
    chart.m_step = 10;
    chart.m_subgroupSize = 5;
    chart.m_tolerance = 30;
    chart.m_specLimits = 1;
    chart.m_upperSpec = 9;
    chart.m_lowerSpec = 1;
}

// Report 2: the means chart evaluates the level; the ranges chart, of the same settings, shows
// its results; below them the subgroup size, Cp and Cpk.
void FillChartReport(COneReport& report)
{
    report.m_strName = "Level control chart";
    SetPage(report, "DemoChart.pdf");
    auto* title = Place<CText>(report, {60, 8, 600, 34}, 0);
    title->m_strText = "Tank plant T1: level control chart";
    title->m_logFont = Font(16, 700);
    title->m_hAlign = 0;
    auto* rule = new CCara;
    rule->m_width = 2;
    rule->SetEndPointsAndDesign(POINT{60, 44}, POINT{734, 44});
    report.m_items.push_back(rule);
    const char* captions[] = {"Subgroup means [m]", "Subgroup ranges [m]"};
    for (int kind = 0; kind < 2; ++kind)
    {
        const LONG top = 80 + 330 * kind;
        Label(report, {60, top, 500, top + 18}, captions[kind], 0);
        auto* chart = Place<CCtrlGraph>(report, {60, top + 22, 734, top + 312}, 0);
        SetChartSampling(*chart);
        chart->m_outputKind = kind;
        chart->m_curveColour = RGB(0, 64, 200);
        chart->m_lineWidth = 2;
    }
    const char* labels[] = {"Subgroup size:", "Cp:", "Cpk:"};
    const LONG kinds[] = {17, 22, 23};
    for (int i = 0; i < 3; ++i)
    {
        const LONG top = 760 + 24 * i;
        Label(report, {60, top, 260, top + 18}, labels[i], 0);
        auto* value = Place<CCtrlGraph>(report, {260, top, 400, top + 18}, 0);
        SetChartSampling(*value);
        value->m_outputKind = kinds[i];
        value->m_textFont = Font(14);
        value->m_hAlign = 0;
    }
    auto* date = Place<CDatumek>(report, {60, 1080, 300, 1102}, 0);
    date->m_logFont = Font(12);
    date->m_hAlign = 0;
}

void FillReport(COneReport& report, const char* name = "Hourly values", const char* pdf = "Demo.pdf",
                const char* heading = "Tank plant T1: hourly values")
{
    report.m_strName = name;
    SetPage(report, pdf);

    // The page header: the title, the evaluated interval and a line under them; the footer:
    // the date of the print and the page number.
    auto* title = Place<CText>(report, {60, 8, 420, 34}, 0);
    title->m_strText = heading;
    title->m_logFont = Font(16, 700);
    title->m_hAlign = 0;
    const char* intervalWords[] = {"from", "to"};
    for (int i = 0; i < 2; ++i)
    {
        // Right-aligned words clip at their left edge: "from" at this size wants the room.
        auto* word = Place<CText>(report, {i == 0 ? 424 : 590, 8, 480 + 150 * i, 34}, 0);
        word->m_strText = intervalWords[i];
        word->m_logFont = Font(14);
        word->m_hAlign = 1;
        auto* moment = Place<CSystemValue>(report, {484 + 150 * i, 8, 584 + 150 * i, 34}, 0);
        moment->m_shownFact = i == 0 ? 3 : 4;
        moment->m_logFont = Font(14);
        moment->m_hAlign = 0;
    }
    // The plant's logo left of the title, named beside the report.
    auto* logo = Place<CStaBit>(report, {4, 10, 4 + kLogoWidth, 10 + kLogoHeight}, 0);
    logo->m_strFileName = "Logo.bmp";
    auto* rule = new CCara;
    rule->m_width = 2;
    rule->SetEndPointsAndDesign(POINT{60, 44}, POINT{734, 44});
    report.m_items.push_back(rule);
    auto* date = Place<CDatumek>(report, {60, 1080, 300, 1102}, 0);
    date->m_logFont = Font(12);
    date->m_hAlign = 0;
    auto* pageWord = Place<CText>(report, {560, 1080, 650, 1102}, 0);
    pageWord->m_strText = "Page";
    pageWord->m_logFont = Font(12);
    pageWord->m_hAlign = 1;
    auto* page = Place<CNoPage>(report, {654, 1080, 734, 1102}, 0);
    page->m_logFont = Font(12);
    page->m_hAlign = 0;

    // The level an hour into the evaluated interval, caught from the archive. Not at the
    // interval's start: a day file's header begins at its shift's start, and a run that began
    // later in the shift has no record there; the reports are printed from a full hour, and a
    // run that the file holds from its first full hour on holds the next one.
    auto* atMoment = Place<CText>(report, {60, 482, 400, 500}, 0);
    atMoment->m_strText = "Level T1 an hour after the start:";
    atMoment->m_logFont = Font(14);
    atMoment->m_hAlign = 0;
    auto* level = Place<CTimeValue>(report, {404, 482, 560, 500}, 0);
    level->m_strVarName = "LEVEL";
    level->m_showValue = 1;
    level->m_timeKind = CTimeValue::kAfterStart;
    level->m_timeSetting = 3600;
    level->m_catchWindow = 30;
    level->m_valueType = CTimeValue::kFloat;
    level->m_useMask = 1;
    level->m_strMask = "#0.00\" m\"";
    level->m_logFont = Font(14);
    level->m_hAlign = 0;

    // A line for every hour of the evaluated interval in which the plant was archived: the
    // plant, the hour, the level, the outflow and the level's state, under column headings
    // printed once (group mode 0), the plant's name on every line (group mode 1). A catch
    // window of the whole hour lets the first state archived in the hour stand for it: an hour
    // in which the plant ran only for a while still gets its line; a plant that runs through
    // the hour gives the state at the full hour.
    const LONG columns[] = {60, 140, 220, 370, 550, 734};
    const char* headings[] = {"Plant", "Hour", "Level [m]", "Outflow [m3/h]", "Level state"};
    for (int i = 0; i < 5; ++i)
    {
        auto* heading = Place<CText>(report, {columns[i], 506, columns[i + 1], 526}, 1);
        heading->m_strText = headings[i];
        heading->m_logFont = Font(14, 700);
        heading->m_hAlign = 0;
    }
    auto* plant = Place<CText>(report, {columns[0], 530, columns[1], 550}, 1);
    plant->m_strText = "Tank T1";
    plant->m_groupMode = 1;
    plant->m_logFont = Font(14);
    plant->m_hAlign = 0;
    auto* time = Place<CCatchTime>(report, {columns[1], 530, columns[2], 550}, 1);
    // A light band over every line's hour (group mode 1): a transparent yellow rectangle that
    // tints the paper and leaves the hour readable.
    auto* band = new CObdel;
    const RECT bandRect{columns[1], 530, columns[2], 550};
    band->SetRect(&bandRect);
    band->m_wGroup = 1;
    band->m_groupMode = 1;
    band->m_colour = RGB(255, 255, 0);
    band->m_transparent = 1;
    band->m_outline = 0;
    time->m_timeMode = 1;
    time->m_timeSetting = 0;
    time->m_period = 3600;
    time->m_catchWindow = 3599;
    time->m_useMask = 1;
    time->m_strMask = "HH:mm";
    time->m_logFont = Font(14);
    time->m_hAlign = 0;
    const char* names[] = {"LEVEL", "FLOW"};
    for (int i = 0; i < 2; ++i)
    {
        auto* value = Place<CValue>(report, {columns[2 + i], 530, columns[3 + i], 550}, 1);
        value->m_strVarName = names[i];
        value->SetValueType(CValue::kFloat);
        value->m_useMask = 1;
        value->m_strMask = "#0.00";
        value->m_logFont = Font(14);
        value->m_hAlign = 0;
    }
    auto* state = Place<CValueState>(report, {columns[4], 530, columns[5], 550}, 1);
    state->m_strVarName = "LEVEL";
    state->SetValueType(CValueState::kFloat);
    state->SetUpperLimit(10.0);
    state->SetBandCount(3);
    state->SetBandLimit(0, 4.5);
    state->SetBandLimit(1, 5.2);
    state->m_bandTexts = {"low", "normal", "high"};
    state->m_logFont = Font(14);
    state->m_hAlign = 0;
    report.m_items.push_back(band);
    AddLevelStatistics(report);
    AddEventsAndChanges(report);
    // The trend of both over the interval, above the hours' blocks, whose rows would push it
    // onto a later page; sampled as finely as the graph allows (it coarsens
    // the period to its sample limit), so that a run of a few seconds shows as well.
    auto* graph = Place<CFullGraph>(report, {60, 100, 734, 480}, 0);
    graph->m_strVarName = "LEVEL";
    graph->m_nCurves = 2;
    graph->m_curveNames = {"LEVEL", "FLOW"};
    graph->m_curveColours = {RGB(0, 64, 200), RGB(200, 0, 0)};
    graph->m_penWidths = {2, 2};
    graph->m_period = 1;
    graph->ResetCurveBuffers();
    // A dark green frame of width 2 around the trend.
    auto* frame = Place<CRamec>(report, {56, 96, 738, 484}, 0);
    frame->m_width = 2;
    frame->m_lineColour = RGB(0, 128, 0);
}

// Report 3: report 0's page over the archive database. It keeps its own copy of the main
// program's table layout, so that a change of the document's settings leaves it reading where
// the main program writes; its head statement only reads (a user's head statements may change
// the tables, the demo's must not).
void FillDatabaseReport(COneReport& report)
{
    FillReport(report, "Hourly values from the database", "DemoDatabase.pdf", "Tank T1: hourly values (DB)");
    report.m_useDocumentSettings = 0;
    report.m_settings = ArchiveSettings::DocumentDefaults();
    auto* count = new CSQLHeadFoot;
    count->m_strName = "Value rows";
    count->m_strStatement = "SELECT COUNT(*) FROM ARCHIVE";
    count->m_nHeadOrder = 0;
    report.m_sqlHeadFoot.push_back(count);
}

} // namespace

int main(int argc, char** argv)
{
    // "--archive-source <data source>" writes the variant whose database reports read that
    // unixODBC data source (the demo project's variant of the same name archives into it).
    const bool variant = argc == 4 && std::string(argv[2]) == "--archive-source" && argv[3][0] != '\0';
    if (argc != 2 && !variant)
    {
        std::fprintf(stderr, "usage: korvodemoreport <output folder> [--archive-source <data source>]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/Demo.KRP";
    std::filesystem::remove(path, error);
    if (!WriteLogo(folder + "/Logo.bmp"))
    {
        std::fprintf(stderr, "korvodemoreport: the logo could not be written into %s\n", folder.c_str());
        return 1;
    }
    CKorvolibDoc document;
    // The variables' descriptions: the demo's system description beside the report.
    document.m_strSystemDescription = "Demo.KSF";
    if (variant)
        document.m_strDataSource = argv[3];
    FillReport(*document.GetReport(0));
    document.m_reports.push_back(new COneReport);
    FillScanReport(*document.GetReport(1));
    document.m_reports.push_back(new COneReport);
    FillChartReport(*document.GetReport(2));
    document.m_reports.push_back(new COneReport);
    FillDatabaseReport(*document.GetReport(3));
    if (!document.OnSaveDocument(SystemPath(path)))
    {
        std::fprintf(stderr, "korvodemoreport: the report could not be written to %s\n", path.c_str());
        return 1;
    }
    return 0;
}
