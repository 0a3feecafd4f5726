// CMathObject: defaults of the shared interface, the message pump, the archive helpers and
// the tracker of objects made during a load.
#include "engine/evalcore/MathObject.h"

#include "engine/evalcore/ActionBase.h"
#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/MathTreeBase.h"
#include "platform/base/Archive.h"
#include "platform/base/Clock.h"
#include "platform/base/StdioFile.h"

#include <unordered_set>
#include <vector>

IMPLEMENT_DYNCREATE(CMathObject, CObject)

UINT CMathObject::m_nClipFormatArg = 0;

namespace
{
MathMessagePump g_messagePump = nullptr;
thread_local CMathObjectTracker* t_tracker = nullptr;
} // namespace

struct CMathObjectTracker::Impl
{
    std::unordered_set<CMathObject*> objects;
    std::unordered_set<CMathObject*> owned;
};

CMathObject::CMathObject()
{
    if (t_tracker)
        t_tracker->m_pImpl->objects.insert(this);
}

CMathObject::CMathObject(const CMathObject& other) : CObject(other), m_strText(other.m_strText)
{
    if (t_tracker)
        t_tracker->m_pImpl->objects.insert(this);
}

CMathObject::~CMathObject()
{
    // An object may have been made under an outer tracker and die under an inner one.
    for (CMathObjectTracker* tracker = t_tracker; tracker; tracker = tracker->m_pOuter)
    {
        tracker->m_pImpl->objects.erase(this);
        tracker->m_pImpl->owned.erase(this);
    }
}

void CMathObject::Serialize(CArchive&) {}

void CMathObject::AssertValid() const {}

void CMathObject::Dump(CDumpContext& dc) const
{
    dc << GetRuntimeClass()->m_lpszClassName;
}

int CMathObject::GetType()
{
    return 1;
}

BOOL CMathObject::IsAction()
{
    return FALSE;
}

BOOL CMathObject::IsActive()
{
    return FALSE;
}

BOOL CMathObject::IsArg()
{
    return FALSE;
}

BOOL CMathObject::IsOper()
{
    return FALSE;
}

BOOL CMathObject::IsFcn()
{
    return FALSE;
}

BOOL CMathObject::IsOperSet()
{
    return FALSE;
}

BOOL CMathObject::IsArgSet()
{
    return FALSE;
}

BOOL CMathObject::HasChanged()
{
    return FALSE;
}

BOOL CMathObject::Is0ary()
{
    return FALSE;
}

BOOL CMathObject::Is1ary()
{
    return FALSE;
}

BOOL CMathObject::Is2ary()
{
    return FALSE;
}

BOOL CMathObject::IsNary()
{
    return FALSE;
}

BOOL CMathObject::IsArgOr0ary()
{
    return IsArg() || Is0ary();
}

BOOL CMathObject::IsOnly2ary()
{
    return !Is0ary() && !Is1ary() && !IsNary();
}

BOOL CMathObject::IsElse()
{
    return FALSE;
}

BOOL CMathObject::IsLPar()
{
    return FALSE;
}

BOOL CMathObject::IsRPar()
{
    return FALSE;
}

BOOL CMathObject::IsLBrace()
{
    return FALSE;
}

BOOL CMathObject::IsRBrace()
{
    return FALSE;
}

BOOL CMathObject::IsLBracket()
{
    return FALSE;
}

BOOL CMathObject::IsRBracket()
{
    return FALSE;
}

BOOL CMathObject::IsSemicol()
{
    return FALSE;
}

BOOL CMathObject::IsLA()
{
    return FALSE;
}

BOOL CMathObject::IsRB()
{
    return FALSE;
}

BOOL CMathObject::IsLUB()
{
    return FALSE;
}

const char* CMathObject::GetName()
{
    return "???";
}

const char* CMathObject::GetTypeText()
{
    return "";
}

CString CMathObject::GetValueText()
{
    CString text;
    GetValueText(text);
    return text;
}

void CMathObject::GetValueText(CString& out)
{
    out.Empty();
}

void CMathObject::AppendName(CString& out)
{
    out += GetName();
}

void CMathObject::AppendValue(CString& out)
{
    CString value;
    GetValueText(value);
    out += value;
}

void CMathObject::AppendType(CString& out)
{
    out += GetTypeText();
}

void CMathObject::AppendClassName(CString& out)
{
    out += GetRuntimeClass()->m_lpszClassName;
}

int CMathObject::ReadFromFile(FILE*, int)
{
    return 0;
}

int CMathObject::ReadFromFile(const char* path, int text)
{
    FILE* file = PathFopen(path, text ? "r" : "rb");
    if (!file)
        return 0;
    const int result = ReadFromFile(file, text);
    std::fclose(file);
    return result;
}

int CMathObject::PrintToFile(FILE*, int)
{
    return 0;
}

