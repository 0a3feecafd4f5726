// The script editor on a joined module text of about 1 MB with 2,000 module headers: loading
// and colouring it beside a plain multi-line edit taking the same text, a typed character with
// the caret's place shown, Ctrl+] from the first brace to the last, and the join and split of
// the 2,000 modules beside a copy of the same bytes.
#include "bench/support/BenchMain.h"

#include "korvo/engineering/EditMath.h"
#include "korvo/engineering/EditorFrame.h"
#include "korvo/engineering/EditorView.h"
#include "korvo/engineering/ScriptEditorLink.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsConfObject.h"
#include "lang/Resource.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Edit.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Sets both the size of the joined text and the highest name: with the "%04d" format the names run
// from Module0000 to Module1999, all ten characters long and all different.
constexpr int kModules = 2000;

// The vector owns the modules, while entry lists the same objects by bare pointer. Since entry is
// declared after the vector it is destroyed first, so its list never outlives the objects it
// points at.
struct Modules
{
    std::vector<std::unique_ptr<CConfMathObject>> modules;
    CDbsConfObject entry;

    Modules()
    {
        entry.m_strComputer = "PC1";
        entry.m_strApplication = "Control";
        // About 500 bytes a module: 2,000 make 1 MB.
        std::string body;
        for (int line = 0; line < 12; ++line)
            body += "if (LEVEL_" + std::to_string(line) + " > 80) { PUMP = 1; } // check\n";
        body.pop_back();
        for (int i = 0; i < kModules; ++i)
        {
            auto module = std::make_unique<CConfMathObject>();
            module->m_strName.Format("Module%04d", i);
            module->m_strText = body.c_str();
            // The bare pointer stays good after the move below: moving the unique_ptr, or growing
            // the vector, leaves the module itself at its address.
            entry.m_objects.Add(module.get());
            modules.push_back(std::move(module));
        }
    }
};

// Built on the first call, which each benchmark here reaches in its set-up, so making the modules
// is never timed. The object is shared and not const: a benchmark that changed it would change the
// text of those after it.
Modules& TheModules()
{
    static Modules modules;
    return modules;
}

// Stands in for the program around the editor. Only the script text is kept; the other setters
// drop their values and the other getters give fixed answers, so IsScriptChanged stays FALSE
// whatever the editor reports.
class BenchLink : public ScriptEditorLink
{
public:
    CString script;
    CString GetScriptText() const override { return script; }
    void SetScriptText(const CString& text) override { script = text; }
    BOOL IsFromDatabase() const override { return TRUE; }
    int GetEntryCount() const override { return 1; }
    CDbsConfObject* GetEntry(int) const override { return &TheModules().entry; }
    // Appends to the caller's array without clearing it, in the same order as the entry's own
    // list.
    void GetModules(CArray<CConfMathObject*, CConfMathObject*>& modules) const override
    {
        for (const auto& module : TheModules().modules)
            modules.Add(module.get());
    }
    BOOL MayChangeScripts() const override { return TRUE; }
    void SetProjectModified() override {}
    CString GetProjectTitle() const override { return "Bench"; }
    BOOL IsEditorOpen() const override { return TRUE; }
    void SetEditorOpen(BOOL) override {}
    BOOL IsScriptChanged() const override { return FALSE; }
    void SetScriptChanged(BOOL) override {}
    CWnd* GetMainWindow() const override { return nullptr; }
    void ShowMessageText(const CString&) override {}
    void LogError(const CString&) override {}
    int GetErrorPosition() const override { return -1; }
    CString GetErrorMessage() const override { return {}; }
    CWnd* OpenEditor(CWnd*) override { return nullptr; }
    CWnd* GetEditorWindow() const override { return nullptr; }
};

// Uses the dialog object without creating its window, so its texts are filled here by hand. They
// are keyed by module name, and the number in each name keeps one text from replacing another.
CString JoinedText(BenchLink& link)
{
    CEditMath dialog(link);
    for (const auto& module : TheModules().modules)
        dialog.m_texts.SetAt(module->m_strName, module->m_strText);
    return dialog.JoinedText(TheModules().entry);
}

// The editor as the program makes it, on the joined text.
struct BenchEditor
{
    BenchLink link;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    CEditorFrame* frame = nullptr;
    // Kept apart from the frame so that the destructor can test and destroy the window without
    // reading through the frame pointer.
    HWND frameWindow = nullptr;

