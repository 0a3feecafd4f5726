// The workbench document: compiling (with the offer to save a new document first), running,
// debugging, stepping, stopping and writing C++ source, each with its status texts in the
// title of the first view's frame and the error view where messages were left; the views of
// the kinds; the parts of the document's path.
#include "engine/evalcore/workbench/EvalcoreDoc.h"

#include "engine/evalcore/ActionBase.h"
#include "platform/base/Path.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "tests/engine/evalcore/workbench/WorkbenchTestApp.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace workbench_test
{
namespace
{
using Events = std::vector<std::string>;

// The events of one call, and the call's answer.
Events EventsOf(const std::function<void()>& call)
{
    // The log is shared, so events from the setup are dropped first. The result is a copy, which
    // later calls do not change.
    EventLog().clear();
    call();
    return EventLog();
}

// A status text as it shows: the title, then a turn of the message pump.
Events Status(std::initializer_list<const char*> texts)
{
    // Two texts give four events: for "Running..." and "Running OK" the list is title, yield,
    // title, yield.
    Events events;
    for (const char* text : texts)
    {
        events.push_back(std::string("title: ") + text);
        events.push_back("yield");
    }
    return events;
}

// Counts frames and not views: two views with the same parent frame count once.
int CountFrames(CWbDoc* document)
{
    int frames = 0;
    std::vector<CFrameWnd*> seen;
    for (CView* view : document->Views())
    {
        CFrameWnd* frame = view->GetParentFrame();
        if (std::find(seen.begin(), seen.end(), frame) == seen.end())
        {
            seen.push_back(frame);
            ++frames;
        }
    }
    return frames;
}

// The document saved as `name` in a new folder, so that it has a folder of its own.
std::string SaveIn(CWbDoc* document, const char* name)
{
    // A new folder for each call keeps files of other cases out of the checks. The save is checked
    // with EXPECT because ASSERT can't be used in a function that returns a value.
    const std::string folder = korvo::test::NewTestFolder();
    const CString path = SystemPath(folder + "/" + name);
    EXPECT_TRUE(document->DoSave(path));
    return folder;
}
} // namespace

TEST(EvalcoreDocTest, CompileHandsAClearResultToTheRunner)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript("y = x;\nz = y;\n");
    ASSERT_NE(document, nullptr);
    CFrameWnd* sourceFrame = FrameOf(document, kSource);
    ASSERT_NE(sourceFrame, nullptr);

    // Neither success nor failure answers -1, so a call that never set the answer would show.
    int answer = -1;
    EXPECT_EQ(EventsOf([&] { answer = document->Compile(); }), Status({"Compiling...", "Compilation OK"}));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(TitleOf(sourceFrame), "Compilation OK");
    EXPECT_EQ(document->m_compiler.m_nTranslations, 1);
    ASSERT_NE(document->GetFirstAction(), nullptr);
    ASSERT_NE(document->GetFirstAction()->GetNext(), nullptr);
    // A clean compile opens no error view.
    EXPECT_EQ(document->GetMathView(kErrors), nullptr);

    EXPECT_EQ(EventsOf([&] { answer = document->Run(); }), Status({"Running...", "Running OK"}));
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(document->Var("z")->IsValid());
    // The 5 in x reaches z only through y, so this also proves that both statements ran in order.
    EXPECT_EQ(document->Var("z")->m_value, 5);
}

