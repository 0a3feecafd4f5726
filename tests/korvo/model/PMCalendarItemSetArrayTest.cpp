// The schedules: the item record and the schedule stream (golden bytes), filing items into
// sets and lists by variable and window, stream versions, the file header, and damaged
// streams.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/util/MyDocException.h"

#include "platform/base/MemFile.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
// Appends the bit pattern of a double as two 32-bit halves, the low one first: 1.5 is
// 0x3FF8000000000000 and goes out as 0 and then 0x3FF80000. Returning the buffer lets calls be
// nested and chained.
ArchiveBytes& F64(ArchiveBytes& bytes, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return bytes.U32(bits & 0xFFFFFFFFu).U32(bits >> 32);
}

// A cleared rule that may be unset.
ArchiveBytes& UnsetRule(ArchiveBytes& bytes)
{
    // Every rule in the stream takes eight 32-bit numbers; the fourth to sixth are hour, minute
    // and second, with -1 for a part that is not set.
    return bytes.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(0).I32(0);
}

// The record of a default item (one valid value 0.0, period of one second, no window).
ArchiveBytes& DefaultItemRecord(ArchiveBytes& bytes)
{
    // The record opens with the enable flag, type, hardness and length of the begin. After one
    // more number come the current value, the repeat count, and the values and their validity,
    // each of these two arrays with its own count in front.
    bytes.I32(0).I32(0).I32(4).U32(1).I32(1);
    F64(bytes, 0.0).I32(-1).Count(1);
    F64(bytes, 0.0).Count(1).U8(1);
    // The item's own begin rule, here one second.
    bytes.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(1).I32(0).I32(0);
    // The three rules of the window, the repetition last. Nested calls simply write one after the
    // other.
    UnsetRule(UnsetRule(UnsetRule(bytes)));
    // The start flag closes the record.
    return bytes.I32(0);
}

// Gives the stream of the schedules as bytes. The mask selects items by hardness: 7 covers 1, 2
// and 4, while 6 drops those of hardness 1.
Bytes Store(CPMCalendarItemSetArray& root, int mask = 7)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        root.SerializeItems(ar, mask);
        // Closed before the file's data is read, so that nothing is still held in the archive's
        // buffer.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Reads a stream into the schedules and checks that it is used up to the last byte. When
// SerializeItems throws, the exception passes to the caller and that check is not reached.
void Load(CPMCalendarItemSetArray& root, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the position at the end, where loading would find no data.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    // Mask 6 does not filter on loading: the VALVE item of hardness 1 in the test with two
    // variables still comes back.
    root.SerializeItems(ar, 6);
    BYTE extra;
    EXPECT_EQ(ar.Read(&extra, 1), 0u) << "bytes left unread";
}

// An item of the variable with a window repeating every `repeatSeconds` (0: no repetition).
CPMCalendarItem* NewItem(CPMCalendarItemSetArray& root, const char* variable, LONG type, LONG repeatSeconds,
                         LONG begin = 10, LONG hardness = 4)
{
    // The caller passes the item on to AddItem of the same schedules, since its name entry belongs
    // to the table of this root.
    auto* item = new CPMCalendarItem;
    item->m_pName = root.m_names.AddName(variable);
    item->m_nType = type;
    item->m_nHardness = hardness;
    // Needs the type set above and must precede Normalize: the type decides whether a begin of 0
    // is allowed, as VALVE's once item has it.
    item->SetBeginFlagsFromType();
    item->m_nSecond = begin;
    item->Normalize();
    if (repeatSeconds > 0)
    {
        // Normalize spreads the seconds over the parts and sets the length: 3600 becomes hour 1,
        // minute 0, second 0 with a length of 3600. Without this block the repetition stays unset.
        item->m_window.m_repeat.m_nSecond = repeatSeconds;
        item->m_window.m_repeat.Normalize();
    }
    return item;
}
} // namespace

