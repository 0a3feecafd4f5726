// The shared stored form of library items and the owned arrays of groups and items.
#include "korvo/objects/ItemRecord.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include <memory>

namespace
{
// The smallest stored object: a two-byte class reference.
constexpr ULONGLONG kMinObjectBytes = 2;

// Lets a unique_ptr free the elements together with the array; the default deleter would leave the
// elements behind.
struct OwnedArrayDeleter
{
    void operator()(CObArray* array) const { DeleteOwnedArray(array); }
};
} // namespace

void SerializeItemRecord(CArchive& ar, CString& name, DESIGNRECT& design, RECT& rect, BYTE& flags)
{
    // Both branches must keep the same field order: name, design rectangle, screen rectangle,
    // flags. Only reading depends on the project file version.
    if (ar.IsStoring())
    {
        ar << name;
        WriteDesignRect(ar, design);
        WriteScreenRect(ar, rect);
        ar << flags;
        return;
    }
    const int version = GetProjectFileVersion();
    ar >> name;
    RequireStoredText(ar, name);
    ReadDesignRect(ar, version, design);
    ReadScreenRect(ar, version, rect);
    ar >> flags;
}

// Accepts null, and null elements do no harm. The elements must belong to this array alone.
void DeleteOwnedArray(CObArray* array)
{
    if (!array)
        return;
    for (int i = 0; i < array->GetSize(); ++i)
        delete array->GetAt(i);
    delete array;
}

CObArray* LoadOwnedArrayOrNull(CArchive& ar, const CRuntimeClass* elementClass, BOOL allowNull)
{
    UINT schema = 0;
    DWORD objectTag = 0;
    CRuntimeClass* classRef = ar.ReadClass(nullptr, &schema, &objectTag);
    if (!classRef)
    {
        // Without a class, tag 0 stands for a null pointer. Another tag refers to an object
        // already read, which is refused because the array would then have two owners.
        if (objectTag == 0 && allowNull)
            return nullptr;
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
    if (classRef != RUNTIME_CLASS(CObArray))
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    std::unique_ptr<CObArray, OwnedArrayDeleter> array(new CObArray);
    // The array is registered before its elements are read, so that it takes its number in the
    // archive's object table ahead of them.
    ar.MapObject(array.get());
    try
    {
        const DWORD count = ar.ReadCount();
        // The product is formed in 64 bits, since a count of 0x80000000 times 2 would wrap to 0 in
        // 32 bits.
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinObjectBytes);
        for (DWORD i = 0; i < count; ++i)
            array->Add(ReadOwnedObject(ar, elementClass, FALSE));
    }
    catch (...)
    {
        // The archive must drop its pointer before unwinding deletes the array and the elements
        // read so far.
        ar.ForgetObject(array.get());
        throw;
    }
    return array.release();
}
