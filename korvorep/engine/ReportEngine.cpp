// The evaluation flow: preparation by the report type, the filing of the report's items, the
// time-sliced evaluation step with its scan mode, the end of the interval and the hand-over
// of the paged output to printing or the preview.
#include "korvorep/engine/ReportEngine.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemGroup.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/engine/DatabaseRun.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/ValueForScan.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/ProgramLog.h"

#include "platform/base/Clock.h"

#include <algorithm>

namespace
{
// These ids are compared with GetTypeId when PrepareItems files the items. An id not listed here
// lands among the plain value items.
constexpr int kTypeErrorValue = 2011;
constexpr int kTypeErrorCounter = 2012;
constexpr int kTypeScanItem = 2017;
constexpr int kTypeValueForScan = 2018;
constexpr int kTypeSystemValue = 2019;
constexpr int kType2020 = 2020;

// The bits of an item's flag byte that the filing sets: it is evaluated and is its own source.
constexpr BYTE kFilingBits = 0x07;

// The ordering of a value-for-scan field: its offset after the scan's start. The field of the
// largest offset is the last one to take its value and ends the scan.
int ScanOrdering(const CKisRect* item)
{
    // An item of another class gives a null cast and counts as offset 0.
    const auto* field = dynamic_cast<const CValueForScan*>(item);
    return field ? field->m_offset : 0;
}
} // namespace

CReportEngine::CReportEngine(EvaluationHost& host) : m_host(host), m_buffer(kBufferSize) {}

CReportEngine::~CReportEngine()
{
    EndDatabaseRun();
    CloseDayFile();
    // The carried lists hold raw pointers to items taken off their pages, so whatever is still
    // waiting is deleted here. Deleting a record does not delete the items in its m_members.
    for (CKisRect* item : m_carriedItems)
        delete item;
    for (CGrowthRecord* record : m_carriedRecords)
        delete record;
}

CString CReportEngine::LoadText(UINT id) const
{
    CString text;
    text.LoadString(id);
    return text;
}

// Picks the first enabled report, clears what an earlier run left and then branches to the
// database or the day file. The order matters: the evaluation state is reset before either source
// is opened, and the interval is set only once the file's times are known.
BOOL CReportEngine::PrepareEvaluation()
{
    EndDatabaseRun();
    CKorvolibDoc* document = m_host.GetEvaluationDocument();
    m_pReport = nullptr;
    m_cutShortFile.Empty();
    m_cutShortTime = 0;
    if (document)
    {
        for (COneReport* report : document->m_reports)
        {
            if (report->m_bEnabled)
            {
                m_pReport = report;
                break;
            }
        }
    }
    if (!m_pReport)
    {
        m_host.EndEvaluationRunWithText("Internal No Report Error 001.");
        return FALSE;
    }
    m_itemIndex = -1;
    m_lastNameCharacter = 0;
    m_firstFileTexts[0].Empty();
    m_firstFileTexts[1].Empty();
    m_itemsDistributed = FALSE;
    m_blockCount = 0;
    m_handOvers = 0;
    m_readingFinished = FALSE;
    m_restartPending = FALSE;
    m_messageIndex.clear();

    const ReportCommand& command = m_host.GetEvaluationCommand();
    ReportEvalState& state = GetEvalState();
    // The state is shared, so it is replaced as a whole; no interval flag or scan list of the last
    // run survives.
    state = ReportEvalState{};
    state.reportType = command.type;
    state.typeArgument = command.typeArgument;
    state.recordStep = command.catchCount;

    // The document cannot be null here, because m_pReport was found in it.
    if (command.database)
        return PrepareDatabaseEvaluation(*document);

    if (!OpenDayFile(command.startFile, TRUE))
        return FALSE;
    m_runActive = TRUE;
    state.noCurrentValues = TRUE;
    // All times begin at the file's start, so an interval without a single record still ends at a
    // valid time.
    m_time = m_previousTime = m_lastTime = m_fileStart;
    m_previousKind = m_kind = 0;
    const char* name = m_dayFilePath.GetString();
    // The check for an empty path avoids reading at index -1. FillSystemFacts later passes this
    // character on as the file number.
    m_lastNameCharacter = m_dayFilePath.IsEmpty() ? 0 : name[m_dayFilePath.GetLength() - 1];
    SetIntervalByType();
    return TRUE;
}

