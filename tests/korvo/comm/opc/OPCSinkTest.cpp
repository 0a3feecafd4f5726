// The OPC client's 1.0a stream receivers: well-formed data and write-completion streams, and a
// table of malformed ones, each refused with its error line within the receiver's budget and
// storing nothing.
#include "tests/korvo/comm/opc/OpcClientFixture.h"

#include "korvo/comm/opc/OPCSink.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"

#include <cstring>

using namespace korvo::test;

namespace
{
// A data stream of items (client handle, VARIANT type, value bytes, string) built as a server
// writes it; tests then break it.
struct StreamItem
{
    // Counts from 1, while GetItem and Stored count from 0: handle 1 is item 0 (Level), handle 3
    // is item 2 (Name).
    DWORD handle;
    VARTYPE vt;
    // The raw 32 bits of the value. For VT_R4 it is the float's bit pattern, so 0x40200000 stands
    // for 2.5.
    LONG value = 0;
    std::u16string text;
    DWORD byteCount = 0xFFFFFFFF; // the string's own unless set
};

// Writes the lowest byte first whatever the machine's own order, so 0x12345678 becomes 78 56 34
// 12. The buffer grows with zeros when needed and never shrinks.
void Put(std::vector<BYTE>& bytes, std::size_t at, DWORD value)
{
    if (bytes.size() < at + 4)
        bytes.resize(at + 4);
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// Lays out a 20-byte group header, one 20-byte header per item, then the values. One VT_I4 item
// has its header at 20 and its value at 40, and the stream ends at 56. Header fields not set here
// stay 0.
std::vector<BYTE> DataStream(DWORD group, const std::vector<StreamItem>& items)
{
    std::vector<BYTE> bytes(20 + 20 * items.size());
    Put(bytes, 4, static_cast<DWORD>(items.size()));
    Put(bytes, 8, group);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const StreamItem& item = items[i];
        const std::size_t header = 20 + 20 * i;
        // The value goes to the present end of the stream, and its header stores that position
        // counted from the stream's start. It must be taken before the resize below.
        const std::size_t offset = bytes.size();
        Put(bytes, header, item.handle);
        Put(bytes, header + 4, static_cast<DWORD>(offset));
        bytes[header + 8] = 0xC0;
        Put(bytes, header + 12, 0x12345678);
        Put(bytes, header + 16, 0x01D00000);
        bytes.resize(offset + 16);
        // The value is a 16-byte VARIANT image: the type in bytes 0 and 1, the value from byte 8.
        // For a string that value stays as given and the text follows after the 16 bytes.
        bytes[offset] = static_cast<BYTE>(item.vt);
        bytes[offset + 1] = static_cast<BYTE>(item.vt >> 8);
        Put(bytes, offset + 8, static_cast<DWORD>(item.value));
        if (item.vt == VT_BSTR)
        {
            // A set byteCount changes only the length claimed, not the text written: "ab" always
            // takes 4 bytes, even when 3 or 4000 is announced.
            const DWORD count =
                item.byteCount != 0xFFFFFFFF ? item.byteCount : static_cast<DWORD>(item.text.size() * 2);
            Put(bytes, offset + 16, count);
            for (char16_t c : item.text)
            {
                bytes.push_back(static_cast<BYTE>(c));
                bytes.push_back(static_cast<BYTE>(c >> 8));
            }
            // The terminating zero character is not part of the byte count.
            bytes.push_back(0);
            bytes.push_back(0);
        }
    }
    // Written last, because the total is known only after all strings are appended.
    Put(bytes, 0, static_cast<DWORD>(bytes.size()));
    return bytes;
}

// Drives the receivers directly from the test, with no server and without starting the client.
class OPCSinkTest : public OpcClientFixture
{
protected:
    void SetUp() override
    {
        OpcClientFixture::SetUp();
        MakeClient(false);
        // A receiver ignores streams until it is armed; the number is how many error lines it may
        // still write.
        m_client->GetDataSink()->Arm(m_sinkBudget);
        m_client->GetWriteSink()->Arm(m_sinkBudget);
    }
    // Plays the server's part in one call. The block belongs to this method and is freed right
    // after OnDataChange, so a receiver has to copy whatever it wants to keep.
    void Deliver(COPCSink* sink, const std::vector<BYTE>& bytes,
                 const char* format = OPC_STREAM_FORMAT_DATATIME, DWORD tymed = TYMED_HGLOBAL)
    {
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        FORMATETC etc{static_cast<CLIPFORMAT>(RegisterClipboardFormat(format)), nullptr, DVASPECT_CONTENT, -1,
                      tymed};
        // The medium names the type under test, but the block is global memory in every case. That
        // is why it is freed with GlobalFree and not according to tymed.
        STGMEDIUM medium{};
        medium.tymed = tymed;
        medium.hGlobal = block;
        sink->OnDataChange(&etc, &medium);
        GlobalFree(block);
    }
    // Looks at the item in the group, not at the variable, so no run cycle is needed first. The
    // flag is read under the group's lock.
    bool Stored(int index)
    {
        m_group->Lock();
        const bool stored = (m_group->GetItem(index)->m_flags & COpcItem::kHasValue) != 0;
        m_group->Unlock();
        return stored;
    }
};
} // namespace

