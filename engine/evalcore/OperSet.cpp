// COperSet: the operator array with its groups.
#include "engine/evalcore/OperSet.h"

#include "engine/evalcore/OperBase.h"

// Keeps one array of operators in insertion order and, beside it, group arrays that hold some of
// the same pointers. A single operator enters the main array and the newest group, so a group has
// to be opened before the operators meant for it. Merging another set copies its operator pointers
// but shares its group arrays, and an ownership flag per group tells DeleteAll which arrays to
// free. Whether the operators are freed as well is decided by DeleteMembers.
IMPLEMENT_DYNCREATE(COperSet, COperSetBase)

COperSet::COperSet() = default;

COperSet::~COperSet()
{
    // Here DeleteMembers is this class's own: a deriving set that owns its operators
    // destroys them in its own destructor.
    DeleteAll();
}

const char* COperSet::GetName()
{
    return "OperSet";
}

LONG COperSet::GetCount()
{
    return m_aOpers.GetSize();
}

COperBase* COperSet::GetOper(LONG index)
{
    return m_aOpers.GetAt(index);
}

int COperSet::GetGroupCount()
{
    return m_aGroups.GetSize();
}

const char* COperSet::GetGroupName(int group)
{
    if (group < 0)
        return "All";
    return m_saGroupNames.GetAt(group);
}

COperArray* COperSet::GetGroup(int group)
{
    if (group < 0)
        return &m_aOpers;
    return m_aGroups.GetAt(group);
}

void COperSet::DeleteAll()
{
    // Operators are deleted through the main array alone, because the groups repeat the same
    // pointers and a second pass over them would delete twice.
    if (DeleteMembers())
    {
        for (int i = 0; i < m_aOpers.GetSize(); ++i)
            delete m_aOpers.GetAt(i);
    }
    for (int i = 0; i < m_aGroups.GetSize(); ++i)
    {
        // Arrays taken over from another set carry a false flag and stay with that set.
        if (m_ownGroups[static_cast<std::size_t>(i)])
            delete m_aGroups.GetAt(i);
    }
    // Emptying the arrays makes a repeated call harmless, such as an explicit DeleteAll followed
    // by the destructor's.
    m_aOpers.RemoveAll();
    m_aGroups.RemoveAll();
    m_ownGroups.clear();
}

void COperSet::Add(COperBase* oper, UINT helpId)
{
    if (!oper)
        return;
    // A help identifier of 0 leaves the operator's present one untouched.
    if (helpId != 0)
        oper->SetHelpID(helpId);
    m_aOpers.Add(oper);
    if (m_aGroups.GetSize() > 0)
        m_aGroups.GetAt(m_aGroups.GetSize() - 1)->Add(oper);
}

void COperSet::Add(COperSetBase* other)
{
    // Merging a set with itself would enter its operators and groups a second time.
    if (!other || other == this)
        return;
    const LONG count = other->GetCount();
    // These go to the main array only; unlike a single Add, the last open group does not receive
    // them.
    for (LONG i = 0; i < count; ++i)
        m_aOpers.Add(other->GetOper(i));
    const int groups = other->GetGroupCount();
    for (int i = 0; i < groups; ++i)
    {
        // The pointer itself is stored, so the group array must stay alive as long as this set
        // uses it.
        m_aGroups.Add(other->GetGroup(i));
        m_ownGroups.push_back(false);
        m_saGroupNames.Add(other->GetGroupName(i));
    }
}

void COperSet::AddGroup(const char* name)
{
    // Name, array and flag are appended together, since a group number indexes all three.
    m_saGroupNames.Add(name ? name : "");
    m_aGroups.Add(new COperArray);
    m_ownGroups.push_back(true);
}
