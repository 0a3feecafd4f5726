// The OPC server's engine without clients: the address-space nodes and their item IDs, the
// handler base's answers, update rates, text conversions, the queue of writes, the dead-band
// rule of change detection, the bytes of the three streams, and the start and stop of the
// class object.
#include "korvo/comm/opc/HandlerBase.h"
#include "korvo/comm/opc/OPCDataStreams.h"
#include "korvo/comm/opc/OPCGroupItem.h"
#include "korvo/comm/opc/OPCTransactionBase.h"
#include "korvo/comm/opc/ObjectItemBase.h"
#include "korvo/comm/opc/OpcText.h"
#include "tests/support/EnglishLanguage.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Sync.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A handler with a CLSID, the vendor text of a string id, and nothing else of its own.
class PlainHandler : public CHandlerBase
{
public:
    // The vendor id selects the text that GetVendorInfo returns: 0 gives the built-in default, and
    // an id without a string gives an empty text. Both cases are tested below.
    explicit PlainHandler(UINT vendorId)
    {
        m_clsid = CLSID{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
        m_vendorId = vendorId;
    }
};
} // namespace

TEST(OpcEngineTest, ItemIdsAreNamePathsBelowTheRoot)
{
    CObjectItemBase root("Root");
    auto* area = new CObjectItemBase("Area");
    auto* pump = new CObjectItemBase("Pump");
    auto* speed = new CObjectItemBase("Speed");
    // AddChild returns the position of the new child, the same index that GetChild takes.
    EXPECT_EQ(root.AddChild(area), 0);
    EXPECT_EQ(root.AddChild(pump), 1);
    area->AddChild(speed);
    EXPECT_EQ(speed->GetParent(), area);
    // The root's name is left out of the paths below it, so the item ID is Area.Speed and not
    // Root.Area.Speed.
    EXPECT_EQ(std::string(speed->GetFullName().GetString()), "Area.Speed");
    EXPECT_EQ(std::string(area->GetFullName().GetString()), "Area");
    EXPECT_EQ(std::string(root.GetFullName().GetString()), "Root"); // the root alone: its name
    // Without an allocator the wide text comes from new[] and belongs to the caller, hence the
    // delete[].
    LPWSTR wide = speed->GetFullNameW(nullptr);
    EXPECT_EQ(std::u16string(wide), u"Area.Speed");
    delete[] wide;

    // Branch and leaf names of the root; a node whose children are all leaves has no branches.
    std::vector<std::u16string> names;
    EXPECT_EQ(root.ListBranchNames(&names), S_OK);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Area"});
    // The vector still holds Area from the call before. Each listing replaces the content, so only
    // Pump, the child without children of its own, may remain.
    EXPECT_EQ(root.ListLeafNames(&names), S_OK);
    EXPECT_EQ(names, std::vector<std::u16string>{u"Pump"});
    // S_FALSE stands for an empty list, not for a failure, and the names of the earlier call are
    // gone.
    EXPECT_EQ(area->ListBranchNames(&names), S_FALSE);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(area->ListBranchNames(nullptr), E_INVALIDARG);

    // Look-ups are exact.
    EXPECT_EQ(root.FindChild(u"Pump"), pump);
    // Exact includes the case of the letters: a client must use the spelling of the address space.
    EXPECT_EQ(root.FindChild(u"pump"), nullptr);
    // Indexes past the end or below zero give null, so a loop over children may simply run until
    // null.
    EXPECT_EQ(root.GetChild(2), nullptr);
    EXPECT_EQ(root.GetChild(-1), nullptr);
}

