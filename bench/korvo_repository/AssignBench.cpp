// The assignment dialog on the 100,000-variable project of bench/korvo_project, offscreen:
//   BM_OpenAssignDialog   the dialog opened on the project and its registry (every object
//                         cloned, group members resolved, the computers view with the entry's
//                         100,000 objects and the right computer list built, closed again);
//                         "objectList" shows the groups view with the sorted object list too;
//   BM_GenerateEntry      one per-computer project written for an entry that holds every
//                         object of the registry (collection, stations, variables, the save);
// and the peer in the same run:
//   BM_SaveProject        the document's own save of the whole project.
// Goals: the dialog opens in under 1 s; an entry is written within 1.5 times the save.
#include "bench/korvo_project/LargeProject.h"
#include "bench/support/BenchMain.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/TypeObject.h"
#include "korvo/project/DocumentAssignProject.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace korvo::bench;

CKorvolibDoc* g_doc = nullptr;
CDbsConfObject* g_entry = nullptr;

// The large project with its registry in line, a group of every tag and an entry of
// KORVOMAIN/Plant that holds every object.
void Prepare()
{
    static CProjectFiles files;
    CSeam<ProjectCompanionFiles>::Install(&files);
    // Questions (variables without identifiers) are answered Yes.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDYES; });
    g_doc = new CKorvolibDoc;
    FillLargeProject(*g_doc);
    g_doc->SyncTypeObjects();
    CProjectContent& c = g_doc->Content();
    auto* all = new CConfGroup;
    all->m_strName = "AllTags";
    g_entry = new CDbsConfObject;
    g_entry->m_strComputer = "KORVOMAIN";
    g_entry->m_strApplication = "Plant";
    for (CMapStringToOb* map : {&c.m_registryT, &c.m_registryE, &c.m_registryS, &c.m_registryM})
    {
        POSITION position = map->GetStartPosition();
        while (position)
        {
            CString name;
            CObject* object = nullptr;
            map->GetNextAssoc(position, name, object);
            g_entry->m_objects.Add(static_cast<CTypeObject*>(object));
            if (map == &c.m_registryT)
                all->m_members.Add(static_cast<CTypeObject*>(object));
        }
    }
    c.m_registryG.SetAt(all->m_strName, all);
    c.m_objectAssignments.Add(g_entry);
    c.m_textList.Add("KORVOMAIN");
    // The project has a file: its name names the generated folders.
    g_doc->OnSaveDocument(SystemPath(BenchFolder() + "/Large.KPR"));
}

// With objectList, the groups view is shown after the opening: the group of every tag and the
// sorted list of every object.
void BM_OpenAssignDialog(benchmark::State& state, bool objectList)
{
    CDocumentAssignProject project(*g_doc);
    for (auto _ : state)
    {
        CConfAssignDlg dialog(project, "", nullptr);
        if (!dialog.Create(CConfAssignDlg::kTemplateId))
        {
            state.SkipWithError("the dialog did not open");
            return;
        }
        if (objectList)
            dialog.SetView(CConfAssignDlg::kGroupsView);
        benchmark::DoNotOptimize(dialog.m_right.GetCount());
        dialog.DestroyWindow();
    }
    state.counters["objects"] = static_cast<double>(g_entry->m_objects.GetSize());
}

void BM_GenerateEntry(benchmark::State& state)
{
    CDocumentAssignProject project(*g_doc);
    CConfAssignDlg dialog(project, "", nullptr);
    const std::string folder = BenchFolder() + "/generated";
    std::filesystem::create_directories(folder);
    for (auto _ : state)
    {
        if (!dialog.GenerateEntry(*g_entry, SystemPath(folder)))
        {
            state.SkipWithError("the entry was not written");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}

void BM_SaveProject(benchmark::State& state)
{
    const std::string stem = BenchFolder() + "/Saved";
    for (auto _ : state)
    {
        if (!g_doc->OnSaveDocument(SystemPath(stem + ".KPR")))
        {
            state.SkipWithError("the project could not be saved");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kVariables);
}

BENCHMARK_CAPTURE(BM_OpenAssignDialog, computers, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenAssignDialog, objectList, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_GenerateEntry)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    CLanguageLibrary language;
    BenchProgram program;
    program.start = [&] {
        int index = 0;
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
        {
            std::fprintf(stderr, "The English language library could not be loaded.\n");
            return false;
        }
        RegisterScreenClasses();
        Prepare();
        return true;
    };
    program.end = [] {
        delete g_doc;
        g_doc = nullptr;
    };
    return RunBenchProgram(argc, argv, program);
}