// First a data stream with a long, a float and a string, then a write completion for two items of
// which only Level waits for one.
TEST_F(OPCSinkTest, WellFormedStreamsStoreValuesAndCompleteWrites)
{
    Deliver(m_client->GetDataSink(),
            DataStream(1, {{1, VT_I4, 42}, {2, VT_R4, 0x40200000}, {3, VT_BSTR, 0, u"Tank"}}));
    EXPECT_EQ(m_log.Count(), 0) << m_log.Text();
    // The stream only fills the group's items; the variables get their values in the run cycle.
    Cycle();
    EXPECT_EQ(m_level->GetLong(), 42);
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 2.5f);
    EXPECT_STREQ(m_name->GetValueText(), "Tank");
    EXPECT_EQ(m_level->GetStoredQuality(), 0xC0);

    // A completion for an item without a pending write changes nothing; one with it confirms.
    m_group->Lock();
    COpcItem* level = m_group->GetItem(0);
    level->m_flags |= COpcItem::kWritePending;
    // Frees what the variant may hold before its type is overwritten.
    VariantClear(&level->m_writeValue);
    level->m_writeValue.vt = VT_I4;
    level->m_writeValue.lVal = 77;
    level->m_writeTime = 1700000500;
    m_group->Unlock();
    // A 16-byte header (item count, group handle, transaction, status) followed by 8 bytes per
    // item (handle, result). It carries no values, so the 77 and the time checked below can only
    // come from the item's stored write.
    std::vector<BYTE> completion(16 + 16);
    Put(completion, 0, 2);
    Put(completion, 4, 1);
    Put(completion, 8, 9);
    Put(completion, 16, 1);
    Put(completion, 20, S_OK);
    Put(completion, 24, 2);
    Put(completion, 28, S_OK);
    Deliver(m_client->GetWriteSink(), completion, OPC_STREAM_FORMAT_WRITECOMPLETE);
    Cycle();
    EXPECT_EQ(m_level->GetLong(), 77);
    EXPECT_EQ(m_level->GetLastChange(), 1700000500);
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 2.5f);
    EXPECT_EQ(m_log.Count(), 0) << m_log.Text();
}

