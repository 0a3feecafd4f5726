// The event definitions dialog opened over 10,000 definitions (BM_OpenOverDefinitions: both
// lists copied, the list filled, the first definition shown, the window destroyed and the
// copies freed), beside the copies alone made and freed (BM_CopyDefinitions). Goal: the
// opening at most 200 ms.
#include "bench/support/BenchMain.h"

#include "korvo/events/EventSettingDlg.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/util/LanguageLibrary.h"

#include "platform/base/Array.h"
#include "platform/ui/ListBox.h"

#include "lang/Resource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{
// Also the row count that the probe in main demands of the dialog's list.
constexpr int kDefinitions = 10000;

// Filled on the first call and then reused. The static is a pointer, so neither the array nor its
// definitions are destroyed when the program ends.
CObArray& Definitions()
{
    static CObArray* definitions = [] {
        auto* list = new CObArray;
        for (int i = 0; i < kDefinitions; ++i)
        {
            auto* definition = new CErrorMessage();
            definition->SetText(CErrorMessage::kTextKey, ("Event " + std::to_string(i)).c_str());
            definition->SetText(CErrorMessage::kTextName, ("TAG_" + std::to_string(i)).c_str());
            definition->SetText(CErrorMessage::kTextMessage, "The value left its band");
            list->Add(definition);
        }
        return list;
    }();
    return *definitions;
}

// Nothing here adds to it, so the dialog's second list is empty and the 10,000 definitions make up
// the whole load.
CObArray& Deleted()
{
    static CObArray deleted;
    return deleted;
}

void BM_OpenOverDefinitions(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Made anew in each pass, so the constructor and the destructor are timed along with the
        // window.
        CEventSettingDlg dialog(nullptr, Definitions(), Deleted());
        dialog.Create(IDD_EVENT_SETTINGS);
        benchmark::DoNotOptimize(dialog.GetCurrent());
        dialog.DestroyWindow();
    }
}
BENCHMARK(BM_OpenOverDefinitions)->Unit(benchmark::kMillisecond);

void BM_CopyDefinitions(benchmark::State& state)
{
    for (auto _ : state)
    {
        CObArray copies;
        // The const reference selects the array's read-only access, which matches the cast to a
        // const definition below.
        const CObArray& source = Definitions();
        // The array starts empty and gets no size in advance, so its growth is part of the
        // measured time.
        for (INT_PTR i = 0; i < source.GetSize(); ++i)
            copies.Add(new CErrorMessage(*static_cast<const CErrorMessage*>(source[i])));
        benchmark::DoNotOptimize(copies.GetData());
        // The array holds bare pointers and frees none of them itself; without this loop each pass
        // would leak 10,000 copies.
        for (INT_PTR i = 0; i < copies.GetSize(); ++i)
            delete copies[i];
    }
}
BENCHMARK(BM_CopyDefinitions)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    CLanguageLibrary language;
    BenchProgram program;
    program.start = [&] {
        int index = 0;
        // Only a result of 1 counts as loaded; anything else ends the start with false.
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
        {
            std::fprintf(stderr, "The English language library could not be loaded.\n");
            return false;
        }
        // The dialog must really open over the list: one that cannot makes the figure meaningless.
        CEventSettingDlg probe(nullptr, Definitions(), Deleted());
        // The order of the tests matters: the list box is looked up only once the window exists
        // and a definition is current. A list with 9,999 rows would fail as surely as a dialog
        // that did not open.
        const bool opened =
            probe.Create(IDD_EVENT_SETTINGS) && probe.GetCurrent() &&
            static_cast<CListBox*>(probe.GetDlgItem(IDC_EVENT_LIST))->GetCount() == kDefinitions;
        probe.DestroyWindow();
        if (!opened)
            std::fprintf(stderr, "The dialog did not open over the definitions.\n");
        return opened;
    };
    return RunBenchProgram(argc, argv, program);
}
