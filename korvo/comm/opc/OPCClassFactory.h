// COPCClassFactory: the class object of the OPC server class, registered by the handler's
// StartServer on the main thread. Each creation makes a server object with its worker thread
// and hands the client the interface the worker marshals.
#pragma once

#include "platform/com/ClassFactory.h"

#include <atomic>
#include <memory>

class CHandlerBase;

class COPCClassFactory final : public IClassFactory
{
public:
    // One reference, for its maker.
    COPCClassFactory(CHandlerBase* handler, REFCLSID clsid);
    COPCClassFactory(const COPCClassFactory&) = delete;
    COPCClassFactory& operator=(const COPCClassFactory&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(BOOL lock) override;

    // Server objects made and not yet destroyed.
    LONG GetObjectCount() const { return m_objectCount->load(); }

private:
    ~COPCClassFactory();

    std::atomic<ULONG> m_refs{1};
    CHandlerBase* m_pHandler;
    CLSID m_clsid;
    std::shared_ptr<std::atomic<LONG>> m_objectCount;
};