TEST(PMCalendarItemSetArrayTest, ANewItemAndItsRecord)
{
    CPMCalendarItem item;
    EXPECT_EQ(item.m_bEnable, 0);
    EXPECT_EQ(item.m_bStart, 0);
    EXPECT_EQ(item.m_nType, 0);
    EXPECT_EQ(item.m_nHardness, 4);
    EXPECT_EQ(item.m_pName, nullptr);
    ASSERT_EQ(item.m_values.size(), 1u);
    EXPECT_EQ(item.m_valid[0], 1);
    EXPECT_EQ(item.m_nIndex, -1);
    EXPECT_EQ(item.m_nValueCount, 1);
    EXPECT_EQ(item.m_nRepeatCount, -1);
    EXPECT_EQ(item.m_nLength, 1u);
    EXPECT_TRUE(item.m_window.m_begin.m_bUnset);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The item has no name entry here and needs none: the variable's name is not part of the
        // record, the schedules write it in front.
        item.Serialize(ar, CPMCalendarItemSetArray::kStreamVersion);
        ar.Close();
    }
    ArchiveBytes expected;
    EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetLength()), DefaultItemRecord(expected).Get());
}

TEST(PMCalendarItemSetArrayTest, EmptySchedulesStoreTheVersionAndTwoZeroCounts)
{
    CPMCalendarItemSetArray root;
    const Bytes empty = ArchiveBytes().I32(1).I32(0).I32(0).Get();
    EXPECT_EQ(Store(root), empty);
    CPMCalendarItemSetArray back;
    Load(back, empty);
    EXPECT_EQ(back.GetNodeCount(), 0);
    EXPECT_EQ(back.m_names.GetSize(), 0);
}

TEST(PMCalendarItemSetArrayTest, AStreamWithTwoVariables)
{
    CPMCalendarItemSetArray root;
    // No item refers to this name, which shows that the table is stored whole and not gathered
    // from the items.
    CPMName* unused = root.m_names.AddName("UNUSED");
    unused->m_strComment = "not scheduled";
    unused->m_bWholeNumber = 1;
    CPMCalendarItem* item = NewItem(root, "PUMP", CPMCalendarItem::kPeriodic, 0);
    item->m_bEnable = 1;
    item->m_bStart = 1;
    item->m_nRepeatCount = 2;
    item->m_values = {1.5, 0.0, -3.0};
    item->m_valid = {1, 0, 1};
    item->m_nValueCount = 3;
    item->m_dValue = 1.5;
    root.AddItem(item);
    root.AddItem(NewItem(root, "VALVE", CPMCalendarItem::kOnce, 3600, 0, 1));

    ArchiveBytes expected;
    // Version 1, then three names, each with its comment and whole-number flag. The 2 that ends
    // the next line is the number of items.
    expected.I32(1).I32(3).Str("UNUSED").Str("not scheduled").I32(1).Str("PUMP").Str("").I32(0);
    expected.Str("VALVE").Str("").I32(0).I32(2);
    expected.Str("PUMP").I32(1).I32(0).I32(4).U32(10).I32(1);
    F64(expected, 1.5).I32(2).Count(3);
    F64(F64(F64(expected, 1.5), 0.0), -3.0).Count(3).U8(1).U8(0).U8(1);
    expected.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(10).I32(0).I32(0);
    UnsetRule(UnsetRule(UnsetRule(expected))).I32(1);
    expected.Str("VALVE").I32(0).I32(1).I32(1).U32(0).I32(1);
    F64(expected, 0.0).I32(-1).Count(1);
    F64(expected, 0.0).Count(1).U8(1);
    expected.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(0).I32(0).I32(0);
    // Two unset rules, then the repetition of 3600 seconds as hour 1, minute 0, second 0. The last
    // 0 is VALVE's start flag.
    UnsetRule(UnsetRule(expected)).I32(-1).I32(-1).I32(-1).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0);
    EXPECT_EQ(Store(root), expected.Get());

    CPMCalendarItemSetArray back;
    Load(back, expected.Get());
    ASSERT_EQ(back.m_names.GetSize(), 3);
    EXPECT_EQ(back.m_names.GetAt(0)->m_strComment, "not scheduled");
    EXPECT_EQ(back.m_names.GetAt(0)->m_bWholeNumber, 1);
    EXPECT_EQ(back.m_names.GetAt(0)->m_pVariable, nullptr);
    ASSERT_EQ(back.GetNodeCount(), 2);
    auto* pump = static_cast<CPMCalendarItem*>(back.GetNode(0));
    ASSERT_TRUE(pump->IsItem());
    EXPECT_EQ(pump->m_pName, back.m_names.Find("PUMP"));
    EXPECT_EQ(pump->m_pParent, &back);
    EXPECT_EQ(pump->m_bStart, 1);
    EXPECT_EQ(pump->m_nRepeatCount, 2);
    EXPECT_EQ(pump->m_values, (std::vector<double>{1.5, 0.0, -3.0}));
    EXPECT_EQ(pump->m_valid, (std::vector<BYTE>{1, 0, 1}));
    // The number of values is not a field of the record; it follows from the length of the array
    // that was read.
    EXPECT_EQ(pump->m_nValueCount, 3);
    EXPECT_EQ(pump->m_nIndex, -1);
    EXPECT_EQ(pump->m_nLength, 10u);
    auto* valve = static_cast<CPMCalendarItem*>(back.GetNode(1));
    EXPECT_EQ(valve->m_nType, 1);
    EXPECT_EQ(valve->m_nLength, 0u); // a once item may begin at once
    EXPECT_EQ(valve->m_window.m_repeat.m_nLength, 3600u);
    EXPECT_FALSE(valve->m_window.m_repeat.m_bUnset);

    // Mask 6 leaves out the item of hardness 1, not its name.
    CPMCalendarItemSetArray hard;
    Load(hard, Store(back, 6));
    EXPECT_EQ(hard.m_names.GetSize(), 3);
    ASSERT_EQ(hard.GetNodeCount(), 1);
    EXPECT_EQ(hard.GetNode(0)->m_pName->m_strName, "PUMP");
}

