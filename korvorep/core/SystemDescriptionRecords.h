// The records of the main program's system description file (.KSF) as the report generator
// reads them: load-only classes under the main program's class names, so that the file's
// class records find them. Of a station only its data blocks are kept, of a data block only
// its variables; the rest of each record is read and dropped. Storing writes nothing.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

class CStation : public CObject
{
    DECLARE_SERIAL(CStation)
public:
    CStation() = default;
    // Deletes the data blocks (not their variables once they were taken).
    ~CStation() override;
    CStation(const CStation&) = delete;
    CStation& operator=(const CStation&) = delete;
    void Serialize(CArchive& ar) override;

    CObArray m_blocks; // CDbs, owned
};

class CDbs : public CObject
{
    DECLARE_SERIAL(CDbs)
public:
    CDbs() = default;
    // Deletes the variables still held; the reader takes them out for the configured list.
    ~CDbs() override { DeleteVariables(); }
    CDbs(const CDbs&) = delete;
    CDbs& operator=(const CDbs&) = delete;
    void Serialize(CArchive& ar) override;
    // Deletes the variables still held.
    void DeleteVariables();

    CObArray m_variables; // CPMakerConf
};

class SysDescription : public CObject
{
    DECLARE_SERIAL(SysDescription)
public:
    SysDescription() = default;
    void Serialize(CArchive& ar) override;
};

class CPMArchSimple : public CObject
{
    DECLARE_SERIAL(CPMArchSimple)
public:
    CPMArchSimple() = default;
    void Serialize(CArchive& ar) override;
};

class CPMArchComplex : public CPMArchSimple
{
    DECLARE_SERIAL(CPMArchComplex)
public:
    CPMArchComplex() = default;
    void Serialize(CArchive& ar) override;
};

class CPMSmooth : public CObject
{
    DECLARE_SERIAL(CPMSmooth)
public:
    CPMSmooth() = default;
    void Serialize(CArchive& ar) override;
};

// The classes above and the variable records, registered by name (once; kept for the
// process's life).
void RegisterSystemDescriptionClasses();