int CMathObject::PrintToFile(const char* path, int text, int append)
{
    const char* mode = append ? (text ? "a" : "ab") : (text ? "w" : "wb");
    FILE* file = PathFopen(path, mode);
    if (!file)
        return 0;
    const int result = PrintToFile(file, text);
    std::fflush(nullptr);
    std::fclose(file);
    std::fflush(nullptr);
    return result;
}

const char* CMathObject::GetDescription()
{
    m_strText = "???";
    return m_strText;
}

MathTreeItem CMathObject::AddToTree(CMathTreeBase* host, MathTreeItem item)
{
    return host ? host->Add(item, this) : nullptr;
}

void CMathObject::Trace(int)
{
    CString text;
    Trace(text, 1);
}

void CMathObject::Trace(CString& out, int withValue)
{
    out += GetName();
    const BOOL isArg = IsArg();
    if (withValue && isArg)
    {
        out += "=";
        AppendValue(out);
    }
    if (isArg)
    {
        out += "  [";
        out += GetTypeText();
        out += "]";
    }
    out += "  class";
    out += GetRuntimeClass()->m_lpszClassName;
}

BOOL CMathObject::IsBrkPoint()
{
    return FALSE;
}

BOOL CMathObject::IsBrkLine()
{
    return FALSE;
}

void CMathObject::SetBrkPoint() {}

void CMathObject::SetBrkLine() {}

void CMathObject::YYield()
{
    if (g_messagePump)
        g_messagePump();
}

void CMathObject::Wait(DWORD ms)
{
    const DWORD entry = GetTickCount();
    YYield();
    if (ms == 0)
        return;
    // Tick differences are taken modulo 2^32, so the wait survives the counter's wrap.
    while (static_cast<DWORD>(GetTickCount() - entry) <= ms)
        YYield();
}

void CMathObject::SetMessagePump(MathMessagePump pump)
{
    g_messagePump = pump;
}

MathMessagePump CMathObject::GetMessagePump()
{
    return g_messagePump;
}

void CMathObject::SerializePtr(CArchive& ar, CMathObject*& object)
{
    if (ar.IsStoring())
        ar.WriteObject(object);
    else
        object = static_cast<CMathObject*>(ar.ReadObject(RUNTIME_CLASS(CMathObject)));
}

void CMathObject::SerializePtr(CArchive& ar, CArgBase*& arg)
{
    if (ar.IsStoring())
        ar.WriteObject(arg);
    else
        arg = static_cast<CArgBase*>(ar.ReadObject(RUNTIME_CLASS(CArgBase)));
}

void CMathObject::SerializePtr(CArchive& ar, CString& text)
{
    if (ar.IsStoring())
        ar << text;
    else
        ar >> text;
}

CMathObjectTracker::CMathObjectTracker() : m_pImpl(new Impl), m_pOuter(t_tracker)
{
    t_tracker = this;
}

CMathObjectTracker::~CMathObjectTracker()
{
    // Trackers end in the reverse order of their start (they are scoped objects). What an
    // inner tracker collected and left alive stays in the outer one's care.
    t_tracker = m_pOuter;
    if (m_pOuter)
    {
        m_pOuter->m_pImpl->objects.insert(m_pImpl->objects.begin(), m_pImpl->objects.end());
        m_pOuter->m_pImpl->owned.insert(m_pImpl->owned.begin(), m_pImpl->owned.end());
    }
    delete m_pImpl;
}

std::size_t CMathObjectTracker::GetCount() const
{
    return m_pImpl->objects.size();
}

void CMathObjectTracker::MarkOwned(CMathObject* object)
{
    for (CMathObjectTracker* tracker = t_tracker; tracker; tracker = tracker->m_pOuter)
        tracker->m_pImpl->owned.insert(object);
}

BOOL CMathObjectTracker::IsMarkedOwned(CMathObject* object) const
{
    return m_pImpl->owned.count(object) ? TRUE : FALSE;
}

std::vector<CMathObject*> CMathObjectTracker::GetObjects() const
{
    return std::vector<CMathObject*>(m_pImpl->objects.begin(), m_pImpl->objects.end());
}

void CMathObjectTracker::DestroyAll()
{
    // Every destructor below takes its object out of the set, so objects that one object
    // destroys are never destroyed twice.
    std::vector<CMathObject*> actions;
    for (CMathObject* object : m_pImpl->objects)
    {
        if (object->IsAction())
            actions.push_back(object);
    }
    for (CMathObject* object : actions)
        static_cast<CActionBase*>(object)->NullPointers();

    auto destroyFirst = [this](auto&& matches) {
        for (;;)
        {
            CMathObject* victim = nullptr;
            for (CMathObject* object : m_pImpl->objects)
            {
                if (matches(object))
                {
                    victim = object;
                    break;
                }
            }
            if (!victim)
                return;
            delete victim;
        }
    };
    destroyFirst([](CMathObject* object) { return object->IsAction(); });
    destroyFirst([](CMathObject* object) { return object->IsArgSet(); });
    destroyFirst([](CMathObject*) { return true; });
}
