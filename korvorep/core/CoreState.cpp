// The report generator core's process-wide state, reset as one part of the program state: the
// version of the file being read, the current document, the main window's link and variable
// lists, the printer setup kept without an application object, the evaluation state and the
// token reader's split.
#include "korvorep/core/CoreState.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/VariableChooser.h"

#include "korvo/util/ProgramState.h"

#include "platform/base/GlobalMemory.h"

// Holds the core's process-wide variables behind accessor functions and ties their lifetime to the
// program state through one registered reset. The evaluation state, the token text and the core's
// own variable list are made on first request, so after a reset the next access starts with a new
// object. References handed out by the accessors to those objects end with the reset.
template <> CSeam<ReportShellLink>::Slot CSeam<ReportShellLink>::s_slot{};
template <> CSeam<ReportVariableChooser>::Slot CSeam<ReportVariableChooser>::s_slot{};

// Outside the unnamed namespace because the inline GetEvalState in the header reads it directly.
ReportEvalState* korvorep::g_evalState = nullptr;

namespace
{
using korvorep::g_evalState;

int g_fileVersion = kReportFileVersion;
CKorvolibDoc* g_currentDocument = nullptr;
CReportVariables* g_ownVariables = nullptr;
HGLOBAL g_devMode = nullptr;
HGLOBAL g_devNames = nullptr;
CString* g_tokenText = nullptr;
int g_tokenPosition = 0;

// Each pointer and handle is cleared after its object is released, so a second reset finds nothing
// to release twice. The document is only forgotten, not deleted.
void ResetCoreState()
{
    g_fileVersion = kReportFileVersion;
    g_currentDocument = nullptr;
    CSeam<ReportShellLink>::Install(nullptr);
    delete g_ownVariables;
    g_ownVariables = nullptr;
    if (g_devMode)
        ::GlobalFree(g_devMode);
    if (g_devNames)
        ::GlobalFree(g_devNames);
    g_devMode = g_devNames = nullptr;
    delete g_evalState;
    g_evalState = nullptr;
    delete g_tokenText;
    g_tokenText = nullptr;
    g_tokenPosition = 0;
    CSeam<ReportVariableChooser>::Install(nullptr);
}

const CProgramStatePart g_coreState("korvorep/core", &ResetCoreState);
} // namespace

int GetReportFileVersion()
{
    return g_fileVersion;
}

void SetReportFileVersion(int version)
{
    g_fileVersion = version;
}

// Each scope keeps the version it replaced, so nested scopes must end in reverse order: with 107
// set, an inner scope of 104 gives 107 back.
CReportFileVersionScope::CReportFileVersionScope(int version) : m_previous(g_fileVersion)
{
    g_fileVersion = version;
}

CReportFileVersionScope::~CReportFileVersionScope()
{
    g_fileVersion = m_previous;
}

CKorvolibDoc* GetCurrentReportDocument()
{
    return g_currentDocument;
}

void SetCurrentReportDocument(CKorvolibDoc* document)
{
    g_currentDocument = document;
}

// An installed link takes precedence, even when the core's own list already exists; entries are
// not carried from one to the other.
CReportVariables& GetReportVariables()
{
    if (ReportShellLink* link = CSeam<ReportShellLink>::Get())
        return link->GetVariables();
    if (!g_ownVariables)
        g_ownVariables = new CReportVariables;
    return *g_ownVariables;
}

// The caller gets the variable itself and may replace the handle. Whatever it holds at a reset
// goes to GlobalFree, so it must be a global memory handle that nobody else frees.
HGLOBAL& OwnPrinterDevMode()
{
    return g_devMode;
}

HGLOBAL& OwnPrinterDevNames()
{
    return g_devNames;
}

ReportEvalState& korvorep::MakeEvalState()
{
    if (!g_evalState)
        g_evalState = new ReportEvalState;
    return *g_evalState;
}

// The result refers to the globals, so text and position changed through it persist until the next
// call.
TokenSplit GetTokenSplit()
{
    if (!g_tokenText)
        g_tokenText = new CString;
    return TokenSplit{*g_tokenText, g_tokenPosition};
}