TEST(OpcEngineTest, UpdateRatesAreRevisedToTheTable)
{
    PlainHandler handler(0);
    const DWORD* table = CHandlerBase::GetUpdateRateTable();
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[7], 50u);
    EXPECT_EQ(table[15], 5000u);
    EXPECT_EQ(table[16], 10000u);
    EXPECT_EQ(table[26], 60000u);
    EXPECT_EQ(table[27], 120000u);
    EXPECT_EQ(table[85], 3600000u);
    EXPECT_EQ(table[86], 7200000u);
    EXPECT_EQ(table[108], 86400000u);
    // The table must rise strictly, because a request is answered with the first entry that is not
    // smaller.
    for (int i = 1; i < CHandlerBase::kUpdateRateCount; ++i)
        EXPECT_LT(table[i - 1], table[i]) << i;

    // A request is rounded up to the next entry, so 51 becomes 100 and 130 becomes 250, and
    // nothing goes below 50. Past the last entry, one day, it is rounded up to whole days:
    // 86400001 gives two days, 172800000. The largest DWORD is about 49.7 days; 50 days would
    // overflow, so the answer is 49 days, 4233600000. The index stays at the last entry for all of
    // these.
    const struct
    {
        DWORD requested;
        DWORD revised;
        DWORD index;
    } cases[] = {
        {0, 50, 7},
        {1, 50, 7},
        {50, 50, 7},
        {51, 100, 8},
        {130, 250, 10},
        {1000, 1000, 12},
        {60001, 120000, 27},
        {86400000, 86400000, 108},
        {86400001, 172800000, 108},
        {0xFFFFFFFFu, 4233600000u, 108},
    };
    for (const auto& c : cases)
    {
        // A value that is no valid index, so a call that does not set it is noticed.
        DWORD index = 999;
        EXPECT_EQ(handler.ReviseUpdateRate(c.requested, &index), c.revised) << c.requested;
        EXPECT_EQ(index, c.index) << c.requested;
    }
    EXPECT_EQ(handler.GetMinUpdateRate(), 50u);
    EXPECT_EQ(CHandlerBase::kClassContexts, 0x15u); // in process, local and remote
}

TEST(OpcEngineTest, TextConvertsBetweenUtf8AndUtf16)
{
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the letters b and e of the next word would be read as part of the escape.
    WCHAR* wide = AnsiToWide("Kessel \xC3\xBC"
                             "ber 5 \xE2\x82\xAC");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"Kessel \u00fcber 5 \u20ac");
    char* back = WideToAnsi(wide);
    EXPECT_STREQ(back, "Kessel \xC3\xBC"
                       "ber 5 \xE2\x82\xAC");
    // Both conversions return memory from new[] that the caller frees.
    delete[] back;
    delete[] wide;

    // With the task allocator, and a plain copy of wide text.
    IMalloc* malloc = nullptr;
    // Strings handed to a COM client must come from the task allocator, since the client frees
    // them with it. Text from the functions ending in With must go back to the same allocator and
    // not to delete[].
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    LPWSTR task = AnsiToWideWith("Level", malloc);
    EXPECT_EQ(std::u16string(task), u"Level");
    LPWSTR copy = CopyWideWith(task, malloc);
    EXPECT_EQ(std::u16string(copy), u"Level");
    FreeWideWith(task, malloc);
    FreeWideWith(copy, malloc);
    malloc->Release();
    // Null stays null instead of becoming an empty text.
    EXPECT_EQ(AnsiToWide(nullptr), nullptr);
}

