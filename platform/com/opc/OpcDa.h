// The OPC Data Access custom interface, versions 1.0a and 2.0, as the published standard
// defines it: handles, the enumerations and constants, the records that cross the interfaces,
// the 1.0a data-stream headers and the interfaces themselves. Shared by the OPC server, the
// OPC client and the browser component; the identifiers are in OpcIds.h, the result codes in
// OpcErrors.h.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Enumerators.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcErrors.h"
#include "platform/com/opc/OpcIds.h"

using OPCHANDLE = DWORD;

// The DWORD base type fixes the size at four bytes, which the places of these enumerations in
// records and calls depend on; OpcMarshallers.cpp sends them as 32-bit numbers.
enum OPCDATASOURCE : DWORD
{
    OPC_DS_CACHE = 1,
    OPC_DS_DEVICE = 2,
};

// Three separate values, not bits: OPC_FLAT is 3 but is not a combination of OPC_BRANCH and
// OPC_LEAF. It asks for the items below as if there were no branches.
enum OPCBROWSETYPE : DWORD
{
    OPC_BRANCH = 1,
    OPC_LEAF = 2,
    OPC_FLAT = 3,
};

// The standard's own spelling of "hierarchical".
enum OPCNAMESPACETYPE : DWORD
{
    OPC_NS_HIERARCHIAL = 1,
    OPC_NS_FLAT = 2,
};

enum OPCBROWSEDIRECTION : DWORD
{
    OPC_BROWSE_UP = 1,
    OPC_BROWSE_DOWN = 2,
    OPC_BROWSE_TO = 3,
};

enum OPCEUTYPE : DWORD
{
    OPC_NOENUM = 0,
    OPC_ANALOG = 1,
    OPC_ENUMERATED = 2,
};

enum OPCSERVERSTATE : DWORD
{
    OPC_STATUS_RUNNING = 1,
    OPC_STATUS_FAILED = 2,
    OPC_STATUS_NOCONFIG = 3,
    OPC_STATUS_SUSPENDED = 4,
    OPC_STATUS_TEST = 5,
};

enum OPCENUMSCOPE : DWORD
{
    OPC_ENUM_PRIVATE_CONNECTIONS = 1,
    OPC_ENUM_PUBLIC_CONNECTIONS = 2,
    OPC_ENUM_ALL_CONNECTIONS = 3,
    OPC_ENUM_PRIVATE = 4,
    OPC_ENUM_PUBLIC = 5,
    OPC_ENUM_ALL = 6,
};

// Access rights of an item.
constexpr DWORD OPC_READABLE = 1;
// Bits of one mask: an item that can be both read and written has 1 | 2 = 3.
constexpr DWORD OPC_WRITEABLE = 2;

// Quality: two bits of class, four of status, two of limit.
constexpr WORD OPC_QUALITY_MASK = 0xC0;
// Keeps the class bits as well as the status bits, so the result compares directly with the
// constants below. For 0x56 the class is 0x56 & 0xC0 = 0x40 (uncertain), the status 0x56 & 0xFC =
// 0x54 (OPC_QUALITY_EGU_EXCEEDED) and the limit 0x56 & 0x03 = 0x02 (high).
constexpr WORD OPC_STATUS_MASK = 0xFC;
constexpr WORD OPC_LIMIT_MASK = 0x03;
constexpr WORD OPC_QUALITY_BAD = 0x00;
constexpr WORD OPC_QUALITY_UNCERTAIN = 0x40;
constexpr WORD OPC_QUALITY_GOOD = 0xC0;
constexpr WORD OPC_QUALITY_CONFIG_ERROR = 0x04;
constexpr WORD OPC_QUALITY_NOT_CONNECTED = 0x08;
constexpr WORD OPC_QUALITY_DEVICE_FAILURE = 0x0C;
constexpr WORD OPC_QUALITY_SENSOR_FAILURE = 0x10;
constexpr WORD OPC_QUALITY_LAST_KNOWN = 0x14;
constexpr WORD OPC_QUALITY_COMM_FAILURE = 0x18;
constexpr WORD OPC_QUALITY_OUT_OF_SERVICE = 0x1C;
constexpr WORD OPC_QUALITY_LAST_USABLE = 0x44;
constexpr WORD OPC_QUALITY_SENSOR_CAL = 0x50;
constexpr WORD OPC_QUALITY_EGU_EXCEEDED = 0x54;
constexpr WORD OPC_QUALITY_SUB_NORMAL = 0x58;
constexpr WORD OPC_QUALITY_LOCAL_OVERRIDE = 0xD8;
constexpr WORD OPC_LIMIT_OK = 0x00;
constexpr WORD OPC_LIMIT_LOW = 0x01;
constexpr WORD OPC_LIMIT_HIGH = 0x02;
constexpr WORD OPC_LIMIT_CONST = 0x03;