TEST(PMCalendarItemSetArrayTest, ItemsAreFiledBySharedWindows)
{
    CPMCalendarItemSetArray root;
    CPMCalendarItem* first = root.AddItem(NewItem(root, "T", CPMCalendarItem::kPeriodic, 60));
    EXPECT_EQ(root.GetNode(0), first);
    // The same window: a set of two.
    root.AddItem(NewItem(root, "T", CPMCalendarItem::kOnce, 60, 5));
    ASSERT_EQ(root.GetNodeCount(), 1);
    // Kind 1 is a set and kind 2 a list; the casts in this test rely on these checks.
    ASSERT_EQ(root.GetNode(0)->GetNodeKind(), 1);
    auto* set = static_cast<CPMCalendarItemSet*>(root.GetNode(0));
    EXPECT_EQ(set->m_items.size(), 2u);
    EXPECT_EQ(set->m_periodic.size(), 1u);
    // Periodic items are kept in a sequence, once items in a map keyed by their begin in seconds,
    // here 5.
    EXPECT_EQ(set->m_once.count(5), 1u);
    EXPECT_EQ(first->m_pParent, set);
    // Another window: the set goes into a list with a lone item.
    CPMCalendarItem* other = root.AddItem(NewItem(root, "T", CPMCalendarItem::kPeriodic, 120));
    ASSERT_EQ(root.GetNode(0)->GetNodeKind(), 2);
    auto* list = static_cast<CPMCalendarItemPMaker*>(root.GetNode(0));
    ASSERT_EQ(list->m_children.size(), 2u);
    // The list takes over the existing set itself, so pointers to the set and its items stay
    // valid.
    EXPECT_EQ(list->m_children[0], set);
    EXPECT_EQ(set->m_pParent, list);
    EXPECT_EQ(list->m_children[1], other);
    // The lone item's window again: it becomes a set of two, the list keeps two children.
    root.AddItem(NewItem(root, "T", CPMCalendarItem::kPeriodic, 120, 30));
    // The new item begins at 30 and the lone one at 10, but only the window decides where an item
    // is filed.
    ASSERT_EQ(list->m_children.size(), 2u);
    EXPECT_EQ(list->m_children[1]->GetNodeKind(), 1);
    EXPECT_EQ(other->m_pParent, list->m_children[1]);
    // Another variable: a node of its own; two lone items of different windows make a list.
    root.AddItem(NewItem(root, "U", CPMCalendarItem::kPeriodic, 0));
    root.AddItem(NewItem(root, "U", CPMCalendarItem::kPeriodic, 60));
    ASSERT_EQ(root.GetNodeCount(), 2);
    EXPECT_EQ(root.GetNode(1)->GetNodeKind(), 2);

    // Reading the stream back gives the same shape and order.
    CPMCalendarItemSetArray back;
    Load(back, Store(root));
    ASSERT_EQ(back.GetNodeCount(), 2);
    ASSERT_EQ(back.GetNode(0)->GetNodeKind(), 2);
    auto* backList = static_cast<CPMCalendarItemPMaker*>(back.GetNode(0));
    ASSERT_EQ(backList->m_children.size(), 2u);
    EXPECT_EQ(static_cast<CPMCalendarItemSet*>(backList->m_children[0])->m_items.size(), 2u);
    EXPECT_EQ(static_cast<CPMCalendarItemSet*>(backList->m_children[1])->m_items.size(), 2u);
    // Equal bytes after a round trip also cover the order of items, which the counts above would
    // not show.
    EXPECT_EQ(Store(back), Store(root));
}

