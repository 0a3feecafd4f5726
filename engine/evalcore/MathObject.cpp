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

#include <atomic>
#include <new>
#include <unordered_set>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

IMPLEMENT_DYNCREATE(CMathObject, CObject)

UINT CMathObject::m_nClipFormatArg = 0;

namespace
{
MathMessagePump g_messagePump = nullptr;
thread_local CMathObjectTracker* t_tracker = nullptr;
// Trackers alive on any thread. A thread's own tracker counts here before it is its
// t_tracker, so while none is alive no object needs to look at the thread's storage.
std::atomic<int> g_liveTrackers{0};

inline CMathObjectTracker* CurrentTracker()
{
    return g_liveTrackers.load(std::memory_order_relaxed) != 0 ? t_tracker : nullptr;
}
} // namespace

// ---------------------------------------------------------------- blocks of objects

namespace
{
// Blocks up to kLargest bytes, in classes of kGrain bytes; each class keeps a list of free
// blocks linked through their first word. A thread keeps at most kKeptBytes in its lists;
// beyond that, and for larger objects, blocks go to the C++ library as usual.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kLargest = 512;
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kKeptBytes = std::size_t{8} << 20;

struct FreeBlock
{
    FreeBlock* next;
};

// A thread's lists: constant-initialised and trivially destroyed, so that reaching them
// costs one lookup of the thread's storage; the lists are emptied at the thread's end by
// t_poolReleaser, made when the thread first keeps a block.
struct BlockPool
{
    FreeBlock* lists[kClasses];
    std::size_t kept;
    // The thread is ending: blocks freed from now on go to the library.
    bool gone;
    bool releaserMade;
};
// Reached without a call into the dynamic linker: the engine library is loaded with the
// program (the programs and the script packages link it), so its thread storage lies in the
// static block every thread has.
thread_local BlockPool t_pool __attribute__((tls_model("initial-exec"))) = {};

struct PoolReleaser
{
    PoolReleaser() {}
    ~PoolReleaser();
};
thread_local PoolReleaser t_poolReleaser;

PoolReleaser::~PoolReleaser()
{
    BlockPool& pool = t_pool;
    pool.gone = true;
    for (FreeBlock*& list : pool.lists)
    {
        while (list)
        {
            FreeBlock* block = list;
#if defined(__SANITIZE_ADDRESS__)
            ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
#endif
            list = block->next;
            ::operator delete(block);
        }
    }
    pool.kept = 0;
}

inline std::size_t ClassOf(std::size_t size)
{
    return (size + kGrain - 1) / kGrain - 1;
}
} // namespace

void* CMathObject::operator new(std::size_t size)
{
    BlockPool& pool = t_pool;
    if (size == 0 || size > kLargest || pool.gone)
        return ::operator new(size);
    const std::size_t index = ClassOf(size);
    if (FreeBlock* block = pool.lists[index])
    {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(block, (index + 1) * kGrain);
#endif
        FreeBlock* next = block->next;
        pool.lists[index] = next;
        pool.kept -= (index + 1) * kGrain;
        // The next block of the class is asked for soon (a compiler makes its objects by the
        // thousand) and its link is read then: fetched now, it is at hand by that time.
        __builtin_prefetch(next, 1);
        return block;
    }
    // Every block of a class has the class's full size, whichever object asked first.
    return ::operator new((index + 1) * kGrain);
}

void CMathObject::operator delete(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    BlockPool& pool = t_pool;
    const std::size_t index = ClassOf(size);
    const std::size_t bytes = (index + 1) * kGrain;
    if (size == 0 || size > kLargest || pool.gone || pool.kept + bytes > kKeptBytes)
    {
        ::operator delete(block);
        return;
    }
    if (!pool.releaserMade)
    {
        // The first use of the releaser makes it and has it run at the thread's end.
        pool.releaserMade = true;
        static_cast<void>(&t_poolReleaser);
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = pool.lists[index];
    pool.lists[index] = free;
    pool.kept += bytes;
#if defined(__SANITIZE_ADDRESS__)
    // A freed object stays unreadable while it waits, as the library's blocks do.
    ASAN_POISON_MEMORY_REGION(block, bytes);
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(FreeBlock));
#endif
}

struct CMathObjectTracker::Impl
{
    std::unordered_set<CMathObject*> objects;
    std::unordered_set<CMathObject*> owned;
};

CMathObject::CMathObject()
{
    if (CMathObjectTracker* tracker = CurrentTracker())
        tracker->m_pImpl->objects.insert(this);
}

CMathObject::CMathObject(const CMathObject& other) : CObject(other), m_strText(other.m_strText)
{
    if (CMathObjectTracker* tracker = CurrentTracker())
        tracker->m_pImpl->objects.insert(this);
}

CMathObject::~CMathObject()
{
    // An object may have been made under an outer tracker and die under an inner one.
    for (CMathObjectTracker* tracker = CurrentTracker(); tracker; tracker = tracker->m_pOuter)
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
    g_liveTrackers.fetch_add(1, std::memory_order_relaxed);
    t_tracker = this;
}

CMathObjectTracker::~CMathObjectTracker()
{
    // Trackers end in the reverse order of their start (they are scoped objects). What an
    // inner tracker collected and left alive stays in the outer one's care.
    t_tracker = m_pOuter;
    g_liveTrackers.fetch_sub(1, std::memory_order_relaxed);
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
