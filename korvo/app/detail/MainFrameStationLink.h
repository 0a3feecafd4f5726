// What the main window gives the station sheet: the open project's stations and removed
// variables, its configuration database switches, the search of the pages and the end of a
// page view's found-object mark. Installed while the main window lives.
#pragma once

#include "korvo/engineering/StationSheetLink.h"

class CMainFrame;

class CMainFrameStationLink : public StationSheetLink
{
public:
    explicit CMainFrameStationLink(CMainFrame& frame) : m_frame(frame) {}

    const CObArray* GetDocumentStations() override;
    const CObArray* GetDocumentRemovedVariables() override;
    const CServerList* GetKnownDescriptions() override;
    const CStringArray* GetArchiveTableNames() override;
    BOOL HasArchiveDatabaseSettings() override;
    BOOL IsDatabaseLinked() override;
    BOOL IsTagLockMissing() override;
    void FindObjects(int kind, int mode, const CString& name) override;
    void FindNextObject() override;
    void UnmarkFoundObjects() override;

    // The main window's find-next command.
    static constexpr UINT kCmdFindNext = 1223;

private:
    CMainFrame& m_frame;
};
