// What the main window gives the event definitions dialog: the open project's configuration
// database switches and the export and import gateway of the repository for event
// definitions. Installed while the main window lives.
#pragma once

#include "korvo/events/EventSettingLink.h"

#include <memory>

class CExpImp;
class CWnd;

class CMainFrameEventLink : public EventSettingLink
{
public:
    // The owner of the gateway's dialog when the caller gives none (may be null).
    explicit CMainFrameEventLink(CWnd* owner);
    ~CMainFrameEventLink() override;

    BOOL IsDatabaseLinked() override;
    BOOL MayChangeEvents() override;
    BOOL IsExchangeAvailable() override { return TRUE; }
    int ShowExchangeDialog(BOOL exporting, CWnd* parent) override;
    BOOL ExportEvents(const CObArray& events, CString& error) override;
    BOOL ImportEvents(CObArray& events, CString& error) override;
    void CloseExchange() override;

private:
    CWnd* m_owner;
    // The gateway of the exchange under way, from its dialog to its close.
    std::unique_ptr<CExpImp> m_gateway;
};
