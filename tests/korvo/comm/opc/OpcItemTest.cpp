// The run cycle's transfer between an OPC client's items and their variables: values in each
// variable type, booleans by the data block's bit, conversions that fail, time stamps the
// converter cannot take, and the write rules (dropped, held, converted, one batch at a time).
#include "tests/korvo/comm/opc/OpcClientFixture.h"

#include "korvo/util/TimeZoneConverter.h"

#include "platform/com/Bstr.h"

using namespace korvo::test;

namespace
{
// Checks the transfer in both directions without a server call: a test puts an item into a state
// by hand, runs one cycle and looks at the variable or the write batch. Towards the variable, a
// value goes through StoreData into the item and the cycle copies it on with quality and time.
// Towards the server, a write to the variable becomes a request flag on item and group, and the
// cycle turns it into the group's batch. Items 0, 1 and 2 belong to the variables m_level, m_flow
// and m_name. Item and group state is changed under the group's lock, which must be released
// before the cycle runs.
class OpcItemTest : public OpcClientFixture
{
protected:
    void SetUp() override
    {
        OpcClientFixture::SetUp();
        MakeClient(false);
    }
    COpcItem* Item(int index) { return m_group->GetItem(index); }
    // The item as the server gave it a value.
    void Give(COpcItem* item, const VARIANT& value, WORD quality = 0xC0,
              FILETIME time = CTimeZoneConverter().TimeToFileTime(1700000200))
    {
        m_group->Lock();
        // No server added the item in these tests, so the flags that would follow from that are
        // set here.
        item->m_flags |= COpcItem::kAdded | COpcItem::kActive;
        BOOL skipped = FALSE;
        item->StoreData(quality, time, value, skipped);
        // Set under the same lock as the value, so whoever takes the lock next sees both or
        // neither.
        m_group->m_flags |= COpcGroup::kNewData;
        m_group->Unlock();
    }
    static FILETIME Stamp(LONGLONG seconds = 1700000200)
    {
        return CTimeZoneConverter().TimeToFileTime(seconds);
    }
    bool BatchHolds(COpcItem* item)
    {
        m_group->Lock();
        // True only for a batch of exactly this one item. No batch, or one with further items,
        // gives false.
        const bool holds = m_group->m_writeBatch && m_group->m_writeBatch->size() == 1 &&
                           (*m_group->m_writeBatch)[0] == item;
        m_group->Unlock();
        return holds;
    }
};

VARIANT Bool(bool value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, which is why the cases below expect two different numbers for
    // true.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
} // namespace

TEST_F(OpcItemTest, ValuesReachTheVariablesByTheirType)
{
    struct Case
    {
        const char* what;
        BYTE blockFlags;
        VARIANT value;
        LONG expected;
        WORD quality;
    };
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"abc");
    VARIANT real;
    VariantInit(&real);
    real.vt = VT_R8;
    real.dblVal = 41.5;
    // With the block's bit set, true arrives as 1; without it, as -1. Text that is no number gives
    // 0 with quality 0, yet its time stamp still reaches the variable. The array copies only the
    // BSTR pointer, so the text is cleared once, after the loop.
    const Case cases[] = {
        {"true, block bit set", CDbs::kConvert_VT_BOOL, Bool(true), 1, 0xC0},
        {"true, block bit clear", 0, Bool(true), -1, 0xC0},
        {"false", CDbs::kConvert_VT_BOOL, Bool(false), 0, 0xC0},
        {"text that is no number", 0, text, 0, 0},
        {"real rounds half to even", 0, real, 42, 0xC0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_project.m_block->BlockFlags = c.blockFlags;
        Give(Item(0), c.value);
        Cycle();
        EXPECT_EQ(m_level->GetLong(), c.expected);
        EXPECT_EQ(m_level->GetStoredQuality(), c.quality);
        EXPECT_EQ(m_level->GetLastChange(), 1700000200);
    }
    VariantClear(&text);

    // Only the low byte of the server's quality reaches the variable.
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 3;
    Give(Item(1), number, 0x1D8);
    Cycle();
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 3.0f);
    EXPECT_EQ(m_flow->GetStoredQuality(), 0xD8);
}

