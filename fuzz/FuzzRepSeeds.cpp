// Writes the seed corpora of the report generator's targets into <folder>/<target>/, each by
// the writer the report generator itself uses: report files saved by its document, the item
// block of the layout editor's copy and the report block of the report list's copy. A program
// of its own: the report generator's classes never meet the main program's in one process.
// Usage: fuzz_rep_seeds <corpus folder>
#include "fuzz/FuzzSupport.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/shell/FullPageBlock.h"
#include "korvorep/shell/RepCofFile.h"
#include "korvorep/view/ItemBlock.h"

#include "platform/base/Path.h"
#include "platform/ui/WinApp.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using Bytes = std::vector<BYTE>;

namespace
{
std::string g_corpus;

using korvo::fuzz::FileBytes;
using korvo::fuzz::Prefixed;

void Seed(const char* target, const char* name, const Bytes& bytes)
{
    korvo::fuzz::WriteSeed(g_corpus, target, name, bytes);
}

Bytes Saved(CKorvolibDoc& doc, const char* name)
{
    const std::string path = korvo::fuzz::Subfolder("reports") + "/" + name;
    if (!doc.OnSaveDocument(SystemPath(path)))
        korvo::fuzz::Broken("the report file could not be written");
    return FileBytes(path);
}

// One item of every class the layout editor inserts, placed down the page, the texts with the
// first font of the tables.
std::vector<CKisRect*> EveryItem(CKorvolibDoc& doc)
{
    doc.CreateItemPrototypes();
    std::vector<CKisRect*> items;
    LONG top = 120;
    for (const CKisRect* prototype : doc.m_prototypes)
    {
        if (!prototype)
            continue;
        CKisRect* item = prototype->Clone();
        const RECT rect{20, top, 220, top + 20};
        item->SetRect(&rect);
        top += 25;
        items.push_back(item);
    }
    return items;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: fuzz_rep_seeds <corpus folder>\n", stderr);
        return 2;
    }
    g_corpus = argv[1];
    korvo::fuzz::PrepareProcess();
    if (!AfxWinInit(argc, argv))
        korvo::fuzz::Broken("the application could not be set up");
    RegisterReportItemClasses();

    {
        CKorvolibDoc doc;
        Seed("fuzz_report_file", "new_report", Saved(doc, "NEW.KRP"));
    }
    {
        CKorvolibDoc doc;
        doc.m_strSystemDescription = "Plant.KSF";
        COneReport& report = *doc.GetReport(0);
        report.m_nHeaderHeight = 100;
        report.m_nFooterHeight = 80;
        for (CKisRect* item : EveryItem(doc))
            report.m_items.push_back(item);
        auto* second = report.Clone();
        second->m_strName = "SECOND";
        second->DeleteItems();
        doc.m_reports.push_back(second);
        Seed("fuzz_report_file", "every_item", Saved(doc, "ITEMS.KRP"));
    }
    {
        CKorvolibDoc doc;
        LOGFONT font{};
        font.lfHeight = -12;
        std::strcpy(font.lfFaceName, "DejaVu Sans");
        std::vector<CKisRect*> items = EveryItem(doc);
        Seed("fuzz_report_items", "every_item", WriteItemBlock({font}, {"logo.bmp"}, items));
        const std::vector<CKisRect*> two(items.begin(), items.begin() + 2);
        Seed("fuzz_report_items", "two_items", WriteItemBlock({}, {}, two));
        COneReport* report = doc.GetReport(0)->Clone();
        for (CKisRect* item : items)
            report->m_items.push_back(item);
        Seed("fuzz_report_pages", "one_report", WriteFullPageBlock({font}, {"logo.bmp"}, {report}));
        COneReport* first = doc.GetReport(0)->Clone();
        COneReport* second = doc.GetReport(0)->Clone();
        second->m_strName = "SECOND";
        Seed("fuzz_report_pages", "two_reports", WriteFullPageBlock({}, {}, {first, second}));
        delete report;
        delete first;
        delete second;
    }
    {
        // The settings file as the program writes it at its close, and the main program's
        // settings file as fuzz_seeds wrote it (run that first).
        const std::string folder = korvo::fuzz::Subfolder("program");
        RepCofSettings settings;
        settings.lastReport = "\\plant\\Demo.KRP";
        settings.editorOptions[3] = 1;
        if (!WriteRepCof(SystemPath(folder), settings))
            korvo::fuzz::Broken("the settings file could not be written");
        Seed("fuzz_report_settings", "own", Prefixed(0, FileBytes(folder + "/" + kRepCofFileName)));
        const Bytes main = FileBytes(g_corpus + "/fuzz_cof_settings/current");
        if (!main.empty())
            Seed("fuzz_report_settings", "main_program", Prefixed(1, main));
    }
    return 0;
}
