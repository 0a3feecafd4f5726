// CComStaDbsPmk: the common base of the process model's configuration objects (stations,
// data blocks, process variables and the engineering tree's root). Each is a value of the
// script engine's long/float interface, so stations, blocks and variables can be handed to
// scripts and graphic objects alike; this base adds what the engineering tree, the clipboard,
// the export and the copies need to treat them alike.
#pragma once

#include "engine/evalcore/ArgLFBase.h"

// The kind codes of GetObjectKind.
enum ProcessObjectKind : int
{
    kKindNone = 0, // the base and the engineering tree's root
    kKindStation = 1,
    kKindDbs = 2,
    kKindPMakerConf = 3,
    kKindPMaker = 4,
    kKindPMakerExtend = 5
};

class CComStaDbsPmk : public CArgLFBase
{
    DECLARE_DYNAMIC(CComStaDbsPmk)
public:
    // The name of every kind is what GetNameString gives.
    const CString& GetName() override;

    virtual int GetObjectKind() const;
    virtual const CString& GetNameString() const = 0;
    // Never null.
    virtual const char* GetNameText() const = 0;
    // The address inside the parent; 0xFFFF: no address.
    virtual WORD GetOffset() const;
    // The bit number inside the byte at the address; 0xFF: none.
    virtual BYTE GetBit() const;

    // Which configuration trees show the object expanded: bit 0 the station sheet's, bit 1 the
    // browse dialog's. Only those trees set and clear them; nothing stores them.
    static constexpr BYTE kExpandedInSheet = 0x01;
    static constexpr BYTE kExpandedInBrowser = 0x02;
    BYTE GetTreeFlags() const { return m_treeFlags; }
    void SetTreeFlags(BYTE mask) { m_treeFlags |= mask; }
    void ClearTreeFlags(BYTE keepMask) { m_treeFlags &= keepMask; }

    // A station's or data block's identifier in the project database; 0 while it has none. Kept
    // in memory only: a save into the database updates the rows of a known identifier and
    // creates rows for the others. A variable's identifier there is its stored `PMakerID`.
    DWORD m_databaseId = 0;

protected:
    CComStaDbsPmk() = default;
    CComStaDbsPmk(const CComStaDbsPmk&) = default;
    CComStaDbsPmk& operator=(const CComStaDbsPmk&) = default;

private:
    BYTE m_treeFlags = 0;
};

// The order of siblings by address: GetOffset (unsigned), then GetBit, then GetNameText
// (byte order). Objects without an address (0xFFFF) are not placed by it. Negative, zero or
// positive as a comparison.
int CompareAddresses(const CComStaDbsPmk& a, const CComStaDbsPmk& b);
