// The node interface of the OPC server browser, as its clients see it: the interface in its
// vtable order, the two enumerations of node kinds and the component's identifiers. The
// main program includes only this header and reaches the component by CoCreateInstance.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Enumerators.h"
#include "platform/com/Variant.h"

enum BROWSEOBJECTTYPE : DWORD
{
    BOT_NOTYPE = 0,
    BOT_NETWORK = 1,
    BOT_DOMAIN = 2,
    BOT_SHARE = 3,
    BOT_COMPUTER = 4,
    BOT_SERVER_SPECIFICATION = 5,
    BOT_SERVER = 6,
    BOT_BRANCH = 7,
    BOT_ITEM = 8,
};

enum BROWSEOBJECTSUBTYPE : DWORD
{
    BOST_NOTYPE = 0,
    BOST_DA = 1,
    BOST_AE = 2,
    BOST_HDA = 3,
};

// The computer node's flag: the node is this computer.
inline constexpr DWORD BROWSEFLAG_LOCAL_COMPUTER = 0x1;

inline constexpr IID IID_IBaseBrowserObject{
    0x7D3B21A0, 0x5C4E, 0x4F1A, {0x8E, 0x27, 0x31, 0xB6, 0x0D, 0x95, 0x4A, 0xC1}};
inline constexpr CLSID CLSID_OPCBrowser{
    0x7D3B21A1, 0x5C4E, 0x4F1A, {0x8E, 0x27, 0x31, 0xB6, 0x0D, 0x95, 0x4A, 0xC1}};
inline constexpr GUID LIBID_BROWSERLib{
    0x7D3B21A2, 0x5C4E, 0x4F1A, {0x8E, 0x27, 0x31, 0xB6, 0x0D, 0x95, 0x4A, 0xC1}};

inline constexpr char kOpcBrowserProgId[] = "Halm.OPCBrowser.1";
inline constexpr char kOpcBrowserVersionIndependentProgId[] = "Halm.OPCBrowser";

class IBaseBrowserObject : public IUnknown
{
public:
    virtual HRESULT GetObjectName(LPWSTR* ppszObjectName) = 0;
    virtual HRESULT EnumObjects(DWORD* pdwCount, IEnumUnknown** ppIEnumUnknown, LONG bRefresh) = 0;
    virtual HRESULT GetFullObjectName(unsigned short** ppszFullObjectName) = 0;
    virtual HRESULT GetBrowseObjectType(BROWSEOBJECTTYPE* pdwType, BROWSEOBJECTSUBTYPE* pdwSubType,
                                        DWORD* pdwFlags) = 0;
    virtual HRESULT GetParent(IUnknown** ppUnkObject) = 0;
    virtual HRESULT ResetProperty() = 0;
    virtual HRESULT NextProperty(DWORD* pdwPropID, LPWSTR* ppName, LPWSTR* ppDescription,
                                 VARIANT* pvValue) = 0;
    virtual HRESULT GetBrowserObject(LPCSTR szComputerName, BSTR wzCLSID, BSTR wzProgID,
                                     IUnknown** ppBrowserObjet) = 0;
    virtual HRESULT HasChildren(LONG* bResult) = 0;

protected:
    ~IBaseBrowserObject() = default;
};
