// The registry group: stored form (golden bytes), members restored as the very objects the
// archive holds elsewhere, the member-less clone, and damaged member lists.
#include "korvo/model/ConfGroup.h"

#include "korvo/model/DbsAppConfProp.h"

#include "platform/base/MemFile.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
// Reads `count` objects one after the other from one archive; the caller owns them.
std::vector<std::unique_ptr<CObject>> ReadObjects(const Bytes& bytes, int count)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    std::vector<std::unique_ptr<CObject>> objects;
    for (int i = 0; i < count; ++i)
        objects.emplace_back(ar.ReadObject(nullptr));
    return objects;
}

Bytes WriteObjects(const std::vector<const CObject*>& objects)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        for (const CObject* object : objects)
            ar.WriteObject(object);
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}
} // namespace

TEST(ConfGroupTest, ANewGroupHasNoMembersAndStoresSo)
{
    CConfGroup group;
    EXPECT_EQ(group.m_nType, 'G');
    EXPECT_EQ(StoredBytes(group), ArchiveBytes().Str("").U8('G').U32(0).Count(0).Get());
}

TEST(ConfGroupTest, NestedGroupAndSharedTagComeBackAsOneObject)
{
    // As the document writes its registry: the tag first (its map), then the groups.
    CTypeObject tag("T1", 'T', 3);
    CConfGroup inner;
    inner.m_strName = "INNER";
    inner.m_nId = 8;
    inner.m_members.Add(&tag);
    CConfGroup outer;
    outer.m_strName = "OUTER";
    outer.m_members.Add(&inner);
    outer.m_members.Add(&tag);

    ArchiveBytes expected;
    expected.Object("CTypeObject").Str("T1").U8('T').U32(3);
    const unsigned tagIndex = expected.LastObjectIndex();
    expected.Object("CConfGroup").Str("OUTER").U8('G').U32(0).Count(2);
    expected.Object("CConfGroup").Str("INNER").U8('G').U32(8).Count(1).BackReference(tagIndex);
    const unsigned innerIndex = expected.LastObjectIndex();
    expected.BackReference(tagIndex);
    expected.BackReference(innerIndex); // the inner group as the group map lists it
    EXPECT_EQ(WriteObjects({&tag, &outer, &inner}), expected.Get());

    auto objects = ReadObjects(expected.Get(), 3);
    auto* readTag = dynamic_cast<CTypeObject*>(objects[0].get());
    auto* readOuter = dynamic_cast<CConfGroup*>(objects[1].get());
    auto* readInner = dynamic_cast<CConfGroup*>(objects[2].get());
    ASSERT_TRUE(readTag && readOuter && readInner);
    ASSERT_EQ(readOuter->m_members.GetSize(), 2);
    EXPECT_EQ(readOuter->m_members.GetAt(0), readInner);
    EXPECT_EQ(readOuter->m_members.GetAt(1), readTag);
    ASSERT_EQ(readInner->m_members.GetSize(), 1);
    EXPECT_EQ(readInner->m_members.GetAt(0), readTag);
    EXPECT_EQ(readInner->m_strName, "INNER");
    EXPECT_EQ(readInner->m_nId, 8u);
}

TEST(ConfGroupTest, CloneHasIdentityButNoMembers)
{
    CTypeObject tag("T1", 'T', 3);
    CConfGroup group;
    group.m_strName = "G1";
    group.m_nId = 12;
    group.m_members.Add(&tag);
    group.SetDataMissing(TRUE);
    std::unique_ptr<CTypeObject> copy(group.Clone());
    auto* groupCopy = dynamic_cast<CConfGroup*>(copy.get());
    ASSERT_NE(groupCopy, nullptr);
    EXPECT_EQ(groupCopy->m_strName, "G1");
    EXPECT_EQ(groupCopy->m_nType, 'G');
    EXPECT_EQ(groupCopy->m_nId, 12u);
    EXPECT_EQ(groupCopy->m_members.GetSize(), 0);
    EXPECT_FALSE(groupCopy->IsDataMissing());
}

TEST(ConfGroupTest, DamagedMemberListsAreArchiveErrors)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // A member that refers back to an application record read before the group.
    ArchiveBytes foreign;
    foreign.Object("CDbsAppConfProp").Str("APP").Str("").U16(1);
    const unsigned appIndex = foreign.LastObjectIndex();
    foreign.Object("CConfGroup").Str("G").U8('G').U32(0).Count(1).BackReference(appIndex);
    // A count far beyond the data must fail before anything is allocated for it.
    ArchiveBytes huge;
    huge.Object("CDbsAppConfProp").Str("APP").Str("").U16(1);
    huge.Object("CConfGroup").Str("G").U8('G').U32(0).U16(0xFFFF).U32(0x7FFFFFFF);
    ArchiveBytes null;
    null.Object("CDbsAppConfProp").Str("APP").Str("").U16(1);
    null.Object("CConfGroup").Str("G").U8('G').U32(0).Count(1).Null();
    ArchiveBytes unknownIndex;
    unknownIndex.Object("CDbsAppConfProp").Str("APP").Str("").U16(1);
    unknownIndex.Object("CConfGroup").Str("G").U8('G').U32(0).Count(1).BackReference(40);
    // A group that contains itself.
    ArchiveBytes self;
    self.Object("CDbsAppConfProp").Str("APP").Str("").U16(1);
    self.Object("CConfGroup").Str("G").U8('G').U32(0).Count(1).BackReference(self.LastObjectIndex());
    const Case cases[] = {
        {"a group inside itself", self.Get(), CArchiveException::generic},
        {"a member that is no registry object", foreign.Get(), CArchiveException::badClass},
        {"a huge count", huge.Get(), CArchiveException::endOfFile},
        {"a null member", null.Get(), CArchiveException::badIndex},
        {"a reference to nothing read", unknownIndex.Get(), CArchiveException::badIndex},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            ReadObjects(c.bytes, 2);
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

TEST(ConfGroupTest, GroupsInsideEachOtherAreRefused)
{
    // The outer group is the caller's, entered into the archive before its record: the inner
    // group read as its member refers back to it while it is still being read.
    CConfGroup outer;
    const Bytes bytes = ArchiveBytes()
                            .Str("A")
                            .U8('G')
                            .U32(0)
                            .Count(1)
                            .Object("CConfGroup")
                            .Str("B")
                            .U8('G')
                            .U32(0)
                            .Count(1)
                            .BackReference(1)
                            .Get();
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    ar.MapObject(&outer);
    try
    {
        outer.Serialize(ar);
        ADD_FAILURE() << "no exception";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::generic);
    }
    // The inner group, refused, went with the archive.
    for (int i = 0; i < outer.m_members.GetSize(); ++i)
        EXPECT_EQ(outer.m_members.GetAt(i), nullptr);
}
