// korvodemoreport: writes the demo's report file Demo.KRP with the report generator's own
// classes into the folder given on the command line, beside Demo.KPR. Report 0, "Hourly
// values": a trend graph of the tank's LEVEL and FLOW, and below it, for every hour of the
// evaluated interval in which the plant was archived, a heading with the plant and the hour and
// both values with their units. It prints on the PDF printer into "Demo.pdf", a path relative to the folder
// the report generator runs in.
//
// The report items have no plain text, and the report check keeps value fields and catch
// times out of the page header: the words are the display masks of the catch time and the
// value fields, so they come with every hour's rows.
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/Value.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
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

void FillReport(COneReport& report)
{
    report.m_strName = "Hourly values";
    report.m_rectPage = RECT{0, 0, 794, 1123};
    report.m_nHeaderHeight = 60;
    report.m_nFooterHeight = 60;
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    setup.output = "Demo.pdf";
    if (report.m_hDevNames)
        ::GlobalFree(report.m_hDevNames);
    if (report.m_hDevMode)
        ::GlobalFree(report.m_hDevMode);
    report.m_hDevNames = korvo::ui::CreateDevNamesBlock(setup);
    report.m_hDevMode = korvo::ui::CreateDevModeBlock(setup);
    report.m_printerResolution = SIZE{300, 300};

    // One block of two lines per hour of the evaluated interval: the plant and the hour, then
    // the level and the outflow with their units. The report items have no plain text, so the
    // words are the display masks of the hour's catch time and of the value fields. A catch
    // window of the whole hour lets the first state archived in the hour stand for it: an hour
    // in which the plant ran only for a while still gets its block; a plant that runs through
    // the hour gives the state at the full hour.
    auto* time = Place<CCatchTime>(report, {60, 520, 734, 544}, 1);
    time->m_timeMode = 1;
    time->m_timeSetting = 0;
    time->m_period = 3600;
    time->m_catchWindow = 3599;
    time->m_useMask = 1;
    time->m_strMask = "\"Tank plant T1, the hour from \"HH:mm";
    time->m_logFont = Font(16, 700);
    time->m_hAlign = 0;
    const char* names[] = {"LEVEL", "FLOW"};
    const char* masks[] = {"\"Level T1 \"#0.00\" m\"", "\"Outflow V1 \"#0.00\" m3/h\""};
    for (int i = 0; i < 2; ++i)
    {
        auto* value = Place<CValue>(report, {80 + 300 * i, 546, 360 + 300 * i, 568}, 1);
        value->m_strVarName = names[i];
        value->SetValueType(CValue::kFloat);
        value->m_useMask = 1;
        value->m_strMask = masks[i];
        value->m_logFont = Font(14);
        value->m_hAlign = 0;
    }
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
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: korvodemoreport <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/Demo.KRP";
    std::filesystem::remove(path, error);
    CKorvolibDoc document;
    // The variables' descriptions: the demo's system description beside the report.
    document.m_strSystemDescription = "Demo.KSF";
    FillReport(*document.GetReport(0));
    if (!document.OnSaveDocument(SystemPath(path)))
    {
        std::fprintf(stderr, "korvodemoreport: the report could not be written to %s\n", path.c_str());
        return 1;
    }
    return 0;
}
