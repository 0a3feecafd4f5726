// COpcNames and FindOpcServers: the OPC servers registered on a computer, found by one walk of
// its class registry and sorted into the three ways a server can make itself known (a subkey
// named OPC under its ProgID, the Data Access 1.0 category, the Data Access 2.0 category).
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"

class CObArray;
class CYield;

// One server found: its ProgID, its CLSID as the registry holds it (with braces) and the
// description of its ProgID.
class COpcNames : public CObject
{
public:
    COpcNames(const CString& progId, const CString& clsid, const CString& description)
        : m_progId(progId), m_clsid(clsid), m_description(description)
    {}

    CString m_progId;
    CString m_clsid;
    CString m_description;
};

// Appends a new COpcNames to each wanted list (null: not wanted) for every server of that kind
// registered on the computer (empty name: this one); a server can stand in several lists. With
// a progress object the count of keys and servers is shown as the walk goes, and a cancel
// stops it with what was found so far. Answers the number of servers found. When another
// computer's registry is not reached, `unreached` (when given) gets the reason for the user.
int FindOpcServers(const char* computer, CObArray* byOpcKey, CObArray* da10, CObArray* da20, CYield* progress,
                   CString* unreached = nullptr);
