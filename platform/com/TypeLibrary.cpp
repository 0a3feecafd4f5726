/*
 * Turns a line-based text description of a type library into read-only data, serves it through
 * ITypeLib and ITypeInfo objects, and records libraries in the registry under HKEY_CLASSES_ROOT.
 * LoadTypeLib finds the text in a module's resource or a plain file and hands it to
 * LoadTypeLibFromText, which has ReadLibrary parse it into one LibraryData. Library and type
 * objects share that data, so a type stays usable after its library is released. RegisterTypeLib
 * writes the keys; UnRegisterTypeLib reads the file's path back from them and loads the library
 * again to learn which interface keys to remove.
 */
#include "platform/com/TypeLibrary.h"

#include "platform/base/LastError.h"
#include "platform/base/Registry.h"
#include "platform/base/String.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/ui/res/Resource.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The first member identifier of an interface's own methods, after the three of IUnknown.
constexpr MEMBERID kFirstMethod = 0x60010000;
// Constants are numbered upward from here, methods from kFirstMethod; TypeInfo::GetDocumentation
// subtracts the same bases to get back to a position.
constexpr MEMBERID kFirstConstant = 0x40000000;
constexpr char kPlatformKey[] = "linux";

// One line inside an enum or interface block: a constant fills value, a method fills help, and the
// other field keeps its default.
struct Member
{
    std::string name;
    std::string help;
    LONG value = 0;
};

// One enum, interface or coclass block. The text gives no GUID for an enum, so that stays zero; a
// coclass leaves members empty and fills interfaces instead.
struct TypeEntry
{
    TYPEKIND kind = TKIND_ENUM;
    std::string name;
    GUID guid{};
    std::string help;
    std::vector<Member> members;
    // A class's interfaces, by their position among the library's types.
    std::vector<size_t> interfaces;
};

struct LibraryData
{
    std::string name;
    GUID guid{};
    WORD major = 0;
    WORD minor = 0;
    LCID lcid = 0;
    std::string help;
    std::vector<TypeEntry> types;
};

// The line's words, a "quoted" text being one word.
bool SplitLine(const std::string& line, std::vector<std::string>& words)
{
    size_t at = 0;
    while (at < line.size())
    {
        if (std::isspace(static_cast<unsigned char>(line[at])))
        {
            ++at;
            continue;
        }
        // Quotes have no escape, and a quote also ends the word before it: ab"c d"e gives ab, c d
        // and e. An empty pair gives an empty word, which still counts in the word totals
        // ReadLibrary checks.
        if (line[at] == '"')
        {
            const size_t end = line.find('"', at + 1);
            if (end == std::string::npos)
                return false;
            words.push_back(line.substr(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        const size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])) && line[at] != '"')
            ++at;
        words.push_back(line.substr(start, at - start));
    }
    return true;
}

// Base 0 accepts decimal, 0x hexadecimal and 0-prefixed octal: 0x10 is 16 and 010 is 8. The range
// joins signed and unsigned 32-bit numbers, so 4294967295 passes and becomes -1 in a 32-bit LONG.
// Larger numbers and trailing characters, as in 12x, are refused.
bool ReadNumber(const std::string& text, LONG& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 0);
    if (*end || number < INT32_MIN || number > UINT32_MAX)
        return false;
    value = static_cast<LONG>(number);
    return true;
}

