// A scripted OPC Data Access server for the client's tests: a server object and groups of
// the 2.0 interfaces (and of the 1.0 ones while they are offered) whose answers a test sets
// (refused advises, refused items, writes answered with S_FALSE, a status that fails or a
// server state) and whose calls it counts. A test pushes data through the client's callback
// or its 1.0 data sink as a server's update would. Objects live in the multithreaded
// apartment and are called directly.
#pragma once

#include "tests/korvo/comm/opc/OpcFakeServerClass.h"
#include "tests/platform/com/ComTestObjects.h"
#include "tests/platform/com/OpcFakes.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/VariantConversion.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvo::test
{
using korvo::com::test::TestObject;

// Stands in for an OPC server in process: the factory makes servers, a server makes groups, and
// all of them hold a reference to one script, which must outlive them. The client drives the chain
// through COM calls (create, add a group, add items, advise), while the test reaches the same
// objects through the factory's last server and that server's lookup by client handle. Nothing is
// sent by itself: a write is recorded and answered at once, but its completion and any data change
// go out only when the test asks the group for them. The script's mutex guards its containers and
// also the groups' item lists and last write. The switches and counters are atomics and need no
// lock.
struct FakeOpcScript
{
    // One lock for the containers below and for the items and last write of every group using this
    // script. It is not recursive, so a test holding it must not call Writes(), ItemCount() or a
    // group method that locks. Take it to change the sets or the map while a client is running.
    std::mutex mutex;
    // Answers.
    std::atomic<int> adviseRefusals{0};
    // Both version switches are read on each QueryInterface of a group. Changing one affects later
    // queries only; interface pointers the client already holds go on working.
    std::atomic<bool> offerVersion1{true};
    std::atomic<bool> offerVersion2{true};
    // While set, GetStatus answers RPC_E_DISCONNECTED and the state below is not looked at.
    std::atomic<bool> statusFails{false};
    std::atomic<DWORD> state{OPC_STATUS_RUNNING};
    std::set<std::string> refusedItems;  // AddItems refuses them (OPC_E_UNKNOWNITEMID)
    std::set<std::string> refusedWrites; // Write answers S_FALSE with an error for them
    std::set<std::string> readOnly;      // validated without write access
    // Makes a write return S_FALSE although the per-item errors are S_OK, so a test can check that
    // the client reads the error array and not just the result.
    std::atomic<bool> writeSFalseWithoutErrors{false};
    // What came.
    std::atomic<int> calls{0};
    std::atomic<int> statusCalls{0};
    std::atomic<int> addGroupCalls{0};
    std::atomic<int> removeGroupCalls{0};
    std::atomic<int> refreshCalls{0};
    std::atomic<int> adviseCalls{0};
    std::atomic<int> dataAdvises{0};
    std::vector<std::string> writes; // "<item>=<value>"
    std::vector<std::string> added;  // item IDs added, in order
    // Type reported for an item ID. An ID without an entry gets back the type the client
    // requested, so VT_EMPTY stays VT_EMPTY.
    std::map<std::string, VARTYPE> canonical;

    // Called by the methods that do some work. QueryInterface, CreateInstance,
    // GetConnectionInterface and the methods answering E_NOTIMPL leave the count as it is.
    void Count() { ++calls; }
    // Returns a copy taken under the lock, so the test can compare it while a client thread adds
    // further writes.
    std::vector<std::string> Writes()
    {
        std::lock_guard lock(mutex);
        return writes;
    }
};

class FakeOpcGroup final
    : public TestObject<IOPCItemMgt, IOPCGroupStateMgt, IOPCSyncIO, IOPCAsyncIO2, IConnectionPointContainer,
                        IConnectionPoint, IDataObject, IOPCAsyncIO>
{
public:
    FakeOpcGroup(FakeOpcScript& script, OPCHANDLE clientGroup, DWORD rate)
        : m_script(script), m_clientGroup(clientGroup), m_rate(rate)
    {}
    // Releases receivers the client did not unadvise.
    ~FakeOpcGroup() override { DropReceivers(); }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        // With 2.0 switched off, the callback route is hidden as a whole. The item, group state
        // and synchronous interfaces stay available in either version.
        if (!m_script.offerVersion2 &&
            (iid == IID_IOPCAsyncIO2 || iid == IID_IConnectionPointContainer || iid == IID_IConnectionPoint))
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        if (!m_script.offerVersion1 && (iid == IID_IDataObject || iid == IID_IOPCAsyncIO))
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return TestObject::QueryInterface(iid, object);
    }

    // ---- The test's side ----
    // Sends a data change of the items (by item ID) through the advised receiver.
    void Send(const std::vector<std::pair<std::string, VARIANT>>& values, WORD quality, FILETIME time)
    {
        // Parallel arrays in the form OnDataChange takes: index i in each of them belongs to the
        // same item.
        std::vector<OPCHANDLE> handles;
        std::vector<VARIANT> data;
        std::vector<WORD> qualities;
        std::vector<FILETIME> times;
        std::vector<HRESULT> errors;
        {
            std::lock_guard lock(m_script.mutex);
            // A name that was not added is skipped, so the receiver may get a change with no
            // items. An ID added twice is sent twice, once for each client handle.
            for (const auto& [name, value] : values)
            {
                for (const Item& item : m_items)
                {
                    if (item.id == name)
                    {
                        handles.push_back(item.client);
                        // Copies the VARIANT structure only. A BSTR in it still belongs to the
                        // caller, who must keep it alive until Send returns and clear it
                        // afterwards.
                        data.push_back(value);
                        qualities.push_back(quality);
                        times.push_back(time);
                        errors.push_back(S_OK);
                    }
                }
            }
        }
        // Runs after the lock is released, because the receiver may call back into the group, for
        // example to write, and that takes the same mutex. The 2.0 callback wins when both kinds
        // of receiver are advised. Transaction 0 marks a change the client did not ask for.
        if (m_callback)
            m_callback->OnDataChange(0, m_clientGroup, S_OK, S_OK, static_cast<DWORD>(handles.size()),
                                     handles.data(), data.data(), qualities.data(), times.data(),
                                     errors.data());
        else if (m_dataSink)
            SendStream(handles, data, quality, time);
    }
    // Completes the last write transaction with these errors per item ID (others S_OK).
    void CompleteLastWrite(const std::set<std::string>& failed = {})
    {
        std::vector<OPCHANDLE> handles;
        std::vector<HRESULT> errors;
        DWORD transaction = 0;
        {
            std::lock_guard lock(m_script.mutex);
            transaction = m_lastTransaction;
            // Only accepted items are listed here, since refused ones got their error as the
            // answer to the write itself. The list is not cleared, so a second call reports the
            // same transaction again.
            for (OPCHANDLE server : m_lastWritten)
            {
                const Item& item = m_items[server - 1];
                handles.push_back(item.client);
                errors.push_back(failed.count(item.id) ? E_FAIL : S_OK);
            }
        }
        if (m_callback)
            m_callback->OnWriteComplete(transaction, m_clientGroup, S_OK, static_cast<DWORD>(handles.size()),
                                        handles.data(), errors.data());
        else if (m_writeSink)
        {
            // A 16-byte group header, then 8 bytes per item: client handle and error. Two items
            // make 32 bytes, with the second item at 24 and 28. The header's status at 12 stays 0,
            // which is S_OK.
            std::vector<BYTE> bytes(16 + 8 * handles.size());
            Put(bytes, 0, static_cast<DWORD>(handles.size()));
            Put(bytes, 4, m_clientGroup);
            // Without a write so far the last transaction is 0; the stream then carries 1, so its
            // ID is not zero.
            Put(bytes, 8, transaction ? transaction : 1);
            for (std::size_t i = 0; i < handles.size(); ++i)
            {
                Put(bytes, 16 + 8 * i, handles[i]);
                Put(bytes, 20 + 8 * i, static_cast<DWORD>(errors[i]));
            }
            Deliver(m_writeSink, OPC_STREAM_FORMAT_WRITECOMPLETE, bytes);
        }
    }
    bool HasCallback() const { return m_callback != nullptr; }
    bool HasDataSink() const { return m_dataSink != nullptr; }
    // Counts the entries ever added. RemoveItems marks an entry and leaves it in the list, so the
    // number does not go down.
    int ItemCount()
    {
        std::lock_guard lock(m_script.mutex);
        return static_cast<int>(m_items.size());
    }
    DWORD Rate() const { return m_rate; }
    IAdviseSink* DataSink() const { return m_dataSink; }
    OPCHANDLE ClientGroup() const { return m_clientGroup; }

    // Writes the low byte first, whatever the alignment: 0x318 becomes 18 03 00 00. The caller
    // must have sized the vector to hold at least four bytes from that offset.
    static void Put(std::vector<BYTE>& bytes, std::size_t at, DWORD value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
    }
    static void Deliver(IAdviseSink* sink, const char* formatName, const std::vector<BYTE>& bytes)
    {
        // The block stays the fake's property and is freed right after the call, so a sink must
        // copy what it needs before it returns.
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        // Registering the same name again yields the same format number, so this matches the
        // number the client got for its own advise.
        FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormat(formatName)), nullptr,
                         DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = block;
        sink->OnDataChange(&format, &medium);
        GlobalFree(block);
    }

    // ---- IOPCItemMgt ----
    HRESULT AddItems(DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors) override
    {
        m_script.Count();
        return Define(count, items, results, errors, true);
    }
    HRESULT ValidateItems(DWORD count, OPCITEMDEF* items, BOOL, OPCITEMRESULT** results,
                          HRESULT** errors) override
    {
        m_script.Count();
        // Gives the answers AddItems would give but stores nothing, so the server handles in the
        // results stay 0.
        return Define(count, items, results, errors, false);
    }
    // The error array is task memory that passes to the caller, who frees it. The other methods
    // here with an errors result do the same.
    HRESULT RemoveItems(DWORD count, OPCHANDLE* serverItems, HRESULT** errors) override
    {
        m_script.Count();
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        std::lock_guard lock(m_script.mutex);
        for (DWORD i = 0; i < count; ++i)
        {
            (*errors)[i] = S_OK;
            // Handles are positions plus one, so 0 or a number above the item count matches
            // nothing. Such a handle is ignored and still answered with S_OK.
            if (serverItems[i] >= 1 && serverItems[i] <= m_items.size())
                m_items[serverItems[i] - 1].removed = true;
        }
        return S_OK;
    }
    HRESULT SetActiveState(DWORD count, OPCHANDLE*, BOOL, HRESULT** errors) override
    {
        m_script.Count();
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        for (DWORD i = 0; i < count; ++i)
            (*errors)[i] = S_OK;
        return S_OK;
    }
    HRESULT SetClientHandles(DWORD, OPCHANDLE*, OPCHANDLE*, HRESULT**) override { return E_NOTIMPL; }
    HRESULT SetDatatypes(DWORD, OPCHANDLE*, VARTYPE*, HRESULT**) override { return E_NOTIMPL; }
    HRESULT CreateEnumerator(REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }

    // ---- IOPCGroupStateMgt ----
    HRESULT GetState(DWORD* updateRate, BOOL* active, LPWSTR* name, LONG* timeBias, FLOAT* deadband,
                     DWORD* localeId, OPCHANDLE* clientGroup, OPCHANDLE* serverGroup) override
    {
        // Apart from the rate and the client's handle the answers are fixed, so the group reports
        // itself active even if AddGroup asked for an inactive one. The name is task memory the
        // caller frees.
        m_script.Count();
        *updateRate = m_rate;
        *active = TRUE;
        *name = korvo::com::test::TaskWide(u"fake");
        *timeBias = 0;
        *deadband = 0.0f;
        *localeId = 0x800;
        *clientGroup = m_clientGroup;
        *serverGroup = 1;
        return S_OK;
    }
    HRESULT SetState(DWORD* requestedUpdateRate, DWORD* revisedUpdateRate, BOOL*, LONG*, FLOAT*, DWORD*,
                     OPCHANDLE*) override
    {
        m_script.Count();
        // A null rate leaves the current one in force. A requested rate is granted unchanged, so
        // the revised rate equals the requested one.
        if (requestedUpdateRate)
            m_rate = *requestedUpdateRate;
        if (revisedUpdateRate)
            *revisedUpdateRate = m_rate;
        return S_OK;
    }
    HRESULT SetName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT CloneGroup(LPCWSTR, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }

    // ---- IOPCSyncIO ----
    HRESULT Read(OPCDATASOURCE, DWORD, OPCHANDLE*, OPCITEMSTATE**, HRESULT**) override { return E_NOTIMPL; }
    HRESULT Write(DWORD, OPCHANDLE*, VARIANT*, HRESULT**) override { return E_NOTIMPL; }

    // ---- IOPCAsyncIO2 ----
    HRESULT Read(DWORD, OPCHANDLE*, DWORD, DWORD*, HRESULT**) override { return E_NOTIMPL; }
    // The client chooses the transaction ID here, and it comes back in OnWriteComplete. The call
    // returns with the write still open, which lets a test look at the client before
    // CompleteLastWrite.
    HRESULT Write(DWORD count, OPCHANDLE* serverItems, VARIANT* values, DWORD transactionId, DWORD* cancelId,
                  HRESULT** errors) override
    {
        m_script.Count();
        *cancelId = transactionId;
        return TakeWrite(count, serverItems, values, transactionId, errors);
    }
    HRESULT Refresh2(OPCDATASOURCE, DWORD, DWORD*) override
    {
        m_script.Count();
        // Only counts the request. The test answers it with Send if it wants the client to see
        // data.
        ++m_script.refreshCalls;
        return S_OK;
    }
    HRESULT Cancel2(DWORD) override { return E_NOTIMPL; }
    HRESULT SetEnable(BOOL) override { return E_NOTIMPL; }
    HRESULT GetEnable(BOOL*) override { return E_NOTIMPL; }

    // ---- IOPCAsyncIO (1.0) ----
    HRESULT Read(DWORD, OPCDATASOURCE, DWORD, OPCHANDLE*, DWORD*, HRESULT**) override { return E_NOTIMPL; }
    // In 1.0 the server chooses the transaction ID. The counter is raised first, so the first ID
    // is 1, and it is shared with Refresh: a refresh followed by a write gives 1 and 2.
    HRESULT Write(DWORD, DWORD count, OPCHANDLE* serverItems, VARIANT* values, DWORD* transactionId,
                  HRESULT** errors) override
    {
        m_script.Count();
        *transactionId = ++m_transactions;
        return TakeWrite(count, serverItems, values, *transactionId, errors);
    }
    HRESULT Refresh(DWORD, OPCDATASOURCE, DWORD* transactionId) override
    {
        m_script.Count();
        ++m_script.refreshCalls;
        *transactionId = ++m_transactions;
        return S_OK;
    }
    HRESULT Cancel(DWORD) override { return E_NOTIMPL; }

    // ---- Connection point of the data callback ----
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        m_script.Count();
        if (iid != IID_IOPCDataCallback)
            return CONNECT_E_NOCONNECTION;
        // The group is its own connection point. Going through QueryInterface takes the reference
        // the caller will release and applies the 2.0 switch here as well.
        return QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(point));
    }
    HRESULT GetConnectionInterface(IID* iid) override
    {
        *iid = IID_IOPCDataCallback;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override
    {
        m_script.Count();
        ++m_script.adviseCalls;
        // Uses up one scripted refusal per attempt. With 2 set, the first two advises fail and the
        // third goes on to the checks below; all three are counted in adviseCalls.
        if (m_script.adviseRefusals > 0)
        {
            --m_script.adviseRefusals;
            return CONNECT_E_ADVISELIMIT;
        }
        // There is room for one callback, so a client must unadvise before it advises again.
        if (m_callback)
            return CONNECT_E_ADVISELIMIT;
        // The reference this query returns is the one the group keeps, until Unadvise or
        // DropReceivers releases it.
        if (FAILED(sink->QueryInterface(IID_IOPCDataCallback, reinterpret_cast<void**>(&m_callback))))
            return CONNECT_E_CANNOTCONNECT;
        *cookie = 7;
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        m_script.Count();
        // Advise hands out the fixed cookie 7, which is enough because at most one callback is
        // connected. A second Unadvise finds no callback and fails.
        if (cookie != 7 || !m_callback)
            return CONNECT_E_NOCONNECTION;
        m_callback->Release();
        m_callback = nullptr;
        return S_OK;
    }
    HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // ---- IDataObject (1.0 streams) ----
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC* format, DWORD, IAdviseSink* sink, DWORD* connection) override
    {
        m_script.Count();
        ++m_script.dataAdvises;
        // The sink is stored as a plain pointer below, so the group needs a reference of its own.
        sink->AddRef();
        // The format tells the two 1.0 streams apart: data with time stamps becomes connection 1,
        // and any other format is taken as write completion, connection 2.
        if (format->cfFormat == RegisterClipboardFormat(OPC_STREAM_FORMAT_DATATIME))
        {
            m_dataSink = sink;
            *connection = 1;
        }
        else
        {
            m_writeSink = sink;
            *connection = 2;
        }
        return S_OK;
    }
    HRESULT DUnadvise(DWORD connection) override
    {
        m_script.Count();
        // A reference to the member, so that setting it to null below really clears the
        // connection. Any number other than 1 selects the write sink.
        IAdviseSink*& sink = connection == 1 ? m_dataSink : m_writeSink;
        if (!sink)
            return OLE_E_NOCONNECTION;
        sink->Release();
        sink = nullptr;
        return S_OK;
    }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    void DropReceivers()
    {
        // Setting the pointers to null makes a repeated call harmless, which is needed because the
        // server's destructor calls this before the group's own destructor does.
        for (IUnknown** receiver :
             {reinterpret_cast<IUnknown**>(&m_callback), reinterpret_cast<IUnknown**>(&m_dataSink),
              reinterpret_cast<IUnknown**>(&m_writeSink)})
        {
            if (*receiver)
                (*receiver)->Release();
            *receiver = nullptr;
        }
    }