// Turns the report type into start, end and planned end. Start and length of the command are
// minutes, file times are seconds. For type 3 with file start 1000, start 60 and length 30, the
// interval runs from 1000 + 3600 = 4600 to 4600 + 1800 = 6400; an end extension of 10 makes both
// ends 6410.
void CReportEngine::SetIntervalByType()
{
    const ReportCommand& command = m_host.GetEvaluationCommand();
    ReportEvalState& state = GetEvalState();
    m_scanMode = command.type >= 4 && command.type <= 6;
    switch (command.type)
    {
    case 1:
        state.evalStart = m_fileStart;
        state.evalEnd = kOpenEnd;
        state.plannedEnd = m_fileModified;
        break;
    case 3:
        state.evalStart = m_fileStart + static_cast<DWORD>(command.start) * 60u;
        state.evalEnd = state.evalStart + static_cast<DWORD>(command.length) * 60u;
        state.plannedEnd = state.evalEnd;
        break;
    case 4:
    case 6:
        state.evalStart = m_fileStart;
        state.evalEnd = kOpenEnd;
        break;
    case 5:
        state.evalStart = m_fileStart + static_cast<DWORD>(command.start) * 60u;
        state.evalEnd = kOpenEnd;
        break;
    default:
        // Types 0 and 2: the whole file.
        state.evalStart = m_fileStart;
        state.evalEnd = m_fileEnd;
        state.plannedEnd = m_fileEnd;
        break;
    }
    // An open end must stay exactly kOpenEnd: FinishInterval compares with it, and adding 16 or
    // more to 0xFFFFFFF0 would wrap round to a small time.
    if (state.evalEnd != kOpenEnd)
    {
        state.evalEnd += m_pReport->m_wEndExtension;
        if (command.type == 3 || command.type == 0 || command.type == 2)
            state.plannedEnd = state.evalEnd;
    }
    state.typeArgument = command.typeArgument;
}

// Files the report's items by type for the reading. Static and driven items are skipped; a driven
// value is reached through the item of its group that drives it. The lists hold pointers to the
// report's items, so they must not outlive them.
BOOL CReportEngine::PrepareItems(COneReport& report)
{
    m_valueItems.clear();
    m_errorValueItems.clear();
    GetEvalState().valueForScanItems.clear();
    m_errorCounter = m_scanItem = m_systemItem = m_item2020 = nullptr;
    // The bits are cleared on all items first, so that an item no longer filed does not keep them
    // from an earlier run.
    for (CKisRect* item : report.m_items)
        item->m_flags = static_cast<BYTE>(item->m_flags & ~kFilingBits);
    for (std::size_t index = 0; index < report.m_items.size(); ++index)
    {
        CKisRect* item = report.m_items[index];
        if (!item->IsDynamic() || item->IsDriven())
            continue;
        item->m_flags =
            static_cast<BYTE>(item->m_flags | CKisRect::kHasResultSource | CKisRect::kSelfEvaluated);
        item->m_pResultSource = item;
        // Its group: the first with its number, else the last.
        const CItemGroup* group = nullptr;
        for (const CItemGroup* candidate : report.m_groups)
        {
            if (candidate->m_nGroup == item->m_wGroup)
            {
                group = candidate;
                break;
            }
        }
        if (!group && !report.m_groups.empty())
            group = report.m_groups.back();
        if (group)
        {
            for (WORD member : group->m_items)
            {
                // Group members are indexes into the report's item list; one past its end is
                // ignored.
                if (member < report.m_items.size() && report.m_items[member]->IsDrivenValue())
                    item->AddDrivenItem(report.m_items[member]);
            }
        }
        const int type = item->GetTypeId();
        // The value, error value and scan field lists take each filed item of their kind, while a
        // single pointer such as m_systemItem keeps the last one filed.
        switch (type)
        {
        case kTypeErrorValue:
            m_errorValueItems.push_back(item);
            break;
        case kTypeErrorCounter:
            m_errorCounter = item;
            break;
        case kTypeScanItem:
            m_scanItem = item;
            break;
        case kTypeValueForScan:
            GetEvalState().valueForScanItems.push_back(item);
            m_valueItems.push_back(item);
            break;
        case kTypeSystemValue:
            m_systemItem = item;
            m_valueItems.push_back(item);
            break;
        case kType2020:
            m_item2020 = item;
            m_valueItems.push_back(item);
            break;
        default:
            m_valueItems.push_back(item);
            break;
        }
        // Only items further on are offered the results, so sharing always points back to an
        // earlier item. With three filed items of one type, the first is offered to the second and
        // third, then the second to the third.
        for (std::size_t later = index + 1; later < report.m_items.size(); ++later)
        {
            if (report.m_items[later]->GetTypeId() == type)
                report.m_items[later]->ShareResultsWith(item);
        }
    }
    // The value-for-scan field of the largest offset is the last field; of equal ones the first.
    // The mark is the field's own: the leader byte belongs to the layout's groups, and a field
    // leading its group there must not lose the group's output to it.
    CKisRect* last = nullptr;
    for (CKisRect* item : GetEvalState().valueForScanItems)
    {
        // The strict comparison keeps the first of equals: offsets 10, 30, 30 mark the second
        // field.
        if (!last || ScanOrdering(item) > ScanOrdering(last))
            last = item;
    }
    for (CKisRect* item : GetEvalState().valueForScanItems)
    {
        // The fields that are not last are written too, which removes a mark left by an earlier
        // filing.
        if (auto* field = dynamic_cast<CValueForScan*>(item))
            field->m_lastField = item == last ? 1 : 0;
    }
    m_itemsDistributed = TRUE;
    return TRUE;
}

