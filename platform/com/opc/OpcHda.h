// The OPC Historical Data Access custom interface, version 1.0, as far as a client that finds
// a historian's items needs it: the server's own interface and its browser, with the
// enumerations they take. The identifiers are in OpcIds.h.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Enumerators.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcDa.h"
#include "platform/com/opc/OpcIds.h"

enum OPCHDA_SERVERSTATUS : DWORD
{
    OPCHDA_UP = 1,
    OPCHDA_DOWN = 2,
    OPCHDA_INDETERMINATE = 3,
};

enum OPCHDA_BROWSEDIRECTION : DWORD
{
    OPCHDA_BROWSE_UP = 1,
    OPCHDA_BROWSE_DOWN = 2,
    OPCHDA_BROWSE_DIRECT = 3,
};

enum OPCHDA_BROWSETYPE : DWORD
{
    OPCHDA_BRANCH = 1,
    OPCHDA_LEAF = 2,
    OPCHDA_FLAT = 3,
    OPCHDA_ITEMS = 4,
};

enum OPCHDA_OPERATORCODES : DWORD
{
    OPCHDA_EQUAL = 1,
    OPCHDA_LESS = 2,
    OPCHDA_LESSEQUAL = 3,
    OPCHDA_GREATER = 4,
    OPCHDA_GREATEREQUAL = 5,
    OPCHDA_NOTEQUAL = 6,
};

// Arrays a method hands out ([out] ...**) come from the task allocator and belong to the
// caller, the strings inside them too.

class IOPCHDA_Browser : public IUnknown
{
public:
    virtual HRESULT GetEnum(OPCHDA_BROWSETYPE browseType, LPENUMSTRING* enumerator) = 0;
    virtual HRESULT ChangeBrowsePosition(OPCHDA_BROWSEDIRECTION direction, LPCWSTR name) = 0;
    virtual HRESULT GetItemID(LPCWSTR node, LPWSTR* itemId) = 0;
    virtual HRESULT GetBranchPosition(LPWSTR* branchPosition) = 0;

protected:
    ~IOPCHDA_Browser() = default;
};

class IOPCHDA_Server : public IUnknown
{
public:
    virtual HRESULT GetItemAttributes(DWORD* count, DWORD** attributeIds, LPWSTR** names,
                                      LPWSTR** descriptions, VARTYPE** dataTypes) = 0;
    virtual HRESULT GetAggregates(DWORD* count, DWORD** aggregateIds, LPWSTR** names,
                                  LPWSTR** descriptions) = 0;
    virtual HRESULT GetHistorianStatus(OPCHDA_SERVERSTATUS* status, FILETIME** currentTime,
                                       FILETIME** startTime, WORD* majorVersion, WORD* minorVersion,
                                       WORD* buildNumber, DWORD* maxReturnValues, LPWSTR* statusText,
                                       LPWSTR* vendorInfo) = 0;
    virtual HRESULT GetItemHandles(DWORD count, LPWSTR* itemIds, OPCHANDLE* clientHandles,
                                   OPCHANDLE** serverHandles, HRESULT** errors) = 0;
    virtual HRESULT ReleaseItemHandles(DWORD count, OPCHANDLE* serverHandles, HRESULT** errors) = 0;
    virtual HRESULT ValidateItemIDs(DWORD count, LPWSTR* itemIds, HRESULT** errors) = 0;
    // A browser over the items whose attributes pass every filter (none: all items); one
    // error per filter.
    virtual HRESULT CreateBrowse(DWORD count, DWORD* attributeIds, OPCHDA_OPERATORCODES* operators,
                                 VARIANT* filterValues, IOPCHDA_Browser** browser, HRESULT** errors) = 0;

protected:
    ~IOPCHDA_Server() = default;
};
