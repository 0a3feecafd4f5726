// The assignment entry: stored form (golden bytes), its objects restored as the registry's
// own objects, and damaged object lists.
#include "korvo/model/DbsConfObject.h"

#include "korvo/model/ConfMathObject.h"

#include "platform/base/MemFile.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

// An entry without objects still writes its count, so the smallest record is two empty names, each
// with its 16-bit id, and a zero count.
TEST(DbsConfObjectTest, ANewEntryStoresEmpty)
{
    CDbsConfObject entry;
    EXPECT_EQ(StoredBytes(entry), ArchiveBytes().Str("").U16(0).Str("").U16(0).Count(0).Get());
}

// The entry's list points at objects it does not own: here they live on the stack, and after
// loading in their own unique_ptrs. They pass through the same archive before the entry, so its
// record holds references to them instead of second copies.
TEST(DbsConfObjectTest, StoredFormAndObjectsAsReferencesToTheRegistry)
{
    CTypeObject screen("MAIN", 'S', 2);
    CConfMathObject math;
    math.m_strName = "CALC";
    math.m_strText = "a = 1;";
    CDbsConfObject entry;
    entry.m_strComputer = "STATION1";
    entry.m_nComputerId = 3;
    entry.m_strApplication = "OPERATOR";
    entry.m_nApplicationId = 0x1234;
    entry.m_objects.Add(&math); // the user's order, not the registry's
    entry.m_objects.Add(&screen);

    // The registry's objects first, then the entry referring to them.
    ArchiveBytes expected;
    expected.Object("CTypeObject").Str("MAIN").U8('S').U32(2);
    // The archive counts classes and objects in one sequence starting at 1: the first class takes
    // 1 and screen 2, the next class 3 and math 4. The index has to be read here, before the next
    // Object call moves it on.
    const unsigned screenIndex = expected.LastObjectIndex();
    expected.Object("CConfMathObject").Str("CALC").U8('M').U32(0).Str("a = 1;");
    const unsigned mathIndex = expected.LastObjectIndex();
    expected.Object("CDbsConfObject").Str("STATION1").U16(3).Str("OPERATOR").U16(0x1234).Count(2);
    expected.BackReference(mathIndex).BackReference(screenIndex);

    CMemFile out;
    {
        CArchive ar(&out, CArchive::store);
        ar << static_cast<CObject*>(&screen) << static_cast<CObject*>(&math) << static_cast<CObject*>(&entry);
        // Closing flushes the archive's buffer into the file; before that the end of the record
        // may be absent from GetData.
        ar.Close();
    }
    EXPECT_EQ(Bytes(out.GetData(), out.GetData() + out.GetLength()), expected.Get());

    CMemFile in;
    in.Write(expected.Get().data(), static_cast<UINT>(expected.Get().size()));
    in.SeekToBegin();
    CArchive ar(&in, CArchive::load);
    // The reads follow the order of writing and share one archive, because the references in the
    // entry are looked up among the objects this archive has already created.
    std::unique_ptr<CObject> readScreen(ar.ReadObject(nullptr));
    std::unique_ptr<CObject> readMath(ar.ReadObject(nullptr));
    std::unique_ptr<CObject> read(ar.ReadObject(nullptr));
    auto* back = dynamic_cast<CDbsConfObject*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strComputer, "STATION1");
    EXPECT_EQ(back->m_nComputerId, 3);
    EXPECT_EQ(back->m_strApplication, "OPERATOR");
    EXPECT_EQ(back->m_nApplicationId, 0x1234);
    ASSERT_EQ(back->m_objects.GetSize(), 2);
    // Comparing addresses shows that the references came back as the same objects, in the order of
    // the list: math first, although it was stored second.
    EXPECT_EQ(back->m_objects.GetAt(0), readMath.get());
    EXPECT_EQ(back->m_objects.GetAt(1), readScreen.get());
}

TEST(DbsConfObjectTest, DamagedEntriesAreArchiveErrors)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // FE never occurs in UTF-8, and 80 is a continuation byte without a lead byte. The count of
    // 5000 has no entry behind it, so the read runs into the end of the data.
    const Case cases[] = {
        {"a null object", ArchiveBytes().Str("PC").U16(1).Str("A").U16(1).Count(1).Null().Get(),
         CArchiveException::badIndex},
        {"a computer name that is not UTF-8",
         ArchiveBytes().Str("\xFE").U16(1).Str("A").U16(1).Count(0).Get(), CArchiveException::generic},
        {"an application name that is not UTF-8",
         ArchiveBytes().Str("PC").U16(1).Str("\x80").U16(1).Count(0).Get(), CArchiveException::generic},
        {"a count beyond the data", ArchiveBytes().Str("PC").U16(1).Str("A").U16(1).Count(5000).Get(),
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDbsConfObject entry;
        try
        {
            LoadBytes(entry, c.bytes);
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}
