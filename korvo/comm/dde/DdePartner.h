// CDdePartner: one end of the program's conversations (the server of process variables or a
// station's client), with the service and topic it stands for. The partners share the one
// conversation-layer instance of the process: the first partner initialises it, the last ends
// it. This is also where the process keeps its conversation state: the server, the map of the
// clients' conversations, the list of clients, and the one callback through which every
// transaction arrives. Everything here runs on the main thread.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/dde/Ddeml.h"

#include <vector>

class CDdeClient;
class CDdePmServer;

class CDdePartner : public CObject
{
    DECLARE_DYNAMIC(CDdePartner)
public:
    CDdePartner(const char* service, const char* topic);
    ~CDdePartner() override;
    CDdePartner(const CDdePartner&) = delete;
    CDdePartner& operator=(const CDdePartner&) = delete;

    HSZ m_hszService = nullptr;
    HSZ m_hszTopic = nullptr;
    HCONV m_hConv = nullptr;
};

// The initialisation flags of the process's instance: connection requests filtered by the
// registered service, no conversation with itself, executes refused, and no confirmations,
// registrations or unregistrations reported.
constexpr DWORD kDdeInstanceFlags = APPCMD_FILTERINITS | CBF_FAIL_SELFCONNECTIONS | CBF_FAIL_EXECUTES |
                                    CBF_SKIP_CONNECT_CONFIRMS | CBF_SKIP_REGISTRATIONS |
                                    CBF_SKIP_UNREGISTRATIONS;

// ---- The process's conversation state ----

// The instance, 0 while no partner lives.
DWORD GetDdeInstance();
int GetDdePartnerCount();
// The server of process variables that run mode keeps, or none.
CDdePmServer* GetDdeServer();
void SetDdeServer(CDdePmServer* server);
// The clients' conversations.
void AddDdeConversation(HCONV conversation, CDdePartner* partner);
void RemoveDdeConversation(HCONV conversation);
CDdePartner* FindDdeConversation(HCONV conversation);
int GetDdeConversationCount();
// Every client, in the order they were made; the run cycle walks it.
const std::vector<CDdeClient*>& GetDdeClients();
void AddDdeClient(CDdeClient* client);
void RemoveDdeClient(CDdeClient* client);

// The callback of the process's instance.
HDDEDATA DdeCallback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                     ULONG_PTR data1, ULONG_PTR data2);

// ---- Log lines ----

// A line about string handles and items, with the object trace switch on.
void DdeObjectTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line about connections, time-outs and refused items, with the error trace switch on.
void DdeErrorTrace(const CString& line);
// A line that is always written (refused peers).
void DdeLogLine(const CString& line);
// The text of a handle, at most `max` bytes.
CString DdeHandleText(HSZ hsz, int max);

// Back to a process without partners, server or clients (the program state's reset).
void ResetDdeState();
