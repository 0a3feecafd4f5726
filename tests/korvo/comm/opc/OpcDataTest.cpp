// The OPC server's data path with a client in another apartment of the process: advise slots,
// the change streams that the workers send after each run cycle (dead band, marks), reads from
// cache and device, synchronous and asynchronous writes performed by the main thread, refresh,
// cancel, and the lines of the stream log.
#include "korvo/comm/ExternalWrites.h"
#include "korvo/comm/opc/OPCServerObject.h"
#include "tests/korvo/comm/opc/OpcTestServer.h"
#include "tests/support/LogCapture.h"

#include "korvo/util/RegistrySettings.h"
#include "platform/base/ClipboardFormats.h"
#include "platform/base/Registry.h"
#include "platform/com/Marshal.h"

#include <thread>
#include <unistd.h>

using namespace korvo::test;

namespace
{
// The platform gives the same number for the same name each time it is registered, so the format
// built here for DAdvise can be compared later with the format of a received stream or with a
// connection number. An lindex of -1 asks for the whole content, and TYMED_HGLOBAL for a memory
// block.
FORMATETC FormatOf(const char* name)
{
    FORMATETC format{};
    format.cfFormat = static_cast<CLIPFORMAT>(::RegisterClipboardFormat(name));
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    return format;
}

// One item decoded from the raw bytes of a stream. For VT_I4 the value field is the number itself;
// for VT_BSTR those four bytes are the place of the pointer, which the stream sends as 0, so only
// the type is worth checking there.
struct StreamItem
{
    OPCHANDLE client;
    WORD quality;
    VARTYPE vt;
    LONG value; // the first four value bytes
};

// The items of a data-with-time stream.
std::vector<StreamItem> ItemsOf(const OpcStream& stream, bool withTime = true)
{
    std::vector<StreamItem> items;
    const DWORD count = ReadDword(stream.bytes, 4);
    // An item header is client handle, value offset and quality, four bytes each, plus an
    // eight-byte time stamp when the stream carries one: 12 or 20 bytes. A wrong flag would shift
    // each header after the first.
    const std::size_t header = withTime ? 20 : 12;
    for (DWORD i = 0; i < count; ++i)
    {
        // The item headers follow a fixed header of 20 bytes. In a stream with time stamps item 0
        // starts at 20, item 1 at 40 and item 2 at 60. The value offset read from the header
        // counts from the start of the stream, not from the item.
        const std::size_t at = 20 + i * header;
        const DWORD offset = ReadDword(stream.bytes, at + 4);
        StreamItem item{};
        item.client = ReadDword(stream.bytes, at);
        // The quality fills the low word of its four bytes; the high word is padding and is masked
        // off. The same holds for the type, which is followed by a reserved word.
        item.quality = static_cast<WORD>(ReadDword(stream.bytes, at + 8) & 0xFFFF);
        item.vt = static_cast<VARTYPE>(ReadDword(stream.bytes, offset) & 0xFFFF);
        // The value bytes begin eight bytes into the VARIANT, after the type and its three
        // reserved words.
        item.value = static_cast<LONG>(ReadDword(stream.bytes, offset + 8));
        items.push_back(item);
    }
    return items;
}

// A VT_I4 value owns no memory, so the tests may drop the result without VariantClear.
VARIANT Long(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
} // namespace

// Fixture for a client that talks to the server through its COM interfaces. Open sets up the group
// and the advise slots; a test then changes variables, calls UpdateItems for the run cycle and
// Tick for the workers, and looks at what reached the sink with Streams. Values move only by these
// explicit steps, so their order within a test is part of what it checks.
class OpcDataTest : public OpcServerTest
{
protected:
    // A client with one active group (client handle 77) of Level, Flow and Name, whose
    // data-with-time slot (and data slot when asked) holds the test's sink.
    void Open(bool dataSlot = false, DWORD rate = 50, float deadband = 0.0f)
    {
        m_server = Hold(Connect());
        OPCHANDLE handle = 0;
        DWORD revised = 0;
        IUnknown* group = nullptr;
        FLOAT band = deadband;
        ASSERT_EQ(m_server->AddGroup(u"G", TRUE, rate, 77, nullptr, &band, 0, &handle, &revised,
                                     IID_IOPCItemMgt, &group),
                  S_OK);
        // AddGroup was asked for IID_IOPCItemMgt, so the pointer is already that interface and is
        // merely typed as IUnknown. Going through void pointer reinterprets it without any
        // adjustment.
        m_items = Hold(static_cast<IOPCItemMgt*>(static_cast<void*>(group)));
        // The order fixes the handles for all tests: m_handles[0] is Level, [1] Flow and [2] Name,
        // and their client handles in the streams are 1, 2 and 3.
        ASSERT_EQ(AddItems(m_items, {"Level", "Flow", "Name"}, m_handles), S_OK);
        m_data = As<IDataObject>(m_items, IID_IDataObject);
        m_sync = As<IOPCSyncIO>(m_items, IID_IOPCSyncIO);
        m_async = As<IOPCAsyncIO>(m_items, IID_IOPCAsyncIO);
        m_state = As<IOPCGroupStateMgt>(m_items, IID_IOPCGroupStateMgt);
        m_sink = new OpcRecordingSink;
        m_held.push_back(m_sink);
        FORMATETC format = FormatOf(OPC_STREAM_FORMAT_DATATIME);
        DWORD connection = 0;
        ASSERT_EQ(m_data->DAdvise(&format, 0, m_sink, &connection), S_OK);
        // The slots are told apart by the format alone, so one sink can sit in several of them. It
        // then receives each change once per slot, and Streams sorts the streams by format again.
        if (dataSlot)
        {
            format = FormatOf(OPC_STREAM_FORMAT_DATA);
            ASSERT_EQ(m_data->DAdvise(&format, 0, m_sink, &connection), S_OK);
        }
        format = FormatOf(OPC_STREAM_FORMAT_WRITECOMPLETE);
        ASSERT_EQ(m_data->DAdvise(&format, 0, m_sink, &connection), S_OK);
    }
    // The streams of one format that came since the last look.
    std::vector<OpcStream> Streams(const char* format)
    {
        // Take empties the sink, so a stream is seen by one call only. Streams of other formats
        // move to m_other, and a later call does not look for them there: asking for
        // data-with-time streams while a write-complete stream is waiting puts that one out of
        // reach of the next Streams call.
        const UINT number = ::RegisterClipboardFormat(format);
        std::vector<OpcStream> found;
        for (OpcStream& stream : m_sink->Take())
        {
            if (stream.format == number)
                found.push_back(std::move(stream));
            else
                m_other.push_back(std::move(stream));
        }
        return found;
    }

