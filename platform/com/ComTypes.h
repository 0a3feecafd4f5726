// The basic types of the component object model as the system's code uses them: result
// codes, identifiers, wide text, the unknown interface and the records of object creation.
// Wide text (OLECHAR) is UTF-16.
#pragma once

#include "platform/base/LocaleIds.h"
#include "platform/base/Types.h"
#include "platform/com/ComErrors.h"

#include <cstring>

using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using VARTYPE = USHORT;

// Sixteen bytes in all: 4 + 2 + 2 + 8, with no padding between the fields. Comparison depends on
// this, so a change to the field types or their order changes what counts as equal.
struct GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using REFCATID = const CATID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

inline bool operator==(const GUID& a, const GUID& b)
{
    // Comparing raw bytes is valid only because the struct has no padding, whose content would be
    // undefined.
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b)
{
    return !(a == b);
}
inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b)
{
    return a == b;
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return a == b;
}
inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr CLSID CLSID_NULL = GUID_NULL;
inline constexpr IID IID_NULL = GUID_NULL;

// 64-bit values split the way the stream interfaces pass them.
struct LARGE_INTEGER
{
    // The signed form can carry a backward move. Code here has only the whole value, without
    // separate low and high halves.
    LONGLONG QuadPart;
};
struct ULARGE_INTEGER
{
    ULONGLONG QuadPart;
};

// The published identifiers of the standard interfaces; {00000000-0000-0000-C000-000000000046}.
inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The order of the three virtual methods is the binary layout that callers rely on. The protected,
// non-virtual destructor keeps code from deleting an object through an interface pointer; lifetime
// ends through Release.
class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// Object creation on a named computer.
struct COSERVERINFO
{
    DWORD dwReserved1;
    const char16_t* pwszName;
    void* pAuthInfo;
    DWORD dwReserved2;
};

// One entry per interface asked for: the caller fills pIID, and the creation call returns the
// pointer and its own result for that entry.
struct MULTI_QI
{
    const IID* pIID;
    IUnknown* pItf;
    HRESULT hr;
};

// These are single bits to be combined: CLSCTX_SERVER is 0x1 | 0x4 | 0x10 = 0x15, and CLSCTX_ALL
// adds the handler bit for 0x17.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Zero, so it cannot be tested with a bit mask; it is the absence of COINIT_APARTMENTTHREADED.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD REGCLS_MULTI_SEPARATE = 2;

constexpr DWORD RPC_C_AUTHN_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_NONE = 1;
constexpr DWORD RPC_C_AUTHN_LEVEL_CONNECT = 2;
constexpr DWORD RPC_C_IMP_LEVEL_DEFAULT = 0;
constexpr DWORD RPC_C_IMP_LEVEL_ANONYMOUS = 1;
constexpr DWORD RPC_C_IMP_LEVEL_IDENTIFY = 2;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD EOAC_NONE = 0x0;
constexpr DWORD EOAC_APPID = 0x8;
