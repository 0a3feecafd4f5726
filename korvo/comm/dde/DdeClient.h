// CDdeClient: a station's conversation with the server of its description's current variant:
// connecting at most every 30000 ms (starting a local server's program when nobody answers),
// switching variants, driving its items once per run cycle, and dropping a conversation that
// died (every item failed, or a request or poke on a running item went unanswered). It is the
// description's link to its server. The kinds of clients add their items.
#pragma once

#include "korvo/comm/dde/DdePartner.h"
#include "korvo/model/CommLinks.h"

#include <set>
#include <unordered_map>

class CDdeClientTag;
class CStation;
class SysDescription;

class CDdeClient : public CDdePartner, public DdeServerLink
{
    DECLARE_DYNAMIC(CDdeClient)
public:
    static constexpr DWORD kConnectInterval = 30000;

    // Joins the process's client list and becomes the description's link; the first
    // connection attempt is due at once.
    explicit CDdeClient(SysDescription* description);
    ~CDdeClient() override;

    virtual void OnDisconnect(BOOL switchVariant);
    virtual void OnServerDisconnect(BOOL switchVariant);
    virtual BOOL FindTag(HSZ item, CDdeClientTag*& tag);
    // Once per run cycle.
    virtual void Process();

    BOOL Connect();
    void Disconnect(BOOL switchVariant);
    void UpdateServiceTopic(BOOL next) override;
    // An item's request or poke on a running link went unanswered: the conversation is dead.
    void InvalidateAll();
    // "<service handle> = <service>, <topic handle> = <topic>" for log lines.
    CString ConversationText() const;

    // The description's link.
    BOOL IsConnected() const override { return m_hConv != nullptr; }
    BOOL HasConversation() const override { return m_hConv != nullptr; }
    BOOL HasDataArrived() const override { return m_dataArrived; }
    void Disconnect() override { Disconnect(FALSE); }
    void SetLastConnectAttempt(DWORD tick) override { m_lastActivity = tick; }

    SysDescription* m_pDescription;
    BOOL m_dataArrived = FALSE;
    BOOL m_applyPending = FALSE;
    DWORD m_lastActivity = 0;
    // The tick count of the cycle being processed, which every item's step reads.
    DWORD m_cycleTick = 0;
    std::unordered_map<HSZ, CDdeClientTag*> m_items;

protected:
    // Ends the conversation from this side and forgets it.
    void EndConversation(BOOL switchVariant);
    // A station whose data blocks' change times start anew with every connection.
    void NoteStation(CStation* station);

private:
    // The current variant's server program, by its absolute path and without a shell, unless
    // it is still running from the last attempt.
    void StartServerProgram();

    HANDLE m_serverProcess = nullptr;
    std::set<CStation*> m_stations;
};