    IOPCServer* m_server = nullptr;
    IOPCItemMgt* m_items = nullptr;
    IDataObject* m_data = nullptr;
    IOPCSyncIO* m_sync = nullptr;
    IOPCAsyncIO* m_async = nullptr;
    IOPCGroupStateMgt* m_state = nullptr;
    OpcRecordingSink* m_sink = nullptr;
    // Server handles in the order in which Open added the items.
    std::vector<OPCHANDLE> m_handles;
    // Collects what Streams passed over. It grows over the whole test unless the test clears it,
    // so a check of its size counts from the last clear.
    std::vector<OpcStream> m_other;
};

TEST_F(OpcDataTest, OneSinkPerSlotAndTheConnectionIsTheFormat)
{
    Open();
    auto* sink = new OpcRecordingSink;
    m_held.push_back(sink);
    FORMATETC format = FormatOf(OPC_STREAM_FORMAT_DATATIME);
    DWORD connection = 0;
    // Open already filled the data-with-time slot, and a second sink is refused instead of
    // replacing the first.
    EXPECT_EQ(m_data->DAdvise(&format, 0, sink, &connection), CONNECT_E_ADVISELIMIT);
    FORMATETC text = FormatOf("Text of mine");
    // Registering a name makes it a valid clipboard format, but only the formats of the server's
    // streams have a slot.
    EXPECT_EQ(m_data->DAdvise(&text, 0, sink, &connection), DV_E_FORMATETC);
    format = FormatOf(OPC_STREAM_FORMAT_DATA);
    ASSERT_EQ(m_data->DAdvise(&format, 0, sink, &connection), S_OK);
    // The connection number is the format number itself, which lets a client that kept only the
    // format unadvise with it.
    EXPECT_EQ(connection, format.cfFormat);
    EXPECT_EQ(m_data->DUnadvise(connection), S_OK);
    // The first DUnadvise emptied the slot, so the same number is now as unknown as one that was
    // never given out.
    EXPECT_EQ(m_data->DUnadvise(connection), OLE_E_NOCONNECTION);
    EXPECT_EQ(m_data->DUnadvise(12345), OLE_E_NOCONNECTION);
    STGMEDIUM medium{};
    // The data object serves advise connections; values cannot be fetched through it.
    EXPECT_EQ(m_data->GetData(&format, &medium), E_NOTIMPL);
    EXPECT_EQ(m_data->QueryGetData(&format), E_NOTIMPL);
}

TEST_F(OpcDataTest, ChangesGoOutAfterTheRunCycleWithinTheDeadband)
{
    // Level starts at 40 and becomes the reference for the dead-band steps below. With a band of
    // 10 units, 45 is 5 away and stays silent, while 60 is at least 15 away from either earlier
    // value and must go out.
    m_level->WriteLong(40);
    RunMode(true);
    m_handler->UpdateItems();
    Open(true, 50, 10.0f);    // 10 % of Level's 0..100
    m_handler->UpdateItems(); // new items are sampled by the next run cycle
    Tick();
    std::vector<OpcStream> timed = Streams(OPC_STREAM_FORMAT_DATATIME);
    ASSERT_EQ(timed.size(), 1u);
    const OpcStream& first = timed[0];
    EXPECT_EQ(first.etc.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(first.etc.lindex, -1);
    EXPECT_EQ(first.etc.tymed, TYMED_HGLOBAL);
    EXPECT_EQ(first.tymed, TYMED_HGLOBAL);
    // The first four bytes hold the size of the whole stream, and the memory block must be exactly
    // that long.
    EXPECT_EQ(ReadDword(first.bytes, 0), first.bytes.size());
    EXPECT_EQ(ReadDword(first.bytes, 8), 77u); // client group
    EXPECT_EQ(ReadDword(first.bytes, 12), 0u); // changes carry no transaction
    std::vector<StreamItem> items = ItemsOf(first);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].client, 1u);
    EXPECT_EQ(items[0].vt, VT_I4);
    EXPECT_EQ(items[0].value, 40);
    EXPECT_EQ(items[0].quality, m_level->GetQuality());
    // Name is text, so its variant is a string; the third place in the stream follows from the
    // order in which Open added the items.
    EXPECT_EQ(items[2].vt, VT_BSTR);
    // The data stream too, once.
    EXPECT_EQ(m_other.size(), 1u);

