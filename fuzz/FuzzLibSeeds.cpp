// Writes the seed corpora of the library manager's targets into <folder>/<target>/, each by the
// writer the library manager itself uses: library files saved by its document, the item
// editor's part page and the organiser's full page. A program of its own: the library manager's
// object classes never meet the main program's in one process.
// Usage: fuzz_lib_seeds <corpus folder>
#include "fuzz/FuzzSupport.h"
#include "fuzz/LibrarySupport.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/core/OneItem.h"
#include "korvolib/core/OneLib.h"
#include "korvolib/core/PartPage.h"
#include "korvolib/shell/FullPage.h"
#include "korvolib/shell/LibCofFile.h"

#include "korvo/objects/Ramec.h"
#include "korvo/objects/Text.h"

#include "platform/base/Path.h"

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
    const std::string path = korvo::fuzz::Subfolder("library") + "/" + name;
    if (!doc.OnSaveDocument(SystemPath(path)))
        korvo::fuzz::Broken("the library file could not be written");
    return FileBytes(path);
}

// An item of a frame and a text in a font of the application's tables.
COneItem* Item(const char* name, int font)
{
    auto* item = new COneItem;
    item->m_strName = name;
    auto* frame = new CRamec;
    frame->SetRect(RECT{0, 0, 60, 40});
    item->AddObject(frame);
    auto* text = new CText;
    text->SetRect(RECT{5, 5, 55, 20});
    text->m_strText = "Pump";
    text->SetFont(0, static_cast<WORD>(font));
    item->AddObject(text);
    return item;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fputs("usage: fuzz_lib_seeds <corpus folder>\n", stderr);
        return 2;
    }
    g_corpus = argv[1];
    korvo::fuzz::PrepareLibraryProcess("fuzz_lib_seeds");
    korvo::fuzz::LibraryApplication application;
    LOGFONT font{};
    font.lfHeight = -12;
    std::strcpy(font.lfFaceName, "DejaVu Sans");
    const int used = application.tables.AddFont(font);
    {
        CKorvolibDoc doc;
        Seed("fuzz_lib_document", "new_library", Saved(doc, "NEW.klb"));
    }
    {
        CKorvolibDoc doc;
        auto* pumps = new COneLib;
        pumps->m_strName = "Pumps";
        pumps->AddItem(Item("Pump", used));
        pumps->AddItem(Item("Spare", used));
        doc.GetGroups().Add(pumps);
        auto* valves = new COneLib;
        valves->m_strName = "Valves";
        doc.GetGroups().Add(valves);
        Seed("fuzz_lib_document", "two_groups", Saved(doc, "PLANT.klb"));

        CObArray items;
        items.Add(pumps->GetItem(0));
        items.Add(pumps->GetItem(1));
        Seed("fuzz_lib_full_page", "two_items", WriteFullPage(items));
        CObArray one;
        one.Add(pumps->GetItem(0));
        Seed("fuzz_lib_full_page", "one_item", WriteFullPage(one));

        const CObArray& objects = *pumps->GetItem(0)->m_pObjects;
        Seed("fuzz_lib_part_page", "frame_and_text", WritePartPage(objects, {0, 1}));
        Seed("fuzz_lib_part_page", "text", WritePartPage(objects, {1}));
    }
    {
        // The settings file as the program writes it at its close, and the main program's
        // settings file as fuzz_seeds wrote it (run that first).
        const std::string folder = korvo::fuzz::Subfolder("program");
        LibCofSettings settings;
        settings.lastLibrary = "\\plant\\Demo.klb";
        settings.editorOptions[3] = 1;
        if (!WriteLibCof(SystemPath(folder), settings))
            korvo::fuzz::Broken("the settings file could not be written");
        Seed("fuzz_lib_settings", "own", Prefixed(0, FileBytes(folder + "/" + kLibCofFileName)));
        const Bytes main = FileBytes(g_corpus + "/fuzz_cof_settings/current");
        if (!main.empty())
            Seed("fuzz_lib_settings", "main_program", Prefixed(1, main));
    }
    return 0;
}