TEST_F(OpcItemTest, TimeStampsOutsideTheConvertersRangeGiveNoTime)
{
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 5;
    // 2100-01-01 in 100-ns units since 1601.
    const ULONGLONG ticks = (4102444800ULL + 11644473600ULL) * 10000000ULL;
    // 4102444800 is the date in seconds since 1970, and 11644473600 the seconds from 1601 to 1970.
    // The cast keeps the low 32 bits and the shift supplies the high ones.
    FILETIME late{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    Give(Item(0), number, 0xC0, late);
    Cycle();
    EXPECT_EQ(m_level->GetLong(), 5);
    // Only the time is lost and shows as -1; the value 5 still arrives.
    EXPECT_EQ(m_level->GetLastChange(), -1);
}

TEST_F(OpcItemTest, ItemsWithoutValueShowWhyAndTheItemIdIsTheOpcNameOrTheName)
{
    m_flow->SetText(kDDEItemName, "Plant.Flow");
    // An empty OPC name counts as none, so item 2 falls back to the variable's own name.
    m_name->SetText(kDDEItemName, "");
    EXPECT_EQ(CString(Item(0)->GetItemId()), "Level");
    EXPECT_EQ(CString(Item(1)->GetItemId()), "Plant.Flow");
    EXPECT_EQ(CString(Item(2)->GetItemId()), "Name");

    struct Case
    {
        const char* what;
        bool commGood;
        bool added;
        WORD quality;
    };
    // The first case is marked as added and still shows 0x318, so failed communication goes before
    // the item's own state. Only with communication good does the added flag decide between 0x308
    // and 0x300.
    for (const Case& c :
         {Case{"communication failed", false, true, 0x318}, Case{"not on the server", true, false, 0x308},
          Case{"added, no value yet", true, true, 0x300}})
    {
        SCOPED_TRACE(c.what);
        if (c.commGood)
            m_client->SetFlags(COpcClient::kCommGood);
        else
            m_client->ClearFlags(COpcClient::kCommGood);
        m_group->Lock();
        // Assigned rather than or-ed, which also clears kHasValue, so no value from an earlier
        // state can hide the reason.
        Item(0)->m_flags = static_cast<WORD>(COpcItem::kChanged | COpcItem::kCalendarTime |
                                             (c.added ? COpcItem::kAdded : 0));
        Item(0)->m_calendarTime = 1700000300;
        m_group->m_flags |= COpcGroup::kNewData;
        m_group->Unlock();
        Cycle();
        EXPECT_EQ(m_level->GetStoredQuality(), c.quality);
        EXPECT_EQ(m_level->GetLastChange(), 1700000300);
    }
}

TEST_F(OpcItemTest, WritesAreDroppedHeldConvertedAndBatchedOneAtATime)
{
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 1;

    // Not writeable: dropped, the variable keeps what the program set.
    Give(Item(0), number);
    m_group->Lock();
    Item(0)->m_flags |= COpcItem::kNotWriteable;
    m_group->Unlock();
    Cycle();
    EXPECT_TRUE(m_level->IsReadOnly());
    // Plants a request on item and group directly and leaves the item not writeable when the cycle
    // runs.
    m_group->Lock();
    Item(0)->m_flags &= static_cast<WORD>(~COpcItem::kNotWriteable);
    Item(0)->m_flags |= COpcItem::kWriteRequested;
    m_group->m_flags |= COpcGroup::kWriteRequested;
    Item(0)->m_flags |= COpcItem::kNotWriteable;
    m_group->Unlock();
    Cycle();
    EXPECT_FALSE(BatchHolds(Item(0)));
    // Dropped means that the request is gone from item and group, so later cycles do not try it
    // again.
    EXPECT_EQ(Item(0)->m_flags & COpcItem::kWriteRequested, 0);
    EXPECT_EQ(m_group->m_flags & COpcGroup::kWriteRequested, 0);

    // Before the first value: held until it comes.
    m_flow->WriteFloat(2.5f);
    // Added but without a value: the state in which a request must wait.
    m_group->Lock();
    Item(1)->m_flags |= COpcItem::kAdded;
    m_group->Unlock();
    m_flow->WriteFloat(2.5f);
    Cycle();
    EXPECT_FALSE(BatchHolds(Item(1)));
    EXPECT_NE(Item(1)->m_flags & COpcItem::kWriteRequested, 0);
    // The server's 1 arrives while 2.5 is waiting. It releases the held write but does not replace
    // the variable's value, as the checks below show.
    Give(Item(1), number);
    Cycle();
    ASSERT_TRUE(BatchHolds(Item(1)));
    // Converted to the item's canonical type (VT_EMPTY: as the variable holds it).
    EXPECT_EQ(Item(1)->m_writeValue.vt, VT_R4);
    EXPECT_FLOAT_EQ(Item(1)->m_writeValue.fltVal, 2.5f);
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 2.5f);

    // A batch in flight holds the next request back until it is handed back.
    m_group->Lock();
    Item(0)->m_flags &= static_cast<WORD>(~COpcItem::kNotWriteable);
    Item(0)->m_canonicalType = VT_BSTR;
    m_group->Unlock();
    m_level->WriteLong(17);
    Cycle();
    // The batch with item 1 is still there, so the request for item 0 stays flagged.
    EXPECT_NE(Item(0)->m_flags & COpcItem::kWriteRequested, 0);
    m_group->Lock();
    // The test plays the sender's part here. A null pointer tells the cycle that the next batch
    // may be built.
    delete m_group->m_writeBatch;
    m_group->m_writeBatch = nullptr;
    m_group->Unlock();
    Cycle();
    ASSERT_TRUE(BatchHolds(Item(0)));
    // The variable holds a long, and the canonical type set above turns 17 into the text "17".
    EXPECT_EQ(Item(0)->m_writeValue.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(Item(0)->m_writeValue.bstrVal), u"17");
    EXPECT_EQ(Item(0)->m_writeTime, m_level->GetLastChange());
}