private:
    struct Item
    {
        std::string id;
        // The handle the client gave for the item; callbacks and streams name the item by it.
        OPCHANDLE client;
        bool removed = false;
    };

    // Shared by AddItems and ValidateItems. A refused item does not stop the others. If three
    // items go to an empty group and the second is refused, the server handles are 1, 0 and 2, and
    // the result is S_FALSE.
    HRESULT Define(DWORD count, OPCITEMDEF* definitions, OPCITEMRESULT** results, HRESULT** errors, bool add)
    {
        *results = static_cast<OPCITEMRESULT*>(CoTaskMemAlloc(count * sizeof(OPCITEMRESULT)));
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        // Refused items are skipped below, so their results must already be zero. It also leaves
        // the blob pointers null, so the caller finds nothing to free there.
        std::memset(*results, 0, count * sizeof(OPCITEMRESULT));
        bool any = false;
        std::lock_guard lock(m_script.mutex);
        for (DWORD i = 0; i < count; ++i)
        {
            const std::string id = korvo::com::test::Narrow(definitions[i].szItemID);
            if (m_script.refusedItems.count(id))
            {
                (*errors)[i] = OPC_E_UNKNOWNITEMID;
                any = true;
                continue;
            }
            (*errors)[i] = S_OK;
            OPCITEMRESULT& result = (*results)[i];
            const auto canonical = m_script.canonical.find(id);
            result.vtCanonicalDataType = canonical != m_script.canonical.end()
                                             ? canonical->second
                                             : definitions[i].vtRequestedDataType;
            result.dwAccessRights = m_script.readOnly.count(id) ? OPC_READABLE : OPC_READABLE | OPC_WRITEABLE;
            if (add)
            {
                m_items.push_back({id, definitions[i].hClient});
                // The size after the insertion, so a handle is the item's index plus one and 0 is
                // not given out.
                result.hServer = static_cast<OPCHANDLE>(m_items.size());
                m_script.added.push_back(id);
            }
        }
        return any ? S_FALSE : S_OK;
    }
    HRESULT TakeWrite(DWORD count, OPCHANDLE* serverItems, VARIANT* values, DWORD transaction,
                      HRESULT** errors)
    {
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        bool any = false;
        std::lock_guard lock(m_script.mutex);
        // Each write replaces what the previous one left, so CompleteLastWrite can report only the
        // newest. A test that wants both completions must complete the first before the client
        // writes again.
        m_lastTransaction = transaction;
        m_lastWritten.clear();
        for (DWORD i = 0; i < count; ++i)
        {
            // The handles must be ones this group's AddItems returned, because they index the list
            // directly: handle 3 is m_items[2].
            const Item& item = m_items[serverItems[i] - 1];
            const bool refused = m_script.refusedWrites.count(item.id) > 0;
            (*errors)[i] = refused ? OPC_E_BADRIGHTS : S_OK;
            any = any || refused;
            if (!refused)
            {
                // Refused writes leave no record, so the list shows just what the server accepted,
                // in order.
                m_script.writes.push_back(item.id + "=" + korvo::com::test::Describe(values[i]));
                m_lastWritten.push_back(serverItems[i]);
            }
        }
        // One refused item is enough for S_FALSE. The scripted switch gives the same result with
        // no error behind it.
        return any || m_script.writeSFalseWithoutErrors ? S_FALSE : S_OK;
    }
    void SendStream(const std::vector<OPCHANDLE>& handles, const std::vector<VARIANT>& data, WORD quality,
                    FILETIME time)
    {
        const std::size_t count = handles.size();
        // A 20-byte group header, 20 bytes per item header, then 16 bytes per value. Two items
        // make 92 bytes: item headers at 20 and 40, values at 60 and 76. Bytes not written below,
        // such as the transaction and status at 12 to 19, stay 0.
        std::vector<BYTE> bytes(20 + 20 * count + 16 * count);
        Put(bytes, 0, static_cast<DWORD>(bytes.size()));
        Put(bytes, 4, static_cast<DWORD>(count));
        Put(bytes, 8, m_clientGroup);
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::size_t header = 20 + 20 * i;
            const std::size_t value = 20 + 20 * count + 16 * i;
            Put(bytes, header, handles[i]);
            // The offset counts from the start of the stream, not from the item's header.
            Put(bytes, header + 4, static_cast<DWORD>(value));
            bytes[header + 8] = static_cast<BYTE>(quality);
            bytes[header + 9] = static_cast<BYTE>(quality >> 8);
            Put(bytes, header + 12, time.dwLowDateTime);
            Put(bytes, header + 16, time.dwHighDateTime);
            // The type sits at the front of a VARIANT and an ordinary number at byte 8, so 16
            // bytes carry both. A string would bring along only its pointer, not its text.
            std::memcpy(bytes.data() + value, &data[i], 16); // numbers only
        }
        Deliver(m_dataSink, OPC_STREAM_FORMAT_DATATIME, bytes);
    }

    FakeOpcScript& m_script;
    OPCHANDLE m_clientGroup;
    DWORD m_rate;
    // Entries are not erased, because server handles are positions in this list and erasing one
    // would shift the handles after it.
    std::vector<Item> m_items;
    // The three receivers are references the group owns. The script's mutex does not cover them,
    // so a test should send only after the client's advise has returned and before it unadvises.
    IOPCDataCallback* m_callback = nullptr;
    IAdviseSink* m_dataSink = nullptr;
    IAdviseSink* m_writeSink = nullptr;
    DWORD m_transactions = 0;
    DWORD m_lastTransaction = 0;
    // Server handles of the items accepted in the newest write.
    std::vector<OPCHANDLE> m_lastWritten;
};

