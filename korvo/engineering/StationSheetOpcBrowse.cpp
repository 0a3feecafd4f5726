// The data block page's OPC browse: the browser component finds the node of the station's OPC
// server, the item browse dialog lets the engineer pick items, and each picked item becomes a
// variable of the block. The browser component registers itself from the program's folder
// when its class is not known yet.
#include "korvo/comm/opc/OPCItemBrowseDlg.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetPages.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/SystemServices.h"

#include "browser/BaseBrowserObject.h"

#include "platform/base/Path.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Registration.h"
#include "platform/com/VariantConversion.h"
#include "platform/ui/MessageBox.h"

#include <string>

namespace
{
// Releases an interface when the browse ends, however it ends.
template <class T> struct Held
{
    T* pointer = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (pointer)
            pointer->Release();
    }
};

struct HeldBstr
{
    BSTR text;
    explicit HeldBstr(const char* narrow) : text(SysAllocString(Utf8ToUtf16(narrow ? narrow : "").c_str())) {}
    HeldBstr(const HeldBstr&) = delete;
    HeldBstr& operator=(const HeldBstr&) = delete;
    ~HeldBstr() { SysFreeString(text); }
};

// The file of the browser component in the program's folder.
CString BrowserLibraryPath()
{
    return GetExecutableFolder() + "\\libbrowser.so";
}

// "\\" and the computer the server runs on: the variant's computer when it is networked,
// this one otherwise.
std::string ServerComputer(const SysDescription& description, int variant)
{
    std::string name = "\\\\";
    if (description.GetVariantNet(variant))
    {
        name += description.GetVariantText(SysDescription::kVariantComputer, variant).GetString();
        return name;
    }
    char computer[256] = {};
    DWORD size = sizeof computer;
    if (GetComputerName(computer, &size))
        name += computer;
    return name;
}
} // namespace

int CDbsPage::ItemValueType(IBaseBrowserObject* item)
{
    int valueType = kValueLong;
    if (!item || FAILED(item->ResetProperty()))
        return valueType;
    for (;;)
    {
        DWORD id = 0;
        LPWSTR name = nullptr;
        LPWSTR description = nullptr;
        VARIANT value;
        VariantInit(&value);
        if (item->NextProperty(&id, &name, &description, &value) != S_OK)
            break;
        const bool datatype =
            name && Utf16ToUtf8(reinterpret_cast<const char16_t*>(name)).CompareNoCase("Datatype") == 0;
        SysFreeString(name);
        SysFreeString(description);
        if (datatype)
        {
            VARIANT converted;
            VariantInit(&converted);
            if (SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_I4)))
            {
                const LONG type = converted.lVal;
                valueType = type == VT_R4 || type == VT_R8 ? kValueFloat
                            : type == VT_BSTR              ? kValueText
                                                           : kValueLong;
            }
            VariantClear(&converted);
            VariantClear(&value);
            break;
        }
        VariantClear(&value);
    }
    return valueType;
}

void CDbsPage::BrowseOpcServer(CDbs* dbs)
{
    CStation* station = dbs ? dbs->GetOwner() : nullptr;
    const SysDescription* description = station ? station->GetDescription() : nullptr;
    if (!m_pStationSheet || !description)
        return;
    CStationSheet& sheet = *m_pStationSheet;

    Held<IBaseBrowserObject> browser;
    if (FAILED(CoCreateInstance(CLSID_OPCBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseBrowserObject,
                                reinterpret_cast<void**>(&browser.pointer))) ||
        !browser.pointer)
    {
        // The class is not registered yet: the component in the program's folder registers
        // itself, and the next press browses. Nothing is started for it.
        const HRESULT registered = RegisterComponentLibrary(BrowserLibraryPath());
        if (FAILED(registered))
            LogSystemError("OPC browser registration", static_cast<DWORD>(registered), TRUE);
        return;
    }

    const int variant = description->GetCurrentVariant();
    const std::string computer = ServerComputer(*description, variant);
    HeldBstr classId(description->GetVariantText(SysDescription::kVariantCLSID, variant));
    HeldBstr serverName(description->GetVariantText(SysDescription::kVariantServer, variant));
    Held<IUnknown> server;
    const HRESULT found =
        browser.pointer->GetBrowserObject(computer.c_str(), classId.text, serverName.text, &server.pointer);
    // A computer that cannot be reached comes back as the network's own code, a positive one:
    // whatever is not S_OK is a failure with the text of its own code.
    if (found != S_OK || !server.pointer)
    {
        CString text;
        AppendSystemErrorText(static_cast<DWORD>(found != S_OK ? found : E_FAIL), text);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    COPCItemBrowseDlg dialog(
        server.pointer, [&sheet](const char* name) { return sheet.IsPMakerNameUsed(name); }, &sheet);
    if (dialog.DoModal() != IDOK)
        return;
    CPMakerConf* last = nullptr;
    for (int i = 0; i < dialog.m_result.GetSize(); ++i)
    {
        CTreeItem* item = dialog.m_result[i];
        const CString itemId = item->GetFullObjectName();
        // The new variable's settings; a kept configuration taken back keeps its own. The
        // name passes the same rule as any inserted variable: a taken or invalid one is asked
        // again, and a cancelled question skips the item.
        CPMakerConf proposed;
        proposed.SetText(kPMakerName, item->GetVariableName());
        proposed.SetText(kDDEItemName, itemId);
        proposed.PMakerType = 127;
        proposed.Flags.ConstType = static_cast<BYTE>(ItemValueType(item->GetNode()));
        CPMakerConf* variable = sheet.InsertPMaker(&proposed, dbs, FALSE, CStationSheet::kVariableInserted);
        if (variable)
        {
            variable->SetText(kDDEItemName, itemId);
            last = variable;
        }
    }
    // The new variables are in the tree; the last one is selected and shown, as a variable
    // the engineer made himself would be.
    if (last)
        sheet.PostMessage(CStationSheet::kShowObjectMessage, 0, reinterpret_cast<LPARAM>(last));
}
