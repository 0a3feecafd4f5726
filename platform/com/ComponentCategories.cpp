// The standard component category manager over the registry.
#include "platform/com/ComponentCategories.h"

#include "platform/base/Registry.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace
{
// All three lie below HKEY_CLASSES_ROOT. The first holds one subkey per category with its
// descriptions; the other two are list keys below a class's own key, where each subkey name is a
// category identifier.
const char kCategories[] = "Component Categories";
const char kImplemented[] = "Implemented Categories";
const char kRequired[] = "Required Categories";

std::string ClassKey(REFCLSID clsid)
{
    return std::string("CLSID\\") + GuidToText(clsid).GetString();
}

// Opens the key when it exists already, so registering something twice succeeds. Missing parent
// keys are made on the way. On success the caller must close the key.
LONG CreateKey(const std::string& path, HKEY* key)
{
    return RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, key, nullptr);
}

LONG DeleteTree(const std::string& path)
{
    const LONG result = RegDeleteTree(HKEY_CLASSES_ROOT, path.c_str());
    // A key that is not there counts as deleted, so unregistering twice is no error.
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}

// The identifiers named by the subkeys of a key (others are skipped).
std::vector<GUID> SubkeyGuids(const std::string& path)
{
    std::vector<GUID> found;
    HKEY key = nullptr;
    // A key that cannot be opened gives an empty list. Callers therefore treat a class without a
    // category list like one whose list is empty.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return found;
    char name[256];
    for (DWORD index = 0;; ++index)
    {
        // Set again on each pass, because the call replaces the buffer size with the length of the
        // name it found.
        DWORD size = sizeof name;
        const LONG result = RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        GUID guid{};
        if (result == ERROR_SUCCESS && TextToGuid(name, guid))
            found.push_back(guid);
    }
    RegCloseKey(key);
    return found;
}

bool Contains(const std::vector<GUID>& list, const GUID& guid)
{
    return std::find(list.begin(), list.end(), guid) != list.end();
}

// Walks a private copy of the list, so registry changes after its creation do not show. It starts
// with one reference, which belongs to whoever asked for it, and the last Release deletes it.
class GuidEnumerator final : public IEnumGUID
{
public:
    explicit GuidEnumerator(std::vector<GUID> items, std::size_t cursor = 0)
        : m_items(std::move(items)), m_cursor(cursor)
    {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IEnumGUID)
        {
            *object = static_cast<IEnumGUID*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }
    HRESULT Next(ULONG count, GUID* elements, ULONG* fetched) override
    {
        // The fetched count may be left out only when a single element is asked for, since the
        // result code then tells whether it was delivered.
        if (!elements || (count > 1 && !fetched))
            return E_POINTER;
        ULONG got = 0;
        // Copies what is left and no more. With three items and the cursor at 2, a request for two
        // stores one, reports 1 and returns S_FALSE; the second slot stays untouched.
        while (got < count && m_cursor < m_items.size())
            elements[got++] = m_items[m_cursor++];
        if (fetched)
            *fetched = got;
        return got == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override
    {
        // The cursor never passes the end, so this subtraction cannot wrap. With five items and
        // the cursor at 3, Skip(4) moves it by 2 to the end and returns S_FALSE.
        const std::size_t left = m_items.size() - m_cursor;
        m_cursor += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_cursor = 0;
        return S_OK;
    }
    // The copy starts at the current position, not at the beginning, and then moves independently
    // of this one.
    HRESULT Clone(IEnumGUID** enumerator) override
    {
        if (!enumerator)
            return E_POINTER;
        *enumerator = new (std::nothrow) GuidEnumerator(m_items, m_cursor);
        return *enumerator ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~GuidEnumerator() = default;
    std::atomic<ULONG> m_references{1};
    std::vector<GUID> m_items;
    std::size_t m_cursor;
};

// Passes the new enumerator's first reference to the caller. When memory runs out the caller's
// pointer becomes null. An empty list still gives a working enumerator.
HRESULT HandOut(std::vector<GUID> items, IEnumGUID** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = new (std::nothrow) GuidEnumerator(std::move(items));
    return *enumerator ? S_OK : E_OUTOFMEMORY;
}

// Keeps no state but its reference count: each call works straight on the registry, so separate
// instances see each other's changes. Both interfaces share that one count.
class CategoryManager final : public ICatRegister, public ICatInformation
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown is given out through ICatRegister whichever interface was asked. Callers
        // compare IUnknown pointers to tell whether two interfaces belong to one object, so this
        // choice must stay the same.
        if (iid == IID_IUnknown || iid == IID_ICatRegister)
            *object = static_cast<ICatRegister*>(this);
        else if (iid == IID_ICatInformation)
            *object = static_cast<ICatInformation*>(this);
        else
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (!left)
            delete this;
        return left;
    }