// The state is held in open: null between blocks, the entry being filled inside one. The library
// line must come once and before the first type, and each block needs its end line. On false the
// library may be partly filled, so the caller has to discard it.
bool ReadLibrary(const std::string& text, LibraryData& library)
{
    std::istringstream lines(text);
    std::string line;
    bool haveLibrary = false;
    // Points into library.types, which grows only while no block is open; adding a type inside a
    // block could move the entries and leave this dangling.
    TypeEntry* open = nullptr;
    // Runs in step with library.types: enums and interfaces get an empty list too, so one index
    // serves both vectors.
    std::vector<std::vector<std::string>> classInterfaces;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        if (!SplitLine(line, words))
            return false;
        if (words.empty() || words[0][0] == '#')
            continue;
        if (open)
        {
            // The word closes a block only when alone on its line; in an enum, end 5 is a constant
            // named end.
            if (words[0] == "end" && words.size() == 1)
            {
                open = nullptr;
                continue;
            }
            if (open->kind == TKIND_COCLASS)
            {
                if (words.size() != 1)
                    return false;
                // Only the name is kept for now, as the interface may be declared further down.
                classInterfaces.back().push_back(words[0]);
                continue;
            }
            Member member;
            member.name = words[0];
            if (open->kind == TKIND_ENUM && (words.size() != 2 || !ReadNumber(words[1], member.value)))
                return false;
            if (open->kind == TKIND_INTERFACE)
            {
                if (words.size() != 2)
                    return false;
                member.help = words[1];
            }
            open->members.push_back(std::move(member));
            continue;
        }
        if (words[0] == "library")
        {
            unsigned major = 0;
            unsigned minor = 0;
            LONG lcid = 0;
            char extra = 0;
            // The %c catches trailing characters: 1.2 converts two fields and passes, 1.2b
            // converts three and is refused. Both parts of the version must fit a WORD.
            if (haveLibrary || words.size() != 6 || !TextToGuid(words[2].c_str(), library.guid) ||
                std::sscanf(words[3].c_str(), "%u.%u%c", &major, &minor, &extra) != 2 || major > 0xFFFF ||
                minor > 0xFFFF || !ReadNumber(words[4], lcid))
                return false;
            library.name = words[1];
            library.major = static_cast<WORD>(major);
            library.minor = static_cast<WORD>(minor);
            library.lcid = static_cast<LCID>(lcid);
            library.help = words[5];
            haveLibrary = true;
            continue;
        }
        TypeEntry entry;
        if (words[0] == "enum" && (words.size() == 2 || words.size() == 3))
        {
            entry.kind = TKIND_ENUM;
            entry.name = words[1];
            if (words.size() == 3)
                entry.help = words[2];
        }
        else if ((words[0] == "interface" || words[0] == "coclass") && words.size() == 4)
        {
            entry.kind = words[0] == "interface" ? TKIND_INTERFACE : TKIND_COCLASS;
            entry.name = words[1];
            if (!TextToGuid(words[2].c_str(), entry.guid))
                return false;
            entry.help = words[3];
        }
        else
        {
            return false;
        }
        if (!haveLibrary)
            return false;
        library.types.push_back(std::move(entry));
        open = &library.types.back();
        classInterfaces.emplace_back();
    }
    if (!haveLibrary || open)
        return false;
    // A class names interfaces of this library.
    for (size_t i = 0; i < library.types.size(); ++i)
    {
        for (const std::string& name : classInterfaces[i])
        {
            // The vector's size stands for not found. The search runs on after a match, so of two
            // interfaces with the same name the later one is taken.
            size_t found = library.types.size();
            for (size_t j = 0; j < library.types.size(); ++j)
            {
                if (library.types[j].kind == TKIND_INTERFACE && library.types[j].name == name)
                    found = j;
            }
            if (found == library.types.size())
                return false;
            library.types[i].interfaces.push_back(found);
        }
    }
    return true;
}

