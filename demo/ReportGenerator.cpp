// korvodemoreport: writes the demo's report file Demo.KRP with the report generator's own
// classes into the folder given on the command line, beside Demo.KPR. Report 0, "Hourly
// values": a table of the tank's LEVEL and FLOW at every full hour of the evaluated interval
// (a catch time with two values) and a trend graph of both. It prints on the PDF printer into
// "Demo.pdf", a path relative to the folder the report generator runs in.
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

    // The table: the full hours, with the level and the outflow at each.
    auto* time = Place<CCatchTime>(report, {80, 100, 260, 121}, 1);
    time->m_timeMode = 0;
    time->m_timeSetting = 0;
    time->m_period = 3600;
    time->m_logFont = Font(14);
    const char* names[] = {"LEVEL", "FLOW"};
    for (int i = 0; i < 2; ++i)
    {
        auto* value = Place<CValue>(report, {280 + 170 * i, 100, 430 + 170 * i, 121}, 1);
        value->m_strVarName = names[i];
        value->SetValueType(CValue::kFloat);
        value->m_decimals = 2;
        value->m_digits = 8;
        value->m_logFont = Font(14);
    }
    // The trend of both over the interval.
    auto* graph = Place<CFullGraph>(report, {60, 620, 734, 1000}, 0);
    graph->m_strVarName = "LEVEL";
    graph->m_nCurves = 2;
    graph->m_curveNames = {"LEVEL", "FLOW"};
    graph->m_curveColours = {RGB(0, 64, 200), RGB(200, 0, 0)};
    graph->m_penWidths = {2, 2};
    graph->m_period = 60;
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
