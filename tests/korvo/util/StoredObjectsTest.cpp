// Readers of owned objects: only new objects of the expected class, null where allowed, the
// plain object array form, and UTF-8 texts.
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <memory>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

// Small stored records of the tests' own: a setting of one 32-bit word and a richer form
// derived from it.
class CStoredSetting : public CObject
{
    DECLARE_SERIAL(CStoredSetting)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_word;
        else
            ar >> m_word;
    }
    DWORD m_word = 0;
};
IMPLEMENT_SERIAL(CStoredSetting, CObject, 0)

class CStoredRichSetting : public CStoredSetting
{
    DECLARE_SERIAL(CStoredRichSetting)
public:
    void Serialize(CArchive& ar) override
    {
        CStoredSetting::Serialize(ar);
        if (ar.IsStoring())
            ar << m_extra;
        else
            ar >> m_extra;
    }
    DWORD m_extra = 0;
};
IMPLEMENT_SERIAL(CStoredRichSetting, CStoredSetting, 0)

namespace
{
// Runs `read` on an archive over the bytes; returns the archive error's cause or -1.
template <class Read> int ReadCause(const Bytes& bytes, Read read)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    try
    {
        read(ar);
    }
    catch (const CArchiveException& e)
    {
        return e.m_cause;
    }
    return -1;
}

struct OwnedArray
{
    CObArray array;
    ~OwnedArray()
    {
        for (int i = 0; i < array.GetSize(); ++i)
            delete array.GetAt(i);
    }
};
} // namespace

TEST(StoredObjectsTest, OwnedObjectsAreNewObjectsOfTheirClass)
{
    std::unique_ptr<CObject> object;
    auto read = [&object](BOOL allowNull) {
        return [&object, allowNull](CArchive& ar) {
            object.reset(ReadOwnedObject(ar, RUNTIME_CLASS(CStoredSetting), allowNull));
        };
    };
    // A derived class is welcome.
    EXPECT_EQ(ReadCause(ArchiveBytes().Object("CStoredRichSetting").U32(1).U32(2).Get(), read(FALSE)), -1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), RUNTIME_CLASS(CStoredRichSetting));

    EXPECT_EQ(ReadCause(ArchiveBytes().Null().Get(), read(TRUE)), -1);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ReadCause(ArchiveBytes().Null().Get(), read(FALSE)), CArchiveException::badIndex);
    EXPECT_EQ(ReadCause(ArchiveBytes().Object("CObArray").Count(0).Get(), read(TRUE)),
              CArchiveException::badClass);
    EXPECT_EQ(ReadCause(ArchiveBytes().BackReference(0x7FFE).Get(), read(TRUE)), CArchiveException::badIndex);
    EXPECT_EQ(ReadCause(ArchiveBytes().Object("CStoredSetting").Get(), read(TRUE)),
              CArchiveException::endOfFile);
}

TEST(StoredObjectsTest, OwnedArraysHoldWhatWasReadWhole)
{
    const Bytes smooth = ArchiveBytes().U32(7).Get();
    {
        OwnedArray owned;
        ArchiveBytes b;
        b.Object("CObArray").Count(2).Object("CStoredSetting").U32(7).Object("CStoredSetting").U32(8);
        EXPECT_EQ(ReadCause(b.Get(),
                            [&](CArchive& ar) { LoadOwnedArray(ar, owned.array, RUNTIME_CLASS(CStoredSetting)); }),
                  -1);
        ASSERT_EQ(owned.array.GetSize(), 2);
        EXPECT_EQ(static_cast<CStoredSetting*>(owned.array.GetAt(1))->m_word, 8);
    }
    {
        // The second element is cut off: the first stays in the caller's array for it to free.
        OwnedArray owned;
        ArchiveBytes b;
        b.Object("CObArray").Count(2).Object("CStoredSetting").U32(7).Object("CStoredSetting").U16(0);
        EXPECT_EQ(ReadCause(b.Get(),
                            [&](CArchive& ar) { LoadOwnedArray(ar, owned.array, RUNTIME_CLASS(CStoredSetting)); }),
                  CArchiveException::endOfFile);
        EXPECT_EQ(owned.array.GetSize(), 1);
    }
    {
        // An element that is the array itself is a back-reference.
        OwnedArray owned;
        ArchiveBytes b;
        b.Object("CObArray").Count(1).BackReference(2);
        EXPECT_EQ(ReadCause(b.Get(),
                            [&](CArchive& ar) { LoadOwnedArray(ar, owned.array, RUNTIME_CLASS(CObject)); }),
                  CArchiveException::badIndex);
    }
    {
        OwnedArray owned;
        EXPECT_EQ(ReadCause(ArchiveBytes().Object("CObList").Count(0).Get(),
                            [&](CArchive& ar) { LoadOwnedArray(ar, owned.array, RUNTIME_CLASS(CObject)); }),
                  CArchiveException::badClass);
    }
}

TEST(StoredObjectsTest, TextsMustBeUtf8)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    EXPECT_NO_THROW(RequireStoredText(ar, "Grüße"));
    EXPECT_THROW(RequireStoredText(ar, CString("\xC0\x80")), CArchiveException);
    CStringArray texts;
    texts.Add("ok");
    texts.Add("\xFF");
    EXPECT_THROW(RequireStoredTexts(ar, texts), CArchiveException);
    ar.Abort();
}

// An object that fails half-way is destroyed; the archive must not keep leading to it, or a
// reader that settles ownership after a failed read (through the loaded objects) would touch
// freed memory.
TEST(StoredObjectsTest, AnObjectThatFailsHalfReadLeavesTheArchiveIndex)
{
    OwnedArray owned;
    std::vector<CObject*> loaded{reinterpret_cast<CObject*>(1)};
    const Bytes cut =
        ArchiveBytes().Object("CObArray").Count(2).Object("CStoredSetting").U32(7).Object("CStoredSetting").U16(0).Get();
    EXPECT_EQ(ReadCause(cut,
                        [&](CArchive& ar) {
                            try
                            {
                                LoadOwnedArray(ar, owned.array, RUNTIME_CLASS(CStoredSetting));
                            }
                            catch (...)
                            {
                                loaded = ar.GetLoadedObjects();
                                throw;
                            }
                        }),
              CArchiveException::endOfFile);
    // The array and the first element, read whole; the second, destroyed, is gone.
    ASSERT_EQ(owned.array.GetSize(), 1);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], &owned.array);
    EXPECT_EQ(loaded[1], owned.array.GetAt(0));
}