TEST(OpcEngineTest, TheBaseHandlerServesNothing)
{
    PlainHandler handler(0);
    std::u16string id = u"Level";
    OPCITEMDEF definitions[2] = {};
    definitions[0].szItemID = id.data();
    definitions[1].szItemID = nullptr;
    OPCITEMRESULT results[2] = {};
    // Preset to a value other than 0, so that the check below proves the field is reset for an
    // item that fails.
    results[0].hServer = 5;
    HRESULT errors[2] = {};
    CObject* items[2] = {};
    // The call succeeds although neither item exists; the failures are in the errors. A name that
    // is not found and a missing name are told apart there.
    EXPECT_EQ(handler.LookupItems(2, definitions, results, errors, items), S_OK);
    EXPECT_EQ(errors[0], OPC_E_UNKNOWNITEMID);
    EXPECT_EQ(errors[1], OPC_E_INVALIDITEMID);
    EXPECT_EQ(results[0].hServer, 0u);
    EXPECT_EQ(items[0], nullptr);
    EXPECT_EQ(handler.GetServerState(), OPC_STATUS_RUNNING);
    EXPECT_EQ(handler.GetLogLevel(), 0);
    EXPECT_EQ(handler.Reserved32(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(handler.AddItemRef("Level"), nullptr);
    // Starts with one entry to show that the list is emptied and not merely left alone.
    std::vector<std::u16string> ids{u"x"};
    EXPECT_EQ(handler.ListFlatItemIDs(ids), S_OK);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(std::string(handler.GetVendorInfo().GetString()), "OPC Server by Halm, Ltd.");
}

TEST(OpcEngineTest, TheQueueOfWritesIsOldestFirstAndHoldsAReference)
{
    PlainHandler handler(0);
    // Each transaction starts with one reference, that of its creator, and queueing adds another
    // for the queue.
    auto* first = new COPCTransactionBase(&handler, COPCTransactionBase::kWrite, false, nullptr);
    auto* second = new COPCTransactionBase(&handler, COPCTransactionBase::kWrite, false, nullptr);
    handler.QueueTransaction(first);
    handler.QueueTransaction(second);
    EXPECT_EQ(handler.GetQueuedTransactionCount(), 2);
    COPCTransactionBase* taken = handler.DequeueTransaction();
    EXPECT_EQ(taken, first);
    // Taking a transaction passes the queue's reference to the caller, who must release it. The
    // test's own reference to first is given back separately further down.
    taken->Release();
    // Removes the oldest entry, now second, and drops the queue's reference with it. The test
    // still holds its own, so the object can be queued once more.
    handler.DiscardTransaction();
    EXPECT_EQ(handler.DequeueTransaction(), nullptr);
    first->Release();
    // Still queued when the handler goes: it gives its reference back.
    handler.QueueTransaction(second);
    // After this the queue holds the last reference, and the destructor of the handler at the end
    // of the test has to give it back.
    second->Release();
}

TEST(OpcEngineTest, StartRegistersTheClassObjectAndAMissingVendorTextIsEmpty)
{
    // The vendor text is looked up by its string id, so the strings have to be loaded first; 4242
    // is then missing because there is no such string, not because there are no strings.
    korvo::test::LoadEnglishLanguageLibrary();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        // The inner block ends the life of the handler before CoUninitialize, so that it does not
        // outlive the COM library it uses.
        PlainHandler handler(4242); // no such string
        ASSERT_EQ(handler.StartServer(), S_OK);
        EXPECT_TRUE(handler.IsStarted());
        EXPECT_NE(handler.GetMalloc(), nullptr);
        EXPECT_NE(handler.GetStartTime().dwHighDateTime, 0u);
        EXPECT_TRUE(handler.GetVendorInfo().IsEmpty());
        IClassFactory* factory = nullptr;
        EXPECT_EQ(CoGetClassObject(handler.GetClassId(), CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
        ASSERT_NE(factory, nullptr);
        // A pointer that is not null, to show that CreateInstance clears the result when it fails.
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        // Any outer object will do for the refusal, so the factory itself is passed.
        EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown,
                                          reinterpret_cast<void**>(&object)),
                  CLASS_E_NOAGGREGATION);
        EXPECT_EQ(object, nullptr);
        // The object made by the factory is not a factory itself, so the query for this interface
        // fails and the new object must go away again. The count of live objects after the stop
        // confirms that.
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&object)),
                  E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
        factory->Release();
        EXPECT_EQ(handler.StopServer(), S_OK);
        EXPECT_FALSE(handler.IsStarted());
        EXPECT_EQ(handler.GetLiveServerObjectCount(), 0);
        factory = nullptr;
        // Stopping withdraws the class object, so a client can no longer find the server even
        // though the handler still exists.
        EXPECT_NE(CoGetClassObject(handler.GetClassId(), CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)),
                  S_OK);
    }
    CoUninitialize();
}

