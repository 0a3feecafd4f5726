/*
 * Finds the OPC servers of one computer that belong to one category, and makes a node for each.
 * EnumChildren asks the parent computer for its flags: on the local one it uses the component
 * category manager, otherwise the remote registry, while version 1.0 data access servers are
 * always found by a marker key in the class root. Each search hands a ProgID and class to
 * KeepServer, which calls the virtual CreateServer for a node of the right subtype and attaches
 * it. A category needs its parent computer for all this and fails to expand without one.
 */
#include "browser/ServerCategory.h"

#include "browser/ServerObject.h"
#include "platform/base/Registry.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComponentCategories.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "platform/com/opc/OpcIds.h"

#include <new>
#include <string>
#include <strings.h>

namespace korvo::browser
{
namespace
{
const CategoryRecord kDA10{CATID_OPCDAServer10, u"OPC Data Access Servers Version 1.0", BOST_DA};
const CategoryRecord kDA20{CATID_OPCDAServer20, u"OPC Data Access Servers Version 2.0", BOST_DA};
const CategoryRecord kAE10{CATID_OPCAEServer10, u"OPC Alarm & Event Server Version 1.0", BOST_AE};
const CategoryRecord kHDA10{CATID_OPCHDAServer10, u"OPC History Data Access Servers Version 1.0", BOST_HDA};
const std::array<const CategoryRecord*, 4> kRecords{&kDA10, &kDA20, &kAE10, &kHDA10};

// The default value of a key under root; "" when it is missing.
std::string DefaultValue(HKEY root, const std::string& path)
{
    char value[256] = {};
    LONG size = sizeof value;
    // A value that does not fit in 256 bytes with its terminator fails the query and reads as
    // missing.
    if (RegQueryValue(root, path.c_str(), value, &size) != ERROR_SUCCESS)
        return std::string();
    return std::string(value);
}

std::u16string Wide(const std::string& text)
{
    // The first call only measures; the length excludes a terminator because the text's size is
    // passed, and u16string adds its own.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(length > 0 ? length : 0), u'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The subkey names of a key, one at a time.
template <typename Visit> void ForEachSubkey(HKEY key, Visit visit)
{
    for (DWORD index = 0;; ++index)
    {
        char name[256] = {};
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return;
        // The visitor returns false to stop the walk early.
        if (!visit(std::string(name, size)))
            return;
    }
}

template <typename Category> CServerCategory* Make(const CategoryRecord& record)
{
    return new (std::nothrow) Category(record);
}

HRESULT MakeServer(BROWSEOBJECTSUBTYPE subtype, LPCOLESTR progId, REFCLSID clsid, CBrowseObject* category,
                   CBrowseObject** server)
{
    *server = nullptr;
    // The node is returned with no reference taken; KeepServer takes the first one.
    CServerObject* node = CServerObject::Create(subtype);
    if (!node)
        return E_OUTOFMEMORY;
    node->Init(progId, clsid, category);
    *server = node;
    return S_OK;
}
} // namespace

const std::array<const CategoryRecord*, 4>& CategoryRecords()
{
    return kRecords;
}

CServerCategory* CServerCategory::Create(const CategoryRecord& record, CBrowseObject* parent)
{
    CServerCategory* category = nullptr;
    // Records are told apart by address, not by content: a copy of kDA10 would reach the last
    // branch and give a plain category that makes no servers.
    if (&record == &kDA10)
        category = Make<CDA10Category>(record);
    else if (&record == &kDA20)
        category = Make<CDA20Category>(record);
    else if (&record == &kAE10)
        category = Make<CAECategory>(record);
    else if (&record == &kHDA10)
        category = Make<CHDACategory>(record);
    else
        category = new (std::nothrow) CServerCategory(&record, BOST_NOTYPE);
    if (category)
        category->LinkParent(parent);
    return category;
}

CServerCategory* CServerCategory::CreateBare()
{
    // With no record the category has an empty name and its expansion fails.
    return new (std::nothrow) CServerCategory(nullptr, BOST_NOTYPE);
}

CServerCategory::CServerCategory(const CategoryRecord* record, BROWSEOBJECTSUBTYPE subtype)
    : CBrowseObject(BOT_SERVER_SPECIFICATION, subtype), m_record(record)
{}

HRESULT CServerCategory::GetName(BSTR* name)
{
    *name = SysAllocString(m_record ? m_record->description : u"");
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CServerCategory::GetFlags(DWORD* flags)
{
    if (!flags)
        return E_INVALIDARG;
    // A category has no local flag of its own; it answers with that of its computer.
    CBrowseObject* computer = LockParent();
    if (!computer)
        return E_FAIL;
    const HRESULT hr = computer->GetFlags(flags);
    computer->Release();
    return hr;
}

std::string CServerCategory::ComputerName() const
{
    CBrowseObject* computer = LockParent();
    if (!computer)
        return std::string();
    LPWSTR name = nullptr;
    std::string text;
    if (computer->GetObjectName(&name) == S_OK && name)
    {
        // Passing -1 counts the terminator: PC1 measures 4, is converted into 4 bytes and cut back
        // to 3. A length of 1 is an empty name.
        const int length = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
        if (length > 1)
        {
            text.resize(static_cast<size_t>(length));
            WideCharToMultiByte(CP_ACP, 0, name, -1, text.data(), length, nullptr, nullptr);
            text.resize(static_cast<size_t>(length - 1));
        }
    }
    SysFreeString(name);
    computer->Release();
    return text;
}

HRESULT CServerCategory::CreateServer(LPCOLESTR, REFCLSID, CBrowseObject** server)
{
    if (server)
        *server = nullptr;
    // A plain category makes no nodes; KeepServer takes S_FALSE as a reason to go on with the next
    // class.
    return S_FALSE;
}

// Returns whether the search should go on. A server that cannot be made is passed over, while one
// that cannot be attached ends the search.
bool CServerCategory::KeepServer(LPCOLESTR progId, REFCLSID clsid)
{
    CBrowseObject* server = nullptr;
    if (CreateServer(progId, clsid, &server) != S_OK || !server)
        return true;
    if (FAILED(AddChild(Referenced(server))))
    {
        // Out of room: the servers collected so far go and the category shows none.
        ReleaseChildren();
        return false;
    }
    return true;
}

HRESULT CServerCategory::EnumChildren()
{
    DWORD flags = 0;
    if (FAILED(GetFlags(&flags)) || !m_record)
        return E_FAIL;
    if (flags == BROWSEFLAG_LOCAL_COMPUTER)
        return EnumByCategoryManager();
    const std::string computer = ComputerName();
    HKEY classRoot = nullptr;
    if (RegConnectRegistry(computer.c_str(), HKEY_CLASSES_ROOT, &classRoot) != ERROR_SUCCESS || !classRoot)
        return E_FAIL;
    const HRESULT hr = ScanClassRoot(classRoot);
    RegCloseKey(classRoot);
    return hr;
}

HRESULT CServerCategory::EnumByCategoryManager()
{
    ICatInformation* information = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICatInformation, reinterpret_cast<void**>(&information));
    if (FAILED(hr))
        return hr;
    IEnumCLSID* classes = nullptr;
    const CATID category = m_record->id;
    // The category is given as implemented and as required, so a class that requires some other
    // category of its container is left out.
    hr = information->EnumClassesOfCategories(1, &category, 1, &category, &classes);
    if (FAILED(hr))
    {
        information->Release();
        return hr;
    }
    bool going = true;
    while (going)
    {
        CLSID batch[10];
        ULONG fetched = 0;
        // A last short batch is still a success, so the end is judged by the fetched count: 23
        // classes come as 10, 10, 3 and 0.
        if (FAILED(classes->Next(10, batch, &fetched)) || fetched == 0)
            break;
        for (ULONG i = 0; i < fetched && going; ++i)
        {
            LPOLESTR progId = nullptr;
            // A class without a ProgID has no name to show and is skipped; CoTaskMemFree accepts
            // the null.
            if (ProgIDFromCLSID(batch[i], &progId) == S_OK && progId)
                going = KeepServer(progId, batch[i]);
            CoTaskMemFree(progId);
        }
    }
    classes->Release();
    information->Release();
    return S_OK;
}

HRESULT CServerCategory::ScanClassRoot(HKEY classRoot)
{
    const std::string categoryText = GuidToText(m_record->id).GetString();
    HKEY classes = nullptr;
    // No CLSID key means no servers, not an error.
    if (RegOpenKeyEx(classRoot, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return S_OK;
    ForEachSubkey(classes, [&](const std::string& classKey) {
        HKEY implemented = nullptr;
        if (RegOpenKeyEx(classes, (classKey + "\\Implemented Categories").c_str(), 0, KEY_READ,
                         &implemented) != ERROR_SUCCESS)
            return true;
        bool listed = false;
        ForEachSubkey(implemented, [&](const std::string& name) {
            // Registry key names ignore case, so the GUID text is compared the same way; the walk
            // stops at the first match.
            listed = strcasecmp(name.c_str(), categoryText.c_str()) == 0;
            return !listed;
        });
        RegCloseKey(implemented);
        if (!listed)
            return true;
        const std::string progId = DefaultValue(classes, classKey + "\\ProgID");
        CLSID clsid{};
        // The key's own name is the class identifier; a class with no ProgID or a malformed name
        // is passed over.
        if (progId.empty() || !TextToGuid(classKey.c_str(), clsid))
            return true;
        // False from KeepServer ends the outer walk, and the scan still returns S_OK.
        return KeepServer(Wide(progId).c_str(), clsid);
    });
    RegCloseKey(classes);
    return S_OK;
}

HRESULT CDA10Category::EnumChildren()
{
    DWORD flags = 0;
    if (FAILED(GetFlags(&flags)))
        return E_FAIL;
    HKEY classRoot = HKEY_CLASSES_ROOT;
    if (flags != BROWSEFLAG_LOCAL_COMPUTER)
    {
        // The caller shows the failure; the component shows nothing itself.
        const LONG result = RegConnectRegistry(ComputerName().c_str(), HKEY_CLASSES_ROOT, &classRoot);
        if (result != ERROR_SUCCESS || !classRoot)
            return result != ERROR_SUCCESS ? HRESULT_FROM_WIN32(result) : E_FAIL;
    }
    // The walk goes from key to class to name: a key with an OPC subkey gives its class in its
    // CLSID subkey, and the class entry gives the ProgID. A gap at any step skips the key.
    ForEachSubkey(classRoot, [&](const std::string& key) {
        HKEY marker = nullptr;
        if (RegOpenKeyEx(classRoot, (key + "\\OPC").c_str(), 0, KEY_READ, &marker) != ERROR_SUCCESS)
            return true;
        RegCloseKey(marker);
        const std::string classText = DefaultValue(classRoot, key + "\\CLSID");
        CLSID clsid{};
        if (classText.empty() || !TextToGuid(classText.c_str(), clsid))
            return true;
        // The server's name is its class's ProgID, not the key that carries the marker.
        const std::string progId = DefaultValue(classRoot, "CLSID\\" + classText + "\\ProgID");
        if (progId.empty())
            return true;
        return KeepServer(Wide(progId).c_str(), clsid);
    });
    // Only a handle from RegConnectRegistry is closed; the predefined root was not opened here.
    if (classRoot != HKEY_CLASSES_ROOT)
        RegCloseKey(classRoot);
    return S_OK;
}

HRESULT CDA10Category::CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server)
{
    // The version 2.0 category makes the same BOST_DA nodes as this one; only the way of finding
    // servers differs.
    return MakeServer(BOST_DA, progId, clsid, this, server);
}

HRESULT CDA20Category::CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server)
{
    return MakeServer(BOST_DA, progId, clsid, this, server);
}

HRESULT CAECategory::CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server)
{
    return MakeServer(BOST_AE, progId, clsid, this, server);
}

HRESULT CHDACategory::CreateServer(LPCOLESTR progId, REFCLSID clsid, CBrowseObject** server)
{
    return MakeServer(BOST_HDA, progId, clsid, this, server);
}
} // namespace korvo::browser
