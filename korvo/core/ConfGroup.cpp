// The group's stored form and copy.
#include "korvo/core/ConfGroup.h"

#include "platform/base/Archive.h"

#include <unordered_set>
#include <vector>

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
// Whether the group can be reached from its own members. Every cycle is found when the last
// of its groups has been read, so checking each group as it is read finds them all.
bool ContainsItself(const CConfGroup* group)
{
    std::vector<const CConfGroup*> pending{group};
    std::unordered_set<const CConfGroup*> seen;
    while (!pending.empty())
    {
        const CConfGroup* current = pending.back();
        pending.pop_back();
        for (int i = 0; i < current->m_members.GetSize(); ++i)
        {
            const CTypeObject* member = current->m_members.GetAt(i);
            if (!member || !member->IsKindOf(RUNTIME_CLASS(CConfGroup)))
                continue;
            if (member == group)
                return true;
            const auto* inner = static_cast<const CConfGroup*>(member);
            if (seen.insert(inner).second)
                pending.push_back(inner);
        }
    }
    return false;
}
} // namespace

void CConfGroup::Serialize(CArchive& ar)
{
    CTypeObject::Serialize(ar);
    SerializeTypeObjectReferences(ar, m_members);
    if (ar.IsLoading() && ContainsItself(this))
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

CTypeObject* CConfGroup::Clone() const
{
    auto* copy = new CConfGroup;
    CopyIdentityTo(*copy);
    return copy;
}