// Item properties of version 2.0.
constexpr DWORD OPC_PROP_CDT = 1;
constexpr DWORD OPC_PROP_VALUE = 2;
constexpr DWORD OPC_PROP_QUALITY = 3;
constexpr DWORD OPC_PROP_TIME = 4;
constexpr DWORD OPC_PROP_RIGHTS = 5;
constexpr DWORD OPC_PROP_SCANRATE = 6;
constexpr DWORD OPC_PROP_UNIT = 100;
constexpr DWORD OPC_PROP_DESC = 101;
constexpr DWORD OPC_PROP_HIEU = 102;
constexpr DWORD OPC_PROP_LOEU = 103;

// The clipboard formats of the 1.0a data streams (registered by name).
constexpr char OPC_STREAM_FORMAT_DATA[] = "OPCSTMFORMATDATA";
constexpr char OPC_STREAM_FORMAT_DATATIME[] = "OPCSTMFORMATDATATIME";
constexpr char OPC_STREAM_FORMAT_WRITECOMPLETE[] = "OPCSTMFORMATWRITECOMPLETE";

// The record owns its variant: whoever frees an array of these must run VariantClear on each
// vDataValue before freeing the block, as HandOut in OpcMarshallers.cpp does.
struct OPCITEMSTATE
{
    OPCHANDLE hClient;
    FILETIME ftTimeStamp;
    WORD wQuality;
    WORD wReserved;
    VARIANT vDataValue;
};

// szVendorInfo is a task block of its own and has to be freed before the record that holds the
// pointer to it.
struct OPCSERVERSTATUS
{
    FILETIME ftStartTime;
    FILETIME ftCurrentTime;
    FILETIME ftLastUpdateTime;
    OPCSERVERSTATE dwServerState;
    DWORD dwGroupCount;
    DWORD dwBandWidth;
    WORD wMajorVersion;
    WORD wMinorVersion;
    WORD wBuildNumber;
    WORD wReserved;
    LPWSTR szVendorInfo;
};

// Input of AddItems and ValidateItems. dwBlobSize must give the true length of pBlob, since the
// marshalling code passes the two on together. hClient is the client's own number for the item and
// comes back with its values.
struct OPCITEMDEF
{
    LPWSTR szAccessPath;
    LPWSTR szItemID;
    BOOL bActive;
    OPCHANDLE hClient;
    DWORD dwBlobSize;
    BYTE* pBlob;
    VARTYPE vtRequestedDataType;
    WORD wReserved;
};

// One per OPCITEMDEF, in the same order. hServer is the handle that the later calls on the item
// take.
struct OPCITEMRESULT
{
    OPCHANDLE hServer;
    VARTYPE vtCanonicalDataType;
    WORD wReserved;
    DWORD dwAccessRights;
    DWORD dwBlobSize;
    BYTE* pBlob;
};

// Owns two strings, a blob and a variant, so freeing an array of these means emptying the records
// first; FreeItemAttributes in OpcMarshallers.cpp does that for one record.
struct OPCITEMATTRIBUTES
{
    LPWSTR szAccessPath;
    LPWSTR szItemID;
    BOOL bActive;
    OPCHANDLE hClient;
    OPCHANDLE hServer;
    DWORD dwAccessRights;
    DWORD dwBlobSize;
    BYTE* pBlob;
    VARTYPE vtRequestedDataType;
    VARTYPE vtCanonicalDataType;
    OPCEUTYPE dwEUType;
    VARIANT vEUInfo;
};

