// COPCServerObject: the server object that one client connection of the OPC server works with:
// its groups by server handle, the address-space browsers it handed out, and its worker
// thread, a single-threaded apartment on which every call of the client arrives and which
// samples the groups and sends their streams every 50 ms of the program's clock. The class
// factory makes it on the main thread and hands the client the interface the worker marshals;
// the object lives by the client's references, and when the last goes its worker removes the
// groups, destroys the object and ends.
#pragma once

#include "korvo/comm/opc/HandlerBase.h"

#include "platform/com/Persist.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class COPCAddressSpaceBrowser;
class COPCServerGroup;

class COPCServerObject final : public IUnknown
{
public:
    // The worker's period: phases run whenever this much of the program's clock has passed.
    static constexpr DWORD kTick = 50;
    // How long the creation waits for the worker's hand-over.
    static constexpr DWORD kStartTimeout = 10000;

    // `destroyed` is called when the object is destroyed.
    COPCServerObject(CHandlerBase* handler, std::function<void()> destroyed);
    COPCServerObject(const COPCServerObject&) = delete;
    COPCServerObject& operator=(const COPCServerObject&) = delete;

    // Starts the worker and waits for the interface it marshals for the calling thread; its
    // record in the handler's table comes back in every case. From here the worker owns the
    // object (on failure it destroys it): the caller does not touch it any more.
    HRESULT Start(REFIID iid, void** object, std::shared_ptr<ServerObjectRecord>& record);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    // The last reference marks the object dead: its worker ends it.
    ULONG Release() override;

    // ---- IOPCServer ----
    HRESULT AddGroup(LPCWSTR name, BOOL active, DWORD requestedUpdateRate, OPCHANDLE clientGroup,
                     LONG* timeBias, FLOAT* percentDeadband, DWORD localeId, OPCHANDLE* serverGroup,
                     DWORD* revisedUpdateRate, REFIID iid, LPUNKNOWN* group);
    HRESULT GetErrorString(HRESULT error, LCID locale, LPWSTR* text);
    HRESULT GetGroupByName(LPCWSTR name, REFIID iid, LPUNKNOWN* group);
    HRESULT GetStatus(OPCSERVERSTATUS** status);
    HRESULT RemoveGroup(OPCHANDLE serverGroup, BOOL force);
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE scope, REFIID iid, LPUNKNOWN* enumerator);

    // ---- For groups and browsers ----
    CHandlerBase* GetHandler() const { return m_pHandler; }
    std::recursive_mutex& GetUpdateLock() { return m_updateLock; }
    ServerObjectRecord* GetRecord() const { return m_record.get(); }
    // The first valid group of the name, or none.
    COPCServerGroup* FindGroupByName(const std::u16string& name) const;
    HRESULT CloneGroup(COPCServerGroup& source, LPCWSTR name, REFIID iid, LPUNKNOWN* group);
    // A group that is not valid leaves the map with its last reference.
    void ForgetGroup(COPCServerGroup* group);
    // The valid groups, in the order they were made.
    std::vector<COPCServerGroup*> GetValidGroups() const;

    // The end of a forced stop (after the worker has gone): groups removed, browsers and
    // object deleted.
    void ShutDownByForce();

private:
    ~COPCServerObject();

    struct StartData;
    static DWORD WorkerThread(LPVOID parameter);
    void Work(const std::shared_ptr<StartData>& start);
    // One run of the phases (the update lock is held).
    void RunPhases(LONG elapsed);
    // Walks the valid groups; starts again with the groups not yet visited when a call made in
    // the walk changed the group map.
    void WalkGroups(const std::function<void(COPCServerGroup&)>& visit);
    // Every group removed with force; the browsers deleted.
    void RemoveAllGroups();
    // A name "Group<n>" not used by a valid group, counting from `first`.
    std::u16string NewGroupName(DWORD first) const;
    COPCServerGroup* MakeGroup(const std::u16string& name, BOOL active, DWORD rate, DWORD rateIndex,
                               LONG timeBias, FLOAT deadband, DWORD localeId, OPCHANDLE clientHandle,
                               REFIID iid, LPUNKNOWN* group, HRESULT& result);

    class ServerInterface;
    class PersistInterface;
    std::unique_ptr<ServerInterface> m_serverInterface;
    std::unique_ptr<PersistInterface> m_persistInterface;

    CHandlerBase* m_pHandler;
    std::function<void()> m_destroyed;
    std::shared_ptr<ServerObjectRecord> m_record;
    std::mutex m_refLock;
    ULONG m_refs = 0;
    FILETIME m_created{};
    std::map<OPCHANDLE, COPCServerGroup*> m_groups;
    std::vector<COPCAddressSpaceBrowser*> m_browsers;
    std::recursive_mutex m_updateLock;
};