    BenchEditor()
    {
        // The order matters from here on: the script is in the link before the frame gets the
        // link, and the frame has the link before the initial update reaches the view.
        link.script = JoinedText(link);
        docTemplate =
            std::make_unique<CMultiDocTemplate>(IDR_SCRIPTTYPE, RUNTIME_CLASS(CEditorDoc),
                                                RUNTIME_CLASS(CEditorFrame), RUNTIME_CLASS(CEditorView));
        CDocument* document = docTemplate->CreateNewDocument();
        frame = static_cast<CEditorFrame*>(docTemplate->CreateNewFrame(document, nullptr));
        frameWindow = frame->m_hWnd;
        frame->SetOwners(&link);
        docTemplate->InitialUpdateFrame(frame, document, TRUE);
        // Handles the messages left over from creating the windows now, so that they do not fall
        // into a timed loop.
        AfxPumpWaitingMessages();
    }
    // The window goes in the destructor's body, while the link and the template, which are
    // members, still exist.
    ~BenchEditor()
    {
        if (::IsWindow(frameWindow))
            ::DestroyWindow(frameWindow);
    }
    CEditorView& View() { return *frame->GetEditorView(); }
};

void BM_LoadAndColour(benchmark::State& state)
{
    BenchEditor editor;
    CEditorView& view = editor.View();
    for (auto _ : state)
    {
        view.SetWindowText(editor.link.script);
        view.ColorHeaderLines();
    }
    state.counters["bytes"] = editor.link.script.GetLength();
}

void BM_PeerPlainEditLoad(benchmark::State& state)
{
    BenchLink link;
    const CString text = JoinedText(link);
    CWnd parent;
    parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr);
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, CRect(0, 0, 600, 400),
                &parent, 1);
    // Zero asks for the largest limit in place of the control's default, which is far below 1 MB.
    edit.LimitText(0);
    for (auto _ : state)
        edit.SetWindowText(text);
    parent.DestroyWindow();
}

void BM_TypedCharacter(benchmark::State& state)
{
    BenchEditor editor;
    CEditorView& view = editor.View();
    // With every key marked as up, a Ctrl or Shift held on the machine cannot change how the view
    // takes the character.
    const BYTE keys[256] = {};
    ::SetKeyboardState(keys);
    const long middle = view.TextLength() / 2;
    // Equal ends make an empty selection, so the typed character is inserted and replaces nothing.
    view.SelectFrom(middle, middle);
    for (auto _ : state)
    {
        view.SendMessage(WM_CHAR, 'x', 1);
        state.PauseTiming();
        // Takes the x out again with the clock stopped, so each pass starts from the same length
        // and does not drift to a longer text.
        view.SendMessage(WM_CHAR, VK_BACK, 1);
        state.ResumeTiming();
    }
}

void BM_MatchAcrossTheText(benchmark::State& state)
{
    BenchEditor editor;
    CEditorView& view = editor.View();
    // A brace before the first header and its partner at the very end.
    view.SetWindowText("{" + editor.link.script + "}");
    for (auto _ : state)
    {
        view.ReadText();
        long start = 0;
        long end = 0;
        const long partner = view.PartnerOf(0, start, end);
        benchmark::DoNotOptimize(partner);
    }
}

void BM_JoinAndSplit(benchmark::State& state)
{
    BenchLink link;
    CEditMath dialog(link);
    // Filled once before the loop; only the join and the split of its result are timed.
    for (const auto& module : TheModules().modules)
        dialog.m_texts.SetAt(module->m_strName, module->m_strText);
    for (auto _ : state)
    {
        const CString text = dialog.JoinedText(TheModules().entry);
        benchmark::DoNotOptimize(dialog.SplitModuleText(text, TheModules().entry));
    }
}

void BM_PeerCopyBytes(benchmark::State& state)
{
    BenchLink link;
    const CString text = JoinedText(link);
    // Allocated before the loop, so the figure is the bare copy, while the join has to build a new
    // string in each pass.
    std::vector<char> copy(static_cast<std::size_t>(text.GetLength()));
    for (auto _ : state)
    {
        std::memcpy(copy.data(), text.GetString(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_LoadAndColour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeerPlainEditLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchAcrossTheText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinAndSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerCopyBytes)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = []() -> bool {
        // The editor's tool bar and texts come from the language library.
        HMODULE language = LoadLibrary("KorvoENG.DLL");
        if (!language)
            return false;
        // Resources such as IDR_SCRIPTTYPE are looked up through this handle, so it has to be set
        // before an editor is made. The library stays loaded for the whole run.
        AfxSetResourceHandle(language);
        return true;
    };
    return RunBenchProgram(argc, argv, program);
}