class FakeOpcServer final : public TestObject<IOPCServer>
{
public:
    explicit FakeOpcServer(FakeOpcScript& script) : m_script(script) {}
    ~FakeOpcServer() override
    {
        for (FakeOpcGroup* group : m_groups)
        {
            // The client may still hold references to the group, so the release below need not
            // destroy it. Dropping the receivers first makes sure the group no longer holds the
            // client's objects.
            group->DropReceivers();
            group->Release();
        }
    }

    HRESULT AddGroup(LPCWSTR, BOOL, DWORD rate, OPCHANDLE clientGroup, LONG*, FLOAT*, DWORD,
                     OPCHANDLE* serverGroup, DWORD* revisedRate, REFIID iid, LPUNKNOWN* group) override
    {
        m_script.Count();
        ++m_script.addGroupCalls;
        auto* made = new FakeOpcGroup(m_script, clientGroup, rate);
        // Queried before the group is listed, so a refused interface leaves no group behind. On
        // success the caller has its own reference, and the one from creation stays with the
        // server.
        const HRESULT result = made->QueryInterface(iid, reinterpret_cast<void**>(group));
        if (FAILED(result))
        {
            made->Release();
            return result;
        }
        std::lock_guard lock(m_mutex);
        m_groups.push_back(made);
        *serverGroup = static_cast<OPCHANDLE>(m_groups.size());
        *revisedRate = rate;
        return S_OK;
    }
    HRESULT GetErrorString(HRESULT, LCID, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT GetGroupByName(LPCWSTR, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }
    HRESULT GetStatus(OPCSERVERSTATUS** status) override
    {
        m_script.Count();
        ++m_script.statusCalls;
        if (m_script.statusFails)
            return RPC_E_DISCONNECTED;
        *status = static_cast<OPCSERVERSTATUS*>(CoTaskMemAlloc(sizeof(OPCSERVERSTATUS)));
        // Clears the times, counts and version, which the script does not set. The vendor text is
        // a separate task memory block that the caller must free besides the structure.
        std::memset(*status, 0, sizeof(OPCSERVERSTATUS));
        (*status)->dwServerState = static_cast<OPCSERVERSTATE>(m_script.state.load());
        (*status)->szVendorInfo = korvo::com::test::TaskWide(u"Fake");
        return S_OK;
    }
    HRESULT RemoveGroup(OPCHANDLE serverGroup, BOOL) override
    {
        m_script.Count();
        ++m_script.removeGroupCalls;
        // Only checks the handle and leaves the group in the list, so a test can still inspect it
        // and later groups keep their numbers. Handle 0 is refused.
        return serverGroup >= 1 && serverGroup <= m_groups.size() ? S_OK : E_INVALIDARG;
    }
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }

