// COperSet: the concrete operator set: all operators in insertion order, and named groups
// that the operators added after a group's creation fall into.
#pragma once

#include "engine/evalcore/OperSetBase.h"

#include <vector>

class COperSet : public COperSetBase
{
    DECLARE_DYNCREATE(COperSet)
public:
    using COperSetBase::GetName;

    COperSet();
    // Calls DeleteAll: a set that owns its operators destroys them.
    ~COperSet() override;

    const char* GetName() override;
    LONG GetCount() override;
    COperBase* GetOper(LONG index) override;
    using COperSetBase::GetOper;
    int GetGroupCount() override;
    // "All" for a negative group.
    const char* GetGroupName(int group) override;
    // The array of all operators for a negative group.
    COperArray* GetGroup(int group) override;
    // Destroys the operators when the set owns its members, and the group arrays this set
    // made (never those shared from another set); always empties both (the group names
    // stay).
    void DeleteAll() override;

    // Gives the operator its help identifier (when not 0) and appends it to all operators
    // and to the last group, if any.
    void Add(COperBase* oper, UINT helpId = 0);
    // Appends the other set's operators and its groups (the group arrays are shared).
    void Add(COperSetBase* other);
    void AddGroup(const char* name);

protected:
    COperArray m_aOpers;
    CTypedPtrArray<CPtrArray, COperArray*> m_aGroups;
    CStringArray m_saGroupNames;

private:
    // Parallel to m_aGroups: whether this set made the group array.
    std::vector<bool> m_ownGroups;
};
