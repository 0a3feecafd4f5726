/*
 * Finds the running report generator through an instance channel named after the installation
 * folder and has it activate its window. Find keeps the name that answered and BringToFront sends
 * only to that name, so Find has to succeed first.
 */
#include "korvo/app/detail/ReportWindowLink.h"

#include "korvo/app/MainFrame.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/InstanceChannel.h"

#include <optional>
#include <string>

CString CReportWindowLink::ChannelName()
{
    // The name the report generator listens under (its interactive instance), derived from
    // the installation folder both programs use.
    const CString folder = GetInstallationFolder();
    const std::optional<std::string> host = WinToPosix(folder.GetString());
    return MakeInstanceChannelName("korvorep", host ? host->c_str() : folder.GetString());
}

BOOL CReportWindowLink::Find(DWORD now)
{
    // The unsigned difference stays right when the tick count wraps. Within the interval the last
    // answer stands, found or not.
    if (m_asked && now - m_askedAt < kAskInterval)
        return !m_found.IsEmpty();
    m_asked = TRUE;
    m_askedAt = now;
    const CString name = ChannelName();
    m_found = CInstanceChannel::IsAnswering(name) ? name : CString();
    return !m_found.IsEmpty();
}

BOOL CReportWindowLink::BringToFront()
{
    if (m_found.IsEmpty())
        return FALSE;
    if (CInstanceChannel::Send(m_found, "activate"))
        return TRUE;
    m_found.Empty();
    return FALSE;
}

void CMainFrame::OnReportWindow()
{
    if (!IsCommandAllowed(kCmdReportWindow))
        return;
    if (!m_reportWindow.BringToFront())
        AddLogLine("The report generator's window could not be brought to the front.");
}