// A fault in the format, medium or header refuses the whole stream, while a bad item costs only
// itself: the good item beside it is stored whether it comes before or after.
TEST_F(OPCSinkTest, MalformedStreamsAreRefusedWithTheirErrorLine)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        const char* format;
        DWORD tymed;
        const char* line;
        int storedItem; // an item that still gets its value, or -1
    };
    // Shorter than the 20 bytes of the group header.
    std::vector<BYTE> shortHeader(12, 0);
    std::vector<BYTE> manyItems = DataStream(1, {{1, VT_I4, 5}});
    // Claims far more items than follow. The first is real and is stored; the second header would
    // span bytes 40 to 60 of a 56-byte block. The single expected line shows that reading stops
    // there.
    Put(manyItems, 4, 0x10000000);
    std::vector<BYTE> offsetBeyond = DataStream(1, {{1, VT_I4, 5}});
    // Byte 24 is the value offset in the first item header. Adding the 16 bytes of a value to
    // 0x7FFFFFF0 gives 0x80000000, just past the signed 32-bit range.
    Put(offsetBeyond, 24, 0x7FFFFFF0);
    // The group has handle 1 and its items 1 to 3, so the handles 0, 2 and 4 used here lie
    // directly outside the valid ranges.
    const std::vector<Case> cases = {
        {"data without time stamps", DataStream(1, {{1, VT_I4, 5}}), OPC_STREAM_FORMAT_DATA, TYMED_HGLOBAL,
         "SinkDataTime: - ClipBoard Format Mismatch", -1},
        {"another format", DataStream(1, {{1, VT_I4, 5}}), "Something else", TYMED_HGLOBAL,
         "SinkDataTime: - Wrong ClipBoard Format", -1},
        {"not global memory", DataStream(1, {{1, VT_I4, 5}}), OPC_STREAM_FORMAT_DATATIME, TYMED_ISTREAM,
         "SinkDataTime: - Non Global Mem", -1},
        {"short header", shortHeader, OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL,
         "SinkDataTime: - Can't read stream", -1},
        {"group handle 0", DataStream(0, {{1, VT_I4, 5}}), OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL,
         "SinkDataTime: - Wrong Group ID = 0", -1},
        {"group handle too large", DataStream(2, {{1, VT_I4, 5}}), OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL,
         "SinkDataTime: - Wrong Group ID = 2", -1},
        {"item handle 0", DataStream(1, {{0, VT_I4, 5}, {2, VT_I4, 6}}), OPC_STREAM_FORMAT_DATATIME,
         TYMED_HGLOBAL, "SinkDataTime: - Wrong Item ID = 0", 1},
        {"item handle too large", DataStream(1, {{4, VT_I4, 5}, {2, VT_I4, 6}}), OPC_STREAM_FORMAT_DATATIME,
         TYMED_HGLOBAL, "SinkDataTime: - Wrong Item ID = 4", 1},
        {"array value", DataStream(1, {{1, VT_ARRAY | VT_I4, 5}, {2, VT_I4, 6}}), OPC_STREAM_FORMAT_DATATIME,
         TYMED_HGLOBAL, "SinkDataTime: - Can't read Item", 1},
        {"type streams do not carry", DataStream(1, {{1, VT_UNKNOWN, 5}, {2, VT_I4, 6}}),
         OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL, "SinkDataTime: - Can't read Item", 1},
        {"string past the block", DataStream(1, {{2, VT_I4, 6}, {3, VT_BSTR, 0, u"ab", 4000}}),
         OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL, "SinkDataTime: - Can't read Item", 1},
        {"odd string byte count", DataStream(1, {{3, VT_BSTR, 0, u"ab", 3}, {2, VT_I4, 6}}),
         OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL, "SinkDataTime: - Can't read Item", 1},
        {"value offset past the block", offsetBeyond, OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL,
         "SinkDataTime: - Can't read Item", -1},
        {"more items than the block holds", manyItems, OPC_STREAM_FORMAT_DATATIME, TYMED_HGLOBAL,
         "SinkDataTime: - Can't read Item", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Renewed for each case; the table is longer than one budget, and the later cases would
        // otherwise log nothing.
        m_client->GetDataSink()->Arm(5);
        m_group->Lock();
        // Clears what an earlier case stored, so that Stored answers for this case alone.
        for (int i = 0; i < m_group->GetItemCount(); ++i)
            m_group->GetItem(i)->m_flags &= static_cast<WORD>(~COpcItem::kHasValue);
        m_group->Unlock();
        Deliver(m_client->GetDataSink(), c.bytes, c.format, c.tymed);
        // The whole text is compared, so a second error line fails the case too.
        EXPECT_EQ(log.Text(), std::string(c.line) + "\n");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Stored(i), i == c.storedItem) << i;
    }
}

// Four refused streams against a budget of two give two lines, and the budget stops at 0.
TEST_F(OPCSinkTest, ErrorLinesKeepTheirBudgetAndCompletionsNeedATransaction)
{
    m_client->GetDataSink()->Arm(2);
    for (int i = 0; i < 4; ++i)
        Deliver(m_client->GetDataSink(), DataStream(0, {{1, VT_I4, 5}}));
    EXPECT_EQ(m_log.Count(), 2);
    EXPECT_EQ(m_client->GetDataSink()->GetBudget(), 0);

    // Well formed except for transaction 0, so the refusal can only be due to that.
    std::vector<BYTE> completion(16 + 8);
    Put(completion, 0, 1);
    Put(completion, 4, 1);
    Put(completion, 8, 0);
    Put(completion, 16, 1);
    // The write receiver has its own budget from SetUp and can still log although the data
    // receiver's is used up.
    Deliver(m_client->GetWriteSink(), completion, OPC_STREAM_FORMAT_WRITECOMPLETE);
    EXPECT_NE(m_log.Text().find("SinkWrite: - Wrong Transaction ID"), std::string::npos);

    // Disarmed receivers take nothing.
    m_client->GetDataSink()->Disarm();
    Deliver(m_client->GetDataSink(), DataStream(1, {{1, VT_I4, 5}}));
    // Meaningful because the streams delivered before were all refused, so item 0 has had no value
    // in this test.
    EXPECT_FALSE(Stored(0));
}