TEST(OpcEngineTest, DeadbandRuleByType)
{
    // Sets the type before the value, since the type decides which member of the union counts.
    auto make = [](VARTYPE vt, auto set) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        set(v);
        return v;
    };
    VARIANT i4a = make(VT_I4, [](VARIANT& v) { v.lVal = 10; });
    VARIANT i4b = make(VT_I4, [](VARIANT& v) { v.lVal = 12; });
    VARIANT r4a = make(VT_R4, [](VARIANT& v) { v.fltVal = 1.0f; });
    VARIANT r4b = make(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; });
    VARIANT i2a = make(VT_I2, [](VARIANT& v) { v.iVal = 3; });
    VARIANT i2b = make(VT_I2, [](VARIANT& v) { v.iVal = 5; });
    VARIANT boolA = make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; });
    VARIANT boolB = make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_FALSE; });
    VARIANT cyA = make(VT_CY, [](VARIANT& v) { v.llVal = 1; });
    VARIANT i8a = make(VT_I8, [](VARIANT& v) { v.llVal = 1; });
    VARIANT empty = make(VT_EMPTY, [](VARIANT&) {});
    VARIANT strA = make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocString(u"ab"); });
    // The same text in a second allocation, so equality has to come from the bytes and not from
    // the pointer.
    VARIANT strB = make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocString(u"ab"); });
    VARIANT strC = make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocString(u"ac"); });

    const struct
    {
        const VARIANT* a;
        const VARIANT* b;
        double deadband;
        bool equal;
        const char* what;
    } cases[] = {
        {&i4a, &i4a, 0.0, true, "I4 same"},
        {&i4a, &i4b, 0.0, false, "I4 differs"},
        {&i4a, &i4b, 2.0, true, "I4 within band"},
        {&i4a, &i4b, 1.9, false, "I4 outside band"},
        {&r4a, &r4b, 0.0, false, "R4 differs"},
        {&r4a, &r4b, 0.5, true, "R4 within band"},
        {&i2a, &i2b, 2.0, true, "I2 within band"},
        {&i4a, &r4a, 100.0, false, "types differ"},
        {&boolA, &boolB, 5.0, false, "BOOL exact even with a band"},
        {&boolA, &boolA, 5.0, true, "BOOL same"},
        {&strA, &strB, 0.0, true, "BSTR same bytes"},
        {&strA, &strC, 0.0, false, "BSTR other bytes"},
        {&strA, &strC, 10.0, false, "BSTR exact even with a band"},
        {&empty, &empty, 0.0, true, "EMPTY always"},
        {&cyA, &cyA, 0.0, false, "CY never"},
        {&i8a, &i8a, 0.0, false, "I8 never"},
        {&i8a, &i8a, 1.0, false, "I8 never with a band"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpcValuesEqual(*c.a, *c.b, c.deadband), c.equal) << c.what;
    // Only the strings own memory; the other variants need no clearing.
    for (VARIANT* v : {&strA, &strB, &strC})
        VariantClear(v);
}