TEST(EvalcoreDocTest, CompilerMessagesKeepTheOldScriptAndShowTheErrorView)
{
    const struct
    {
        const char* name;
        const char* text;
        int answer;
    } cases[] = {
        {"an error", "y = x;\nq = x;\n", 0},
        // The compiler succeeds, but a script with warnings is not run.
        {"a warning only", "y = x;\nwarn;\n", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own workbench, so no title, message or open error view carries over.
        Workbench workbench;
        CWbDoc* document = workbench.NewScript("z = x;\n");
        ASSERT_EQ(document->Compile(), 1);
        // Kept to compare by pointer: after the failed compile the runner must still hold these
        // very actions, not an equal set.
        CActionBase* compiled = document->GetFirstAction();

        document->m_strSource = c.text;
        const Events events = EventsOf([&] { document->Compile(); });
        // Opening the error view may log events between the two status texts, so only the first
        // two and last two are compared. The size check keeps those ranges inside the list.
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(Events(events.begin(), events.begin() + 2), Status({"Compiling..."}));
        EXPECT_EQ(Events(events.end() - 2, events.end()), Status({"Compiled with errors !!!"}));
        EXPECT_EQ(TitleOf(FrameOf(document, kSource)), "Compiled with errors !!!");
        EXPECT_EQ(document->GetFirstAction(), compiled);
        // The error view opened on the document and shows the messages.
        CView* errorView = document->GetMathView(kErrors);
        ASSERT_NE(errorView, nullptr);
        EXPECT_EQ(CEvalcoreDoc::ToMathView(errorView)->m_pErrors, &document->m_errors);
        // Each text has one good line and one that draws a message. A count of 1 also shows that
        // messages do not pile up.
        EXPECT_EQ(document->m_errors.m_lines.size(), 1u);
    }
}

TEST(EvalcoreDocTest, ANewChangedDocumentIsSavedBeforeItCompiles)
{
    const struct
    {
        const char* name;
        int answer;      // to "Save it now?"
        bool chooseFile; // in the file dialog
        bool compiled;
        const char* unableBox; // the box after a failed save, if any
    } cases[] = {
        {"yes and a file chosen", IDYES, true, true, nullptr},
        {"yes but no file chosen", IDYES, false, false, "Unable to save the document!"},
        {"no", IDNO, true, false, nullptr},
        {"cancel", IDCANCEL, true, false, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Workbench workbench;
        CWbDoc* document = workbench.NewScript();
        // The question is asked only for a document that is both changed and without a file.
        // NewScript gives it no file, and this line supplies the change.
        document->SetModifiedFlag();
        const std::string folder = korvo::test::NewTestFolder();
        std::vector<std::string> boxes;
        SetMessageBoxHook([&](const MessageBoxRequest& request) {
            boxes.push_back(request.text.Str());
            // The text was added just above, so a size of 1 means the first box. That one gets the
            // answer under test, and a later box is merely closed.
            return boxes.size() == 1 ? c.answer : IDOK;
        });
        SetFileDialogHook([&](FileDialogRequest& request) {
            // FALSE stands for a dialog the user cancelled.
            if (!c.chooseFile)
                return FALSE;
            request.chosen = {folder + "/first.wbs"};
            return TRUE;
        });
        const int answer = document->Compile();
        SetMessageBoxHook(nullptr);
        SetFileDialogHook(nullptr);

        ASSERT_GE(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "The document must be saved before compilation.\nSave it now?");
        EXPECT_EQ(boxes.size(), c.unableBox ? 2u : 1u);
        // The size is tested again because a failed EXPECT does not stop the test, and index 1 may
        // not exist.
        if (c.unableBox && boxes.size() == 2)
        {
            EXPECT_EQ(boxes[1], c.unableBox);
        }
        EXPECT_EQ(answer, c.compiled ? 1 : 0);
        EXPECT_EQ(document->m_compiler.m_nTranslations, c.compiled ? 1 : 0);
        // The file must exist exactly when the script was compiled: "no" and "cancel" neither save
        // nor translate.
        EXPECT_EQ(std::filesystem::exists(folder + "/first.wbs"), c.compiled);
    }

    // Unchanged, or with a file of its own, it compiles without asking.
    for (bool withFile : {false, true})
    {
        SCOPED_TRACE(withFile ? "changed with a file" : "new and unchanged");
        Workbench workbench;
        CWbDoc* document = workbench.NewScript();
        if (withFile)
        {
            SaveIn(document, "script.wbs");
            // Set after the save, so that the document has a file and counts as changed at the
            // same time.
            document->SetModifiedFlag();
        }
        int boxes = 0;
        SetMessageBoxHook([&](const MessageBoxRequest&) {
            ++boxes;
            // If a box did appear, cancelling it would make the compile answer 0, so both checks
            // would notice.
            return IDCANCEL;
        });
        EXPECT_EQ(document->Compile(), 1);
        SetMessageBoxHook(nullptr);
        EXPECT_EQ(boxes, 0);
    }
}

TEST(EvalcoreDocTest, RunAndDebugShowWhatTheScriptLeft)
{
    using Operation = int (CEvalcoreDoc::*)();
    // The answer and the error view are separate results. A failed statement gives 0 with the
    // view, while a note gives 1 with the view, because the view depends on messages being left.
    const struct
    {
        const char* name;
        Operation operation;
        const char* script;
        const char* busy;
        const char* done;
        int answer;
        bool errorView;
    } cases[] = {
        {"run", &CEvalcoreDoc::Run, "y = x;", "Running...", "Running OK", 1, false},
        {"run that fails", &CEvalcoreDoc::Run, "y = x; fail; z = y;", "Running...", "Running with errors !!!",
         0, true},
        // A run that succeeds but leaves a message is shown as one with errors.
        {"run with a note", &CEvalcoreDoc::Run, "note; y = x;", "Running...", "Running with errors !!!", 1,
         true},
        {"debug", &CEvalcoreDoc::Debug, "y = x;", "Debugging...", "Debugging OK", 1, false},
        {"debug that fails", &CEvalcoreDoc::Debug, "fail;", "Debugging...", "Debugging with errors !!!", 0,
         true},
        {"debug with a note", &CEvalcoreDoc::Debug, "note;", "Debugging...", "Debugging with errors !!!", 1,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Workbench workbench;
        CWbDoc* document = workbench.NewScript(c.script);
        ASSERT_EQ(document->Compile(), 1);
        int answer = -1;
        // The table holds pointers to members of CEvalcoreDoc, so the calls go through the
        // document's engine base.
        const Events events = EventsOf([&] { answer = (document->*c.operation)(); });
        EXPECT_EQ(answer, c.answer);
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(Events(events.begin(), events.begin() + 2), Status({c.busy}));
        EXPECT_EQ(Events(events.end() - 2, events.end()), Status({c.done}));
        EXPECT_EQ(document->GetMathView(kErrors) != nullptr, c.errorView);
        EXPECT_EQ(TitleOf(FrameOf(document, kSource)), c.done);
    }
}

TEST(EvalcoreDocTest, StepsPrepareFirstThenGoOneStatementAtATime)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript("y = x; z = y;");
    ASSERT_EQ(document->Compile(), 1);
    CActionBase* first = document->GetFirstAction();
    EXPECT_FALSE(document->IsRunning());

    // The argument 1 asks to step over and 0 to trace into. The first call of either kind only
    // sets the position to the first statement.
    EXPECT_EQ(EventsOf([&] { document->StepOverTraceInto(1); }),
              Status({"Prepared to step over/trace into"}));
    EXPECT_EQ(document->GetActiveAction(), first);
    EXPECT_TRUE(document->IsRunning());
    // Still invalid, which proves that preparing ran nothing.
    EXPECT_FALSE(document->Var("y")->IsValid());

    EXPECT_EQ(EventsOf([&] { document->StepOverTraceInto(1); }), Status({"Step over...", "Step over OK"}));
    EXPECT_EQ(document->GetActiveAction(), first->GetNext());
    EXPECT_EQ(document->Var("y")->m_value, 5);

    // By line the same: the statements are the lines of the script.
    EXPECT_EQ(EventsOf([&] { document->StepOverTraceIntoLine(0); }),
              Status({"Trace into...", "Trace into OK"}));
    EXPECT_EQ(document->Var("z")->m_value, 5);
    // After the last statement no action is active, and that is also how the runner counts as no
    // longer running.
    EXPECT_EQ(document->GetActiveAction(), nullptr);
    EXPECT_FALSE(document->IsRunning());

    // Stopped half way, the next step prepares again.
    document->StepOver();
    // Of these two calls the first prepares and the second runs "y = x;", so the runner now stands
    // at the second statement.
    document->StepOver();
    EXPECT_EQ(document->GetActiveAction(), first->GetNext());
    // The answer is checked inside the call so that the events and the answer come from the same
    // stop.
    EXPECT_EQ(EventsOf([&] { EXPECT_EQ(document->Stop(), 1); }), Status({"Stopped !!!"}));
    EXPECT_FALSE(document->IsRunning());
    // Stop dropped the position but kept the compiled script, so the step can begin again without
    // a new compile.
    EXPECT_EQ(EventsOf([&] { document->TraceIntoLine(); }), Status({"Prepared to step over/trace into"}));
    // Clearing the runner stops it without a word.
    EXPECT_EQ(EventsOf([&] { document->Clear(); }), Events{});
    // Unlike Stop, Clear also drops the compiled actions, so the document must be compiled again
    // before it can step.
    EXPECT_EQ(document->GetFirstAction(), nullptr);
    EXPECT_FALSE(document->IsRunning());

    // A step that leaves a message shows the error view.
    document->m_strSource = "note;";
    ASSERT_EQ(document->Compile(), 1);
    // Only prepares. The note is left by the next step, whose events are recorded.
    document->StepOver();
    const Events events = EventsOf([&] { document->StepOver(); });
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(Events(events.begin(), events.begin() + 2), Status({"Step over..."}));
    EXPECT_EQ(Events(events.end() - 2, events.end()), Status({"Step over with errors !!!"}));
    EXPECT_NE(document->GetMathView(kErrors), nullptr);
}

// The message pump runs under every status text, box and debug run; a handler it runs may
// close the document, and the operation then ends without touching it again.
TEST(EvalcoreDocTest, ADocumentClosedWhileAnOperationPumpsEndsIt)
{
    const struct
    {
        const char* name;
        const char* script;
        // The lambdas capture nothing, so they convert to plain function pointers, and calls with
        // different arguments fit in one table.
        int (*operation)(CWbDoc*);
        // A close request waits before the call; otherwise the script itself asks for one.
        bool closeFirst;
    } cases[] = {
        {"compile", "y = x;", [](CWbDoc* d) { return d->Compile(); }, true},
        {"run", "y = x;", [](CWbDoc* d) { return d->Run(); }, true},
        {"debug", "y = x;", [](CWbDoc* d) { return d->Debug(); }, true},
        {"debug of a script that closes", "y = x; close; z = y;", [](CWbDoc* d) { return d->Debug(); },
         false},
        {"step", "y = x;", [](CWbDoc* d) { return d->StepOverTraceInto(1); }, true},
        {"C++", "y = x;", [](CWbDoc* d) { return d->RunCPP(); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Workbench workbench;
        CWbDoc* document = workbench.NewScript(c.script);
        // Gives the document the folder that RunCPP writes into.
        SaveIn(document, "closing.wbs");
        ASSERT_EQ(document->Compile(), 1);
        // Prepares in advance, so that the call under test is one that runs a statement.
        if (std::string(c.name) == "step")
            document->StepOver();
        // Fetched now because the document is gone after the operation, while its template remains
        // and can still be asked.
        CDocTemplate* docTemplate = document->GetDocTemplate();
        // A posted message waits in the queue until the operation pumps. SendMessage would close
        // the document before the operation began.
        if (c.closeFirst)
            FrameOf(document, kSource)->PostMessage(WM_CLOSE);
        // Closing counts as failure even for a script that would have run well. From here on the
        // document pointer must not be used.
        EXPECT_EQ(c.operation(document), 0);
        // A null position means that the template has no open document left.
        EXPECT_EQ(docTemplate->GetFirstDocPosition(), nullptr);
    }

    // Closed while the user is asked to save it.
    Workbench workbench;
    CWbDoc* document = workbench.NewScript();
    document->SetModifiedFlag();
    CDocTemplate* docTemplate = document->GetDocTemplate();
    // The document is destroyed while Compile waits for the answer. The hook still says yes, so
    // Compile must notice the loss before it tries to save.
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        document->SetModifiedFlag(FALSE);
        document->OnCloseDocument();
        return IDYES;
    });
    EXPECT_EQ(document->Compile(), 0);
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(docTemplate->GetFirstDocPosition(), nullptr);
}

TEST(EvalcoreDocTest, CppSourceGoesBesideTheDocument)
{
    // The whole text is compared, so the spacing counts too. The one statement becomes one block
    // between the "//(" and "//)" marks, which copies x to y when x is valid and otherwise makes y
    // invalid.
    const std::string function = "\n"
                                 "BOOL Run()\n"
                                 "{ BOOL bOK=TRUE;\n"
                                 "  //( $ASSIGN: y=x;\n"
                                 "    if (Arg_x->IsValid())\n"
                                 "      Arg_y->Assign(Arg_x);\n"
                                 "     else\n"
                                 "      Arg_y->SetInvalid();\n"
                                 "  //) $END_ASSIGN\n"
                                 "  return bOK;\n"
                                 "};\n"
                                 "\n";
    Workbench workbench;
    CWbDoc* document = workbench.NewScript("y = x;");
    const std::string folder = SaveIn(document, "level.wbs");
    ASSERT_EQ(document->Compile(), 1);

    int answer = -1;
    EXPECT_EQ(EventsOf([&] { answer = document->RunCPP(); }), Status({"Making CPP...", "CPP OK"}));
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(korvo::test::ReadText(folder + "/CPP.CPP"), function);
    // The file collects every function written.
    document->RunCPP();
    // The second call appends, so the same function now stands in the file twice.
    EXPECT_EQ(korvo::test::ReadText(folder + "/CPP.CPP"), function + function);
    // Writing runs nothing.
    EXPECT_FALSE(document->Var("y")->IsValid());

    // A file that cannot be written, and a document without a folder.
    korvo::test::WriteText(folder + "/CPP.CPP", "");
    ASSERT_EQ(::chmod((folder + "/CPP.CPP").c_str(), 0400), 0);
    // Mode 0400 takes away the right to write, but a privileged user can write anyway. The failure
    // can't be produced then, and the check is passed over.
    if (::access((folder + "/CPP.CPP").c_str(), W_OK) != 0)
    {
        EXPECT_EQ(EventsOf([&] { answer = document->RunCPP(); }),
                  Status({"Making CPP...", "Making CPP with errors !!!"}));
        EXPECT_EQ(answer, 0);
    }
    // This document was never saved, so it has no folder. RunCPP gives up before "Making CPP..."
    // and shows only the failure text.
    CWbDoc* untitled = workbench.NewScript("y = x;");
    ASSERT_EQ(untitled->Compile(), 1);
    EXPECT_EQ(EventsOf([&] { answer = untitled->RunCPP(); }), Status({"Making CPP with errors !!!"}));
    EXPECT_EQ(answer, 0);
}

TEST(EvalcoreDocTest, ViewsOfTheKindsOpenOnceAndGetTheEngineContext)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript();
    EXPECT_EQ(CountFrames(document), 1);
    // GetMathView only looks for an open view. It does not make one, so the count of frames stays
    // at 1.
    EXPECT_EQ(document->GetMathView(kValues), nullptr);

    CFrameWnd* values = document->CreateOrActivateMathFrame(kValues);
    // Lets waiting window messages run, so that the activation and the first update are done
    // before they are checked.
    workbench.Settle();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(CountFrames(document), 2);
    CView* view = document->GetMathView(kValues);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsKindOf(RUNTIME_CLASS(CWbValuesView)));
    EXPECT_EQ(view->GetParentFrame(), values);
    EXPECT_EQ(workbench.frame->MDIGetActive(), values);
    // The view took the document's context when it was first shown.
    CEvalcoreView* mathView = CEvalcoreDoc::ToMathView(view);
    ASSERT_NE(mathView, nullptr);
    EXPECT_EQ(mathView->m_pArgs, &document->m_vars);
    EXPECT_EQ(mathView->m_pText, &document->m_strSource);
    EXPECT_EQ(mathView->m_pErrors, &document->m_errors);

    // Asked for again, the view is given the document's variables and compiler anew.
    mathView->SetArgs(nullptr);
    // Both links are cleared so that the checks below can't pass on values left from the first
    // update.
    mathView->SetCompiler(nullptr);
    EXPECT_EQ(document->GetMathView(kValues), view);
    EXPECT_EQ(mathView->m_pArgs, &document->m_vars);
    EXPECT_EQ(mathView->m_pCompiler, &document->m_compiler);

    // An open view's frame is activated, not opened again.
    document->ActivateView(kSource);
    workbench.Settle();
    EXPECT_EQ(workbench.frame->MDIGetActive(), FrameOf(document, kSource));
    // The source frame was made active just before, so this call has to bring the values frame
    // forward. It gives back the same frame, and the count stays at 2.
    EXPECT_EQ(document->CreateOrActivateMathFrame(kValues), values);
    workbench.Settle();
    EXPECT_EQ(workbench.frame->MDIGetActive(), values);
    EXPECT_EQ(CountFrames(document), 2);

    // Kinds the workbench does not offer have neither views nor frames.
    for (int kind : {3, 4, -1, 5})
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(document->GetMathView(kind), nullptr);
        EXPECT_EQ(document->CreateOrActivateMathFrame(kind), nullptr);
    }
    EXPECT_EQ(CountFrames(document), 2);
    // Null is accepted and passed through, so the result of GetMathView can be handed on without a
    // test.
    EXPECT_EQ(CEvalcoreDoc::ToMathView(nullptr), nullptr);
}

