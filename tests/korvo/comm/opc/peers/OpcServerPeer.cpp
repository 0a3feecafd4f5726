// A second program for the OPC server's tests between processes.
//
// Without arguments it is the server that the component layer starts through LocalServer32:
// a small project in run mode (Level long 42 of 0..100, Flow float 2.5, Name text "Tank",
// read-only; the cycle's time stays at 1700000000 so time stamps are known), the handler of
// process variables started on the main thread, and a run cycle every 10 ms that performs the
// clients' writes and samples the items. It ends half a second after its last client went, or
// when nobody came within 20 s.
//
//   korvo_opc_server_peer --client <ready file>
// is instead a raw client: it creates the server by its ProgID, adds a group with Level and an
// advise sink of its own, writes "ready" into the file and waits to be killed.
#include "korvo/comm/opc/OpcSHandler.h"
#include "tests/korvo/comm/opc/peers/PeerOpcServer.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/MessageQueue.h"
#include "platform/com/Activation.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/DataObject.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcIds.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

class Sink final : public IAdviseSink
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IAdviseSink)
        {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override { return --m_refs; }
    void OnDataChange(FORMATETC*, STGMEDIUM*) override { ++m_streams; }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}

    std::atomic<ULONG> m_refs{1};
    std::atomic<int> m_streams{0};
};

int Client(const char* readyFile)
{
    CoInitialize(nullptr);
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"HALM.OPC_Korvo.1", &clsid)))
        return 3;
    IOPCServer* server = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IOPCServer,
                                reinterpret_cast<void**>(&server))))
        return 4;
    OPCHANDLE groupHandle = 0;
    DWORD revised = 0;
    IUnknown* group = nullptr;
    if (FAILED(server->AddGroup(u"Killed", TRUE, 50, 1, nullptr, nullptr, 0, &groupHandle, &revised,
                                IID_IOPCItemMgt, &group)))
        return 5;
    auto* items = static_cast<IOPCItemMgt*>(static_cast<void*>(group));
    std::u16string id = u"Level";
    OPCITEMDEF definition{};
    definition.szItemID = id.data();
    definition.bActive = TRUE;
    OPCITEMRESULT* results = nullptr;
    HRESULT* errors = nullptr;
    if (items->AddItems(1, &definition, &results, &errors) != S_OK)
        return 6;
    CoTaskMemFree(results);
    CoTaskMemFree(errors);
    IDataObject* data = nullptr;
    items->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data));
    Sink sink;
    FORMATETC format{static_cast<CLIPFORMAT>(::RegisterClipboardFormat("OPCSTMFORMATDATATIME")), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    DWORD connection = 0;
    if (FAILED(data->DAdvise(&format, 0, &sink, &connection)))
        return 7;
    if (FILE* file = std::fopen(readyFile, "w"))
    {
        std::fputs("ready\n", file);
        std::fclose(file);
    }
    for (;;)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {} // calls run inside PeekMessage
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--client") == 0)
        return Client(argv[2]);
    return ServePeerOpcProject([] {});
}