    // Nothing changed: nothing goes out. Within the band: nothing. Beyond: Level alone.
    Tick();
    EXPECT_TRUE(Streams(OPC_STREAM_FORMAT_DATATIME).empty());
    m_level->WriteLong(45);
    m_handler->UpdateItems();
    Tick();
    EXPECT_TRUE(Streams(OPC_STREAM_FORMAT_DATATIME).empty());
    m_level->WriteLong(60);
    m_handler->UpdateItems();
    Tick();
    timed = Streams(OPC_STREAM_FORMAT_DATATIME);
    ASSERT_EQ(timed.size(), 1u);
    items = ItemsOf(timed[0]);
    // Flow and Name did not change and are left out: a change stream carries the changed items,
    // not the whole group.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].value, 60);

    // A quality change alone sends the item.
    m_level->SetQuality(0x40);
    m_handler->UpdateItems();
    Tick();
    timed = Streams(OPC_STREAM_FORMAT_DATATIME);
    ASSERT_EQ(timed.size(), 1u);
    // The value stayed at 60, well inside the band, so the dead band must not hold back a change
    // of quality.
    ASSERT_EQ(ItemsOf(timed[0]).size(), 1u);
}

TEST_F(OpcDataTest, ASlowGroupIsSampledAtTheFirstTickThenByItsRate)
{
    RunMode(true);
    m_handler->UpdateItems();
    // The group asks for a rate of 1000, far slower than the ticks, yet its first sample does not
    // wait for that time to pass.
    Open(false, 1000);
    Tick();
    EXPECT_EQ(Streams(OPC_STREAM_FORMAT_DATATIME).size(), 1u);
    m_level->WriteLong(7);
    // The new value is with the handler before the waiting begins, so only the group's rate holds
    // it back. It stays silent for 19 ticks and goes out on the twentieth, which makes one tick
    // count for 50: 20 times 50 is 1000.
    m_handler->UpdateItems();
    Tick(19);
    EXPECT_TRUE(Streams(OPC_STREAM_FORMAT_DATATIME).empty());
    Tick();
    EXPECT_EQ(Streams(OPC_STREAM_FORMAT_DATATIME).size(), 1u);
}