// The 1.0a stream headers, little-endian at the offsets of these records (no padding).
struct OPCGROUPHEADER
{
    DWORD dwSize;
    DWORD dwItemCount;
    OPCHANDLE hClientGroup;
    DWORD dwTransactionID;
    HRESULT hrStatus;
};
// Five fields of 4 bytes give 20. The assertion stops a build in which a changed field or padding
// would shift the offsets that readers of the stream rely on.
static_assert(sizeof(OPCGROUPHEADER) == 20);

struct OPCITEMHEADER1
{
    OPCHANDLE hClient;
    // A byte offset from the start of the stream to the item's value, not a pointer, since the
    // stream has to make sense in another process.
    DWORD dwValueOffset;
    WORD wQuality;
    WORD wReserved;
    FILETIME ftTimeStampItem;
};
// FILETIME is two DWORDs and aligns to 4, so no gap opens before it: 4 + 4 + 2 + 2 + 8 = 20.
static_assert(sizeof(OPCITEMHEADER1) == 20);

// The item header without a time stamp, 20 - 8 = 12 bytes. Nothing in the header tells the two
// forms apart, so a reader must know from the clipboard format which step to use.
struct OPCITEMHEADER2
{
    OPCHANDLE hClient;
    DWORD dwValueOffset;
    WORD wQuality;
    WORD wReserved;
};
static_assert(sizeof(OPCITEMHEADER2) == 12);

// Has no dwSize, so its fields sit 4 bytes earlier than in OPCGROUPHEADER: dwItemCount is at
// offset 0 here and at 4 there.
struct OPCGROUPHEADERWRITE
{
    DWORD dwItemCount;
    OPCHANDLE hClientGroup;
    DWORD dwTransactionID;
    HRESULT hrStatus;
};
static_assert(sizeof(OPCGROUPHEADERWRITE) == 16);

struct OPCITEMHEADERWRITE
{
    OPCHANDLE hClient;
    HRESULT dwError;
};
static_assert(sizeof(OPCITEMHEADERWRITE) == 8);

// Arrays that a method hands out ([out] ...**) come from the task allocator and belong to the
// caller; so do the strings and blobs inside them.

class IOPCServer : public IUnknown
{
public:
    // Number 0 in the marshalling code, which counts the methods in this order after those of
    // IUnknown. Reordering them breaks built clients and the numbers that ServerProxy and
    // InvokeServer share. timeBias and percentDeadband may be null; revisedUpdateRate receives the
    // rate the server settled on.
    virtual HRESULT AddGroup(LPCWSTR name, BOOL active, DWORD requestedUpdateRate, OPCHANDLE clientGroup,
                             LONG* timeBias, FLOAT* percentDeadband, DWORD localeId, OPCHANDLE* serverGroup,
                             DWORD* revisedUpdateRate, REFIID iid, LPUNKNOWN* group) = 0;
    virtual HRESULT GetErrorString(HRESULT error, LCID locale, LPWSTR* text) = 0;
    virtual HRESULT GetGroupByName(LPCWSTR name, REFIID iid, LPUNKNOWN* group) = 0;
    virtual HRESULT GetStatus(OPCSERVERSTATUS** status) = 0;
    virtual HRESULT RemoveGroup(OPCHANDLE serverGroup, BOOL force) = 0;
    virtual HRESULT CreateGroupEnumerator(OPCENUMSCOPE scope, REFIID iid, LPUNKNOWN* enumerator) = 0;

protected:
    // Takes no slot in the method table because it is not virtual, and keeps holders from using
    // delete where Release is due.
    ~IOPCServer() = default;
};

class IOPCServerPublicGroups : public IUnknown
{
public:
    virtual HRESULT GetPublicGroupByName(LPCWSTR name, REFIID iid, LPUNKNOWN* group) = 0;
    virtual HRESULT RemovePublicGroup(OPCHANDLE serverGroup, BOOL force) = 0;

protected:
    ~IOPCServerPublicGroups() = default;
};