TEST(OpcEngineTest, StreamsHaveTheLayoutOfTheStandard)
{
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    // Four different bytes, so that a wrong byte order shows in the comparison.
    number.lVal = 0x01020304;
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Hi");
    std::vector<OpcStreamItem> items(2);
    items[0] = OpcStreamItem{7, 0xC0, FILETIME{0x11223344, 0x55667788}, &number};
    items[1] = OpcStreamItem{8, 0x18, FILETIME{1, 2}, &text};

    // Copies the block and frees it, so each stream is built for one look. The length is that of
    // the whole block, so spare bytes at its end would fail the comparison too.
    auto bytesOf = [](HGLOBAL block) {
        const auto* data = static_cast<const BYTE*>(GlobalLock(block));
        std::vector<BYTE> bytes(data, data + GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        return bytes;
    };
    // The expected bytes are written out one by one with the lowest first, so they do not depend
    // on the code under test.
    auto u32 = [](std::vector<BYTE>& out, DWORD v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto u16 = [](std::vector<BYTE>& out, WORD v) {
        out.push_back(static_cast<BYTE>(v));
        out.push_back(static_cast<BYTE>(v >> 8));
    };

    // Data with time: 20 + 2 * 20 + 16 + (16 + 4 + 4 + 2) bytes.
    std::vector<BYTE> golden;
    // The total is 20 for the header, 40 for two item headers, 16 for the number and 26 for the
    // text: 102.
    u32(golden, 102);
    u32(golden, 2);
    u32(golden, 99); // client group
    u32(golden, 0);  // transaction
    u32(golden, 0);  // S_OK
    u32(golden, 7);
    // The values start behind all item headers, at 20 + 2 * 20 = 60. The first is a bare VARIANT
    // of 16 bytes, so the second starts at 76.
    u32(golden, 60); // value offset
    u16(golden, 0xC0);
    u16(golden, 0);
    u32(golden, 0x11223344);
    u32(golden, 0x55667788);
    u32(golden, 8);
    u32(golden, 76);
    u16(golden, 0x18);
    u16(golden, 0);
    u32(golden, 1);
    u32(golden, 2);
    u16(golden, VT_I4); // the VARIANT: type, three reserved words, the eight value bytes
    u16(golden, 0);
    u16(golden, 0);
    u16(golden, 0);
    u32(golden, 0x01020304);
    u32(golden, 0);
    u16(golden, VT_BSTR);
    u16(golden, 0);
    u16(golden, 0);
    u16(golden, 0);
    u32(golden, 0); // the pointer is not sent
    u32(golden, 0);
    // Two characters make 4 bytes. The terminator is not counted here but is sent all the same, so
    // a reader has to skip 2 bytes more than the count.
    u32(golden, 4); // byte count without the terminator
    u16(golden, 'H');
    u16(golden, 'i');
    u16(golden, 0);
    EXPECT_EQ(bytesOf(BuildOpcDataStream(99, 0, items, true)), golden);

    // Data: the item headers without their time stamps.
    std::vector<BYTE> data = bytesOf(BuildOpcDataStream(99, 5, items, false));
    ASSERT_EQ(data.size(), 20u + 2 * 12 + 16 + 26);
    std::vector<BYTE> header;
    u32(header, static_cast<DWORD>(data.size()));
    u32(header, 2);
    u32(header, 99);
    u32(header, 5);
    u32(header, 0);
    u32(header, 7);
    u32(header, 44);
    u16(header, 0xC0);
    u16(header, 0);
    u32(header, 8);
    u32(header, 60);
    u16(header, 0x18);
    u16(header, 0);
    EXPECT_EQ(std::vector<BYTE>(data.begin(), data.begin() + 44), header);
    // Only headers and offsets depend on the format; the value part is byte for byte that of the
    // stream with time stamps, where it began at 60.
    EXPECT_EQ(std::vector<BYTE>(data.begin() + 44, data.end()),
              std::vector<BYTE>(golden.begin() + 60, golden.end()));

    // Write complete: header, then client handle and result per item.
    std::vector<BYTE> write;
    // This header has only 16 bytes and starts with the item count, not with the total size as the
    // data streams do, so a reader must know the format before it reads the first field.
    u32(write, 2);
    u32(write, 99);
    u32(write, 1234);
    u32(write, 0);
    u32(write, 7);
    u32(write, 0);
    u32(write, 8);
    u32(write, static_cast<DWORD>(OPC_E_BADRIGHTS));
    EXPECT_EQ(bytesOf(BuildOpcWriteCompleteStream(99, 1234, {{7, S_OK}, {8, OPC_E_BADRIGHTS}})), write);
    VariantClear(&text);
}