TEST(PMCalendarItemSetArrayTest, OnceItemsOfOneBeginKeepTheLaterInTheMap)
{
    CPMCalendarItemSetArray root;
    root.AddItem(NewItem(root, "T", CPMCalendarItem::kOnce, 60, 5));
    CPMCalendarItem* second = root.AddItem(NewItem(root, "T", CPMCalendarItem::kOnce, 60, 5));
    auto* set = static_cast<CPMCalendarItemSet*>(root.GetNode(0));
    // Both items stay in the set; only the map entry for second 5 passes to the one added later.
    EXPECT_EQ(set->m_items.size(), 2u);
    ASSERT_EQ(set->m_once.size(), 1u);
    EXPECT_EQ(set->m_once[5], second);

    // A new begin moves the item's entry to its new key.
    CPMCalDatePeriod rule(CPMCalDate::kZeroAllowed);
    rule.m_nSecond = 40;
    rule.Normalize();
    second->CopyBeginFrom(rule);
    // The size goes from one to two: the moved item gets key 40, and the earlier item, displaced
    // until now, has an entry again. The size is checked before the lookups, because indexing a
    // map adds a missing key and would change the count.
    EXPECT_EQ(set->m_once.size(), 2u);
    EXPECT_EQ(set->m_once[40], second);
    EXPECT_NE(set->m_once[5], second);
}

TEST(PMCalendarItemSetArrayTest, StreamVersionZeroHasNoStartFlagAndNamesJoinTheTable)
{
    // Version 0, a table with a name twice, an item of a variable the table lacks.
    ArchiveBytes bytes;
    // The second A must not replace the first, whose comment is checked below. B is missing from
    // the table and has to be added when its item is read.
    bytes.I32(0).I32(2).Str("A").Str("first").I32(0).Str("A").Str("second").I32(1).I32(1).Str("B");
    bytes.I32(1).I32(0).I32(4).U32(0).I32(1);
    F64(bytes, 2.0).I32(-1).Count(1);
    F64(bytes, 2.0).Count(1).U8(1);
    bytes.I32(-1).I32(-1).I32(-1).I32(1).I32(0).I32(0).I32(0).I32(0);
    // The record ends here, as version 0 has no start flag. Load would report a reader that left
    // bytes over, and one that expected the flag would run out of data.
    UnsetRule(UnsetRule(UnsetRule(bytes)));
    CPMCalendarItemSetArray root;
    Load(root, bytes.Get());
    ASSERT_EQ(root.m_names.GetSize(), 2);
    EXPECT_EQ(root.m_names.GetAt(0)->m_strComment, "first");
    EXPECT_EQ(root.m_names.GetAt(1)->m_strName, "B");
    ASSERT_EQ(root.GetNodeCount(), 1);
    auto* item = static_cast<CPMCalendarItem*>(root.GetNode(0));
    EXPECT_EQ(item->m_bStart, 0);
    EXPECT_EQ(item->m_bEnable, 1);
    // The stored length is 0, yet the item has 3600: the length is worked out again from the begin
    // rule, which says hour 1.
    EXPECT_EQ(item->m_nLength, 3600u);
    EXPECT_EQ(item->m_nHour, 1);
}

