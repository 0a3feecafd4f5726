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

protected:
    CComStaDbsPmk() = default;
    CComStaDbsPmk(const CComStaDbsPmk&) = default;
    CComStaDbsPmk& operator=(const CComStaDbsPmk&) = default;
};

// The order of siblings by address: GetOffset (unsigned), then GetBit, then GetNameText
// (byte order). Objects without an address (0xFFFF) are not placed by it. Negative, zero or
// positive as a comparison.
int CompareAddresses(const CComStaDbsPmk& a, const CComStaDbsPmk& b);