TEST_F(OpcDataTest, ReadsFromCacheAndDevice)
{
    Open();
    // Outside run mode: the items are detached; a new item holds 0 with quality 0x18 until its
    // first sample, then the handler's 0x1C.
    OPCITEMSTATE* states = nullptr;
    HRESULT* errors = nullptr;
    // Even a device read succeeds as a call here; that the items have no live source shows only in
    // their quality.
    ASSERT_EQ(m_sync->Read(OPC_DS_DEVICE, 3, m_handles.data(), &states, &errors), S_OK);
    EXPECT_EQ(states[0].wQuality, 0x18);
    EXPECT_EQ(states[0].vDataValue.vt, VT_I4);
    EXPECT_EQ(states[0].vDataValue.lVal, 0);
    EXPECT_EQ(states[0].hClient, 1u);
    // The caller owns both arrays and whatever the variants hold. Name's variant can hold a
    // string, so each variant is cleared before the array around it is freed.
    for (int i = 0; i < 3; ++i)
        VariantClear(&states[i].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);
    Tick();
    ASSERT_EQ(m_sync->Read(OPC_DS_DEVICE, 3, m_handles.data(), &states, &errors), S_OK);
    EXPECT_EQ(states[0].wQuality, 0x1C);
    for (int i = 0; i < 3; ++i)
        VariantClear(&states[i].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);

    // In run mode the value arrives; an inactive group reads 0x1C from its cache only.
    m_level->WriteLong(33);
    RunMode(true);
    m_handler->UpdateItems();
    Tick();
    // Only the active flag is passed; the null arguments leave the other settings of the group as
    // they are.
    BOOL inactive = FALSE;
    ASSERT_EQ(m_state->SetState(nullptr, nullptr, &inactive, nullptr, nullptr, nullptr, nullptr), S_OK);
    // After one sample in run mode both sources know the value 33. The sources differ in the
    // quality: the cache of an inactive group reports 0x1C, while a device read goes past the
    // group's state and reports the quality of the variable.
    const struct
    {
        OPCDATASOURCE source;
        WORD quality;
    } cases[] = {{OPC_DS_CACHE, 0x1C}, {OPC_DS_DEVICE, m_level->GetQuality()}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(m_sync->Read(c.source, 1, m_handles.data(), &states, &errors), S_OK);
        EXPECT_EQ(states[0].wQuality, c.quality) << c.source;
        EXPECT_EQ(states[0].vDataValue.lVal, 33);
        VariantClear(&states[0].vDataValue);
        CoTaskMemFree(states);
        CoTaskMemFree(errors);
    }

    // A value that does not convert to the requested type: quality 0 and the conversion error.
    m_name->WriteText("not a number");
    m_handler->UpdateItems();
    BOOL active = TRUE;
    ASSERT_EQ(m_state->SetState(nullptr, nullptr, &active, nullptr, nullptr, nullptr, nullptr), S_OK);
    Tick();
    VARTYPE type = VT_BSTR;
    // Text is accepted as the requested type of Name, the third handle.
    ASSERT_EQ(m_items->SetDatatypes(1, &m_handles[2], &type, &errors), S_OK);
    CoTaskMemFree(errors);
    // Name was added as text; asking Level as text converts fine, Name as a number does not.
    type = VT_I4;
    // The refusal comes from SetDatatypes itself: the call returns S_FALSE and the reason stands
    // in the error of the item, so the array has to be freed in this case as well.
    ASSERT_EQ(m_items->SetDatatypes(1, &m_handles[2], &type, &errors), S_FALSE);
    EXPECT_NE(errors[0], S_OK);
    CoTaskMemFree(errors);

    // Bad arguments and handles.
    EXPECT_EQ(m_sync->Read(static_cast<OPCDATASOURCE>(3), 1, m_handles.data(), &states, &errors),
              E_INVALIDARG);
    // An invalid source or a count of zero fails the call as a whole, so there are no arrays to
    // free after these two.
    EXPECT_EQ(m_sync->Read(OPC_DS_CACHE, 0, m_handles.data(), &states, &errors), E_INVALIDARG);
    OPCHANDLE unknown = 4242;
    // An unknown handle, in contrast, is a failure of one item: the call returns S_FALSE and still
    // hands out both arrays, which the test frees below.
    ASSERT_EQ(m_sync->Read(OPC_DS_CACHE, 1, &unknown, &states, &errors), S_FALSE);
    EXPECT_EQ(errors[0], OPC_E_INVALIDHANDLE);
    VariantClear(&states[0].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);
}

TEST_F(OpcDataTest, SynchronousWritesOutsideRunModeFindNoItems)
{
    Open();
    VARIANT values[3] = {Long(1), Long(2), Long(3)};
    HRESULT* errors = nullptr;
    // The handles are valid, so the call goes through and reports each item by itself. S_FALSE
    // says that at least one of them failed.
    ASSERT_EQ(m_sync->Write(3, m_handles.data(), values, &errors), S_FALSE);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(errors[i], OPC_E_UNKNOWNITEMID);
    CoTaskMemFree(errors);
    EXPECT_EQ(m_sync->Write(0, m_handles.data(), values, &errors), E_INVALIDARG);
}

