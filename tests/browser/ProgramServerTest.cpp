// The browser against the program's own OPC server in another process (the communication
// tests' second program, registered as the program registers itself: the ProgID with its
// "OPC" marker and the class started through LocalServer32).
#include "browser/BaseBrowserObject.h"

#include "browser/OPCBrowser.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The braces belong to the text, because it serves both as the key name under CLSID and as the
// value that the ProgID's CLSID key points to.
const char kServerClass[] = "{7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}";

// The null value name selects the key's default value, and the size counts the terminating zero.
// An empty value still creates the key, which is all the "OPC" marker needs.
void SetDefault(const std::string& path, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

std::string Narrow(const char16_t* text)
{
    std::string result;
    // A null pointer gives empty text, so callers can pass on a name that was never set. The cast
    // keeps ASCII only.
    for (; text && *text; ++text)
        result += static_cast<char>(*text);
    return result;
}

IBaseBrowserObject* AsNode(IUnknown* unknown)
{
    return static_cast<IBaseBrowserObject*>(static_cast<void*>(unknown));
}

// The children with their references (the caller releases them).
std::vector<IBaseBrowserObject*> Children(IBaseBrowserObject* node)
{
    // The count is not used: the list is built from what Next returns, until it gives something
    // other than S_OK.
    DWORD count = 0;
    IEnumUnknown* enumerator = nullptr;
    EXPECT_EQ(node->EnumObjects(&count, &enumerator, FALSE), S_OK);
    std::vector<IBaseBrowserObject*> children;
    if (!enumerator)
        return children;
    IUnknown* child = nullptr;
    ULONG fetched = 0;
    while (enumerator->Next(1, &child, &fetched) == S_OK)
        children.push_back(AsNode(child));
    enumerator->Release();
    return children;
}

void ReleaseAll(std::vector<IBaseBrowserObject*>& nodes)
{
    // Each pointer carries one reference from the enumeration. The list is cleared afterwards so
    // that no released node can be used again.
    for (IBaseBrowserObject* node : nodes)
        node->Release();
    nodes.clear();
}

std::string Name(IBaseBrowserObject* node)
{
    LPWSTR name = nullptr;
    node->GetObjectName(&name);
    const std::string text = Narrow(name);
    SysFreeString(name);
    return text;
}

// One line per item: its name and its properties' values.
std::string ItemLine(IBaseBrowserObject* item)
{
    std::string line = Name(item);
    // Restarts the property walk, so that the line holds all properties from the first one on.
    item->ResetProperty();
    for (;;)
    {
        DWORD id = 0;
        LPWSTR name = nullptr;
        VARIANT value;
        VariantInit(&value);
        if (item->NextProperty(&id, &name, nullptr, &value) != S_OK)
            break;
        line += " " + Narrow(name) + "=";
        // Strings and the two integer types are printed. Any other type leaves nothing after the
        // equals sign, just as an empty string does.
        if (value.vt == VT_BSTR)
            line += Narrow(value.bstrVal);
        else if (value.vt == VT_I2)
            line += std::to_string(value.iVal);
        else if (value.vt == VT_I4)
            line += std::to_string(value.lVal);
        SysFreeString(name);
        VariantClear(&value);
    }
    return line;
}
} // namespace

TEST(ProgramServerTest, DataAccess10CategoryListsTheProgramsServerAndItsVariables)
{
    SetDefault("HALM.OPC_Korvo.1", "Korvo OPC Server");
    SetDefault("HALM.OPC_Korvo.1\\CLSID", kServerClass);
    SetDefault("HALM.OPC_Korvo.1\\OPC", "");
    SetDefault(std::string("CLSID\\") + kServerClass, "Korvo OPC Server");
    // The class's own ProgID entry gives the server its name in the Data Access 1.0 list, as the
    // check of the name below expects.
    SetDefault(std::string("CLSID\\") + kServerClass + "\\ProgID", "HALM.OPC_Korvo.1");
    SetDefault(std::string("CLSID\\") + kServerClass + "\\LocalServer32",
               SystemPath(std::string(KORVO_BIN_DIR) + "/korvo_opc_client_peer").GetString());

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
        korvo::browser::COPCBrowser* root = korvo::browser::COPCBrowser::Create();
        root->AddRef();
        std::vector<IBaseBrowserObject*> top = Children(root);
        ASSERT_EQ(top.size(), 2u);
        std::vector<IBaseBrowserObject*> categories = Children(top[1]);
        ASSERT_EQ(categories.size(), 4u);
        // Category 0 is Data Access 1.0, which finds servers by the "OPC" marker and not by a
        // component category; none is registered here.
        std::vector<IBaseBrowserObject*> servers = Children(categories[0]);
        ASSERT_EQ(servers.size(), 1u);
        EXPECT_EQ(Name(servers[0]), "HALM.OPC_Korvo.1");
        // The variables come from the server itself, so this step needs the other program to start
        // and answer, while the lists above it come from registration.
        std::vector<IBaseBrowserObject*> items = Children(servers[0]);
        std::string tree;
        for (IBaseBrowserObject* item : items)
            tree += ItemLine(item) + "\n";
        // Each line is the item's name followed by its properties in the order they were walked:
        // "Flow", then " ItemID=Flow", then " Datatype=0" and so on. The order of the items is
        // checked as well.
        EXPECT_EQ(tree, "Flow ItemID=Flow Datatype=0 Rights=1 HiEU= LoEU=\n"
                        "Level ItemID=Level Datatype=0 Rights=1 HiEU= LoEU=\n"
                        "Name ItemID=Name Datatype=0 Rights=1 HiEU= LoEU=\n");
        // References are given back from the lowest level up, with the root last, and all of them
        // before CoUninitialize.
        ReleaseAll(items);
        ReleaseAll(servers);
        ReleaseAll(categories);
        ReleaseAll(top);
        root->Release();
    }
    CoUninitialize();
}
