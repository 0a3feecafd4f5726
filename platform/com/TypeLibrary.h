// Type libraries: the description of a component's interfaces, enumerations and classes that
// a component library carries as its resource TYPELIB 1, read by LoadTypeLib and entered in
// the registry by RegisterTypeLib (TypeLib\{LIBID}\<major>.<minor> with the library's file,
// help folder and flags, and Interface\{IID} for each interface, naming the library).
//
// The resource is text of this system's own form, one element a line ("#" starts a comment
// line; texts in double quotes):
//
//   library <name> {LIBID} <major>.<minor> <locale> "<help string>"
//   enum <name> ["<help string>"]          then lines "<constant> <value>", then "end"
//   interface <name> {IID} "<help string>" then lines "<method> "<help string>"", then "end"
//   coclass <name> {CLSID} "<help string>" then lines "<interface>", then "end"
//
// The interfaces here carry what a client reads of a library (names, help strings, members
// and identifiers); name look-up and binding are not served.
#pragma once

#include "platform/base/LocaleIds.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"

inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = static_cast<HRESULT>(0x8002802Bu);
constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801Du);
constexpr HRESULT TYPE_E_INVDATAREAD = static_cast<HRESULT>(0x80028018u);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4Au);

using MEMBERID = LONG;
constexpr MEMBERID MEMBERID_NIL = -1;

// All kinds register under the one platform key of this system ("linux").
enum SYSKIND : DWORD
{
    SYS_WIN16 = 0,
    SYS_WIN32 = 1,
    SYS_MAC = 2,
    SYS_WIN64 = 3,
};

enum TYPEKIND : DWORD
{
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

struct TLIBATTR
{
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

// Of a type: its identifier, kind and member counts (methods of an interface, constants of an
// enumeration, interfaces of a class).
struct TYPEATTR
{
    GUID guid;
    LCID lcid;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

// A method: its member identifier (0x60010000 upwards, after the three of IUnknown) and its
// slot's offset in the interface's table.
struct FUNCDESC
{
    MEMBERID memid;
    SHORT oVft;
};

// A constant of an enumeration: its member identifier and its value (VT_I4).
struct VARDESC
{
    MEMBERID memid;
    VARIANT* lpvarValue;
};

class ITypeInfo : public IUnknown
{
public:
    virtual HRESULT GetTypeAttr(TYPEATTR** attributes) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** function) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC** variable) = 0;
    // The interface a class implements, by its position among the class's interfaces.
    virtual HRESULT GetImplTypeInfo(UINT index, ITypeInfo** type) = 0;
    // Of the type itself (MEMBERID_NIL) or of a member; any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID member, BSTR* name, BSTR* docString, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR* attributes) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* function) = 0;
    virtual void ReleaseVarDesc(VARDESC* variable) = 0;

protected:
    ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown
{
public:
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** type) = 0;
    virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** type) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** attributes) = 0;
    // Of the library itself (index -1) or of a type; any out pointer may be null.
    virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* docString, DWORD* helpContext,
                                     BSTR* helpFile) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* attributes) = 0;

protected:
    ~ITypeLib() = default;
};

// The type library of a component library (its resource TYPELIB 1) or of a file holding the
// text form itself. TYPE_E_CANTLOADLIBRARY when there is none, TYPE_E_INVDATAREAD when its
// text does not read.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** library);
// The same from the text form in memory.
HRESULT LoadTypeLibFromText(const char* text, size_t length, ITypeLib** library);
// helpDir null: the folder of fullPath. The first failing registry call as HRESULT_FROM_WIN32.
HRESULT RegisterTypeLib(ITypeLib* library, LPCOLESTR fullPath, LPCOLESTR helpDir);
// Takes out the version's key (and the library's key when no version is left) and the
// interface keys of the registered library that still name it. TYPE_E_LIBNOTREGISTERED when
// that version and locale are not registered.
HRESULT UnRegisterTypeLib(REFGUID libId, WORD major, WORD minor, LCID lcid, SYSKIND kind);
