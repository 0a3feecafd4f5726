// The class object of the server class.
#include "korvo/comm/opc/OPCClassFactory.h"

#include "korvo/comm/opc/HandlerBase.h"
#include "korvo/comm/opc/OPCServerObject.h"

#include <new>

// Makes server objects for clients and settles the start of each one's worker. CreateInstance
// builds the object, lets Start obtain the requested interface, then moves the record out of
// kStarting and wakes the worker that waits for this. The object count is shared with a callback
// in every server object, so it drops when an object ends.
COPCClassFactory::COPCClassFactory(CHandlerBase* handler, REFCLSID clsid)
    : m_pHandler(handler), m_clsid(clsid), m_objectCount(std::make_shared<std::atomic<LONG>>(0))
{}

COPCClassFactory::~COPCClassFactory() = default;

HRESULT COPCClassFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory)
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
}

ULONG COPCClassFactory::AddRef()
{
    return ++m_refs;
}

ULONG COPCClassFactory::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT COPCClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // The count outlives the factory: an object may end after the factory is gone.
    std::shared_ptr<std::atomic<LONG>> count = m_objectCount;
    auto* server = new (std::nothrow) COPCServerObject(m_pHandler, [count] { --*count; });
    if (!server)
        return E_OUTOFMEMORY;
    // Counted before Start, since the object may end, and its callback count down, before Start
    // returns.
    ++*count;
    // From here the worker owns the object: only its record is used.
    std::shared_ptr<ServerObjectRecord> record;
    const HRESULT started = server->Start(iid, object, record);
    if (FAILED(started))
    {
        if (record)
        {
            int starting = ServerObjectRecord::kStarting;
            record->state.compare_exchange_strong(starting, ServerObjectRecord::kDead);
            record->Wake();
        }
        return started;
    }
    if (record)
    {
        int starting = ServerObjectRecord::kStarting;
        // Changes the state only if it is still kStarting. If the object's last reference has
        // already gone and the state is kDead, the exchange fails and kDead stays; a plain store
        // would mark a dead object as alive.
        record->state.compare_exchange_strong(starting, ServerObjectRecord::kAlive);
        record->Wake();
    }
    return S_OK;
}

HRESULT COPCClassFactory::LockServer(BOOL)
{
    return S_OK;
}
