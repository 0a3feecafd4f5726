// Readers of owned objects. They read the class tag themselves instead of through
// CArchive::ReadObject, because only the tag tells a new object from a back-reference.
#include "korvo/util/StoredObjects.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
// The smallest stored object: a two-byte class reference.
constexpr ULONGLONG kMinObjectBytes = 2;
} // namespace

CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* base, BOOL allowNull)
{
    UINT schema = 0;
    DWORD objectTag = 0;
    CRuntimeClass* classRef = ar.ReadClass(nullptr, &schema, &objectTag);
    if (!classRef)
    {
        if (objectTag == 0 && allowNull)
            return nullptr;
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
    if (!classRef->IsDerivedFrom(base))
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    std::unique_ptr<CObject> object(classRef->CreateObject());
    if (!object)
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    ar.MapObject(object.get());
    ar.SetObjectSchema(schema);
    try
    {
        object->Serialize(ar);
    }
    catch (...)
    {
        // The half-read object goes; a later reference to its index must not reach it.
        ar.ForgetObject(object.get());
        throw;
    }
    return object.release();
}

void LoadOwnedArray(CArchive& ar, CObArray& array, const CRuntimeClass* elementClass)
{
    UINT schema = 0;
    DWORD objectTag = 0;
    CRuntimeClass* classRef = ar.ReadClass(nullptr, &schema, &objectTag);
    if (!classRef)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // Only the plain object array has the count-then-objects form read here.
    if (classRef != RUNTIME_CLASS(CObArray))
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    ar.MapObject(&array);
    const DWORD count = ar.ReadCount();
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinObjectBytes);
    for (DWORD i = 0; i < count; ++i)
        array.Add(ReadOwnedObject(ar, elementClass, FALSE));
}

void RequireStoredText(CArchive& ar, const CString& text)
{
    if (!IsValidUtf8(text.View()))
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}

void RequireStoredTexts(CArchive& ar, const CStringArray& texts)
{
    for (int i = 0; i < texts.GetSize(); ++i)
        RequireStoredText(ar, texts.GetAt(i));
}

void SkipDiscardedObject(CArchive& ar)
{
    UINT schema = 0;
    DWORD objectTag = 0;
    CRuntimeClass* classRef = ar.ReadClass(nullptr, &schema, &objectTag);
    if (!classRef)
    {
        if (objectTag == 0)
            return;
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
    const CRuntimeClass* plain[] = {RUNTIME_CLASS(CByteArray), RUNTIME_CLASS(CWordArray),
                                    RUNTIME_CLASS(CDWordArray), RUNTIME_CLASS(CStringArray)};
    if (std::find(std::begin(plain), std::end(plain), classRef) == std::end(plain))
        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    std::unique_ptr<CObject> object(classRef->CreateObject());
    ar.MapObject(object.get());
    ar.SetObjectSchema(schema);
    try
    {
        object->Serialize(ar);
    }
    catch (...)
    {
        ar.ForgetObject(object.get());
        throw;
    }
    // Gone: a later reference to it fails instead of reaching freed memory.
    ar.ForgetObject(object.get());
}