TEST_F(OpcDataTest, SynchronousWritesArePerformedByTheMainThread)
{
    RunMode(true);
    m_handler->UpdateItems();
    Open();
    // The client writes from a thread of its own; this (main) thread runs the cycle.
    IStream* marshalled = nullptr;
    // The client thread enters an apartment of its own and must not use m_sync directly. The
    // stream carries the interface across, and unpacking it in the thread also releases the
    // stream.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IOPCSyncIO, m_sync, &marshalled), S_OK);
    // The client thread writes result and results, and the main thread reads them only after join,
    // so they need no lock. Only done is polled while the thread runs, hence the atomic.
    HRESULT result = E_FAIL;
    std::vector<HRESULT> results;
    std::atomic<bool> done{false};
    // One handle for each outcome: Level can be written, Name is read-only, and 4242 was never
    // given out. The three results must come back in this order.
    const OPCHANDLE handles[3] = {m_handles[0], m_handles[2], 4242};
    std::thread client([&] {
        CoInitialize(nullptr);
        IOPCSyncIO* sync = nullptr;
        CoGetInterfaceAndReleaseStream(marshalled, IID_IOPCSyncIO, reinterpret_cast<void**>(&sync));
        VARIANT values[3] = {Long(64), Long(1), Long(2)};
        HRESULT* errors = nullptr;
        // Blocks until the main thread has performed the write in its run cycle.
        result = sync->Write(3, const_cast<OPCHANDLE*>(handles), values, &errors);
        if (errors)
            results.assign(errors, errors + 3);
        CoTaskMemFree(errors);
        sync->Release();
        CoUninitialize();
        // Set last, so the main thread keeps running cycles until the client has released its
        // proxy and left COM.
        done = true;
    });
    // Each pass runs one cycle, which takes up the waiting write. Joining the thread at once
    // instead would leave both sides waiting for each other until the write gives up.
    EXPECT_TRUE(korvo::com::test::WaitUntil([&] {
        m_handler->UpdateItems();
        return done.load();
    }));
    client.join();
    EXPECT_EQ(result, S_FALSE);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], S_OK);
    EXPECT_EQ(results[1], OPC_E_BADRIGHTS); // Name is read-only
    EXPECT_EQ(results[2], OPC_E_INVALIDHANDLE);
    EXPECT_EQ(m_level->GetLong(), 64);
}

