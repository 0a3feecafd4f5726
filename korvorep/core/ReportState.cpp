// The main window's variable lists and the answers of the shell's link.
#include "korvorep/core/ReportState.h"

#include "korvorep/core/PMaker.h"

// Keeps the stored and the configured variables and decides which of them a document saves, and
// answers questions to the main window through the installed link, with defaults where there is
// none. TakeStored has to come before ReplaceConfigured for a document, because it drops the
// configured list.
CReportVariables::CReportVariables() = default;
// Defined here because destroying the lists needs the complete variable types, which the header
// only declares.
CReportVariables::~CReportVariables() = default;

void CReportVariables::ReplaceConfigured(std::vector<std::unique_ptr<CPMakerConf>> configured)
{
    m_configured = std::move(configured);
    // Set for an empty list too, so the snapshot is then empty and does not fall back to the
    // stored records.
    m_configuredRead = TRUE;
}

void CReportVariables::Clear()
{
    m_stored.clear();
    m_configured.clear();
    m_configuredRead = FALSE;
}

void CReportVariables::TakeStored(std::vector<std::unique_ptr<CPMaker>> stored)
{
    m_stored = std::move(stored);
    m_configured.clear();
    m_configuredRead = FALSE;
}

std::vector<const CPMakerConf*> CReportVariables::GetSnapshot() const
{
    // The pointers are borrowed and last only until the list behind them is replaced or cleared.
    std::vector<const CPMakerConf*> snapshot;
    if (m_configuredRead)
    {
        for (const auto& variable : m_configured)
            snapshot.push_back(variable.get());
    }
    else
    {
        for (const auto& variable : m_stored)
            snapshot.push_back(variable.get());
    }
    return snapshot;
}

BOOL IsCommandLineReportRun()
{
    ReportShellLink* link = CSeam<ReportShellLink>::Get();
    return link && link->IsCommandLineRun();
}

BOOL IsClosingReportRunByProgram()
{
    ReportShellLink* link = CSeam<ReportShellLink>::Get();
    return link && link->IsClosingByProgram();
}

void PostReportFrameCommand(UINT id)
{
    if (ReportShellLink* link = CSeam<ReportShellLink>::Get())
        link->PostFrameCommand(id);
}

int GetReportScreenPixelsPerInch(BOOL vertical)
{
    ReportShellLink* link = CSeam<ReportShellLink>::Get();
    const int ppi = link ? link->GetScreenPixelsPerInch(vertical) : 0;
    return ppi > 0 ? ppi : 96;
}
