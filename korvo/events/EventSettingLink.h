// What the event definitions dialog asks of the layers above it: whether the project is bound
// to the configuration database and whether that database lets the user change events, and
// the export and import gateway of the event definitions with its dialog. The main window
// installs one; until then the project is not bound and no gateway is there (an export or an
// import reports its failure message at once and changes nothing).
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CObArray;
class CWnd;

class EventSettingLink
{
public:
    virtual ~EventSettingLink() = default;

    // The project came from the configuration database.
    virtual BOOL IsDatabaseLinked() { return FALSE; }
    // The configuration database lets the user change the project's events (asked only of a
    // bound project).
    virtual BOOL MayChangeEvents() { return TRUE; }

    // The gateway is there.
    virtual BOOL IsExchangeAvailable() { return FALSE; }
    // The gateway's dialog for an export or an import of event definitions; IDOK or IDCANCEL.
    // After IDOK, one ExportEvents or ImportEvents and then CloseExchange follow.
    virtual int ShowExchangeDialog(BOOL /*exporting*/, CWnd* /*parent*/) { return 2; }
    // Writes the definitions into the chosen table; FALSE with the gateway's error text, which
    // may be empty.
    virtual BOOL ExportEvents(const CObArray& /*events*/, CString& /*error*/) { return FALSE; }
    // Appends the definitions of the chosen table to `events` (which comes empty), all or none;
    // FALSE with the error text, which may be empty.
    virtual BOOL ImportEvents(CObArray& /*events*/, CString& /*error*/) { return FALSE; }
    virtual void CloseExchange() {}
};

// The installed link, else the neutral one (never null).
template <> CSeam<EventSettingLink>::Slot CSeam<EventSettingLink>::s_slot;