TEST(EvalcoreDocTest, StatusTextsGoToTheFirstViewsFrame)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript();
    CFrameWnd* source = FrameOf(document, kSource);
    CFrameWnd* values = document->CreateOrActivateMathFrame(kValues);
    workbench.Settle();
    ASSERT_NE(values, nullptr);
    // Remembered because the second frame must keep its title while the first one's changes.
    const std::string valuesTitle = TitleOf(values);

    EXPECT_EQ(EventsOf([&] { document->SetStatusBarText("Waiting"); }), Status({"Waiting"}));
    EXPECT_EQ(TitleOf(source), "Waiting");
    EXPECT_EQ(TitleOf(values), valuesTitle);
    // From the resources.
    document->SetStatusBarText(IDS_WB_STATUS);
    EXPECT_EQ(TitleOf(source), "Status from the resources");

    // A document without views shows nothing, and nothing breaks.
    CWbDoc alone;
    // The empty list shows that the message pump does not run either when there is no frame to
    // title.
    EXPECT_EQ(EventsOf([&] { alone.SetStatusBarText("Nowhere"); }), Events{});
    EXPECT_EQ(alone.GetMathView(kSource), nullptr);
}

TEST(EvalcoreDocTest, PartsOfTheDocumentsPath)
{
    // The path splits at the last backslash, and the extension starts at the last dot after it. In
    // "C:\\dir.v2\\script" the only dot lies in the folder, so the extension is empty, while
    // "archive.tar.wbs" gives "archive.tar" and ".wbs".
    const struct
    {
        const char* path;
        const char* folderWithSlash;
        const char* folder;
        const char* name;
        const char* extension;
    } cases[] = {
        {"C:\\work\\scripts\\level.wbs", "C:\\work\\scripts\\", "C:\\work\\scripts", "level", ".wbs"},
        {"\\top.wbs", "\\", "\\", "top", ".wbs"},
        {"C:\\dir.v2\\script", "C:\\dir.v2\\", "C:\\dir.v2", "script", ""},
        {"C:\\scripts\\archive.tar.wbs", "C:\\scripts\\", "C:\\scripts", "archive.tar", ".wbs"},
        {"loose.wbs", "", "", "loose", ".wbs"},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        CWbDoc document;
        // FALSE keeps the path out of the list of recent files.
        document.SetPathName(c.path, FALSE);
        EXPECT_EQ(document.GetDocPathName().Str(), c.path);
        EXPECT_EQ(document.GetDocPath(1).Str(), c.folderWithSlash);
        // Without the trailing backslash, "\\top.wbs" still gives "\\", because dropping it would
        // leave no folder at all.
        EXPECT_EQ(document.GetDocPath(0).Str(), c.folder);
        EXPECT_EQ(document.GetDocName().Str(), c.name);
        EXPECT_EQ(document.GetDocExtension().Str(), c.extension);
    }
}