BOOL CReportEngine::Pump(DWORD& deadline, BOOL withTime)
{
    DWORD tick = ::GetTickCount();
    // The signed difference survives the wrap of the tick counter. With tick 0xFFFFFFF0 and
    // deadline 0x10 it is -32, so the slice is not over, though a plain comparison would say it
    // was.
    if (static_cast<LONG>(tick - deadline) < 0)
        return TRUE;
    const CString caption = LoadText(IDS_REP_PROGRESS_CAPTION);
    const BOOL goOn = m_host.PumpEvaluation(tick, caption, withTime, m_lastTime);
    deadline = tick + m_host.GetEvaluationTimeSlice();
    return goOn;
}

// Reads until the data or the interval ends, within one call; the time slices only decide when
// messages are pumped. The interval is then closed before paging, because the pages show the
// items' final results.
void CReportEngine::RunEvaluation()
{
    // The pump inside the step may deliver another step command: it returns at once.
    if (!m_runActive || m_inStep)
        return;
    if (m_db)
    {
        m_inStep = TRUE;
        RunDatabaseEvaluation();
        m_inStep = FALSE;
        return;
    }
    m_inStep = TRUE;
    m_host.StartEvaluationProgress();
    // The deadline is the member itself, so PagingSlice carries on with the same time slice after
    // the reading.
    DWORD& deadline = m_deadline;
    deadline = ::GetTickCount() + m_host.GetEvaluationTimeSlice();
    for (;;)
    {
        const ReadResult result = ReadRecord();
        // The reader has already ended the run, so there is nothing to finish or page.
        if (result == ReadResult::Closed)
            break;
        if (result == ReadResult::Record)
        {
            if (!Pump(deadline, TRUE))
            {
                CloseProgram();
                break;
            }
            continue;
        }
        // EndOfData, Finish and Restart all come here; PageAndHandOver tells a complete scan from
        // one cut off by intervalEnded.
        FinishInterval();
        PageAndHandOver();
        break;
    }
    m_inStep = FALSE;
}

BOOL CReportEngine::PagingSlice()
{
    if (Pump(m_deadline, FALSE))
        return TRUE;
    CloseProgram();
    return FALSE;
}

