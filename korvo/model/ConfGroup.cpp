// The group's stored form and copy.
#include "korvo/model/ConfGroup.h"

#include "platform/base/Archive.h"

#include <unordered_set>

IMPLEMENT_SERIAL(CConfGroup, CTypeObject, 0)

void SerializeTypeObjectReferences(CArchive& ar, CTypedPtrArray<CObArray, CTypeObject*>& references)
{
    references.Serialize(ar);
    if (ar.IsStoring())
        return;
    for (int i = 0; i < references.GetSize(); ++i)
    {
        if (!references.GetAt(i))
            AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
}

namespace
{
// The groups whose records this thread is reading. A group can only come to contain itself
// through a member that refers back to a group still being read (every other member was read
// whole before it), so refusing such members refuses every cycle, at the cost of one lookup
// per member.
thread_local std::unordered_set<const CObject*> t_groupsBeingRead;

class ReadingGroup
{
public:
    explicit ReadingGroup(const CObject* group) : m_group(group) { t_groupsBeingRead.insert(group); }
    ~ReadingGroup() { t_groupsBeingRead.erase(m_group); }
    ReadingGroup(const ReadingGroup&) = delete;
    ReadingGroup& operator=(const ReadingGroup&) = delete;

private:
    const CObject* m_group;
};
} // namespace

void CConfGroup::Serialize(CArchive& ar)
{
    CTypeObject::Serialize(ar);
    if (ar.IsStoring())
    {
        SerializeTypeObjectReferences(ar, m_members);
        return;
    }
    const ReadingGroup reading(this);
    SerializeTypeObjectReferences(ar, m_members);
    for (int i = 0; i < m_members.GetSize(); ++i)
    {
        if (t_groupsBeingRead.count(static_cast<const CObject*>(m_members.GetAt(i))))
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
}

CTypeObject* CConfGroup::Clone() const
{
    auto* copy = new CConfGroup;
    CopyIdentityTo(*copy);
    return copy;
}
