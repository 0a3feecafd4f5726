// Printing on a printer device context: the document information of a print job, the job and
// page brackets (StartDoc, StartPage, EndPage, EndDoc, AbortDoc) and the abort procedure the
// job asks at every page's end. A printer context paints vector output straight onto the
// printer: the PDF printer writes a PDF file, the print service's printers a job of their own.
// Also what a test may do to a job: fail a step of it on purpose.
#pragma once

#include "platform/base/Types.h"

#include <functional>

struct DOCINFO
{
    int cbSize;
    LPCSTR lpszDocName;
    // The file the job goes into (a Windows path); null: the printer's own output.
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};
using DOCINFOA = DOCINFO;
using LPDOCINFO = DOCINFO*;
// The size the programs give DOCINFO, as on the platform they were written for.
constexpr int kDocInfoSize = 20;

// Answers FALSE to cancel the job; error is 0 or SP_OUTOFDISK.
using ABORTPROC = BOOL (*)(HDC dc, int error);

// Results of the job functions: positive on success.
constexpr int SP_ERROR = -1;
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// The job of a printer context (CDC::StartDoc ...); other contexts answer SP_ERROR.
int StartDoc(HDC dc, const DOCINFO* docInfo);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
// A printer context as CDC::CreateDC makes it; null when it cannot be made.
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData);

namespace korvo::ui
{
enum class PrintStep
{
    startDoc,
    startPage,
    endPage,
    endDoc
};
// For tests: asked before each step of every job with the step and the page being printed
// (1 for the first); a result of false fails that step. An empty function removes it.
using PrintFaultHook = std::function<bool(PrintStep step, int page)>;
void SetPrintFaultHook(PrintFaultHook hook);
// For tests and measurements: with false, print jobs draw text as every other call draws,
// saving and restoring the painter's whole state around it (the output is the same; on by
// default).
void SetPrinterStateKept(bool kept);
} // namespace korvo::ui
