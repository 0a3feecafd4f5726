// COperSetBase: lookups by name and identity over any operator set, and its help texts.
#include "engine/evalcore/OperSetBase.h"

#include "engine/evalcore/OperBase.h"
#include "platform/base/StdioFile.h"

#include <cstring>

// Builds name lookup, identity lookup and help output on two virtual calls, GetCount and
// GetOper(index), so a derived set that supplies those two gets the rest. The defaults here
// describe an empty set without groups that owns nothing. Missing operators give an empty name, a
// null pointer or index -1, depending on the call.
IMPLEMENT_DYNCREATE(COperSetBase, CMathObject)
IMPLEMENT_MATH_REGISTRY(COperSetBase)

BOOL COperSetBase::IsOperSet()
{
    return TRUE;
}

const char* COperSetBase::GetName()
{
    return "OperSetBase";
}

void COperSetBase::Trace(CString& out, int)
{
    // Format overwrites the text, so it has to come before the name is appended.
    out.Format("%p ", static_cast<void*>(this));
    out += GetName();
}

const char* COperSetBase::GetName(LONG index)
{
    COperBase* oper = GetOper(index);
    return oper ? oper->GetName() : "";
}

const char* COperSetBase::GetName(COperBase* oper)
{
    return oper ? oper->GetName() : "";
}

LONG COperSetBase::GetCount()
{
    return 0;
}

COperBase* COperSetBase::GetOper(const char* name)
{
    const LONG index = GetIdx(name);
    // The -1 of a failed search is caught here and never reaches the index overload.
    return index == -1 ? nullptr : GetOper(index);
}

COperBase* COperSetBase::GetOper(LONG)
{
    return nullptr;
}

LONG COperSetBase::GetIdx(const char* name)
{
    if (!name)
        return -1;
    const LONG count = GetCount();
    for (LONG i = 0; i < count; ++i)
    {
        COperBase* oper = GetOper(i);
        // Null entries are skipped but still take up an index, so the result fits GetOper. With
        // entries "A", null, "B", searching "B" gives 2.
        if (oper && std::strcmp(oper->GetName(), name) == 0)
            return i;
    }
    return -1;
}

LONG COperSetBase::GetIdx(COperBase* oper)
{
    const LONG count = GetCount();
    // A null operator ends the loop before its first pass, so an empty slot is never reported as a
    // match.
    for (LONG i = 0; oper && i < count; ++i)
    {
        if (GetOper(i) == oper)
            return i;
    }
    return -1;
}

int COperSetBase::GetGroupCount()
{
    return 0;
}

const char* COperSetBase::GetGroupName(int)
{
    return "All";
}

COperArray* COperSetBase::GetGroup(int)
{
    return nullptr;
}

int COperSetBase::DeleteMembers()
{
    // Zero means the set does not own its operators; COperSet::DeleteAll asks this before deleting
    // them.
    return 0;
}

void COperSetBase::DeleteAll() {}

void COperSetBase::Add(COperBase*, UINT) {}

void COperSetBase::Add(COperSet*) {}

void COperSetBase::AddGroup(const char*) {}

void COperSetBase::GetAllHelps(CString& out)
{
    const LONG count = GetCount();
    for (LONG i = 0; i < count; ++i)
    {
        if (COperBase* oper = GetOper(i))
        {
            // A fresh string for each operator keeps one operator's help from carrying over into
            // the next.
            CString help;
            oper->GetHelp(help);
            out += help;
        }
    }
}

void COperSetBase::GetAllHelps(const char* path)
{
    // Mode "w" truncates an existing file as soon as it is opened, before the help text is
    // collected.
    FILE* file = PathFopen(path, "w");
    if (!file)
        return;
    CString text;
    GetAllHelps(text);
    // The length excludes the terminating null, so only the text itself is written.
    std::fwrite(text.GetString(), 1, static_cast<std::size_t>(text.GetLength()), file);
    std::fclose(file);
}
