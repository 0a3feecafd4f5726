// CTypeObject: one named object of the project's configuration registry (a tag, an event, a
// script module, a screen or a group), known by its name, its type letter and its id in the
// configuration database. Script modules and groups derive from it (ConfMathObject.h,
// ConfGroup.h); the registries that own these objects belong to the project document.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"

class CTypeObject : public CObject
{
    DECLARE_SERIAL(CTypeObject)
public:
    // Type letters; a new object has none.
    static constexpr BYTE kTag = 'T';
    static constexpr BYTE kEvent = 'E';
    static constexpr BYTE kMath = 'M';
    static constexpr BYTE kScreen = 'S';
    static constexpr BYTE kGroup = 'G';
    static constexpr BYTE kNoType = 0xFF;

    // Flags bit 0: the object carries only its name and id, not its content.
    static constexpr BYTE kDataMissing = 0x01;

    CTypeObject() = default;
    CTypeObject(const char* name, BYTE type, DWORD id) : m_strName(name), m_nType(type), m_nId(id) {}

    // Name (string), type letter (1 byte), database id (4 bytes). The flags are not stored;
    // an object read never carries the data-missing mark.
    void Serialize(CArchive& ar) override;

    // A new object of the same class with the same name, type letter and id, without the
    // data-missing mark; the caller owns it.
    virtual CTypeObject* Clone() const;

    // Whether a type letter may belong to an object of this class: code that meets a registry
    // object casts it by its letter, so a letter that names another class would send it reading
    // beyond the object. Groups and script modules have their own classes; the other kinds are
    // plain registry objects.
    virtual BOOL FitsTypeLetter(BYTE type) const { return type != kGroup && type != kMath; }

    BOOL IsDataMissing() const { return (m_nFlags & kDataMissing) != 0; }
    void SetDataMissing(BOOL missing);

    CString m_strName;
    BYTE m_nType = kNoType;
    BYTE m_nFlags = 0;
    DWORD m_nId = 0;

protected:
    // The fields a clone takes (the data-missing mark stays clear).
    void CopyIdentityTo(CTypeObject& copy) const;
};