// Serves the library, its types and their members alike. A null output is one the caller does not
// want. The outputs are cleared first, so a failure leaves no stale pointer behind; the text form
// has no help context or help file, so those stay 0 and null.
HRESULT Documentation(const std::string& nameText, const std::string& helpText, BSTR* name, BSTR* docString,
                      DWORD* helpContext, BSTR* helpFile)
{
    if (name)
        *name = nullptr;
    if (docString)
        *docString = nullptr;
    if (helpFile)
        *helpFile = nullptr;
    if (helpContext)
        *helpContext = 0;
    if (name && !(*name = SysAllocString(Utf8ToUtf16(nameText).c_str())))
        return E_OUTOFMEMORY;
    if (docString && !(*docString = SysAllocString(Utf8ToUtf16(helpText).c_str())))
    {
        // The caller gets both strings or neither, so the name already allocated is taken back.
        if (name)
        {
            SysFreeString(*name);
            *name = nullptr;
        }
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Reference counting for the two object classes. An object starts with one reference, owned by
// whoever created it, and deletes itself when the last is released, so it must be made with new.
template <typename Interface> class Counted : public Interface
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Kept in a local because the counter is gone after delete this. The atomic decrement lets
        // just one thread see zero.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Counted() = default;
    // The body of QueryInterface: own is the one identifier the derived class answers to besides
    // IUnknown. Success adds a reference for the caller.
    HRESULT Answer(REFIID iid, REFIID own, void** object)
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == own)
        {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// A view of one entry: a share of the data and a position in it. Entry() does not check the
// position, so whoever creates the object must pass one that is in range.
class TypeInfo final : public Counted<ITypeInfo>
{
public:
    TypeInfo(std::shared_ptr<const LibraryData> library, size_t index)
        : m_library(std::move(library)), m_index(index)
    {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_ITypeInfo, object); }

    // The counts follow the kind: methods for an interface, constants for an enum, interfaces for
    // a class, with the others 0. The caller gives the block back through ReleaseTypeAttr.
    HRESULT GetTypeAttr(TYPEATTR** attributes) override
    {
        if (!attributes)
            return E_INVALIDARG;
        *attributes = static_cast<TYPEATTR*>(CoTaskMemAlloc(sizeof(TYPEATTR)));
        if (!*attributes)
            return E_OUTOFMEMORY;
        const TypeEntry& entry = Entry();
        **attributes = TYPEATTR{entry.guid,
                                m_library->lcid,
                                entry.kind,
                                static_cast<WORD>(entry.kind == TKIND_INTERFACE ? entry.members.size() : 0),
                                static_cast<WORD>(entry.kind == TKIND_ENUM ? entry.members.size() : 0),
                                static_cast<WORD>(entry.interfaces.size()),
                                0,
                                0};
        return S_OK;
    }
    // The offset in the virtual table allows for the three slots of IUnknown: with 8-byte pointers
    // method 0 is at 24 and method 2 at 40.
    HRESULT GetFuncDesc(UINT index, FUNCDESC** function) override
    {
        if (!function)
            return E_INVALIDARG;
        *function = nullptr;
        if (Entry().kind != TKIND_INTERFACE || index >= Entry().members.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *function = static_cast<FUNCDESC*>(CoTaskMemAlloc(sizeof(FUNCDESC)));
        if (!*function)
            return E_OUTOFMEMORY;
        **function = FUNCDESC{kFirstMethod + static_cast<MEMBERID>(index),
                              static_cast<SHORT>((index + 3) * sizeof(void*))};
        return S_OK;
    }
    // Description and value share one allocation, so ReleaseVarDesc frees both with a single call
    // and the value must never be freed by itself. Constant 2 gets the identifier 0x40000002.
    HRESULT GetVarDesc(UINT index, VARDESC** variable) override
    {
        if (!variable)
            return E_INVALIDARG;
        *variable = nullptr;
        if (Entry().kind != TKIND_ENUM || index >= Entry().members.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *variable = static_cast<VARDESC*>(CoTaskMemAlloc(sizeof(VARDESC) + sizeof(VARIANT)));
        if (!*variable)
            return E_OUTOFMEMORY;
        // The value lives in the same block, behind the description.
        auto* value = reinterpret_cast<VARIANT*>(*variable + 1);
        VariantInit(value);
        value->vt = VT_I4;
        value->lVal = Entry().members[index].value;
        **variable = VARDESC{kFirstConstant + static_cast<MEMBERID>(index), value};
        return S_OK;
    }
    // Leads from a class to its interfaces, in the order the class lists them. Enums and
    // interfaces have an empty list, so any index is refused for them.
    HRESULT GetImplTypeInfo(UINT index, ITypeInfo** type) override
    {
        if (!type)
            return E_INVALIDARG;
        *type = nullptr;
        if (index >= Entry().interfaces.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *type = new (std::nothrow) TypeInfo(m_library, Entry().interfaces[index]);
        return *type ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        const TypeEntry& entry = Entry();
        if (member == MEMBERID_NIL)
            return Documentation(entry.name, entry.help, name, docString, helpContext, helpFile);
        // Undoes the numbering of GetFuncDesc and GetVarDesc: in an interface 0x60010002 is
        // position 2. The lower bound is tested before the subtraction, so the cast to size_t
        // never sees a negative difference.
        const MEMBERID first = entry.kind == TKIND_INTERFACE ? kFirstMethod : kFirstConstant;
        if (member < first || static_cast<size_t>(member - first) >= entry.members.size() ||
            entry.kind == TKIND_COCLASS)
            return TYPE_E_ELEMENTNOTFOUND;
        const Member& found = entry.members[static_cast<size_t>(member - first)];
        return Documentation(found.name, found.help, name, docString, helpContext, helpFile);
    }
    void ReleaseTypeAttr(TYPEATTR* attributes) override { CoTaskMemFree(attributes); }
    void ReleaseFuncDesc(FUNCDESC* function) override { CoTaskMemFree(function); }
    void ReleaseVarDesc(VARDESC* variable) override { CoTaskMemFree(variable); }

private:
    const TypeEntry& Entry() const { return m_library->types[m_index]; }

    std::shared_ptr<const LibraryData> m_library;
    size_t m_index;
};

// The library as a whole. Type objects are made anew for each request, so asking twice for one
// index gives two objects over the same data.
class TypeLibrary final : public Counted<ITypeLib>
{
public:
    explicit TypeLibrary(std::shared_ptr<const LibraryData> library) : m_library(std::move(library)) {}
    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_ITypeLib, object); }

    UINT GetTypeInfoCount() override { return static_cast<UINT>(m_library->types.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo** type) override
    {
        if (!type)
            return E_INVALIDARG;
        *type = nullptr;
        if (index >= m_library->types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *type = new (std::nothrow) TypeInfo(m_library, index);
        return *type ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override
    {
        if (!kind)
            return E_INVALIDARG;
        if (index >= m_library->types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        *kind = m_library->types[index].kind;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** type) override
    {
        if (!type)
            return E_INVALIDARG;
        *type = nullptr;
        for (size_t i = 0; i < m_library->types.size(); ++i)
        {
            // Enums are passed over because their GUID is just the default; a zero GUID would
            // otherwise match the first of them.
            if (m_library->types[i].kind != TKIND_ENUM && m_library->types[i].guid == guid)
                return GetTypeInfo(static_cast<UINT>(i), type);
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetLibAttr(TLIBATTR** attributes) override
    {
        if (!attributes)
            return E_INVALIDARG;
        *attributes = static_cast<TLIBATTR*>(CoTaskMemAlloc(sizeof(TLIBATTR)));
        if (!*attributes)
            return E_OUTOFMEMORY;
        **attributes =
            TLIBATTR{m_library->guid, m_library->lcid, SYS_WIN32, m_library->major, m_library->minor, 0};
        return S_OK;
    }
    HRESULT GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override
    {
        // Index -1 means the library itself. Other negative values are refused before the cast to
        // size_t could make them large positions.
        if (index == -1)
            return Documentation(m_library->name, m_library->help, name, docString, helpContext, helpFile);
        if (index < 0 || static_cast<size_t>(index) >= m_library->types.size())
            return TYPE_E_ELEMENTNOTFOUND;
        const TypeEntry& entry = m_library->types[static_cast<size_t>(index)];
        return Documentation(entry.name, entry.help, name, docString, helpContext, helpFile);
    }
    void ReleaseTLibAttr(TLIBATTR* attributes) override { CoTaskMemFree(attributes); }

private:
    std::shared_ptr<const LibraryData> m_library;
};

std::string Text(REFGUID guid)
{
    return GuidToText(guid).GetString();
}

// The parts are written in hexadecimal, so version 1.10 gives the key 1.a. Registering and
// unregistering both build the key here and so agree on it.
std::string VersionKey(REFGUID libId, WORD major, WORD minor)
{
    char version[16];
    std::snprintf(version, sizeof version, "%x.%x", major, minor);
    return "TypeLib\\" + Text(libId) + "\\" + version;
}

// Hexadecimal without prefix or padding: locale 1033 gives 409.
std::string LocaleKey(LCID lcid)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(lcid));
    return text;
}

// Creates the key if needed and sets one value in it; a null name means the key's default value.
// The result is a Win32 error code, which the callers turn into an HRESULT at the end.
LONG SetText(const std::string& path, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    LONG result =
        RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS)
        return result;
    // The size of a REG_SZ value counts the terminating zero, hence the + 1.
    result = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return result;
}

// Reads the key's default value. A missing key and a failed read both give false.
bool ReadText(const std::string& path, CString& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const bool read = RegQueryString(key, nullptr, value) == ERROR_SUCCESS;
    RegCloseKey(key);
    return read;
}

// A key that is already gone counts as deleted.
LONG DeleteTree(const std::string& path)
{
    const LONG result = RegDeleteTree(HKEY_CLASSES_ROOT, path.c_str());
    return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
}
} // namespace

// The text is parsed into fresh data that goes into a library object only once all of it was
// accepted, so a caller never sees a half-read library.
HRESULT LoadTypeLibFromText(const char* text, size_t length, ITypeLib** library)
{
    if (!library)
        return E_INVALIDARG;
    *library = nullptr;
    if (!text)
        return E_INVALIDARG;
    auto data = std::make_shared<LibraryData>();
    // A resource may carry a terminating zero.
    std::string content(text, length);
    // Left in, the zero would be read as a word of its own or as part of the last one, and the
    // parse could fail.
    if (const size_t zero = content.find('\0'); zero != std::string::npos)
        content.resize(zero);
    if (!ReadLibrary(content, *data))
        return TYPE_E_INVDATAREAD;
    *library = new (std::nothrow) TypeLibrary(std::move(data));
    return *library ? S_OK : E_OUTOFMEMORY;
}

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library)
{
    if (!library)
        return E_INVALIDARG;
    *library = nullptr;
    if (!file || !*file)
        return E_INVALIDARG;
    const CString path = Utf16ToUtf8(file);
    std::vector<BYTE> data;
    // Once the resource is found its result is final: bad text in it gives TYPE_E_INVDATAREAD, and
    // the file is not tried as plain text.
    if (LoadResourceOfFile(path.GetString(), MAKEINTRESOURCE(1), "TYPELIB", data))
        return LoadTypeLibFromText(reinterpret_cast<const char*>(data.data()), data.size(), library);
    // Not a module with a type library: a file of the text form itself.
    std::ifstream stream(path.GetString(), std::ios::binary);
    if (!stream)
        return TYPE_E_CANTLOADLIBRARY;
    std::ostringstream content;
    content << stream.rdbuf();
    const std::string text = content.str();
    const HRESULT hr = LoadTypeLibFromText(text.data(), text.size(), library);
    // A plain file that does not parse gets the same code as one that cannot be opened; other
    // results pass through.
    return hr == TYPE_E_INVDATAREAD ? TYPE_E_CANTLOADLIBRARY : hr;
}

// Writes the version key with the description, the path under locale and platform, FLAGS and
// HELPDIR, then a key for each interface that points back to the library. Registry errors are
// carried in result and stop the later writes; errors from the library's own methods are carried
// in hr.
HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDir)
{
    if (!library || !fullPath || !*fullPath)
        return E_INVALIDARG;
    TLIBATTR* attributes = nullptr;
    HRESULT hr = library->GetLibAttr(&attributes);
    if (FAILED(hr))
        return hr;
    // Everything needed is copied out here, because the attributes must not be touched after
    // ReleaseTLibAttr.
    const GUID libId = attributes->guid;
    const std::string versionKey = VersionKey(libId, attributes->wMajorVerNum, attributes->wMinorVerNum);
    const std::string localeKey = versionKey + "\\" + LocaleKey(attributes->lcid) + "\\" + kPlatformKey;
    const std::string flags = std::to_string(attributes->wLibFlags);
    char version[16];
    std::snprintf(version, sizeof version, "%u.%u", attributes->wMajorVerNum, attributes->wMinorVerNum);
    library->ReleaseTLibAttr(attributes);

    const std::string path = Utf16ToUtf8(fullPath).GetString();
    std::string help;
    if (helpDir)
    {
        help = Utf16ToUtf8(helpDir).GetString();
    }
    else
    {
        // Without a help directory the library's own is used: /opt/app/a.tlb gives /opt/app, and a
        // bare file name gives an empty text.
        const size_t slash = path.find_last_of("/\\");
        help = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    BSTR description = nullptr;
    hr = library->GetDocumentation(-1, nullptr, &description, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    const std::string descriptionText = Utf16ToUtf8(description ? description : u"").GetString();
    SysFreeString(description);

    LONG result = SetText(versionKey, nullptr, descriptionText);
    if (result == ERROR_SUCCESS)
        result = SetText(localeKey, nullptr, path);
    if (result == ERROR_SUCCESS)
        result = SetText(versionKey + "\\FLAGS", nullptr, flags);
    if (result == ERROR_SUCCESS)
        result = SetText(versionKey + "\\HELPDIR", nullptr, help);
    for (UINT i = 0; result == ERROR_SUCCESS && i < library->GetTypeInfoCount(); ++i)
    {
        TYPEKIND kind{};
        if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_INTERFACE)
            continue;
        ITypeInfo* type = nullptr;
        hr = library->GetTypeInfo(i, &type);
        if (FAILED(hr))
            return hr;
        TYPEATTR* typeAttributes = nullptr;
        BSTR name = nullptr;
        hr = type->GetTypeAttr(&typeAttributes);
        if (SUCCEEDED(hr))
            hr = type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
        if (SUCCEEDED(hr))
        {
            const std::string interfaceKey = "Interface\\" + Text(typeAttributes->guid);
            result = SetText(interfaceKey, nullptr, Utf16ToUtf8(name).GetString());
            // UnRegisterTypeLib compares this value with the library's GUID to see whether the key
            // still belongs to it, so both must use the same text form.
            if (result == ERROR_SUCCESS)
                result = SetText(interfaceKey + "\\TypeLib", nullptr, Text(libId));
            if (result == ERROR_SUCCESS)
                result = SetText(interfaceKey + "\\TypeLib", "Version", version);
        }
        // The cleanup comes before hr is looked at, so it runs on success and failure alike. Both
        // pointers start as null, so a step that was not reached leaves nothing to free.
        SysFreeString(name);
        if (typeAttributes)
            type->ReleaseTypeAttr(typeAttributes);
        type->Release();
        if (FAILED(hr))
            return hr;
    }
    return HRESULT_FROM_WIN32(result);
}

// The order matters: the path has to be read and the library loaded before the version key that
// holds the path is deleted. If the file can no longer be loaded, the interface keys stay and the
// version key is still removed. The SYSKIND is ignored, as the platform part of the key is fixed.
HRESULT UnRegisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, SYSKIND)
{
    const std::string versionKey = VersionKey(libId, major, minor);
    CString path;
    if (!ReadText(versionKey + "\\" + LocaleKey(lcid) + "\\" + kPlatformKey, path))
        return TYPE_E_LIBNOTREGISTERED;
    // The interfaces come from the registered library; those another library has taken over
    // since are left to it.
    ITypeLib* library = nullptr;
    LONG result = ERROR_SUCCESS;
    if (SUCCEEDED(LoadTypeLib(Utf8ToUtf16(path.GetString()).c_str(), &library)))
    {
        for (UINT i = 0; result == ERROR_SUCCESS && i < library->GetTypeInfoCount(); ++i)
        {
            TYPEKIND kind{};
            ITypeInfo* type = nullptr;
            // GetTypeInfo comes last, so a type that is skipped leaves no reference to release.
            if (FAILED(library->GetTypeInfoType(i, &kind)) || kind != TKIND_INTERFACE ||
                FAILED(library->GetTypeInfo(i, &type)))
                continue;
            TYPEATTR* attributes = nullptr;
            if (SUCCEEDED(type->GetTypeAttr(&attributes)))
            {
                const std::string interfaceKey = "Interface\\" + Text(attributes->guid);
                CString owner;
                if (ReadText(interfaceKey + "\\TypeLib", owner) && owner.GetString() == Text(libId))
                    result = DeleteTree(interfaceKey);
                type->ReleaseTypeAttr(attributes);
            }
            type->Release();
        }
        library->Release();
    }
    // If an interface key could not be deleted, the version key is kept, and with it the path that
    // another attempt needs.
    if (result == ERROR_SUCCESS)
        result = DeleteTree(versionKey);
    if (result != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(result);
    // The library's key goes with its last version.
    const std::string libraryKey = "TypeLib\\" + Text(libId);
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, libraryKey.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        DWORD subKeys = 0;
        const LONG info = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
        RegCloseKey(key);
        // Versions are subkeys: with 1.0 and 2.0 registered, removing 1.0 leaves a count of 1 and
        // the key stays. It also stays when the count cannot be read, and the call still succeeds.
        if (info == ERROR_SUCCESS && subKeys == 0)
            result = DeleteTree(libraryKey);
    }
    return HRESULT_FROM_WIN32(result);
}