TEST(PMCalendarItemSetArrayTest, DamagedStreamsAreArchiveErrors)
{
    ArchiveBytes mismatch;
    mismatch.I32(1).I32(0).I32(1).Str("A").I32(1).I32(0).I32(4).U32(1).I32(1);
    F64(mismatch, 0.0).I32(-1).Count(2);
    F64(F64(mismatch, 0.0), 1.0).Count(1).U8(1);
    // Fills up the rest of the record, four rules of 32 bytes and the start flag of 4, so that the
    // differing counts of two and one are the only fault and the cause is not endOfFile.
    mismatch.Raw(Bytes(4 * 32 + 4, 0));
    ArchiveBytes hugeValues;
    hugeValues.I32(1).I32(0).I32(1).Str("A").I32(1).I32(0).I32(4).U32(1).I32(1);
    // 0xFFFF announces a 32-bit count. 0x20000000 doubles would take 4 GiB, but only 200 bytes
    // follow, so the expected result is an ordinary end of file.
    F64(hugeValues, 0.0).I32(-1).U16(0xFFFF).U32(0x20000000).Raw(Bytes(200, 0));
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // Contents that contradict themselves give generic, counts that promise more than the stream
    // holds give endOfFile. The byte 0xC3 opens a two-byte UTF-8 character whose second byte is
    // absent.
    const Case cases[] = {
        {"values and validity of different lengths", mismatch.Get(), CArchiveException::generic},
        {"a huge value count", hugeValues.Get(), CArchiveException::endOfFile},
        {"a negative item count", ArchiveBytes().I32(1).I32(0).I32(-1).Get(), CArchiveException::generic},
        {"a negative name count", ArchiveBytes().I32(1).I32(-5).Get(), CArchiveException::generic},
        {"a huge item count", ArchiveBytes().I32(1).I32(0).I32(0x7FFFFFFF).Raw(Bytes(200, 0)).Get(),
         CArchiveException::endOfFile},
        {"a huge name count", ArchiveBytes().I32(1).I32(0x7FFFFFFF).Get(), CArchiveException::endOfFile},
        {"a name that is not UTF-8", ArchiveBytes().I32(1).I32(1).Str("\xC3").Str("").I32(0).Get(),
         CArchiveException::generic},
        {"an item cut short",
         ArchiveBytes().I32(1).I32(0).I32(1).Str("A").I32(1).I32(0).Raw(Bytes(100, 0)).Get(),
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New for each row; it also has to be destroyed properly after a load that broke off
        // halfway.
        CPMCalendarItemSetArray root;
        try
        {
            Load(root, c.bytes);
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

TEST(PMCalendarItemSetArrayTest, DeleteAllEmptiesTreeAndTable)
{
    CPMCalendarItemSetArray root;
    root.AddItem(NewItem(root, "T", CPMCalendarItem::kPeriodic, 0));
    root.m_tLastEvaluation = 99;
    root.DeleteAll();
    EXPECT_EQ(root.GetNodeCount(), 0);
    EXPECT_EQ(root.m_names.GetSize(), 0);
    EXPECT_EQ(root.m_tLastEvaluation, 0);
}

TEST(PMCalendarItemSetArrayTest, TheProgramsSchedulesStoredAndLoaded)
{
    CPMCalendarItemSetArray& calendars = GetPMCalendars();
    calendars.AddItem(NewItem(calendars, "T", CPMCalendarItem::kPeriodic, 0));
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        WriteScheduleFileHeader(ar);
        SerializePMCalendars(ar, 7);
        ar.Close();
    }
    // Emptied so that the item counted at the end can only come from the stream.
    calendars.DeleteAll();
    ASSERT_GE(file.GetLength(), 7u);
    // The header takes seven bytes, six characters and a terminating zero.
    EXPECT_EQ(std::memcmp(file.GetData(), "KTD100\0", 7), 0);
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        ReadScheduleFileHeader(ar, "x.KTD");
        SerializePMCalendars(ar, 6);
    }
    EXPECT_EQ(calendars.GetNodeCount(), 1);
    // The schedules are shared by the whole program, so the test leaves them empty for whatever
    // runs next.
    calendars.DeleteAll();
}

TEST(PMCalendarItemSetArrayTest, ScheduleFileHeaders)
{
    struct Case
    {
        const char* header;
        int outcome; // 0 read, 1 archive error, 2 newer file
    };
    // A number up to 100 is read, as is one that is not made of digits; 101 counts as newer. The
    // three letters must match exactly, including their case.
    for (const Case c : {Case{"KTD100", 0}, Case{"KTD099", 0}, Case{"KTDabc", 0}, Case{"KTD101", 2},
                         Case{"KTX100", 1}, Case{"ktd100", 1}})
    {
        SCOPED_TRACE(c.header);
        CMemFile file;
        // Seven bytes take in the zero that ends the literal.
        file.Write(c.header, 7);
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        int outcome = 0;
        try
        {
            ReadScheduleFileHeader(ar, "plant.KTD");
        }
        catch (const CArchiveException& e)
        {
            outcome = 1;
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
        catch (const CMyDocException& e)
        {
            outcome = 2;
            // The name given to the reader must come back in the exception, as the archive itself
            // is only a memory file here.
            EXPECT_EQ(e.m_strFileName, "plant.KTD");
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}
