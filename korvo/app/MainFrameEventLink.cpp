// The main window's link of the event definitions dialog.
#include "korvo/app/detail/MainFrameEventLink.h"

#include "korvo/project/KorvolibDoc.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/ExpImp.h"
#include "korvo/repository/ExpImpDlg.h"

#include "platform/ui/StandardIds.h"

// Runs an exchange of event definitions with one gateway held in m_gateway. ShowExchangeDialog
// makes the gateway and lets the user set it up, ExportEvents or ImportEvents then work through
// it, and CloseExchange ends it. Calls that come before the dialog or after the close find no
// gateway and return FALSE.
CMainFrameEventLink::CMainFrameEventLink(CWnd* owner) : m_owner(owner) {}

CMainFrameEventLink::~CMainFrameEventLink() = default;

BOOL CMainFrameEventLink::IsDatabaseLinked()
{
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    return document && document->m_loadedFromDatabase;
}

BOOL CMainFrameEventLink::MayChangeEvents()
{
    // The open work must hold the lock on events.
    CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    const CConfDatabase* gateway = document ? document->GetGateway() : nullptr;
    // With no document or no gateway there is no lock to ask for, so the change is allowed; a
    // gateway whose rights lack kRightEvents forbids it.
    return !gateway || (gateway->rights & CConfDatabase::kRightEvents) != 0;
}

int CMainFrameEventLink::ShowExchangeDialog(BOOL exporting, CWnd* parent)
{
    m_gateway = std::make_unique<CExpImp>('E', exporting ? 0 : 1, 0);
    CExpImpDlg dialog(*m_gateway, parent ? parent : m_owner);
    if (dialog.DoModal() != IDOK)
    {
        // A cancelled dialog must not leave its gateway behind, or a later transfer would run
        // through it.
        CloseExchange();
        return IDCANCEL;
    }
    return IDOK;
}

BOOL CMainFrameEventLink::ExportEvents(const CObArray& events, CString& error)
{
    // The error text stays untouched here; it is filled only when the transfer itself fails.
    if (!m_gateway)
        return FALSE;
    if (m_gateway->Export(events))
        return TRUE;
    error = m_gateway->m_error;
    return FALSE;
}

BOOL CMainFrameEventLink::ImportEvents(CObArray& events, CString& error)
{
    if (!m_gateway)
        return FALSE;
    if (m_gateway->Import(events))
        return TRUE;
    error = m_gateway->m_error;
    return FALSE;
}

void CMainFrameEventLink::CloseExchange()
{
    // A second call finds m_gateway empty and does nothing.
    if (m_gateway)
        m_gateway->Close();
    m_gateway.reset();
}
