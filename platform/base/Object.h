// CObject and its run-time class records: class names, kind tests and creation of objects
// by class name. One class registry serves the whole process, so a class that a separately
// loaded package registers is found by an archive read in the program.
#pragma once

#include "platform/base/Types.h"

#include <string>

class CObject;
class CArchive;
class CDumpContext;

// A schema number with this bit set lets a reader accept older object schemas.
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF: creatable but not serialisable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* baseClass) const;

    // Writes the schema and the class name in the object archive's class record.
    void Store(CArchive& ar) const;
    // Reads a class record; returns null for a class this process does not know.
    static CRuntimeClass* Load(CArchive& ar, UINT* schema);
    // The registered class of this name (exact, case-sensitive), or null.
    static CRuntimeClass* FromName(const char* className);
    // Creates an object of the registered class of this name, or returns null.
    static CObject* CreateObject(const char* className);
};

// Registers a class record for the life of the static object that holds it; a package that
// is unloaded takes its classes with it. A record registered more than once stays registered
// until its last registration goes.
class AFX_CLASSINIT
{
public:
    explicit AFX_CLASSINIT(CRuntimeClass* newClass);
    ~AFX_CLASSINIT();
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    CRuntimeClass* m_class;
};

class CObject
{
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* rc) const;

    static CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// A text sink for Dump; tests read what was written.
class CDumpContext
{
public:
    CDumpContext& operator<<(const char* text);
    CDumpContext& operator<<(int value);
    CDumpContext& operator<<(unsigned value);
    CDumpContext& operator<<(double value);
    CDumpContext& operator<<(const void* pointer);
    const char* GetText() const { return m_text.c_str(); }
    void Clear() { m_text.clear(); }

private:
    std::string m_text;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                 \
public:                                             \
    static CRuntimeClass class##class_name;         \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name)  \
    friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define KORVO_CONCAT_(a, b) a##b
#define KORVO_CONCAT(a, b) KORVO_CONCAT_(a, b)

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                             \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                   schema, create, RUNTIME_CLASS(base_class_name)};    \
    static const AFX_CLASSINIT KORVO_CONCAT(afxInit_, class_name)(RUNTIME_CLASS(class_name));          \
    CRuntimeClass* class_name::GetRuntimeClass() const                                                 \
    {                                                                                                  \
        return RUNTIME_CLASS(class_name);                                                              \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* class_name::CreateObject()                  \
    {                                                    \
        return new class_name;                           \
    }                                                    \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                            \
    CObject* class_name::CreateObject()                                                  \
    {                                                                                    \
        return new class_name;                                                           \
    }                                                                                    \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, class_name::CreateObject) \
    CArchive& operator>>(CArchive& ar, class_name*& object)                              \
    {                                                                                    \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));     \
        return ar;                                                                       \
    }

// A serialisable class that is registered by name only through an explicit start-up call of
// its library (an AFX_CLASSINIT that call makes), never through a static object that a
// linker may leave out together with a library nobody calls.
#define IMPLEMENT_SERIAL_EXPLICIT(class_name, base_class_name, schema)                                  \
    CObject* class_name::CreateObject()                                                                \
    {                                                                                                  \
        return new class_name;                                                                         \
    }                                                                                                  \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                   schema, class_name::CreateObject,                   \
                                                   RUNTIME_CLASS(base_class_name)};                    \
    CRuntimeClass* class_name::GetRuntimeClass() const                                                 \
    {                                                                                                  \
        return RUNTIME_CLASS(class_name);                                                              \
    }                                                                                                  \
    CArchive& operator>>(CArchive& ar, class_name*& object)                                            \
    {                                                                                                  \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                   \
        return ar;                                                                                     \
    }

// The same for a class that is created by its class record but not stored.
#define IMPLEMENT_DYNCREATE_EXPLICIT(class_name, base_class_name)                                       \
    CObject* class_name::CreateObject()                                                                \
    {                                                                                                  \
        return new class_name;                                                                         \
    }                                                                                                  \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                   0xFFFF, class_name::CreateObject,                   \
                                                   RUNTIME_CLASS(base_class_name)};                    \
    CRuntimeClass* class_name::GetRuntimeClass() const                                                 \
    {                                                                                                  \
        return RUNTIME_CLASS(class_name);                                                              \
    }

// Debug checks. ASSERT is active in debug builds only; VERIFY always evaluates.
void AfxAssertFailed(const char* expression, const char* file, int line);
#ifdef NDEBUG
#define ASSERT(e) ((void)0)
#else
#define ASSERT(e) ((e) ? (void)0 : AfxAssertFailed(#e, __FILE__, __LINE__))
#endif
#ifdef NDEBUG
#define VERIFY(e) ((void)(e))
#else
#define VERIFY(e) ((e) ? (void)0 : AfxAssertFailed(#e, __FILE__, __LINE__))
#endif
#define ASSERT_VALID(p) ((void)0)
#define TRACE(...) ((void)0)
#define TRACE0(s) ((void)0)