TEST(EvalcoreDocTest, CopiesTakeTheEngineContextButNotTheScript)
{
    Workbench workbench;
    CWbDoc* document = workbench.NewScript("y = x;");
    ASSERT_EQ(document->Compile(), 1);
    // Seen through the engine base, so that the copy below takes only that part and not the
    // platform document around it.
    const CEvalcoreDoc& engine = *document;

    CEvalcoreDoc copy(engine);
    // The copy holds pointers to the document's own members, not copies of them, so it may be used
    // only while the document lives.
    EXPECT_EQ(copy.m_pText, &document->m_strSource);
    EXPECT_EQ(copy.CMathSet::m_pArgs, &document->m_vars);
    EXPECT_EQ(copy.m_pErrors, &document->m_errors);
    EXPECT_EQ(copy.m_pCompiler, &document->m_compiler);
    EXPECT_EQ(copy.GetFirstAction(), nullptr);
    // Not part of a platform document, it has no path and no views.
    EXPECT_EQ(copy.GetDocument(), nullptr);
    EXPECT_EQ(copy.GetDocPathName().Str(), "");

    CEvalcoreDoc assigned;
    // Assignment follows the same rule as the copy constructor: the context is taken over, the
    // compiled actions are not.
    assigned = engine;
    EXPECT_EQ(assigned.m_pText, &document->m_strSource);
    EXPECT_EQ(assigned.GetErrors(), &document->m_errors);
    EXPECT_EQ(assigned.GetFirstAction(), nullptr);
    // The document still has its actions, so neither way of copying moved them out.
    EXPECT_NE(document->GetFirstAction(), nullptr);
}
} // namespace workbench_test