TEST_F(OpcDataTest, AsynchronousWritesCompleteThroughTheirStream)
{
    RunMode(true);
    m_handler->UpdateItems();
    Open();
    Tick();
    // The result is dropped on purpose: the call empties the sink of the first sample, so that
    // later checks see only what the write causes.
    Streams(OPC_STREAM_FORMAT_DATATIME);
    VARIANT values[2];
    values[0] = Long(12);
    VariantInit(&values[1]);
    values[1].vt = VT_BSTR;
    // Text that cannot become a number, meant for the numeric item Flow. The call below still
    // accepts it, because the conversion is tried only when the write is performed.
    values[1].bstrVal = SysAllocString(u"twelve");
    const OPCHANDLE handles[2] = {m_handles[0], m_handles[1]};
    DWORD transaction = 0;
    HRESULT* errors = nullptr;
    ASSERT_EQ(m_async->Write(1, 2, const_cast<OPCHANDLE*>(handles), values, &transaction, &errors), S_OK);
    CoTaskMemFree(errors);
    // The text is freed before the run cycle has performed the write, so the server has to work
    // from its own copy of the values.
    VariantClear(&values[1]);
    EXPECT_NE(transaction, 0u);
    Tick();
    EXPECT_TRUE(Streams(OPC_STREAM_FORMAT_WRITECOMPLETE).empty()); // not performed yet
    // The two halves of a write: UpdateItems on the main thread performs it, and the next Tick
    // lets the workers send the result. Neither half alone produces the stream.
    m_handler->UpdateItems();
    EXPECT_EQ(m_level->GetLong(), 12);
    Tick();
    std::vector<OpcStream> done = Streams(OPC_STREAM_FORMAT_WRITECOMPLETE);
    ASSERT_EQ(done.size(), 1u);
    const std::vector<BYTE>& bytes = done[0].bytes;
    // A header of 16 bytes, then 8 bytes per item: client handle and result. Item 0 therefore lies
    // at 16 and 20, item 1 at 24 and 28, and the whole stream has 32 bytes.
    ASSERT_EQ(bytes.size(), 16u + 2 * 8);
    EXPECT_EQ(ReadDword(bytes, 0), 2u);
    EXPECT_EQ(ReadDword(bytes, 4), 77u);
    EXPECT_EQ(ReadDword(bytes, 8), transaction);
    EXPECT_EQ(ReadDword(bytes, 16), 1u);
    EXPECT_EQ(ReadDword(bytes, 20), static_cast<DWORD>(S_OK));
    EXPECT_EQ(ReadDword(bytes, 24), 2u);
    EXPECT_EQ(ReadDword(bytes, 28), static_cast<DWORD>(DISP_E_TYPEMISMATCH)); // the text is no number

    // An unknown handle starts nothing.
    OPCHANDLE unknown[2] = {m_handles[0], 4242};
    // One bad handle stops the whole write, also for the good handle beside it. The single stream
    // expected further down, and Level still being 12, show that nothing of it was carried out.
    ASSERT_EQ(m_async->Write(1, 2, unknown, values, &transaction, &errors), S_FALSE);
    EXPECT_EQ(errors[1], OPC_E_INVALIDHANDLE);
    CoTaskMemFree(errors);

    // Outside run mode a write is performed at once, and fails.
    RunMode(false);
    VARIANT one = Long(5);
    // The call reports success because the write was accepted; its failure is told by the stream
    // alone. No UpdateItems is needed before the Tick here.
    ASSERT_EQ(m_async->Write(1, 1, m_handles.data(), &one, &transaction, &errors), S_OK);
    CoTaskMemFree(errors);
    Tick();
    done = Streams(OPC_STREAM_FORMAT_WRITECOMPLETE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(ReadDword(done[0].bytes, 20), static_cast<DWORD>(OPC_E_UNKNOWNITEMID));
    EXPECT_EQ(m_level->GetLong(), 12);
}

TEST_F(OpcDataTest, RefreshReadAndCancel)
{
    RunMode(true);
    m_handler->UpdateItems();
    Open();
    Tick();
    Streams(OPC_STREAM_FORMAT_DATATIME);

    DWORD refresh = 0;
    // The connection argument may be 1 but not 0, as the refused call below shows.
    ASSERT_EQ(m_async->Refresh(1, OPC_DS_CACHE, &refresh), S_OK);
    DWORD refused = 0;
    EXPECT_EQ(m_async->Refresh(0, OPC_DS_CACHE, &refused), E_INVALIDARG);
    Tick();
    std::vector<OpcStream> streams = Streams(OPC_STREAM_FORMAT_DATATIME);
    ASSERT_EQ(streams.size(), 1u);
    // The transaction number tells an answer from a change stream, which carries 0 in this place.
    EXPECT_EQ(ReadDword(streams[0].bytes, 12), refresh);
    // All three items come although none has changed since the last stream; a refresh does not
    // apply the change detection.
    EXPECT_EQ(ItemsOf(streams[0]).size(), 3u);
    // Completed: no longer known.
    EXPECT_EQ(m_async->Cancel(refresh), E_FAIL);

    // A cancelled refresh sends nothing.
    ASSERT_EQ(m_async->Refresh(1, OPC_DS_DEVICE, &refresh), S_OK);
    // Cancel comes before the Tick that would send the answer, which is the only moment at which
    // it can succeed. Afterwards the number is forgotten, so a second Cancel fails like one for a
    // completed refresh.
    EXPECT_EQ(m_async->Cancel(refresh), S_OK);
    Tick();
    EXPECT_TRUE(Streams(OPC_STREAM_FORMAT_DATATIME).empty());
    EXPECT_EQ(m_async->Cancel(refresh), E_FAIL);

    // An asynchronous read of one item, answered with its transaction.
    DWORD read = 0;
    HRESULT* errors = nullptr;
    // The handle is that of Flow, so the answer must carry client handle 2 and nothing else.
    ASSERT_EQ(m_async->Read(1, OPC_DS_DEVICE, 1, &m_handles[1], &read, &errors), S_OK);
    CoTaskMemFree(errors);
    Tick();
    streams = Streams(OPC_STREAM_FORMAT_DATATIME);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(ReadDword(streams[0].bytes, 12), read);
    ASSERT_EQ(ItemsOf(streams[0]).size(), 1u);
    EXPECT_EQ(ItemsOf(streams[0])[0].client, 2u);
    // With an unknown handle nothing starts.
    OPCHANDLE unknown[2] = {m_handles[0], 4242};
    ASSERT_EQ(m_async->Read(1, OPC_DS_CACHE, 2, unknown, &read, &errors), S_FALSE);
    // The good handle keeps its S_OK although the read as a whole is not started, so a client must
    // go by the result of the call and not by a single error.
    EXPECT_EQ(errors[0], S_OK);
    EXPECT_EQ(errors[1], OPC_E_INVALIDHANDLE);
    CoTaskMemFree(errors);
    Tick();
    EXPECT_TRUE(Streams(OPC_STREAM_FORMAT_DATATIME).empty());

    // No active items, or an inactive group: no refresh.
    HRESULT* itemErrors = nullptr;
    ASSERT_EQ(m_items->SetActiveState(3, m_handles.data(), FALSE, &itemErrors), S_OK);
    CoTaskMemFree(itemErrors);
    EXPECT_EQ(m_async->Refresh(1, OPC_DS_CACHE, &refresh), E_FAIL);
    BOOL inactive = FALSE;
    ASSERT_EQ(m_state->SetState(nullptr, nullptr, &inactive, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(m_async->Refresh(1, OPC_DS_CACHE, &refresh), E_FAIL);
    // Outside run mode there is nothing to cancel.
    RunMode(false);
    // The read itself is still accepted outside run mode; only its cancellation fails.
    ASSERT_EQ(m_async->Read(1, OPC_DS_CACHE, 1, m_handles.data(), &read, &errors), S_OK);
    CoTaskMemFree(errors);
    EXPECT_EQ(m_async->Cancel(read), E_FAIL);
}

TEST_F(OpcDataTest, WithOnlyADataSinkReadsWaitUnanswered)
{
    RunMode(true);
    m_handler->UpdateItems();
    Open(true);
    Tick();
    FORMATETC format = FormatOf(OPC_STREAM_FORMAT_DATATIME);
    ASSERT_EQ(m_data->DUnadvise(format.cfFormat), S_OK);
    // Clears what came while both slots were filled, in the sink and in m_other, so that the
    // checks below see only what follows the refresh.
    m_sink->Take();
    m_other.clear();
    DWORD refresh = 0;
    ASSERT_EQ(m_async->Refresh(1, OPC_DS_CACHE, &refresh), S_OK);
    Tick(3);
    // Must come before the check of m_other, since this call is what moves streams of the data
    // slot there. Both being empty shows that the answer is not sent in the data format instead.
    EXPECT_TRUE(Streams(OPC_STREAM_FORMAT_DATATIME).empty());
    EXPECT_TRUE(m_other.empty());
    // Advised again, the waiting refresh is answered.
    DWORD connection = 0;
    // The format variable still names the data-with-time format, so this fills the slot emptied
    // above. The refresh kept its transaction number while it waited.
    ASSERT_EQ(m_data->DAdvise(&format, 0, m_sink, &connection), S_OK);
    Tick();
    std::vector<OpcStream> streams = Streams(OPC_STREAM_FORMAT_DATATIME);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(ReadDword(streams[0].bytes, 12), refresh);
}

TEST_F(OpcDataTest, StreamsAreLoggedByTheTraceSettings)
{
    LogCapture log;
    for (int level : {1, 2})
    {
        // The log level results from two settings: the trace alone gives 1, the trace with its
        // extension gives 2.
        CRegistrySettings settings;
        settings.m_opcTraceServer = 1;
        settings.m_opcExtendTraceServer = level == 2 ? 1 : 0;
        m_handler->StopServer();
        m_handler = std::make_unique<COpcSHandler>(&settings);
        EXPECT_EQ(m_handler->GetLogLevel(), level);
        ASSERT_EQ(m_handler->StartServer(), S_OK);
        m_level->WriteLong(8);
        m_flow->WriteFloat(1.5f);
        // The three variables get different qualities so that each has its own letter in the log
        // line: G for Level, U for 0x40 and B for 0x18.
        m_flow->SetQuality(0x40);
        m_name->SetQuality(0x18);
        RunMode(true);
        Open();
        m_handler->UpdateItems();
        Tick();
        // The interfaces belong to the handler that the next pass replaces, and the next Open
        // overwrites the member pointers. The list is cleared after the release, or the second
        // pass would release the same pointers again.
        for (IUnknown* held : m_held)
            held->Release();
        m_held.clear();
    }
    const std::string text = log.Text();
    // Both passes write into one capture, so the two forms are looked for in the same text: the
    // group name with no items after it, and the group name followed by name, quality letter and
    // value of each item.
    EXPECT_NE(text.find("SendData - G: \n"), std::string::npos) << text;
    EXPECT_NE(text.find("SendData - G:  Level G 8, Flow U 1.5, Name B "), std::string::npos) << text;
}

TEST_F(OpcDataTest, ASynchronousWriteTheMainThreadDoesNotTakeTimesOutAndIsNotWrittenLater)
{
    m_level->WriteLong(5);
    RunMode(true);
    m_handler->UpdateItems();
    Open();
    IStream* marshalled = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IOPCSyncIO, m_sync, &marshalled), S_OK);
    std::vector<HRESULT> results;
    std::atomic<bool> done{false};
    OPCHANDLE handle = m_handles[0];
    std::thread client([&] {
        CoInitialize(nullptr);
        IOPCSyncIO* sync = nullptr;
        CoGetInterfaceAndReleaseStream(marshalled, IID_IOPCSyncIO, reinterpret_cast<void**>(&sync));
        VARIANT value = Long(99);
        HRESULT* errors = nullptr;
        // The result is kept only for the expected S_FALSE with an error array. With any other
        // outcome the vector stays empty and the size check after the join fails.
        if (sync->Write(1, &handle, &value, &errors) == S_FALSE && errors)
            results.assign(errors, errors + 1);
        CoTaskMemFree(errors);
        sync->Release();
        CoUninitialize();
        done = true;
    });
    // The run cycle is held up: the write waits its 10 s.
    EXPECT_TRUE(korvo::com::test::WaitUntil([&] { return done.load(); }, 30000));
    client.join();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], RPC_E_TIMEOUT);
    // The cycle runs again after the client has given up. A write left in the queue would now set
    // Level to 99; that it stays 5 shows the timed-out write was withdrawn.
    m_handler->UpdateItems();
    EXPECT_EQ(m_level->GetLong(), 5);
}

