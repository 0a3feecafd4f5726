// A client of the OPC server browser in an installation of its own, for the end-to-end test:
// creates the browser by its class (the installation registered the component library), walks
// this computer's categories and their servers down to the items with their properties,
// lists the categories of the computer KORVOPEER, and browses the program's server on
// KORVOPEER built from its name. Writes the tree as text, one node a line, indented by depth;
// a failed expansion shows its result after the node's name.
#include "browser/BaseBrowserObject.h"

#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string Narrow(const char16_t* text)
{
    std::string result;
    for (; text && *text; ++text)
        result += *text < 0x80 ? static_cast<char>(*text) : '?';
    return result;
}

IBaseBrowserObject* AsNode(IUnknown* unknown)
{
    return static_cast<IBaseBrowserObject*>(static_cast<void*>(unknown));
}

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
    return text;
}

std::string Name(IBaseBrowserObject* node)
{
    LPWSTR name = nullptr;
    node->GetObjectName(&name);
    std::string text = Narrow(name);
    SysFreeString(name);
    return text;
}

// The properties of an item: "ItemID=… Datatype=… Rights=… HiEU LoEU" (a name alone without a
// value).
std::string Properties(IBaseBrowserObject* node)
{
    std::string text;
    node->ResetProperty();
    for (;;)
    {
        DWORD id = 0;
        LPWSTR name = nullptr;
        LPWSTR description = nullptr;
        VARIANT value;
        VariantInit(&value);
        if (node->NextProperty(&id, &name, &description, &value) != S_OK)
            break;
        text += " " + Narrow(name);
        if (value.vt == VT_BSTR)
            text += "=" + Narrow(value.bstrVal);
        else if (value.vt == VT_I2)
            text += "=" + std::to_string(value.iVal);
        else if (value.vt == VT_I4)
            text += "=" + std::to_string(value.lVal);
        SysFreeString(name);
        SysFreeString(description);
        VariantClear(&value);
    }
    return text;
}

std::vector<IBaseBrowserObject*> Children(IBaseBrowserObject* node, HRESULT& result)
{
    std::vector<IBaseBrowserObject*> children;
    DWORD count = 0;
    IEnumUnknown* enumerator = nullptr;
    result = node->EnumObjects(&count, &enumerator, FALSE);
    if (!enumerator)
        return children;
    IUnknown* child = nullptr;
    ULONG fetched = 0;
    while (enumerator->Next(1, &child, &fetched) == S_OK)
        children.push_back(AsNode(child));
    enumerator->Release();
    return children;
}

// The node and, down to `depth` levels, its children; items with their properties.
void Walk(IBaseBrowserObject* node, int indent, int depth)
{
    BROWSEOBJECTTYPE type{};
    node->GetBrowseObjectType(&type, nullptr, nullptr);
    std::string line(static_cast<size_t>(indent) * 2, ' ');
    line += Name(node);
    if (type == BOT_ITEM)
        line += " |" + Properties(node);
    std::vector<IBaseBrowserObject*> children;
    if (depth > 0 && type != BOT_ITEM)
    {
        HRESULT result = S_OK;
        children = Children(node, result);
        if (result != S_OK)
            line += " [" + Hex(result) + "]";
    }
    std::printf("%s\n", line.c_str());
    for (IBaseBrowserObject* child : children)
    {
        Walk(child, indent + 1, depth - 1);
        child->Release();
    }
}
} // namespace

int main()
{
    if (FAILED(CoInitialize(nullptr)))
        return 2;
    IBaseBrowserObject* root = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_OPCBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IBaseBrowserObject, reinterpret_cast<void**>(&root));
    if (FAILED(created))
    {
        std::printf("no browser: %s\n", Hex(created).c_str());
        CoUninitialize();
        return 1;
    }
    HRESULT result = S_OK;
    std::vector<IBaseBrowserObject*> top = Children(root, result);
    // The network's computers with their categories and what each finds, then this computer down
    // to its servers' items.
    std::printf("network\n");
    for (IBaseBrowserObject* node : top)
    {
        BROWSEOBJECTTYPE type{};
        node->GetBrowseObjectType(&type, nullptr, nullptr);
        if (type == BOT_COMPUTER)
        {
            std::printf("this computer\n");
            std::vector<IBaseBrowserObject*> categories = Children(node, result);
            for (IBaseBrowserObject* category : categories)
            {
                Walk(category, 1, 3);
                category->Release();
            }
        }
        else
        {
            Walk(node, 0, 3);
        }
        node->Release();
    }

    // The program's server on KORVOPEER, built from its name.
    std::printf("built on \\\\KORVOPEER\n");
    CLSID server{};
    LPOLESTR classText = nullptr;
    if (SUCCEEDED(CLSIDFromProgID(u"HALM.OPC_Korvo.1", &server)) &&
        SUCCEEDED(StringFromCLSID(server, &classText)))
    {
        BSTR classId = SysAllocString(classText);
        BSTR progId = SysAllocString(u"HALM.OPC_Korvo.1");
        IUnknown* made = nullptr;
        const HRESULT built = root->GetBrowserObject("\\\\KORVOPEER", classId, progId, &made);
        if (built == S_OK && made)
        {
            Walk(AsNode(made), 1, 1);
            made->Release();
        }
        else
        {
            std::printf("  not built: %s\n", Hex(built).c_str());
        }
        SysFreeString(classId);
        SysFreeString(progId);
        CoTaskMemFree(classText);
    }
    else
    {
        std::printf("  HALM.OPC_Korvo.1 is not registered\n");
    }
    root->Release();
    CoUninitialize();
    return 0;
}