TEST_F(OpcItemTest, AWriteThatCannotBeConvertedTakesTheServersValueAgain)
{
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"7");
    Give(Item(2), text);
    Cycle();
    EXPECT_STREQ(m_name->GetValueText(), "7");
    m_group->Lock();
    // Changed only after "7" has arrived as text, so the failure comes from the write and not from
    // the server's value.
    Item(2)->m_canonicalType = VT_I4;
    m_group->Unlock();
    m_name->WriteText("seven");
    Cycle();
    EXPECT_FALSE(BatchHolds(Item(2)));
    // The variable goes back to the last value from the server instead of keeping "seven", which
    // the server did not get. The log entry carries DISP_E_TYPEMISMATCH.
    EXPECT_STREQ(m_name->GetValueText(), "7");
    EXPECT_NE(m_log.Text().find("Write VariantChangeType: Name: 0x80020005"), std::string::npos);
    VariantClear(&text);
}

TEST_F(OpcItemTest, LostItemsExpireByTheDataBlockAndRequestTheirPendingWriteAgain)
{
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 4;
    Give(Item(0), number);
    Cycle();
    m_project.m_block->ExpireTime = 30;
    m_project.m_block->SetNewestChangeTime(1700000400);
    m_group->Lock();
    // Stands for a write that was sent but not yet confirmed. Invalidate must turn it back into a
    // request on item and group, or the write would be lost with the item.
    Item(0)->m_flags |= COpcItem::kWritePending;
    Item(0)->Invalidate();
    // Copied under the lock, before the cycle can change the flags again.
    const WORD flags = Item(0)->m_flags;
    m_group->Unlock();
    EXPECT_EQ(flags & (COpcItem::kHasValue | COpcItem::kAdded | COpcItem::kWritePending), 0);
    EXPECT_NE(flags & COpcItem::kWriteRequested, 0);
    EXPECT_NE(m_group->m_flags & COpcGroup::kWriteRequested, 0);
    Cycle();
    EXPECT_EQ(m_level->GetStoredQuality(), 0x308);
    // Newest change time of the block plus its expiry: 1700000400 + 30 = 1700000430.
    EXPECT_EQ(m_level->GetLastChange(), 1700000430);

    // Never expiring: the value stays.
    m_project.m_block->ExpireTime = CDbs::kExpireNever;
    // Gives the item its value and added flag again, which the first Invalidate had taken away.
    Give(Item(0), number);
    m_group->Lock();
    Item(0)->Invalidate();
    EXPECT_NE(Item(0)->m_flags & COpcItem::kHasValue, 0);
    m_group->Unlock();
}
