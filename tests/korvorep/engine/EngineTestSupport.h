// What the engine's tests share: a host without windows that records how the run ends and
// what is handed over, a report item that records every record and message handed to it
// (optionally a scan item that opens and closes intervals at given times), and a document
// with one report whose page is 1000 high with a header and a footer of 100.
#pragma once

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/engine/ReportEngine.h"
#include "tests/support/DayFileBytes.h"
#include "tests/support/TestSupport.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace korvo::test
{
class CRecordingItem : public CKisRect
{
public:
    // One ProcessRecord call, with the state of the variable as it was at that moment, so a test
    // can check later what the item could have read during the call.
    struct Span
    {
        DWORD from;
        DWORD to;
        int fromKind;
        int toKind;
        BOOL stale;
        BOOL invalid;
        float value;
        BOOL outOfDate;
    };

    // The name doubles as the item's label: GetValueText prints it, so paging tests can recognise
    // each cell by its text.
    explicit CRecordingItem(int type = 2001, const char* variable = "") : m_type(type)
    {
        m_strVarName = variable;
    }

    int GetTypeId() const override { return m_type; }
    BOOL IsDynamic() const override { return m_dynamic; }
    BOOL IsText() const override { return m_text; }
    WORD GetGroupMode() const override { return m_mode; }
    int GetRowCount() const override { return m_rows; }
    // A row item with no rows yet can't be told from a plain item by m_rows, so m_rowItem marks
    // it; a group leader of no rows needs this.
    BOOL IsRowItem() const override { return m_rows != 0 || m_rowItem; }
    BOOL IsPageNumberItem() const override { return m_pageNumber; }
    void ShareResultsWith(CKisRect* item) override { m_sharedWith = item; }
    void BeginInterval(DWORD time) override { m_begins.push_back(time); }
    void EndInterval(DWORD time) override { m_ends.push_back(time); }
    void ProcessRecord(DWORD from, DWORD to, int fromKind, int toKind) override
    {
        // An item with no variable bound counts as invalid with value 0, so tests that only look
        // at times need no variable.
        const BOOL invalid = !m_pVariable || m_pVariable->IsInvalid();
        const float value = m_pVariable ? m_pVariable->GetScaledFloat() : 0.0f;
        const BOOL outOfDate = m_pVariable && m_pVariable->m_outOfDate;
        // The span is stored before any interval is opened or closed below, so it shows the state
        // in which the record arrived.
        m_spans.push_back(Span{from, to, fromKind, toKind, HasNoCurrentValues(), invalid, value, outOfDate});
        // A scan item opens the interval at its start time and ends it at its end time.
        if (m_type == 2017 && m_scanPeriod && !GetEvalState().intervalOpen && to >= m_scanStart)
        {
            // The interval starts at the record's end time, not at the planned start. With
            // m_scanStart 600 and a period of 3600, a record ending at 660 opens it at 660 and the
            // next start becomes 4200. The plan moves on by one period per opening, even if the
            // record spans several.
            StartEvalInterval(to);
            m_scanStart += m_scanPeriod;
        }
        // An item of another type closes the interval, and it needs its own m_scanEnd and
        // m_scanPeriod. With a period of 0 the end time never moves on, so every later record
        // would end an interval again.
        if (m_type != 2017 && m_scanEnd && to >= m_scanEnd)
        {
            EndEvalInterval(0);
            m_scanEnd += m_scanPeriod;
        }
    }
    void ProcessMessageRecord(DWORD time, int message, int kind, CErrorMessage* definition) override
    {
        CString text;
        // The text is looked up at once and stored as a string; of the definition only its
        // presence is kept, so the log holds no pointer to it.
        GetArchiveMessageText(message, text);
        m_messages.emplace_back(time, text.Str(), kind, definition != nullptr);
    }
    void GetValueText(CString& text, int row) override
    {
        // A text item prints its bare name whatever the row. Other items add the row number, so
        // row 3 of "Row" gives "Row/3", and a row of -1 shows as "Row/-1".
        if (m_text)
            text = m_strVarName;
        else
            text.Format("%s/%d", m_strVarName.GetString(), row);
    }
    CKisRect* Clone() const override
    {
        // The copy starts with empty logs. Row count, row and page number flags and scan times are
        // not copied either, so a field added to this class reaches the clones only if it is
        // copied here.
        auto* copy = new CRecordingItem(m_type, m_strVarName);
        copy->CopyBaseFrom(this);
        copy->m_dynamic = m_dynamic;
        copy->m_text = m_text;
        copy->m_mode = m_mode;
        copy->m_nRow = m_nRow;
        return copy;
    }

    int m_type;
    BOOL m_dynamic = TRUE;
    BOOL m_text = FALSE;
    BOOL m_rowItem = FALSE;
    BOOL m_pageNumber = FALSE;
    WORD m_mode = 0;
    int m_rows = 0;
    DWORD m_scanStart = 0;
    DWORD m_scanEnd = 0;
    DWORD m_scanPeriod = 0;
    CKisRect* m_sharedWith = nullptr;
    std::vector<Span> m_spans;
    std::vector<DWORD> m_begins;
    std::vector<DWORD> m_ends;
    std::vector<std::tuple<DWORD, std::string, int, bool>> m_messages;
};

class FakeEvaluationHost : public EvaluationHost
{
public:
    CKorvolibDoc* GetEvaluationDocument() override { return document; }
    const ReportCommand& GetEvaluationCommand() const override { return command; }
    // Ending closes the program as well as the run, whereas StopEvaluationRun leaves
    // closingByProgram alone. Tests tell the two outcomes apart by that flag and by which list
    // holds the message id.
    void EndEvaluationRun(UINT messageId) override
    {
        ended.push_back(messageId);
        closingByProgram = TRUE;
        runActive = FALSE;
    }
    void EndEvaluationRunWithText(const char* text) override
    {
        endedText = text;
        closingByProgram = TRUE;
        runActive = FALSE;
    }
    void StopEvaluationRun(UINT messageId) override
    {
        stopped.push_back(messageId);
        runActive = FALSE;
    }
    void SetEvaluationRunActive(BOOL active) override { runActive = active; }
    BOOL StartEvaluationProgress() override { return TRUE; }
    void StopEvaluationProgress() override {}
    BOOL PumpEvaluation(DWORD&, const char* text, BOOL, DWORD) override
    {
        ++pumps;
        progressText = text ? text : "";
        // FALSE tells the engine that a close was requested; the paging test for this expects the
        // run to end with message id 0.
        return !closeRequested;
    }
    DWORD GetEvaluationTimeSlice() const override { return slice; }
    CReportOutput* GetActiveOutput(int& report) override
    {
        report = 0;
        // The output stays owned by the host; with withView off the engine gets null, as if no
        // view were there.
        return withView ? &output : nullptr;
    }
    void HandOverOutput(BOOL preview) override { handOvers.push_back(preview); }
    void NoteDataEndsEarly(const CString& dayFile, DWORD lastTime) override
    {
        endsEarly.emplace_back(dayFile.Str(), lastTime);
    }
    BOOL ConfirmReportStatements(const CKorvolibDoc&) override
    {
        ++statementQuestions;
        return confirmStatements;
    }

    CKorvolibDoc* document = nullptr;
    ReportCommand command;
    std::vector<UINT> ended;
    std::vector<UINT> stopped;
    std::string endedText;
    BOOL closingByProgram = FALSE;
    BOOL runActive = FALSE;
    BOOL closeRequested = FALSE;
    BOOL withView = TRUE;
    int pumps = 0;
    std::string progressText;
    // The close request test sets this to 0 so that the engine pumps even during a short paging.
    DWORD slice = 100000;
    CReportOutput output;
    std::vector<BOOL> handOvers;
    std::vector<std::pair<std::string, DWORD>> endsEarly;
    // The answer for the document's statements, and how often the engine asked.
    BOOL confirmStatements = TRUE;
    int statementQuestions = 0;
};

// A document of one report: a page of 700 x 1000 with a header and a footer of 100.
class EngineFixture
{
public:
    EngineFixture()
    {
        host.document = &document;
        // Leaves the report with just the items that the test adds.
        report().DeleteItems();
        report().m_rectPage = RECT{0, 0, 700, 1000};
        report().m_nPageCount = 1;
        report().m_nHeaderHeight = 100;
        report().m_nFooterHeight = 100;
        host.command.action = ReportAction::Print;
        folder = NewTestFolder();
    }

    COneReport& report() { return *document.GetReport(0); }

    // The default top of 200 lies in the body, which runs from 100 to 900. The item goes straight
    // into the report's list, and the returned pointer is for setting it up before Layout and
    // reading its logs afterwards.
    CRecordingItem* Add(int type, const char* variable, LONG top = 200, WORD group = 0)
    {
        auto* item = new CRecordingItem(type, variable);
        RECT rect{10, top, 100, top + 20};
        item->SetRect(&rect);
        item->m_wGroup = group;
        report().m_items.push_back(item);
        return item;
    }
    // Bands, pages, order and groups as the run sequence makes them.
    void Layout()
    {
        document.AssignBands();
        document.SortItems();
        document.BuildGroups();
        // The output takes the report last, once bands, order and groups are settled.
        host.output.TakeReport(report());
    }

    // The day file's system path in the test's folder.
    std::string Write(const DayFileBytes& file, const std::string& name)
    {
        const std::string path = folder + "/" + name;
        file.Write(path);
        std::string system = path;
        // The file is written under the path with slashes, but the engine is given the same path
        // with backslashes.
        for (char& c : system)
            if (c == '/')
                c = '\\';
        return system;
    }

    // Prepare and evaluate to the end (or the first hand-over).
    BOOL Run(const std::string& dayFile)
    {
        Layout();
        host.command.startFile = dayFile.c_str();
        // A failed preparation returns before the run is marked active, so RunEvaluation is not
        // reached and the host's logs show what happened.
        if (!engine.PrepareEvaluation())
            return FALSE;
        host.runActive = TRUE;
        engine.RunEvaluation();
        return TRUE;
    }

    CKorvolibDoc document;
    FakeEvaluationHost host;
    // Holds a reference to host, so it must stay declared after it: members are built in this
    // order and destroyed in reverse.
    CReportEngine engine{host};
    std::string folder;
};
} // namespace korvo::test
