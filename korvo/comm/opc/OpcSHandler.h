// COpcSHandler: the OPC server's handler of the project's process variables. Every variable is
// one item, its name the item ID (a flat address space). The items clients use are bound to
// their variables while run mode is on and sampled once per run cycle on the main thread;
// clients' writes are queued to the main thread and performed by the run cycle (outside run mode
// at once, and then they fail, the items being detached). The main window makes the one handler
// of the program and starts its server; the command-line registration makes a short-lived one.
#pragma once

#include "korvo/comm/opc/HandlerBase.h"
#include "korvo/util/TimeZoneConverter.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

class COpcServerItems;
class CPMaker;
class CRegistrySettings;

class COpcSHandler : public CHandlerBase
{
    DECLARE_DYNAMIC(COpcSHandler)
public:
    // The server class, the same in the registry and at start: {7A3C9E51-0D42-4B6F-8E19-C2D54F8A6B30}.
    static constexpr CLSID kClassId{
        0x7A3C9E51, 0x0D42, 0x4B6F, {0x8E, 0x19, 0xC2, 0xD5, 0x4F, 0x8A, 0x6B, 0x30}};
    // String resources: the vendor text, the ProgID ("HALM.OPC_Korvo.1") and the description.
    static constexpr UINT kVendorTextId = 30606;
    static constexpr UINT kProgIdId = 30607;
    static constexpr UINT kDescriptionId = 30608;

    // The log level comes from the main window's OPC trace settings (none: no stream lines).
    explicit COpcSHandler(const CRegistrySettings* traceSettings = nullptr);
    ~COpcSHandler() override;

    // ---- Engine operations ----
    HRESULT LookupItems(DWORD count, const OPCITEMDEF* definitions, OPCITEMRESULT* results, HRESULT* errors,
                        CObject** items) override;
    OPCSERVERSTATE GetServerState() override;
    LONG Reserved32(void* first, void* second, void* third) override;
    BOOL ReadItem(CObject* item, VARTYPE* type, VARIANT* value, FILETIME* time, WORD* quality,
                  LONG* counter) override;
    void ReleaseItem(CObject* item) override;
    CObject* AddItemRef(const char* name) override;
    void AttachTransaction(CObject* item, COPCTransactionBase* transaction) override;
    void DetachTransaction(CObject* item, COPCTransactionBase* transaction) override;
    HRESULT ListFlatItemIDs(std::vector<std::u16string>& itemIds) override;
    HRESULT ListBranchItemIDs(std::vector<std::u16string>& itemIds) override;
    HRESULT ListLeafItemIDs(std::vector<std::u16string>& itemIds) override;
    HRESULT CloneStringW(LPCWSTR text, LPWSTR* copy) override;
    void LogText(const char* text) override;
    void OnThreadExit() override;
    int GetLogLevel() override;
    BOOL HasItemChanged(CObject* item, LONG counterSeen) override;
    void GetItemRange(CObject* item, double* low, double* high) override;
    // Performs every queued write now, without sampling. In run mode only the main thread
    // does; a worker that asks leaves them to the next run cycle.
    void ProcessWrites() override;

    // ---- The run-time core ----
    // Run start: the items are bound to their variables.
    void BindItems();
    // Run stop: every item is detached (and keeps, as its time stamp, when its value expires).
    void UnbindItems();
    // Once per run cycle: the queued writes are performed, then every bound item is sampled.
    void UpdateItems();

    int GetExposedItemCount() const;
    BOOL IsBound() const { return m_bound; }

private:
    void PerformWrites();
    // Writes a client's value into the item's variable: the converted value on success; the
    // write is recorded in the log of other programs' writes with its caller.
    HRESULT WriteItem(COpcServerItems& item, const VARIANT& value, VARIANT* converted,
                      const std::string& caller);
    // A refused write, said once per caller and variable.
    void LogRefusal(const CPMaker& variable, const std::string& caller, const char* why);
    void SampleItem(COpcServerItems& item);
    HRESULT ListVariables(std::vector<std::u16string>& itemIds);

    std::map<std::string, COpcServerItems*> m_items;
    mutable std::mutex m_itemMapLock;
    // Held while writes are performed and while the items are bound or detached.
    std::mutex m_writeLock;
    bool m_bound = false;
    int m_logLevel = 0;
    DWORD m_externalWrites;
    DWORD m_mainThread;
    CTimeZoneConverter m_timeConverter; // main thread
    std::set<std::pair<std::string, std::string>> m_refusalsLogged;
};