// A constant read from a project file is read-only for every client: its item is offered for
// reading only, and a write is refused and logged.
TEST_F(OpcDataTest, AConstantOfTheProjectFileIsNotWrittenByAClient)
{
    LogCapture log;
    CPMaker* constant =
        korvo::test::AddLoadedVariable(*m_project.m_block, "Limit", kValueLong, [](CPMakerConf& c) {
            c.Flags.Const = 1;
            c.Lconst = LongOrFloat::FromLong(42);
        });
    constant->SetLong(42);
    // The fixture's handler was started before Limit was added, so a new one is built from the
    // project as it is now.
    m_handler->StopServer();
    m_handler = std::make_unique<COpcSHandler>();
    ASSERT_EQ(m_handler->StartServer(), S_OK);
    RunMode(true);
    Open();
    std::vector<OPCHANDLE> handles;
    std::vector<OPCITEMRESULT> results;
    // VT_EMPTY asks for no particular type. The results are fetched here because the access rights
    // are reported when an item is added.
    ASSERT_EQ(AddItems(m_items, {"Limit"}, handles, nullptr, VT_EMPTY, &results), S_OK);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].dwAccessRights, static_cast<DWORD>(OPC_READABLE));
    m_handler->UpdateItems();
    Tick();
    VARIANT value = Long(7);
    DWORD transaction = 0;
    HRESULT* errors = nullptr;
    // The read-only item is no reason to refuse the call: it returns S_OK with a transaction, and
    // the refusal follows in the write-complete stream, at byte 20 as the result of the first
    // item.
    ASSERT_EQ(m_async->Write(1, 1, handles.data(), &value, &transaction, &errors), S_OK);
    CoTaskMemFree(errors);
    m_handler->UpdateItems();
    Tick();
    std::vector<OpcStream> done = Streams(OPC_STREAM_FORMAT_WRITECOMPLETE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(ReadDword(done[0].bytes, 20), static_cast<DWORD>(OPC_E_BADRIGHTS));
    EXPECT_EQ(constant->GetLong(), 42);
    EXPECT_NE(log.Text().find("refused a write of Limit by process "), std::string::npos) << log.Text();
}