void CReportEngine::RestartEvaluation()
{
    ReportEvalState& state = GetEvalState();
    m_restartPending = FALSE;
    // The next interval starts where the last one ended. FinishInterval must have run before,
    // since it replaces an open end by the last record time: an end of 5000 becomes the new start.
    state.evalStart = state.evalEnd;
    state.evalEnd = kOpenEnd;
    state.intervalOpen = FALSE;
    // Left set, this flag would let PageAndHandOver page a scan that never completed.
    state.intervalEnded = FALSE;
    state.scanTriggerFired = FALSE;
    // PageAndHandOver cleared the flag, and RunEvaluation does nothing without it.
    m_runActive = TRUE;
}

void CReportEngine::FinishInterval()
{
    ReportEvalState& state = GetEvalState();
    // A closed end keeps the report's end extension that the reading went by, so that the
    // evaluation end, the duration and the planned end agree with the records read.
    if (state.evalEnd == kOpenEnd)
        state.evalEnd = m_lastTime;
    for (CKisRect* item : m_valueItems)
        item->EndInterval(m_lastTime);
    for (CKisRect* item : m_errorValueItems)
        item->EndInterval(m_lastTime);
    if (m_errorCounter)
        m_errorCounter->EndInterval(m_lastTime);
    FillSystemFacts();
}

void CReportEngine::FillSystemFacts()
{
    // The cast gives null both for a report without such an item and for an item of another class.
    auto* facts = dynamic_cast<CSystemValue*>(m_systemItem);
    if (!facts)
        return;
    const ReportEvalState& state = GetEvalState();
    // Texts 0, 2 and 3 are filled only while empty, so a later interval keeps the first ones. Text
    // 1 is fetched anew each time, by the report type plus 10: type 3 asks for 13.
    if (facts->m_texts[0].IsEmpty())
        facts->m_texts[0] = m_systemDescriptionPath;
    facts->m_archiveBegin = m_fileStart;
    facts->m_archiveEnd = m_fileEnd;
    facts->m_intervalEnd = m_lastTime;
    facts->m_intervalStart = state.evalStart;
    facts->m_fileNumber = m_lastNameCharacter;
    GetArchiveMessageText(static_cast<int>(state.reportType) + 10, facts->m_texts[1]);
    for (int i = 0; i < 2; ++i)
    {
        if (facts->m_texts[2 + i].IsEmpty())
            facts->m_texts[2 + i] = m_firstFileTexts[i];
    }
}

// Ends the run in either mode without handing anything over. The flag goes first, so a step
// command that arrives during the closing finds no active run.
void CReportEngine::CloseProgram()
{
    m_runActive = FALSE;
    CloseDayFile();
    CloseDatabaseConnection();
    m_host.EndEvaluationRun(0);
}

void CReportEngine::PageAndHandOver()
{
    m_itemIndex = -1;
    ReportEvalState& state = GetEvalState();
    if (m_scanMode && !state.intervalEnded)
    {
        // The data ended before a scan was complete: no report.
        CloseProgram();
        return;
    }
    int reportNumber = 0;
    // The number that comes with the active output selects the report to page; m_pReport is not
    // used here.
    CReportOutput* output = m_host.GetActiveOutput(reportNumber);
    CKorvolibDoc* document = m_host.GetEvaluationDocument();
    COneReport* report = document ? document->GetReport(reportNumber) : nullptr;
    if (!output || !report)
    {
        CloseProgram();
        return;
    }
    // On FALSE the run has already been stopped, so the host is not told again.
    if (!PageReport(*report, *output))
        return;
    // The run goes inactive before the hand-over, so no further step starts meanwhile. The day
    // file is not closed here, which lets RestartEvaluation read on.
    m_runActive = FALSE;
    m_host.SetEvaluationRunActive(FALSE);
    if (!m_cutShortFile.IsEmpty())
        m_host.NoteDataEndsEarly(m_cutShortFile, m_cutShortTime);
    m_host.HandOverOutput(m_host.GetEvaluationCommand().action == ReportAction::Preview);
    m_host.StopEvaluationProgress();
    ++m_handOvers;
}