class IOPCBrowseServerAddressSpace : public IUnknown
{
public:
    virtual HRESULT QueryOrganization(OPCNAMESPACETYPE* nameSpaceType) = 0;
    // Moves a position that the server object keeps. BrowseOPCItemIDs and GetItemID work from it,
    // so users sharing one object affect each other.
    virtual HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION direction, LPCWSTR name) = 0;
    virtual HRESULT BrowseOPCItemIDs(OPCBROWSETYPE filterType, LPCWSTR filterCriteria, VARTYPE dataTypeFilter,
                                     DWORD accessRightsFilter, LPENUMSTRING* enumerator) = 0;
    virtual HRESULT GetItemID(LPWSTR itemDataId, LPWSTR* itemId) = 0;
    virtual HRESULT BrowseAccessPaths(LPCWSTR itemId, LPENUMSTRING* enumerator) = 0;

protected:
    ~IOPCBrowseServerAddressSpace() = default;
};

class IOPCGroupStateMgt : public IUnknown
{
public:
    virtual HRESULT GetState(DWORD* updateRate, BOOL* active, LPWSTR* name, LONG* timeBias,
                             FLOAT* percentDeadband, DWORD* localeId, OPCHANDLE* clientGroup,
                             OPCHANDLE* serverGroup) = 0;
    // The inputs are pointers so that null can mean "leave this setting as it is";
    // revisedUpdateRate is the one output.
    virtual HRESULT SetState(DWORD* requestedUpdateRate, DWORD* revisedUpdateRate, BOOL* active,
                             LONG* timeBias, FLOAT* percentDeadband, DWORD* localeId,
                             OPCHANDLE* clientGroup) = 0;
    virtual HRESULT SetName(LPCWSTR name) = 0;
    virtual HRESULT CloneGroup(LPCWSTR name, REFIID iid, LPUNKNOWN* group) = 0;

protected:
    ~IOPCGroupStateMgt() = default;
};

class IOPCPublicGroupStateMgt : public IUnknown
{
public:
    virtual HRESULT GetState(BOOL* isPublic) = 0;
    virtual HRESULT MoveToPublic() = 0;

protected:
    ~IOPCPublicGroupStateMgt() = default;
};

class IOPCSyncIO : public IUnknown
{
public:
    // Entry i of itemValues and of errors belongs to serverItems[i]. A value counts only when its
    // own error code is a success, whatever the other items gave.
    virtual HRESULT Read(OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems, OPCITEMSTATE** itemValues,
                         HRESULT** errors) = 0;
    virtual HRESULT Write(DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues, HRESULT** errors) = 0;

protected:
    ~IOPCSyncIO() = default;
};

class IOPCAsyncIO : public IUnknown
{
public:
    // transactionId is an output made by the server here, unlike in IOPCAsyncIO2::Read, where the
    // client picks it. connection names the client's advise connection that gets the data.
    virtual HRESULT Read(DWORD connection, OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems,
                         DWORD* transactionId, HRESULT** errors) = 0;
    virtual HRESULT Write(DWORD connection, DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues,
                          DWORD* transactionId, HRESULT** errors) = 0;
    virtual HRESULT Refresh(DWORD connection, OPCDATASOURCE source, DWORD* transactionId) = 0;
    virtual HRESULT Cancel(DWORD transactionId) = 0;

protected:
    ~IOPCAsyncIO() = default;
};

class IOPCItemMgt : public IUnknown
{
public:
    virtual HRESULT AddItems(DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors) = 0;
    // Checks the items as AddItems would and answers in the same form, but adds nothing to the
    // group.
    virtual HRESULT ValidateItems(DWORD count, OPCITEMDEF* items, BOOL blobUpdate, OPCITEMRESULT** results,
                                  HRESULT** errors) = 0;
    virtual HRESULT RemoveItems(DWORD count, OPCHANDLE* serverItems, HRESULT** errors) = 0;
    virtual HRESULT SetActiveState(DWORD count, OPCHANDLE* serverItems, BOOL active, HRESULT** errors) = 0;
    virtual HRESULT SetClientHandles(DWORD count, OPCHANDLE* serverItems, OPCHANDLE* clientItems,
                                     HRESULT** errors) = 0;
    virtual HRESULT SetDatatypes(DWORD count, OPCHANDLE* serverItems, VARTYPE* requestedTypes,
                                 HRESULT** errors) = 0;
    virtual HRESULT CreateEnumerator(REFIID iid, LPUNKNOWN* enumerator) = 0;

protected:
    ~IOPCItemMgt() = default;
};

