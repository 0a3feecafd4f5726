// The OPC Alarms and Events custom interface, version 1.0, as far as a client that connects
// to an event server needs it: the server's own interface with the records it hands out. The
// identifiers are in OpcIds.h.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcIds.h"

// Declares the binary contract between a client and an event server: plain records and
// enumerations, and an abstract class whose virtual methods are called through the server's method
// table. A client works through a pointer to IOPCEventServer and gets status and condition records
// back by pointer. Client and server can be built separately, so the order of the methods and the
// layout of the records are fixed; moving a member would make a caller reach the wrong slot or
// field. The DWORD base type keeps the enumeration at four bytes inside OPCEVENTSERVERSTATUS.
enum OPCEVENTSERVERSTATE : DWORD
{
    OPCAE_STATUS_RUNNING = 1,
    OPCAE_STATUS_FAILED = 2,
    OPCAE_STATUS_NOCONFIG = 3,
    OPCAE_STATUS_SUSPENDED = 4,
    OPCAE_STATUS_TEST = 5,
};

// Event types and the filters a server can apply.
constexpr DWORD OPC_SIMPLE_EVENT = 0x01;
constexpr DWORD OPC_TRACKING_EVENT = 0x02;
constexpr DWORD OPC_CONDITION_EVENT = 0x04;
// The types are bits that can be combined: 0x01 | 0x02 | 0x04 = 0x07. A further event type would
// have to be added here too.
constexpr DWORD OPC_ALL_EVENTS = 0x07;

struct OPCEVENTSERVERSTATUS
{
    FILETIME ftStartTime;
    FILETIME ftCurrentTime;
    FILETIME ftLastUpdateTime;
    OPCEVENTSERVERSTATE dwServerState;
    WORD wMajorVersion;
    WORD wMinorVersion;
    WORD wBuildNumber;
    WORD wReserved;
    LPWSTR szVendorInfo;
};

struct OPCCONDITIONSTATE
{
    WORD wState;
    WORD wReserved1;
    LPWSTR szActiveSubCondition;
    LPWSTR szASCDefinition;
    DWORD dwASCSeverity;
    LPWSTR szASCDescription;
    WORD wQuality;
    WORD wReserved2;
    FILETIME ftLastAckTime;
    FILETIME ftSubCondLastActive;
    FILETIME ftCondLastActive;
    FILETIME ftCondLastInactive;
    LPWSTR szAcknowledgerID;
    LPWSTR szComment;
    // Length of the four arrays that follow. They run in parallel, so entry i of each describes
    // the same subcondition.
    DWORD dwNumSCs;
    LPWSTR* pszSCNames;
    LPWSTR* pszSCDefinitions;
    DWORD* pdwSCSeverities;
    LPWSTR* pszSCDescriptions;
    // Length of both pEventAttributes and pErrors; entry i of pErrors is the result for attribute
    // i.
    DWORD dwNumEventAttrs;
    VARIANT* pEventAttributes;
    HRESULT* pErrors;
};

// Arrays a method hands out ([out] ...**) come from the task allocator and belong to the
// caller, the strings inside them too.
class IOPCEventServer : public IUnknown
{
public:
    virtual HRESULT GetStatus(OPCEVENTSERVERSTATUS** status) = 0;
    virtual HRESULT CreateEventSubscription(BOOL active, DWORD bufferTime, DWORD maxSize,
                                            DWORD clientSubscription, REFIID iid, LPUNKNOWN* subscription,
                                            DWORD* revisedBufferTime, DWORD* revisedMaxSize) = 0;
    virtual HRESULT QueryAvailableFilters(DWORD* filterMask) = 0;
    virtual HRESULT QueryEventCategories(DWORD eventType, DWORD* count, DWORD** categories,
                                         LPWSTR** descriptions) = 0;
    virtual HRESULT QueryConditionNames(DWORD eventCategory, DWORD* count, LPWSTR** names) = 0;
    virtual HRESULT QuerySubConditionNames(LPWSTR conditionName, DWORD* count, LPWSTR** names) = 0;
    virtual HRESULT QuerySourceConditions(LPWSTR source, DWORD* count, LPWSTR** names) = 0;
    virtual HRESULT QueryEventAttributes(DWORD eventCategory, DWORD* count, DWORD** attributeIds,
                                         LPWSTR** descriptions, VARTYPE** types) = 0;
    virtual HRESULT TranslateToItemIDs(LPWSTR source, DWORD eventCategory, LPWSTR conditionName,
                                       LPWSTR subConditionName, DWORD count, DWORD* attributeIds,
                                       LPWSTR** itemIds, LPWSTR** nodeNames, CLSID** classIds) = 0;
    virtual HRESULT GetConditionState(LPWSTR source, LPWSTR conditionName, DWORD attributeCount,
                                      DWORD* attributeIds, OPCCONDITIONSTATE** state) = 0;
    virtual HRESULT EnableConditionByArea(DWORD count, LPWSTR* areas) = 0;
    virtual HRESULT EnableConditionBySource(DWORD count, LPWSTR* sources) = 0;
    virtual HRESULT DisableConditionByArea(DWORD count, LPWSTR* areas) = 0;
    virtual HRESULT DisableConditionBySource(DWORD count, LPWSTR* sources) = 0;
    // The input arrays and the returned errors run in parallel over count entries: sources[i],
    // conditionNames[i], activeTimes[i] and cookies[i] together name one event to acknowledge.
    virtual HRESULT AckCondition(DWORD count, LPWSTR acknowledgerId, LPWSTR comment, LPWSTR* sources,
                                 LPWSTR* conditionNames, FILETIME* activeTimes, DWORD* cookies,
                                 HRESULT** errors) = 0;
    virtual HRESULT CreateAreaBrowser(REFIID iid, LPUNKNOWN* browser) = 0;

protected:
    // Protected, so a holder has to use Release and cannot delete through the interface, and not
    // virtual, since a virtual destructor would add to the method table.
    ~IOPCEventServer() = default;
};