TEST_F(OpcDataTest, ARefusedWriteIsLoggedWithItsCaller)
{
    LogCapture log;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &key), ERROR_SUCCESS);
    const DWORD none = kExternalWritesNone;
    // The setting has to be in the registry before the handler below is built, since the handler
    // reads it at that point; a handler already running would not show it.
    RegSetValueEx(key, "ExternalWrites", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&none), sizeof none);
    RegCloseKey(key);
    m_handler->StopServer();
    m_handler = std::make_unique<COpcSHandler>(); // reads the setting
    ASSERT_EQ(m_handler->StartServer(), S_OK);
    m_level->WriteLong(3);
    RunMode(true);
    Open();
    m_handler->UpdateItems();
    Tick();
    VARIANT value = Long(50);
    DWORD transaction = 0;
    HRESULT* errors = nullptr;
    ASSERT_EQ(m_async->Write(1, 1, m_handles.data(), &value, &transaction, &errors), S_OK);
    CoTaskMemFree(errors);
    m_handler->UpdateItems();
    Tick();
    std::vector<OpcStream> done = Streams(OPC_STREAM_FORMAT_WRITECOMPLETE);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(ReadDword(done[0].bytes, 20), static_cast<DWORD>(OPC_E_BADRIGHTS));
    // Level is an ordinary variable that other tests write with success, so the setting alone
    // accounts for the refusal.
    EXPECT_EQ(m_level->GetLong(), 3);
    // Client and server share one process in this test, so the caller named in the log is the test
    // itself. The text ends at the bracket, because what follows it is not fixed here.
    const std::string expected = "refused a write of Level by process " + std::to_string(::getpid()) + " (";
    EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
}
