// The registry object: its stored form (golden bytes), creation by class name, the
// data-missing mark that never travels, its clone, and damaged records.
#include "korvo/model/TypeObject.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::LoadObjectBytes;
using korvo::test::StoredBytes;
using korvo::test::StoredObjectBytes;

// Stores and loads the registry object through an archive and compares the bytes. Expected records
// are built field by field: name, one type byte, 32-bit id. StoredBytes and LoadBytes work on an
// existing object; the Object variants add the class name, from which loading creates the object.
// The data-missing mark is the state that must stay out of records and clones, so the tests set it
// first and look for it afterwards.
TEST(TypeObjectTest, ANewObjectHasNoTypeAndNoIdAndStoresSo)
{
    CTypeObject object;
    EXPECT_TRUE(object.m_strName.IsEmpty());
    EXPECT_EQ(object.m_nType, 0xFF);
    EXPECT_EQ(object.m_nId, 0u);
    EXPECT_FALSE(object.IsDataMissing());
    EXPECT_EQ(StoredBytes(object), ArchiveBytes().Str("").U8(0xFF).U32(0).Get());
}

TEST(TypeObjectTest, StoredFormIsNameTypeAndIdAndReadsBackByClassName)
{
    const std::string longName(300, 'p'); // the longer length prefix
    struct Case
    {
        std::string name;
        BYTE type;
        DWORD id;
    };
    for (const Case& c :
         {Case{"PUMP_1", 'T', 17}, Case{"K\xC3\xB6tel", 'S', 0xFFFFFFFFu}, Case{longName, 'G', 0}})
    {
        SCOPED_TRACE(c.name.substr(0, 10));
        CTypeObject object(c.name.c_str(), c.type, c.id);
        // The mark is set before storing, so equal bytes below show that it is not written.
        object.SetDataMissing(TRUE);
        const Bytes expected = ArchiveBytes().Object("CTypeObject").Str(c.name).U8(c.type).U32(c.id).Get();
        EXPECT_EQ(StoredObjectBytes(&object), expected);

        // Loading creates the object on the heap; the caller owns it.
        std::unique_ptr<CObject> read(LoadObjectBytes(expected));
        auto* back = dynamic_cast<CTypeObject*>(read.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_strName, c.name.c_str());
        EXPECT_EQ(back->m_nType, c.type);
        EXPECT_EQ(back->m_nId, c.id);
        EXPECT_FALSE(back->IsDataMissing());
    }
}

TEST(TypeObjectTest, ReadingIntoAMarkedObjectClearsTheMarkOnly)
{
    CTypeObject object;
    // Bit 0 is the mark, bit 1 some other flag. Loading must clear the first alone: 0x03 becomes
    // 0x02.
    object.m_nFlags = 0x03;
    LoadBytes(object, ArchiveBytes().Str("E1").U8('E').U32(5).Get());
    EXPECT_EQ(object.m_nFlags, 0x02);
    EXPECT_EQ(object.m_strName, "E1");
}

TEST(TypeObjectTest, CloneCopiesIdentityWithoutTheMark)
{
    CTypeObject object("SCREEN", 'S', 42);
    object.SetDataMissing(TRUE);
    std::unique_ptr<CTypeObject> copy(object.Clone());
    EXPECT_EQ(copy->GetRuntimeClass(), RUNTIME_CLASS(CTypeObject));
    EXPECT_EQ(copy->m_strName, "SCREEN");
    EXPECT_EQ(copy->m_nType, 'S');
    EXPECT_EQ(copy->m_nId, 42u);
    EXPECT_FALSE(copy->IsDataMissing());
    EXPECT_TRUE(object.IsDataMissing());
}

TEST(TypeObjectTest, DamagedRecordsAreArchiveErrors)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // 0xC3 opens a two-byte UTF-8 sequence that never continues. "No id" holds two of the four id
    // bytes, and the long name announces 200 bytes but brings one.
    const Case cases[] = {
        {"a name that is not UTF-8", ArchiveBytes().Str("\xC3").U8('T').U32(1).Get(),
         CArchiveException::generic},
        {"no id", ArchiveBytes().Str("A").U8('T').U16(1).Get(), CArchiveException::endOfFile},
        {"a name longer than the data", ArchiveBytes().U8(200).U8('A').Get(), CArchiveException::endOfFile},
        {"nothing", Bytes{}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTypeObject object;
        try
        {
            LoadBytes(object, c.bytes);
            // Without this a load that throws nothing would pass.
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}