    // ---- ICatRegister ----
    HRESULT RegisterCategories(ULONG count, CATEGORYINFO* categories) override
    {
        if (count && !categories)
            return E_INVALIDARG;
        // Stops at the first failure; categories written before it stay registered. A count of
        // zero succeeds without an array.
        for (ULONG i = 0; i < count; ++i)
        {
            HKEY key = nullptr;
            LONG result = CreateKey(
                std::string(kCategories) + "\\" + GuidToText(categories[i].catid).GetString(), &key);
            if (result != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(result);
            char locale[16];
            // The value name is the locale in hexadecimal without a prefix or leading zeros: 1033
            // becomes "409". GetCategoryDesc builds its lookup name the same way, so the two
            // formats must match.
            std::snprintf(locale, sizeof locale, "%x", categories[i].lcid);
            // The description is a fixed array that may be filled to its last character without a
            // terminator, so the array size bounds the search.
            std::size_t length = 0;
            while (length < std::size(categories[i].szDescription) && categories[i].szDescription[length])
                ++length;
            const std::string text =
                Utf16ToUtf8(std::u16string_view(categories[i].szDescription, length)).GetString();
            // The stored size counts bytes of the UTF-8 text and includes the terminating zero.
            result = RegSetValueEx(key, locale, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>(text.size() + 1));
            // Closed before the results are looked at, so a failed write does not leak the key.
            // The write error takes precedence over the close error.
            const LONG closed = RegCloseKey(key);
            if (result != ERROR_SUCCESS || closed != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(result != ERROR_SUCCESS ? result : closed);
        }
        return S_OK;
    }
    HRESULT UnRegisterCategories(ULONG count, CATID* categories) override
    {
        if (count && !categories)
            return E_INVALIDARG;
        for (ULONG i = 0; i < count; ++i)
        {
            // Removes the category with its descriptions in every locale. The lists below the
            // classes that name this category are left alone.
            const LONG result =
                DeleteTree(std::string(kCategories) + "\\" + GuidToText(categories[i]).GetString());
            if (result != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(result);
        }
        return S_OK;
    }
    // The four class methods differ only in the list key they pass and in whether they add or
    // remove.
    HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) override
    {
        return AddClassCategories(clsid, kImplemented, count, categories);
    }
    HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* categories) override
    {
        return RemoveClassCategories(clsid, kImplemented, count, categories);
    }
    HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) override
    {
        return AddClassCategories(clsid, kRequired, count, categories);
    }
    HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* categories) override
    {
        return RemoveClassCategories(clsid, kRequired, count, categories);
    }

    // ---- ICatInformation ----
    HRESULT EnumCategories(LCID, IEnumCATEGORYINFO** categories) override
    {
        if (categories)
            *categories = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetCategoryDesc(REFCATID catid, LCID locale, LPWSTR* description) override
    {
        if (!description)
            return E_INVALIDARG;
        *description = nullptr;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT,
                         (std::string(kCategories) + "\\" + GuidToText(catid).GetString()).c_str(), 0,
                         KEY_READ, &key) != ERROR_SUCCESS)
            return CAT_E_CATIDNOEXIST;
        // Eight hexadecimal digits and the terminator are the most a 32-bit locale needs.
        char name[16];
        std::snprintf(name, sizeof name, "%x", locale);
        CString text;
        // The asked-for locale, else English, else the first description there is.
        LONG result = RegQueryString(key, name, text);
        if (result != ERROR_SUCCESS)
            result = RegQueryString(key, "409", text);
        if (result != ERROR_SUCCESS)
        {
            char value[256];
            DWORD size = sizeof value;
            DWORD type = 0;
            // Finds the name of the value at index 0 and then reads it by that name. If there is
            // none or it is not a string, the error of the earlier lookup stands and the answer is
            // CAT_E_NODESCRIPTION.
            if (RegEnumValue(key, 0, value, &size, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
                type == REG_SZ)
                result = RegQueryString(key, value, text);
        }
        RegCloseKey(key);
        if (result != ERROR_SUCCESS)
            return CAT_E_NODESCRIPTION;
        const std::u16string wide = Utf8ToUtf16(text.GetString());
        // The caller owns this text and frees it with CoTaskMemFree. The size is in bytes with
        // room for the terminator: five characters need (5 + 1) * 2 = 12.
        auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
        if (!copy)
            return E_OUTOFMEMORY;
        std::char_traits<char16_t>::copy(copy, wide.data(), wide.size());
        copy[wide.size()] = 0;
        *description = copy;
        return S_OK;
    }
    HRESULT EnumClassesOfCategories(ULONG implementedCount, const CATID* implemented, ULONG requiredCount,
                                    const CATID* required, IEnumGUID** classes) override
    {
        if (!classes)
            return E_INVALIDARG;
        *classes = nullptr;
        std::vector<GUID> matching;
        // Reads the category lists of each registered class anew, so the cost grows with the
        // number of classes. The result is complete before the enumerator is made.
        for (const GUID& clsid : SubkeyGuids("CLSID"))
        {
            if (Matches(clsid, implementedCount, implemented, requiredCount, required))
                matching.push_back(clsid);
        }
        return HandOut(std::move(matching), classes);
    }
    HRESULT IsClassOfCategories(REFCLSID clsid, ULONG implementedCount, const CATID* implemented,
                                ULONG requiredCount, const CATID* required) override
    {
        // S_FALSE is a success code too, so callers must compare with S_OK. Whether the class is
        // registered is not checked: an unknown class has no required categories and passes when
        // the implemented ones are not asked about.
        return Matches(clsid, implementedCount, implemented, requiredCount, required) ? S_OK : S_FALSE;
    }
    HRESULT EnumImplCategoriesOfClass(REFCLSID clsid, IEnumGUID** categories) override
    {
        // A class that is unknown or has no such list gives an empty enumerator rather than an
        // error.
        return HandOut(SubkeyGuids(ClassKey(clsid) + "\\" + kImplemented), categories);
    }
    HRESULT EnumReqCategoriesOfClass(REFCLSID clsid, IEnumGUID** categories) override
    {
        return HandOut(SubkeyGuids(ClassKey(clsid) + "\\" + kRequired), categories);
    }

    static constexpr HRESULT CAT_E_CATIDNOEXIST = static_cast<HRESULT>(0x80040160u);
    static constexpr HRESULT CAT_E_NODESCRIPTION = static_cast<HRESULT>(0x80040161u);

