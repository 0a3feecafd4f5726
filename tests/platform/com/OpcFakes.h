// Fakes of an OPC server and its groups for the marshalling tests: each call is written down
// as a line of its arguments (as the object received them), and every [out] value is a fixed,
// recognisable one, so that a test sees both directions of every method through a proxy.
#pragma once

#include "platform/base/GlobalMemory.h"
#include "platform/base/String.h"
#include "platform/base/Sync.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/VariantConversion.h"
#include "tests/platform/com/ComTestObjects.h"

#include <mutex>
#include <string>
#include <vector>

namespace korvo::com::test
{
// Plays both ends of an OPC conversation with canned answers: a server that makes groups and
// enumerators, and a client callback. The server passes its Journal by reference to the groups it
// makes, and they to their clones, so the journal must outlive them all. Recorded calls are first
// turned into text by the helpers, with nulls kept visible. A group also remembers the variants
// written to it and one advised sink, so a later synchronous read or refresh depends on the writes
// and the Advise that came before. Memory handed out through out pointers comes from the COM task
// or BSTR allocator, because the receiving side frees it with the matching call.
inline LPWSTR TaskWide(const char16_t* text)
{
    std::size_t n = 0;
    // The text must be non-null and end in a zero, since this scan reads it at once and stops at
    // nothing else.
    while (text[n])
        ++n;
    // One unit is added for the terminator, which the copy below carries over too: u"abc" takes
    // four units.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((n + 1) * sizeof(WCHAR)));
    std::char_traits<char16_t>::copy(copy, text, n + 1);
    return copy;
}

// A null pointer becomes "(null)" and an empty string stays empty, so a journal line shows whether
// a proxy turned one into the other.
inline std::string Narrow(const WCHAR* text)
{
    return text ? std::string(Utf16ToUtf8(text).GetString()) : std::string("(null)");
}

// A value as text: "I4:5", "BSTR:abc", "R8:2.5", "ARRAY(3)".
inline std::string Describe(const VARIANT& value)
{
    // Arrays are cut short here because the string conversion below handles scalars; neither the
    // element type nor the bounds reach the text.
    if (value.vt & VT_ARRAY)
        return "ARRAY";
    VARIANT text;
    VariantInit(&text);
    // The prefix is the numeric type code, so a VT_I4 of 5 gives "vt3:5" and a change of type in
    // transit shows even when the value prints alike. If the conversion fails, the prefix stands
    // alone.
    std::string out = "vt" + std::to_string(value.vt) + ":";
    if (SUCCEEDED(VariantChangeType(&text, &value, VARIANT_ALPHABOOL, VT_BSTR)))
    {
        // The length comes from the BSTR itself and is passed on explicitly below, so a value with
        // embedded zeros is not cut at the first one.
        const CString narrow = Utf16ToUtf8(std::u16string_view(text.bstrVal, SysStringLen(text.bstrVal)));
        out += std::string(narrow.GetString(), static_cast<std::size_t>(narrow.GetLength()));
    }
    // Frees the BSTR made by the conversion; after a failed conversion the variant is still empty
    // and this does nothing.
    VariantClear(&text);
    return out;
}

// Shared log of calls. The mutex lets a call arriving on one thread add a line while a test reads
// from another.
class Journal
{
public:
    void Add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    // Returns a copy made while the lock is held, so a later Add that reallocates the vector
    // cannot disturb the caller. Before the first Add it is an empty string.
    std::string Last()
    {
        std::lock_guard lock(m_mutex);
        return m_lines.empty() ? std::string() : m_lines.back();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A string enumerator over fixed texts.
class FakeStrings final : public TestObject<IEnumString>
{
public:
    // The start position exists for Clone, which passes its own so that the copy goes on from the
    // same place.
    explicit FakeStrings(std::vector<std::u16string> items, std::size_t at = 0)
        : m_items(std::move(items)), m_at(at)
    {}
    // Hands out up to count strings, each in its own task allocation that the caller must free.
    // With three items, a request for two gives two and S_OK; the next request for two gives one
    // and S_FALSE.
    HRESULT Next(ULONG count, LPOLESTR* elements, ULONG* fetched) override
    {
        ULONG got = 0;
        while (got < count && m_at < m_items.size())
            elements[got++] = TaskWide(m_items[m_at++].c_str());
        // The count may be left out by passing null, so it is written only when asked for.
        if (fetched)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        if (m_at + count >= m_items.size())
            return S_FALSE;
        m_at += count;
        return S_OK;
    }
    HRESULT Reset() override
    {
        m_at = 0;
        return S_OK;
    }
    // The clone gets its own copy of the texts and the position, so moving one enumerator leaves
    // the other where it was. The reference from new passes to the caller.
    HRESULT Clone(IEnumString** clone) override
    {
        *clone = new FakeStrings(m_items, m_at);
        return S_OK;
    }

private:
    std::vector<std::u16string> m_items;
    std::size_t m_at;
};

// Keeps no position: each Next starts again at the first of two made-up items, and Skip and Reset
// have nothing to change.
class FakeAttributes final : public TestObject<IEnumOPCItemAttributes>
{
public:
    HRESULT Next(ULONG count, OPCITEMATTRIBUTES** items, ULONG* fetched) override
    {
        // At most two items exist, so a request for five yields two and S_FALSE, while a request
        // for one yields one and S_OK.
        const ULONG got = count > 2 ? 2 : count;
        *items = static_cast<OPCITEMATTRIBUTES*>(CoTaskMemAlloc(got * sizeof(OPCITEMATTRIBUTES)));
        for (ULONG i = 0; i < got; ++i)
        {
            OPCITEMATTRIBUTES& a = (*items)[i];
            // Task memory arrives uninitialised. Zeroing it first leaves every pointer null and
            // the variant empty until the lines below fill them.
            a = OPCITEMATTRIBUTES{};
            a.szAccessPath = TaskWide(u"");
            a.szItemID = TaskWide(i == 0 ? u"Boiler.Temp" : u"Boiler.Level");
            a.bActive = TRUE;
            a.hClient = 100 + i;
            a.hServer = 200 + i;
            a.dwAccessRights = OPC_READABLE | OPC_WRITEABLE;
            a.dwBlobSize = 2;
            // The blob is a separate allocation whose length must agree with dwBlobSize, because
            // marshalling code relies on that size to know how many bytes to carry.
            a.pBlob = static_cast<BYTE*>(CoTaskMemAlloc(2));
            a.pBlob[0] = 0xAB;
            // The index in the last byte tells the two blobs apart, so a swapped or repeated one
            // is noticed.
            a.pBlob[1] = static_cast<BYTE>(i);
            a.vtRequestedDataType = VT_R4;
            a.vtCanonicalDataType = VT_R8;
            a.dwEUType = OPC_ANALOG;
            a.vEUInfo.vt = VT_BSTR;
            // A BSTR inside a variant must come from the BSTR allocator, as VariantClear frees it
            // with SysFreeString; TaskWide would not do here.
            a.vEUInfo.bstrVal = SysAllocString(u"0..100");
        }
        *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG) override { return S_OK; }
    HRESULT Reset() override { return S_OK; }
    HRESULT Clone(IEnumOPCItemAttributes** clone) override
    {
        *clone = new FakeAttributes;
        return S_OK;
    }
};

// One object serves as the group, its connection point container and its connection point, so a
// reference to any of these interfaces keeps the whole group alive. The overloads of Read and
// Write belong to different interfaces and are told apart by their parameter lists alone.
class FakeGroup final : public TestObject<IOPCGroupStateMgt, IOPCItemMgt, IOPCSyncIO, IOPCAsyncIO,
                                          IOPCAsyncIO2, IConnectionPointContainer, IConnectionPoint>
{
public:
    explicit FakeGroup(Journal& journal, std::u16string name) : m_journal(journal), m_name(std::move(name)) {}
    // Gives back what the group still owns: the sink reference if the client did not call
    // Unadvise, and the contents of the stored variants.
    ~FakeGroup() override
    {
        if (sink)
            sink->Release();
        ClearWritten();
    }

    // ---- IOPCGroupStateMgt ----
    HRESULT GetState(DWORD* rate, BOOL* active, LPWSTR* name, LONG* bias, FLOAT* deadband, DWORD* locale,
                     OPCHANDLE* client, OPCHANDLE* server) override
    {
        *rate = 1000;
        *active = TRUE;
        *name = TaskWide(m_name.c_str());
        *bias = -60;
        *deadband = 2.5f;
        *locale = 0x800;
        *client = 7;
        *server = 42;
        return S_OK;
    }
    HRESULT SetState(DWORD* requested, DWORD* revised, BOOL* active, LONG* bias, FLOAT* deadband,
                     DWORD* locale, OPCHANDLE* client) override
    {
        // Each optional pointer prints as "-" when null, which keeps "not given" apart from a
        // given zero. A rate of 10 with no other inputs starts "SetState rate=10 active=- bias=-".
        m_journal.Add("SetState rate=" + (requested ? std::to_string(*requested) : "-") +
                      " active=" + (active ? std::to_string(*active) : "-") +
                      " bias=" + (bias ? std::to_string(*bias) : "-") +
                      " deadband=" + (deadband ? std::to_string(*deadband) : "-") +
                      " locale=" + (locale ? std::to_string(*locale) : "-") + " client=" +
                      (client ? std::to_string(*client) : "-") + " revised?" + (revised ? "yes" : "no"));
        if (revised)
            *revised = 50;
        // This is a success code other than S_OK, so a test can see whether the exact HRESULT
        // survives the trip, not merely success or failure.
        return OPC_S_UNSUPPORTEDRATE;
    }
    HRESULT SetName(LPCWSTR name) override
    {
        m_journal.Add("SetName " + Narrow(name));
        return S_OK;
    }
    HRESULT CloneGroup(LPCWSTR name, REFIID iid, LPUNKNOWN* group) override
    {
        m_journal.Add("CloneGroup " + Narrow(name));
        // The clone shares the journal and takes the new name, but starts with no written values
        // and no sink.
        auto* clone = new FakeGroup(m_journal, name);
        const HRESULT hr = clone->QueryInterface(iid, reinterpret_cast<void**>(group));
        // Drops the reference from new. After a successful QueryInterface the caller's reference
        // keeps the clone alive; after a failed one this destroys it.
        clone->Release();
        return hr;
    }

    // ---- IOPCItemMgt ----
    HRESULT AddItems(DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors) override
    {
        return Resolve("AddItems", count, items, results, errors);
    }
    HRESULT ValidateItems(DWORD count, OPCITEMDEF* items, BOOL blob, OPCITEMRESULT** results,
                          HRESULT** errors) override
    {
        return Resolve(blob ? "ValidateItems blob" : "ValidateItems", count, items, results, errors);
    }
    HRESULT RemoveItems(DWORD count, OPCHANDLE* handles, HRESULT** errors) override
    {
        return PerItem("RemoveItems", count, handles, errors);
    }
    HRESULT SetActiveState(DWORD count, OPCHANDLE* handles, BOOL active, HRESULT** errors) override
    {
        return PerItem(active ? "SetActiveState on" : "SetActiveState off", count, handles, errors);
    }
    HRESULT SetClientHandles(DWORD count, OPCHANDLE* handles, OPCHANDLE* clients, HRESULT** errors) override
    {
        std::string line = "SetClientHandles";
        for (DWORD i = 0; i < count; ++i)
            line += " " + std::to_string(handles[i]) + ">" + std::to_string(clients[i]);
        m_journal.Add(line);
        // The line with the handle pairs, such as "SetClientHandles 500>1 501>2", is already
        // recorded. Passing null stops PerItem from adding a second one that would hide it from
        // Last().
        return PerItem(nullptr, count, handles, errors);
    }
    HRESULT SetDatatypes(DWORD count, OPCHANDLE* handles, VARTYPE* types, HRESULT** errors) override
    {
        std::string line = "SetDatatypes";
        for (DWORD i = 0; i < count; ++i)
            line += " " + std::to_string(handles[i]) + ":" + std::to_string(types[i]);
        m_journal.Add(line);
        return PerItem(nullptr, count, handles, errors);
    }
    HRESULT CreateEnumerator(REFIID iid, LPUNKNOWN* enumerator) override
    {
        // Any other interface id, IUnknown included, is refused before an enumerator is made.
        if (iid != IID_IEnumOPCItemAttributes)
            return E_INVALIDARG;
        *enumerator = (new FakeAttributes)->Unknown();
        return S_OK;
    }

    // ---- IOPCSyncIO ----
    HRESULT Read(OPCDATASOURCE source, DWORD count, OPCHANDLE* handles, OPCITEMSTATE** states,
                 HRESULT** errors) override
    {
        m_journal.Add("SyncRead source=" + std::to_string(source) + " count=" + std::to_string(count));
        *states = static_cast<OPCITEMSTATE*>(CoTaskMemAlloc(count * sizeof(OPCITEMSTATE)));
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        for (DWORD i = 0; i < count; ++i)
        {
            OPCITEMSTATE& state = (*states)[i];
            state = OPCITEMSTATE{};
            // The client handle is derived from the server handle in the same position: asking for
            // 500 reports 1500, which ties each state to its request.
            state.hClient = handles[i] + 1000;
            state.ftTimeStamp = FILETIME{0x11223344, 0x01D00000};
            state.wQuality = OPC_QUALITY_GOOD;
            VariantInit(&state.vDataValue);
            // Values are matched by position in the written list, not by handle. After two Write
            // calls of one value each, reading a single item returns the first value written;
            // positions beyond the list stay VT_EMPTY.
            if (i < written.size())
                VariantCopy(&state.vDataValue, &written[i]);
            (*errors)[i] = S_OK;
        }
        return S_OK;
    }
    HRESULT Write(DWORD count, OPCHANDLE* handles, VARIANT* values, HRESULT** errors) override
    {
        std::string line = "SyncWrite";
        for (DWORD i = 0; i < count; ++i)
        {
            line += " " + std::to_string(handles[i]) + "=" + Describe(values[i]);
            VARIANT copy;
            VariantInit(&copy);
            // The caller owns the argument array and may free it after the call, so the group
            // keeps a deep copy, with its own BSTR where there is one.
            VariantCopy(&copy, &values[i]);
            written.push_back(copy);
        }
        m_journal.Add(line);
        return PerItem(nullptr, count, handles, errors);
    }

    // ---- IOPCAsyncIO ----
    HRESULT Read(DWORD connection, OPCDATASOURCE source, DWORD count, OPCHANDLE* handles, DWORD* transaction,
                 HRESULT** errors) override
    {
        m_journal.Add("AsyncRead connection=" + std::to_string(connection) +
                      " source=" + std::to_string(source));
        *transaction = 77;
        return PerItem(nullptr, count, handles, errors);
    }
    // Unlike the synchronous Write, this records the values as text without storing them, so a
    // later Read does not return them.
    HRESULT Write(DWORD connection, DWORD count, OPCHANDLE* handles, VARIANT* values, DWORD* transaction,
                  HRESULT** errors) override
    {
        std::string line = "AsyncWrite connection=" + std::to_string(connection);
        for (DWORD i = 0; i < count; ++i)
            line += " " + std::to_string(handles[i]) + "=" + Describe(values[i]);
        m_journal.Add(line);
        *transaction = 78;
        return PerItem(nullptr, count, handles, errors);
    }
    HRESULT Refresh(DWORD connection, OPCDATASOURCE source, DWORD* transaction) override
    {
        m_journal.Add("Refresh connection=" + std::to_string(connection) +
                      " source=" + std::to_string(source));
        *transaction = 79;
        return S_OK;
    }
    HRESULT Cancel(DWORD transaction) override
    {
        // The call is recorded before the fixed failure goes back, so a test can tell a call that
        // arrived and failed from one that was lost on the way.
        m_journal.Add("Cancel " + std::to_string(transaction));
        return E_FAIL;
    }

    // ---- IOPCAsyncIO2 ----
    HRESULT Read(DWORD count, OPCHANDLE* handles, DWORD transaction, DWORD* cancel, HRESULT** errors) override
    {
        m_journal.Add("Read2 transaction=" + std::to_string(transaction));
        *cancel = 81;
        return PerItem(nullptr, count, handles, errors);
    }
    HRESULT Write(DWORD count, OPCHANDLE* handles, VARIANT* values, DWORD transaction, DWORD* cancel,
                  HRESULT** errors) override
    {
        std::string line = "Write2 transaction=" + std::to_string(transaction);
        for (DWORD i = 0; i < count; ++i)
            line += " " + std::to_string(handles[i]) + "=" + Describe(values[i]);
        m_journal.Add(line);
        *cancel = 82;
        return PerItem(nullptr, count, handles, errors);
    }
    HRESULT Refresh2(OPCDATASOURCE source, DWORD transaction, DWORD* cancel) override
    {
        m_journal.Add("Refresh2 source=" + std::to_string(source) +
                      " transaction=" + std::to_string(transaction));
        *cancel = 83;
        // The data go to the advised callback before the call returns.
        if (sink)
        {
            OPCHANDLE clients[2] = {1, 2};
            VARIANT values[2];
            VariantInit(&values[0]);
            values[0].vt = VT_R8;
            values[0].dblVal = 21.5;
            VariantInit(&values[1]);
            values[1].vt = VT_BSTR;
            values[1].bstrVal = SysAllocString(u"open");
            WORD qualities[2] = {OPC_QUALITY_GOOD, OPC_QUALITY_UNCERTAIN};
            FILETIME times[2] = {{1, 2}, {3, 4}};
            HRESULT errors[2] = {S_OK, S_OK};
            // The sink is called on the thread running this method while the client still waits in
            // Refresh2, so a client in a single-threaded apartment must be able to take an
            // incoming call at that point. The transaction is passed through unchanged.
            sink->OnDataChange(transaction, 5, S_OK, S_OK, 2, clients, values, qualities, times, errors);
            // In arguments stay the property of the caller, so the BSTR is freed here once the
            // callback is done. The double in the first variant owns nothing.
            VariantClear(&values[1]);
        }
        return S_OK;
    }
    HRESULT Cancel2(DWORD cancel) override
    {
        m_journal.Add("Cancel2 " + std::to_string(cancel));
        return S_OK;
    }
    HRESULT SetEnable(BOOL enable) override
    {
        m_journal.Add("SetEnable " + std::to_string(enable));
        return S_OK;
    }
    HRESULT GetEnable(BOOL* enable) override
    {
        *enable = TRUE;
        return S_OK;
    }

    // ---- IConnectionPointContainer, IConnectionPoint (for the data callback) ----
    HRESULT EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override
    {
        if (iid != IID_IOPCDataCallback)
            return CONNECT_E_NOCONNECTION;
        // The pointer handed out carries its own reference, which the client releases. The cast
        // below matters because each base interface has its own address within the object.
        AddRef();
        *point = static_cast<IConnectionPoint*>(this);
        return S_OK;
    }
    HRESULT GetConnectionInterface(IID* iid) override
    {
        *iid = IID_IOPCDataCallback;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override
    {
        AddRef();
        *container = static_cast<IConnectionPointContainer*>(this);
        return S_OK;
    }
    HRESULT Advise(IUnknown* unknown, DWORD* cookie) override
    {
        // One sink is held at a time; a second Advise is refused until Unadvise has cleared the
        // first.
        if (sink)
            return CONNECT_E_ADVISELIMIT;
        // Kept as received and without a reference, so a test can compare it with its own pointer;
        // it must not be used to call the object. Unadvise leaves it as it was.
        adviseArgument = unknown;
        // On success the sink holds a reference of its own, given back by Unadvise or the
        // destructor.
        const HRESULT hr = unknown->QueryInterface(IID_IOPCDataCallback, reinterpret_cast<void**>(&sink));
        *cookie = 5;
        return hr;
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        // Checks the fixed cookie that Advise hands out, and refuses a second Unadvise because the
        // sink is null by then.
        if (cookie != 5 || !sink)
            return CONNECT_E_NOCONNECTION;
        sink->Release();
        // Clearing the pointer keeps the destructor from releasing the sink again and lets a new
        // Advise succeed.
        sink = nullptr;
        return S_OK;
    }
    HRESULT EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    // Deep copies gathered by the synchronous Write, oldest first. VARIANT has no destructor, so
    // emptying the vector alone would leak their strings; use ClearWritten.
    std::vector<VARIANT> written;
    IOPCDataCallback* sink = nullptr;
    IUnknown* adviseArgument = nullptr;

private:
    // Common path of AddItems and ValidateItems, which differ in the label alone. Results and
    // errors both keep the order of the request, and both arrays are allocated even when items
    // fail, as S_FALSE still counts as success and the caller reads them.
    HRESULT Resolve(const char* what, DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results,
                    HRESULT** errors)
    {
        std::string line = what;
        *results = static_cast<OPCITEMRESULT*>(CoTaskMemAlloc(count * sizeof(OPCITEMRESULT)));
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        bool failed = false;
        for (DWORD i = 0; i < count; ++i)
        {
            const OPCITEMDEF& item = items[i];
            // An active item "Boiler.Temp" with an empty access path, client handle 7, requested
            // type 5 and blob bytes 1 and 2 is written as "[|Boiler.Temp|1|7|5|blob 1 2]".
            line += " [" + Narrow(item.szAccessPath) + "|" + Narrow(item.szItemID) + "|" +
                    std::to_string(item.bActive) + "|" + std::to_string(item.hClient) + "|" +
                    std::to_string(item.vtRequestedDataType) + "|blob";
            for (DWORD b = 0; b < item.dwBlobSize; ++b)
                line += " " + std::to_string(item.pBlob[b]);
            line += "]";
            OPCITEMRESULT& result = (*results)[i];
            // An unknown item keeps this zeroed result, so its pBlob is null with size 0 and a
            // reader has no stray pointer to follow.
            result = OPCITEMRESULT{};
            // "Nowhere" is the one id that fails, which lets a test mix good and bad items in a
            // single call.
            const bool known = Narrow(item.szItemID) != "Nowhere";
            (*errors)[i] = known ? S_OK : OPC_E_UNKNOWNITEMID;
            failed = failed || !known;
            if (known)
            {
                // The handle follows the position in the request, counting failed items: with
                // "Nowhere" first, the second item gets 501, not 500.
                result.hServer = 500 + i;
                result.vtCanonicalDataType = VT_R8;
                result.dwAccessRights = OPC_READABLE;
                result.dwBlobSize = 3;
                result.pBlob = static_cast<BYTE*>(CoTaskMemAlloc(3));
                result.pBlob[0] = 9;
                result.pBlob[1] = 8;
                result.pBlob[2] = static_cast<BYTE>(i);
            }
        }
        m_journal.Add(line);
        return failed ? S_FALSE : S_OK;
    }

    // Builds the per-item error array for the calls that take a list of handles. A null label
    // means the caller has already recorded its own, richer line.
    HRESULT PerItem(const char* what, DWORD count, OPCHANDLE* handles, HRESULT** errors)
    {
        if (what)
        {
            std::string line = what;
            for (DWORD i = 0; i < count; ++i)
                line += " " + std::to_string(handles[i]);
            m_journal.Add(line);
        }
        // An empty list is turned away before handles[0] is read below; a labelled call has been
        // recorded by then.
        if (!count)
            return E_INVALIDARG;
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        // Handle 0 stands for a bad item: handles 0 and 7 give OPC_E_INVALIDHANDLE and S_OK, in
        // that order.
        for (DWORD i = 0; i < count; ++i)
            (*errors)[i] = handles[i] == 0 ? OPC_E_INVALIDHANDLE : S_OK;
        return handles[0] == 0 || (count > 1 && handles[1] == 0) ? S_FALSE : S_OK;
    }

    Journal& m_journal;
    std::u16string m_name;

public:
    // Frees what each variant owns before dropping the entries. Tests can call it too, after which
    // Read returns empty values again.
    void ClearWritten()
    {
        for (auto& v : written)
            VariantClear(&v);
        written.clear();
    }
};

// Keeps no list of its groups: a group lives as long as someone holds a reference to it, and
// RemoveGroup just records the request.
class FakeServer final : public TestObject<IOPCServer, IOPCBrowseServerAddressSpace>
{
public:
    explicit FakeServer(Journal& journal) : m_journal(journal) {}

    HRESULT AddGroup(LPCWSTR name, BOOL active, DWORD rate, OPCHANDLE client, LONG* bias, FLOAT* deadband,
                     DWORD locale, OPCHANDLE* server, DWORD* revised, REFIID iid, LPUNKNOWN* group) override
    {
        // Bias and deadband are optional and print as "-" when null. The settings are recorded
        // here but not passed to the new group, whose GetState answers with its own fixed values.
        m_journal.Add("AddGroup " + Narrow(name) + " active=" + std::to_string(active) +
                      " rate=" + std::to_string(rate) + " client=" + std::to_string(client) +
                      " bias=" + (bias ? std::to_string(*bias) : "-") + " deadband=" +
                      (deadband ? std::to_string(*deadband) : "-") + " locale=" + std::to_string(locale));
        *server = 42;
        *revised = rate < 50 ? 50 : rate;
        // A null name gives the group the name "Group1", though the journal line above still shows
        // "(null)".
        auto* made = new FakeGroup(m_journal, name ? name : u"Group1");
        const HRESULT hr = made->QueryInterface(iid, reinterpret_cast<void**>(group));
        // Leaves the caller's reference as the one that keeps the group alive; if the interface
        // was not found, the group is destroyed here.
        made->Release();
        return hr;
    }
    // The locale is ignored. The one code with a text of its own is the error that Resolve reports
    // for an unknown item.
    HRESULT GetErrorString(HRESULT error, LCID, LPWSTR* text) override
    {
        *text = TaskWide(error == OPC_E_UNKNOWNITEMID ? u"unknown item" : u"other");
        return S_OK;
    }
    // The out pointer is set to null before failing, as COM expects, so a caller or proxy does not
    // take leftover bytes for an interface.
    HRESULT GetGroupByName(LPCWSTR, REFIID, LPUNKNOWN* group) override
    {
        *group = nullptr;
        return E_FAIL;
    }
    // The structure and its vendor text are two separate task allocations, and the caller must
    // free both. Fields not set below stay zero from the initialisation.
    HRESULT GetStatus(OPCSERVERSTATUS** status) override
    {
        *status = static_cast<OPCSERVERSTATUS*>(CoTaskMemAlloc(sizeof(OPCSERVERSTATUS)));
        **status = OPCSERVERSTATUS{};
        (*status)->ftStartTime = FILETIME{1, 2};
        (*status)->ftCurrentTime = FILETIME{3, 4};
        (*status)->dwServerState = OPC_STATUS_RUNNING;
        (*status)->dwGroupCount = 3;
        (*status)->dwBandWidth = 0xFFFFFFFF;
        (*status)->wMajorVersion = 3;
        (*status)->wMinorVersion = 38;
        (*status)->wBuildNumber = 12;
        (*status)->szVendorInfo = TaskWide(u"OPC Server by Halm, Ltd.");
        return S_OK;
    }
    HRESULT RemoveGroup(OPCHANDLE group, BOOL force) override
    {
        m_journal.Add("RemoveGroup " + std::to_string(group) + " force=" + std::to_string(force));
        return S_OK;
    }
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE scope, REFIID iid, LPUNKNOWN* enumerator) override
    {
        // Only the string enumerator is offered, and the scope is not looked at: each scope gets
        // the same three names.
        if (iid != IID_IEnumString)
            return E_INVALIDARG;
        *enumerator = (new FakeStrings({u"Group1", u"Group2", u"Group3"}))->Unknown();
        return S_OK;
    }

    HRESULT QueryOrganization(OPCNAMESPACETYPE* type) override
    {
        *type = OPC_NS_FLAT;
        return S_OK;
    }
    // Records the move and then refuses it whatever the direction, in keeping with the flat
    // organisation reported above, which has no branches to enter.
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION direction, LPCWSTR name) override
    {
        m_journal.Add("ChangeBrowsePosition " + std::to_string(direction) + " " + Narrow(name));
        return E_INVALIDARG;
    }
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE type, LPCWSTR criteria, VARTYPE vt, DWORD rights,
                             LPENUMSTRING* enumerator) override
    {
        // The quotes make an empty filter visible as ''. The filters are recorded but not applied,
        // so both items come back for any criteria, type or rights.
        m_journal.Add("Browse " + std::to_string(type) + " '" + Narrow(criteria) + "' " + std::to_string(vt) +
                      " " + std::to_string(rights));
        *enumerator = new FakeStrings({u"Boiler.Temp", u"Boiler.Level"});
        return S_OK;
    }
    // Puts "Plant." before the given id, so "Temp" becomes "Plant.Temp" and the test sees that its
    // input arrived. The id must not be null, since a string is built from it; TaskWide copies the
    // result before that temporary ends.
    HRESULT GetItemID(LPWSTR dataId, LPWSTR* itemId) override
    {
        *itemId = TaskWide((u"Plant." + std::u16string(dataId)).c_str());
        return S_OK;
    }
    HRESULT BrowseAccessPaths(LPCWSTR, LPENUMSTRING* enumerator) override
    {
        *enumerator = nullptr;
        return E_NOTIMPL;
    }

private:
    Journal& m_journal;
};

// The client's side of the version 2.0 data callback.
class FakeCallback final : public TestObject<IOPCDataCallback>
{
public:
    // Keeps the last notification as one line, replacing the one before. Each item reads
    // client=value/quality/low time/error, so the second item sent by Refresh2 appears as
    // "2=vt8:open/64/3/0".
    HRESULT OnDataChange(DWORD transaction, OPCHANDLE group, HRESULT quality, HRESULT error, DWORD count,
                         OPCHANDLE* clients, VARIANT* values, WORD* qualities, FILETIME* times,
                         HRESULT* errors) override
    {
        line = "OnDataChange " + std::to_string(transaction) + " group=" + std::to_string(group);
        for (DWORD i = 0; i < count; ++i)
            line += " " + std::to_string(clients[i]) + "=" + Describe(values[i]) + "/" +
                    std::to_string(qualities[i]) + "/" + std::to_string(times[i].dwLowDateTime) + "/" +
                    std::to_string(errors[i]);
        // Notes the thread the callback ran on, so a test can check that the call was delivered in
        // the expected apartment.
        thread = GetCurrentThreadId();
        return S_OK;
    }
    // Leaves the stored line and thread untouched, so a completed read cannot be seen through this
    // object.
    HRESULT OnReadComplete(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD, OPCHANDLE*, VARIANT*, WORD*, FILETIME*,
                           HRESULT*) override
    {
        return S_OK;
    }
    HRESULT OnWriteComplete(DWORD transaction, OPCHANDLE group, HRESULT, DWORD count, OPCHANDLE*,
                            HRESULT*) override
    {
        line = "OnWriteComplete " + std::to_string(transaction) + " " + std::to_string(count);
        return S_OK;
    }
    HRESULT OnCancelComplete(DWORD, OPCHANDLE) override { return S_OK; }
    // Written without a lock, unlike the Journal, so read it once the call that triggers the
    // notification has returned.
    std::string line;
    DWORD thread = 0;
};
} // namespace korvo::com::test
