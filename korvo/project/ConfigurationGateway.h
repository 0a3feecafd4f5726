// What the project document asks of the configuration database: the gateway's steps (each
// returns FALSE when it fails), its switches and fields, its two dialogs and a progress
// display. The configuration repository implements the gateway; the document owns one,
// created on first use through the factory the program installs (ProjectDocumentLinks).
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Map.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <memory>
#include <vector>

class ConfigurationGateway
{
public:
    virtual ~ConfigurationGateway() = default;

    // ---- Connection ----
    // Connects with the cached connect string ("ODBC;" + cached + ";"), or, with prompt, lets
    // the driver manager ask the user.
    virtual BOOL Connect(BOOL prompt) = 0;
    // The connect string stored in the registry (kind 0) becomes the cached one; FALSE when
    // there is none.
    virtual BOOL ReadConnectString(int kind) = 0;
    // Stores the cached connect string in the registry, without the password.
    virtual void WriteConnectString(int kind) = 0;
    virtual void CloseConnection() = 0;
    // Forgets what the gateway cached of the database.
    virtual void Reset() = 0;
    // The user named in the cached connect string (its "UID=" part), empty when none.
    virtual CString GetConnectUser() const = 0;

    // ---- Steps ----
    // Chooses or confirms the project and version; with the committing switch set, finishes
    // the version.
    virtual BOOL ProjectAndVersionStep() = 0;
    // Lets go of the version the project-and-version step took.
    virtual void ReleaseVersion() = 0;
    virtual BOOL RenameStep() = 0;
    virtual BOOL ReadSysTable() = 0;
    virtual BOOL LoadKSF(CObArray& stations, CObArray& servers) = 0;
    virtual BOOL LoadBitmaps(CStringArray& names, CWordArray& indexMap) = 0;
    virtual BOOL LoadSettings() = 0;
    virtual BOOL LoadFonts(std::vector<std::unique_ptr<LOGFONT>>& fonts, CWordArray& indexMap) = 0;
    virtual BOOL LoadSound() = 0;
    virtual BOOL LoadObjects(CObArray& events, CObArray& pages, CObArray& objects1, CObArray& objects2,
                             CMapStringToOb& scripts, CObArray& namedList2) = 0;
    virtual BOOL LoadApplications() = 0;
    virtual BOOL SaveKSF(const CObArray& stations, const CObArray& servers) = 0;
    virtual BOOL SaveObjects(const CObArray& events, const CObArray& pages, const CObArray& objects1,
                             const CObArray& objects2, const CMapStringToOb& scripts,
                             const CObArray& namedList2) = 0;
    virtual BOOL SaveApplications() = 0;
    virtual BOOL SaveBitmaps() = 0;
    virtual BOOL SaveSettings() = 0;
    virtual BOOL SaveFonts() = 0;
    virtual BOOL SaveSound() = 0;
    virtual BOOL SaveObjectList() = 0;

    // ---- Dialogs (IDOK: go on) ----
    virtual int AskNewVersion() = 0;
    virtual int AskNewProject() = 0;
    // A version opened before that is still to be confirmed; RestorePreviousSelection goes
    // back to the selection before it.
    virtual BOOL HasOpenVersionToConfirm() const = 0;
    virtual void RestorePreviousSelection() = 0;

    // ---- Progress display ----
    virtual void ProgressStart(int lower, int upper, int step) = 0;
    virtual void ProgressText(UINT stringId) = 0;
    virtual void ProgressStep() = 0;
    virtual void ProgressHide() = 0;

    // ---- Fields ----
    CString m_projectName; // the base of every file name after a load
    CString m_userName;    // the user the gateway holds, empty when none
    BYTE m_rights = 0;     // bit 0: stations, bit 4: everything
    BOOL m_newProject = FALSE;
    BOOL m_newVersion = FALSE;
    BOOL m_connecting = FALSE;
    BOOL m_committing = FALSE;
    BOOL m_rename = FALSE;
    BOOL m_connectionOnly = FALSE;

    static constexpr BYTE kRightStations = 0x01;
    static constexpr BYTE kRightAll = 0x10;
};
