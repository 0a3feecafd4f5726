// The OPC item browse dialog opened on a server of 10,000 items (BM_OpenOnItems: the top level
// enumerated, a node made for each item and put into the tree and the list, the pages sorted),
// beside the browser calls alone (BM_BrowserCalls: the enumeration, each item's type and name).
// Goal: the dialog within 1.5 times the calls.
#include "bench/support/BenchMain.h"

#include "browser/BaseBrowserObject.h"
#include "korvo/comm/OPCItemBrowseDlg.h"
#include "korvo/util/LanguageLibrary.h"
#include "lang/Resource.h"

#include "platform/com/Bstr.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Builds an in-memory server node with item nodes as its children and times two ways of walking
// them, through the dialog and through bare interface calls. The tree is made on the first call of
// Server and then shared by both benchmarks and by the start check in main. Server calls
// EnumObjects to hand out enumerators, which borrow its child vector, and the lifetime of nodes
// and enumerators rests on the reference count in their common base. The start callback must
// return true for the figures to mean anything: it loads the language library and opens the dialog
// once as a probe.
constexpr int kItems = 10000;

// Gives an interface its reference count. An object starts with one reference, owned by whoever
// called new, and the Release that takes the count to zero deletes it. The destructor is protected
// so that outside code has to go through Release, and virtual so that the delete reaches the
// derived destructor, where Node lets go of its children.
template <class Interface> class Counted : public Interface
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The new count is kept in a local because m_refs no longer exists after the delete.
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    virtual ~Counted() = default;
    std::atomic<ULONG> m_refs{1};
};

