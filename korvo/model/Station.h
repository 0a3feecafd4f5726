// CStation: one communication connection of the project (a control system, a DDE or OPC data
// server, or one of the internal systems: process memory and system values). It owns the
// description of its server with the connection variants and its data blocks, which own the
// process variables. Stations are stored in the system description file and, in the same form
// behind a version number, on the clipboard.
#pragma once

#include "korvo/model/ComStaDbsPmk.h"

#include "platform/base/Array.h"

class CDbs;
class SysDescription;

class CStation : public CComStaDbsPmk
{
    DECLARE_SERIAL(CStation)
public:
    // No data blocks; the server is a new process memory description ("_Memory").
    CStation();
    // The settings of the other station and a copy of each of its data blocks with their
    // variables, owned by this station.
    CStation(const CStation& other);
    CStation& operator=(const CStation&) = delete;
    ~CStation() override;

    int GetObjectKind() const override;
    const CString& GetNameString() const override;
    const char* GetNameText() const override;

    // Name, attributes, switches, the two unstored values, a copy of the server description
    // and the home computers; the converted flag is cleared. Data blocks stay.
    void CopySettings(const CStation& other);
    // Sets the newest-change time of every data block to "none yet" (after a DDE reconnect).
    void ResetBlockChangeTimes();

    // The server description (never null); setting one deletes the old one and takes the new.
    SysDescription* GetDescription() const { return m_pDescription; }
    void SetDescription(SysDescription* description);
    // Run mode's sharing of one description by the stations of one data server: puts another
    // description in place without deleting the one held, which is returned.
    SysDescription* SwapDescription(SysDescription* description)
    {
        SysDescription* previous = m_pDescription;
        m_pDescription = description;
        return previous;
    }

    // The data blocks, owned by the station.
    int GetDbsCount() const { return m_buffers.GetSize(); }
    CDbs* GetDbs(int index) const;
    // Takes ownership and makes this station the block's owner.
    void AddDbs(CDbs* dbs);
    // The array itself, for editing that reorders or takes blocks out (the blocks stay owned
    // by whoever holds them afterwards).
    CTypedPtrArray<CObArray, CDbs*>& GetDbsArray() { return m_buffers; }
    void DeleteBuffers();

    // Set when reading an older file changed the server settings.
    BOOL IsConverted() const { return m_converted; }

    // Name, the four attributes, the data block array and the server description as objects,
    // the home computers, the bridging computer, TypeComm and SwitchAuto.
    void Serialize(CArchive& ar) override;

    CString StationName;
    CStringArray CompHome; // the computers the station is at home on
    CString CompBridge;    // the bridging computer
    BYTE SwitchAuto = 1;   // automatic switching of the connection
    BYTE TypeComm = 0;
    WORD StAttr1 = 0;
    WORD StAttr2 = 0;
    WORD StAttr3 = 0;
    WORD StAttr4 = 0;

    // Two values that engineering and communication set; neither stored nor exported.
    BYTE m_unstoredFlag = 0;
    DWORD m_unstoredValue = 0;

private:
    void LoadLegacyServer(const CString& serverName, LONG legacyKind);

    SysDescription* m_pDescription = nullptr;
    CTypedPtrArray<CObArray, CDbs*> m_buffers;
    BYTE m_converted = 0;
};