class IEnumOPCItemAttributes : public IUnknown
{
public:
    // One block of *fetched records (task allocator), strings and blobs inside it included.
    virtual HRESULT Next(ULONG count, OPCITEMATTRIBUTES** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumOPCItemAttributes** enumerator) = 0;

protected:
    ~IEnumOPCItemAttributes() = default;
};

// Implemented by the client and called by the server. The arrays belong to the caller, so an
// implementation must copy what it wants to keep after it returns.
class IOPCDataCallback : public IUnknown
{
public:
    virtual HRESULT OnDataChange(DWORD transactionId, OPCHANDLE group, HRESULT masterQuality,
                                 HRESULT masterError, DWORD count, OPCHANDLE* clientItems, VARIANT* values,
                                 WORD* qualities, FILETIME* timeStamps, HRESULT* errors) = 0;
    virtual HRESULT OnReadComplete(DWORD transactionId, OPCHANDLE group, HRESULT masterQuality,
                                   HRESULT masterError, DWORD count, OPCHANDLE* clientItems, VARIANT* values,
                                   WORD* qualities, FILETIME* timeStamps, HRESULT* errors) = 0;
    virtual HRESULT OnWriteComplete(DWORD transactionId, OPCHANDLE group, HRESULT masterError, DWORD count,
                                    OPCHANDLE* clientItems, HRESULT* errors) = 0;
    virtual HRESULT OnCancelComplete(DWORD transactionId, OPCHANDLE group) = 0;

protected:
    ~IOPCDataCallback() = default;
};

class IOPCAsyncIO2 : public IUnknown
{
public:
    // transactionId is chosen by the client and comes back in the callback; cancelId comes from
    // the server and is what Cancel2 takes. The two are not interchangeable.
    virtual HRESULT Read(DWORD count, OPCHANDLE* serverItems, DWORD transactionId, DWORD* cancelId,
                         HRESULT** errors) = 0;
    virtual HRESULT Write(DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues, DWORD transactionId,
                          DWORD* cancelId, HRESULT** errors) = 0;
    virtual HRESULT Refresh2(OPCDATASOURCE source, DWORD transactionId, DWORD* cancelId) = 0;
    virtual HRESULT Cancel2(DWORD cancelId) = 0;
    virtual HRESULT SetEnable(BOOL enable) = 0;
    virtual HRESULT GetEnable(BOOL* enable) = 0;

protected:
    ~IOPCAsyncIO2() = default;
};

class IOPCItemProperties : public IUnknown
{
public:
    virtual HRESULT QueryAvailableProperties(LPWSTR itemId, DWORD* count, DWORD** propertyIds,
                                             LPWSTR** descriptions, VARTYPE** dataTypes) = 0;
    virtual HRESULT GetItemProperties(LPWSTR itemId, DWORD count, DWORD* propertyIds, VARIANT** data,
                                      HRESULT** errors) = 0;
    virtual HRESULT LookupItemIDs(LPWSTR itemId, DWORD count, DWORD* propertyIds, LPWSTR** newItemIds,
                                  HRESULT** errors) = 0;

protected:
    ~IOPCItemProperties() = default;
};

class IOPCCommon : public IUnknown
{
public:
    virtual HRESULT SetLocaleID(LCID locale) = 0;
    virtual HRESULT GetLocaleID(LCID* locale) = 0;
    virtual HRESULT QueryAvailableLocaleIDs(DWORD* count, LCID** locales) = 0;
    virtual HRESULT GetErrorString(HRESULT error, LPWSTR* text) = 0;
    virtual HRESULT SetClientName(LPCWSTR name) = 0;

protected:
    ~IOPCCommon() = default;
};

// Implemented by the client and called by the server, the reverse of the server's own interfaces.
class IOPCShutdown : public IUnknown
{
public:
    virtual HRESULT ShutdownRequest(LPCWSTR reason) = 0;

protected:
    ~IOPCShutdown() = default;
};