private:
    ~CategoryManager() = default;

    // Membership is the mere existence of the subkey CLSID\{class}\kind\{category}; no value is
    // written. As the parents are made along with it, the class itself need not be registered
    // first. A failure leaves the earlier entries in place.
    static HRESULT AddClassCategories(REFCLSID clsid, const char* kind, ULONG count, const CATID* categories)
    {
        if (count && !categories)
            return E_INVALIDARG;
        for (ULONG i = 0; i < count; ++i)
        {
            HKEY key = nullptr;
            const LONG result =
                CreateKey(ClassKey(clsid) + "\\" + kind + "\\" + GuidToText(categories[i]).GetString(), &key);
            if (result != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(result);
            const LONG closed = RegCloseKey(key);
            if (closed != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(closed);
        }
        return S_OK;
    }

    // Categories the class never had are passed over as success. A failure returns at once, before
    // the list key is considered.
    static HRESULT RemoveClassCategories(REFCLSID clsid, const char* kind, ULONG count,
                                         const CATID* categories)
    {
        if (count && !categories)
            return E_INVALIDARG;
        for (ULONG i = 0; i < count; ++i)
        {
            const LONG result =
                DeleteTree(ClassKey(clsid) + "\\" + kind + "\\" + GuidToText(categories[i]).GetString());
            if (result != ERROR_SUCCESS)
                return HRESULT_FROM_WIN32(result);
        }
        // An emptied list key goes too.
        if (SubkeyGuids(ClassKey(clsid) + "\\" + kind).empty())
            RegDeleteKey(HKEY_CLASSES_ROOT, (ClassKey(clsid) + "\\" + kind).c_str());
        return S_OK;
    }

    // The two tests run in opposite directions: the class must implement at least one of the
    // categories in the first list, while each category it requires must appear in the second. A
    // class implementing A and requiring B and C matches implemented {A, D} with required {B, C},
    // but not with required {B}.
    static bool Matches(REFCLSID clsid, ULONG implementedCount, const CATID* implemented, ULONG requiredCount,
                        const CATID* required)
    {
        // A count of -1 switches its test off, which differs from zero.
        constexpr ULONG kAny = static_cast<ULONG>(-1);
        if (implementedCount != kAny)
        {
            // With a count of zero or a null list nothing can be found, so no class passes this
            // test.
            const std::vector<GUID> has = SubkeyGuids(ClassKey(clsid) + "\\" + kImplemented);
            bool any = false;
            for (ULONG i = 0; i < implementedCount && implemented && !any; ++i)
                any = Contains(has, implemented[i]);
            if (!any)
                return false;
        }
        if (requiredCount != kAny)
        {
            // A class that requires nothing passes without entering the loop, even when the caller
            // offers nothing. One that requires something fails when the count is zero or the list
            // is null.
            for (const GUID& needed : SubkeyGuids(ClassKey(clsid) + "\\" + kRequired))
            {
                bool offered = false;
                for (ULONG i = 0; i < requiredCount && required && !offered; ++i)
                    offered = required[i] == needed;
                if (!offered)
                    return false;
            }
        }
        return true;
    }

    std::atomic<ULONG> m_references{1};
};

// A single static object that is never deleted, so its reference counts are constants and
// QueryInterface hands out the pointer without counting.
class CategoryManagerFactory final : public IClassFactory
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory)
        {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One factory for the process.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // The manager has no support for an outer object that would take over its identity and
        // lifetime.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* manager = new (std::nothrow) CategoryManager;
        if (!manager)
            return E_OUTOFMEMORY;
        // The new manager starts with one reference. On success the query raises it to 2 and the
        // Release below brings it to 1, the caller's. On an unknown interface the count drops from
        // 1 to 0 and the manager is deleted.
        const HRESULT hr = static_cast<ICatRegister*>(manager)->QueryInterface(iid, object);
        static_cast<ICatRegister*>(manager)->Release();
        return hr;
    }
    // There is nothing to lock, because the factory stays for the life of the process.
    HRESULT LockServer(BOOL) override { return S_OK; }
};

CategoryManagerFactory g_factory;
} // namespace

HRESULT GetCategoryManagerClassObject(REFIID iid, void** object)
{
    // Yields the same factory on each call, as IUnknown or IClassFactory; other interfaces get
    // E_NOINTERFACE and a null pointer.
    return g_factory.QueryInterface(iid, object);
}