// Walks a node's children by index. It keeps a reference to the node's vector, not a copy, and
// takes no reference on the node, so the node must outlive it.
class Enumerator final : public Counted<IEnumUnknown>
{
public:
    explicit Enumerator(const std::vector<IUnknown*>& objects) : m_objects(objects) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT Next(ULONG count, IUnknown** elements, ULONG* fetched) override
    {
        ULONG given = 0;
        // An element handed out carries its own reference, which the caller must release. Asking
        // for 3 with 2 left gives 2 elements and S_FALSE.
        while (given < count && m_position < m_objects.size())
        {
            elements[given] = m_objects[m_position++];
            elements[given++]->AddRef();
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        m_position += count;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown**) override { return E_NOTIMPL; }

private:
    const std::vector<IUnknown*>& m_objects;
    std::size_t m_position = 0;
};

// Plays both the server and the items, told apart by the type given at construction. It owns one
// reference on each entry of children.
class Node final : public Counted<IBaseBrowserObject>
{
public:
    Node(std::u16string name, BROWSEOBJECTTYPE type) : m_name(std::move(name)), m_type(type) {}
    std::vector<IUnknown*> children;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IBaseBrowserObject
                      ? static_cast<IBaseBrowserObject*>(this)
                      : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // Allocates a new string on each call; the caller frees it with SysFreeString.
    HRESULT GetObjectName(LPWSTR* name) override
    {
        *name = SysAllocString(m_name.c_str());
        return S_OK;
    }
    // The enumerator is born with one reference, which passes to the caller. The count may be
    // null, the objects pointer may not.
    HRESULT EnumObjects(DWORD* count, IEnumUnknown** objects, LONG) override
    {
        if (count)
            *count = static_cast<DWORD>(children.size());
        *objects = new Enumerator(children);
        return S_OK;
    }
    HRESULT GetFullObjectName(unsigned short** name) override
    {
        *name = reinterpret_cast<unsigned short*>(SysAllocString(m_name.c_str()));
        return S_OK;
    }
    HRESULT GetBrowseObjectType(BROWSEOBJECTTYPE* type, BROWSEOBJECTSUBTYPE* subType, DWORD* flags) override
    {
        *type = m_type;
        *subType = BOST_DA;
        *flags = 0;
        return S_OK;
    }
    HRESULT GetParent(IUnknown**) override { return E_NOTIMPL; }
    HRESULT ResetProperty() override { return E_NOTIMPL; }
    HRESULT NextProperty(DWORD*, LPWSTR*, LPWSTR*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetBrowserObject(LPCSTR, BSTR, BSTR, IUnknown**) override { return E_NOTIMPL; }
    HRESULT HasChildren(LONG* result) override
    {
        *result = children.empty() ? FALSE : TRUE;
        return S_OK;
    }

private:
    ~Node() override
    {
        for (IUnknown* child : children)
            child->Release();
    }
    std::u16string m_name;
    BROWSEOBJECTTYPE m_type;
};

Node* Server()
{
    // The first reference is never given up, so the node and its children last as long as the
    // program.
    static Node* server = [] {
        auto* node = new Node(u"Server", BOT_SERVER);
        for (int i = 0; i < kItems; ++i)
        {
            const std::string name = "Item" + std::to_string(i);
            // Widening char by char gives valid UTF-16 because the names are plain ASCII.
            node->children.push_back(new Node(std::u16string(name.begin(), name.end()), BOT_ITEM));
        }
        return node;
    }();
    return server;
}

void BM_OpenOnItems(benchmark::State& state)
{
    Node* server = Server();
    for (auto _ : state)
    {
        // A new dialog per pass makes the lists fill from nothing. Closing the window is timed
        // too.
        COPCItemBrowseDlg dialog(server, nullptr, nullptr);
        dialog.Create(IDD_OPC_ITEM_BROWSE);
        benchmark::DoNotOptimize(dialog.m_topLevel.GetSize());
        dialog.DestroyWindow();
    }
}
BENCHMARK(BM_OpenOnItems)->Unit(benchmark::kMillisecond);

void BM_BrowserCalls(benchmark::State& state)
{
    Node* server = Server();
    for (auto _ : state)
    {
        IEnumUnknown* objects = nullptr;
        DWORD count = 0;
        server->EnumObjects(&count, &objects, FALSE);
        objects->Reset();
        std::size_t names = 0;
        for (;;)
        {
            IUnknown* child = nullptr;
            ULONG fetched = 0;
            // Fetching one at a time takes 10,001 calls: the last one finds nothing and ends the
            // loop.
            if (objects->Next(1, &child, &fetched) != S_OK)
                break;
            void* browser = nullptr;
            child->QueryInterface(IID_IBaseBrowserObject, &browser);
            auto* node = static_cast<IBaseBrowserObject*>(browser);
            BROWSEOBJECTTYPE type;
            BROWSEOBJECTSUBTYPE subType;
            DWORD flags;
            node->GetBrowseObjectType(&type, &subType, &flags);
            LPWSTR name = nullptr;
            node->GetObjectName(&name);
            names += name ? 1 : 0;
            SysFreeString(name);
            // Two references are given back, one from QueryInterface and one from Next; otherwise
            // the counts would grow with each pass.
            node->Release();
            child->Release();
        }
        objects->Release();
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_BrowserCalls)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Declared outside the callback so that the loaded library is still there while the benchmarks
    // run.
    CLanguageLibrary language;
    BenchProgram program;
    program.start = [&] {
        int index = 0;
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
        {
            std::fprintf(stderr, "The English language library could not be loaded.\n");
            return false;
        }
        // The dialog must really open: one that cannot makes the figure meaningless.
        COPCItemBrowseDlg probe(Server(), nullptr, nullptr);
        // The size is read only if Create succeeded; DestroyWindow runs in both cases.
        const bool opened = probe.Create(IDD_OPC_ITEM_BROWSE) && probe.m_topLevel.GetSize() == kItems;
        probe.DestroyWindow();
        if (!opened)
            std::fprintf(stderr, "The dialog did not open on the items.\n");
        return opened;
    };
    return RunBenchProgram(argc, argv, program);
}
