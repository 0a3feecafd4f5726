// The evaluation state that the engine drives and the items read: the report type and its
// numbers from the command line, the evaluated interval with its planned end, the flags the
// scan items and the engine exchange, the message texts collected from the archive and the
// value-for-scan items of the report being evaluated; and the free functions through which
// the items reach it, the document's font and bitmap tables and the main window's drawing
// contexts. Times are 32-bit calendar seconds, compared without sign.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <vector>

class CDC;
class CFont;
class CKisRect;

struct ReportEvalState
{
    LONG reportType = 0;
    LONG typeArgument = 0;
    LONG recordStep = 0;
    DWORD evalStart = 0;
    DWORD evalEnd = 0;
    DWORD plannedEnd = 0;
    BOOL intervalOpen = FALSE;
    BOOL scanTriggerFired = FALSE;
    BOOL intervalEnded = FALSE;
    // Set while there are no current values (after a run start or stop, a new configuration
    // block, or a gap between records); value items ignore records then.
    BOOL noCurrentValues = TRUE;
    std::vector<CString> archiveMessages;
    // Not owned: the items belong to their report.
    std::vector<CKisRect*> valueForScanItems;
};

namespace korvorep
{
// Held by the core's state (CoreState.cpp), made on first use and removed with the program
// state; read here inline, since the value items read the state at every record.
extern ReportEvalState* g_evalState;
ReportEvalState& MakeEvalState();
} // namespace korvorep

// The process's evaluation state (the engine and the tests of items set it).
inline ReportEvalState& GetEvalState()
{
    ReportEvalState* state = korvorep::g_evalState;
    return state ? *state : korvorep::MakeEvalState();
}

// ---- what the items call

// Entry i of the current document's font or bitmap table; null when there is none.
CFont* GetReportFont(int index);
HBITMAP GetReportBitmap(int index);
// The current document's AddFont(logFont, 1) and AddBitmap(file); -1 without a document.
int AddReportFont(const LOGFONT* logFont);
int AddReportBitmap(const char* file);
CDC* GetBitmapMemoryDC();
CDC* GetSecondMemoryDC();
std::vector<CKisRect*>& GetValueForScanItems();
// Message text i collected from the archive; empty outside the list.
void GetArchiveMessageText(int index, CString& text);
void StartEvalInterval(DWORD time);
void EndEvalInterval(LONG value);
void SetEvalPlannedEnd(DWORD time);
DWORD GetEvalPlannedEnd();
LONG GetReportType();
LONG GetReportTypeArg();
// 0 counts as 1. Inline, as the next two: the value items ask them at every record.
inline LONG GetRecordStep()
{
    const LONG step = GetEvalState().recordStep;
    return step == 0 ? 1 : step;
}
DWORD GetEvalStart();
DWORD GetEvalEnd();
DWORD GetEvalDuration();
inline BOOL HasNoCurrentValues()
{
    return GetEvalState().noCurrentValues;
}
// The items' name for the same flag: their snapshot of the values is not current.
inline BOOL IsSnapshotStale()
{
    return HasNoCurrentValues();
}

// TRUE when message text j contains the head of message text i: the first '>'-separated
// token of text i (leading '>' skipped); an empty head is contained in any text.
BOOL MessagesShareHead(int i, int j);
// The span [from, to] against the window [start, start + length], unsigned 32-bit: 5 wholly
// after, 2 running past its end, 3 inside, 1 running into it, 4 wholly before.
// Inline: the sampling items ask it for every record.
inline int ClassifySpan(DWORD from, DWORD to, DWORD start, DWORD length)
{
    const DWORD end = start + length;
    if (from > end)
        return 5;
    if (to > end)
        return 2;
    if (from >= start)
        return 3;
    if (start < to)
        return 1;
    return 4;
}