    // The newest group made for the client's group of that handle.
    FakeOpcGroup* Group(OPCHANDLE clientGroup)
    {
        std::lock_guard lock(m_mutex);
        // Searched from the back, so a group made again with the same client handle hides the
        // older one. The pointer is borrowed and good as long as the server lives.
        for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        {
            if ((*it)->ClientGroup() == clientGroup)
                return *it;
        }
        return nullptr;
    }

private:
    FakeOpcScript& m_script;
    std::mutex m_mutex;
    // Holds one reference to each group until the server is destroyed.
    std::vector<FakeOpcGroup*> m_groups;
};

// The class object: every creation makes a new server object, the last one kept for the test.
class FakeOpcFactory final : public TestObject<IClassFactory>
{
public:
    explicit FakeOpcFactory(FakeOpcScript& script) : m_script(script) {}
    ~FakeOpcFactory() override
    {
        for (FakeOpcServer* server : m_servers)
            server->Release();
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* server = new FakeOpcServer(m_script);
        const HRESULT result = server->QueryInterface(iid, object);
        std::lock_guard lock(m_mutex);
        // The server is kept even if the interface was refused, so Count() gives the attempts
        // without aggregation, failed ones included. The creation reference stays with the
        // factory.
        m_servers.push_back(server);
        return result;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
    // Null before the first creation. The pointer is borrowed: the factory releases its servers in
    // its destructor.
    FakeOpcServer* Last()
    {
        std::lock_guard lock(m_mutex);
        return m_servers.empty() ? nullptr : m_servers.back();
    }
    // Does not go down when a client lets go of its server, so a test can tell a reconnect by the
    // count rising.
    int Count()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_servers.size());
    }

private:
    FakeOpcScript& m_script;
    std::mutex m_mutex;
    std::vector<FakeOpcServer*> m_servers;
};
} // namespace korvo::test
