// The items' free functions over the evaluation state, the current document and the main
// window.
#include "korvorep/core/EvalState.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportState.h"

#include <string_view>

// Forwards the items' requests to whichever owner is current: fonts and bitmaps to the current
// document, drawing contexts to the installed shell link, and the rest to the shared evaluation
// state. Without a document or link, lookups give null and additions give -1. The interval
// functions only record times and flags in that state.
CFont* GetReportFont(int index)
{
    CKorvolibDoc* document = GetCurrentReportDocument();
    return document ? document->GetFont(index) : nullptr;
}

HBITMAP GetReportBitmap(int index)
{
    CKorvolibDoc* document = GetCurrentReportDocument();
    return document ? document->GetBitmap(index) : nullptr;
}

int AddReportFont(const LOGFONT* logFont)
{
    CKorvolibDoc* document = GetCurrentReportDocument();
    return document && logFont ? document->AddFont(logFont, 1) : -1;
}

int AddReportBitmap(const char* file)
{
    CKorvolibDoc* document = GetCurrentReportDocument();
    return document ? document->AddBitmap(file) : -1;
}

CDC* GetBitmapMemoryDC()
{
    ReportShellLink* link = CSeam<ReportShellLink>::Get();
    return link ? link->GetBitmapMemoryDC() : nullptr;
}

CDC* GetSecondMemoryDC()
{
    ReportShellLink* link = CSeam<ReportShellLink>::Get();
    return link ? link->GetSecondMemoryDC() : nullptr;
}

std::vector<CKisRect*>& GetValueForScanItems()
{
    return GetEvalState().valueForScanItems;
}

// An index of -1, as a definition without a known text has, gives an empty text.
void GetArchiveMessageText(int index, CString& text)
{
    const std::vector<CString>& messages = GetEvalState().archiveMessages;
    if (index >= 0 && index < static_cast<int>(messages.size()))
        text = messages[index];
    else
        text.Empty();
}

void StartEvalInterval(DWORD time)
{
    ReportEvalState& state = GetEvalState();
    state.evalStart = time;
    state.intervalOpen = TRUE;
    state.scanTriggerFired = TRUE;
}

// Only raises the flag; the argument is ignored and evalEnd keeps its value.
void EndEvalInterval(LONG)
{
    GetEvalState().intervalEnded = TRUE;
}

void SetEvalPlannedEnd(DWORD time)
{
    GetEvalState().plannedEnd = time;
}

DWORD GetEvalPlannedEnd()
{
    return GetEvalState().plannedEnd;
}

LONG GetReportType()
{
    return GetEvalState().reportType;
}

LONG GetReportTypeArg()
{
    return GetEvalState().typeArgument;
}

DWORD GetEvalStart()
{
    return GetEvalState().evalStart;
}

DWORD GetEvalEnd()
{
    return GetEvalState().evalEnd;
}

DWORD GetEvalDuration()
{
    const ReportEvalState& state = GetEvalState();
    // Unsigned subtraction: an end of 90 with a start of 100 gives 4294967286, not -10.
    return state.evalEnd - state.evalStart;
}

// For ">>Pump>on" the head is "Pump", which "Main Pump>off" contains, so the result is TRUE. The
// test is not symmetric: only text i is cut down to its head, while text j is searched whole.
BOOL MessagesShareHead(int i, int j)
{
    CString first;
    CString second;
    GetArchiveMessageText(i, first);
    GetArchiveMessageText(j, second);
    // The view points into first, which must stay unchanged while head is in use.
    std::string_view head = first.View();
    const std::size_t begin = head.find_first_not_of('>');
    // Reached when text i is empty, consists only of '>' or has an index outside the list.
    if (begin == std::string_view::npos)
        return TRUE;
    head = head.substr(begin);
    // Without a further '>' find gives npos, and the whole remainder is the head.
    head = head.substr(0, head.find('>'));
    return second.View().find(head) != std::string_view::npos;
}
