// The dynamic data exchange management layer: instances with their callbacks, string
// handles, data handles, conversations with request, poke, execute and advise links, and
// the name service.
//
// Conversations between programs of one installation on this computer run over Unix domain
// sockets in a folder of the user's private run-time folder (mode 0700), and only between
// processes of the same user. A service "\\<computer>\NDDE$" with a share name as topic is a
// network conversation over TCP: the serving side maps the share to a local service and topic
// (HKEY_LOCAL_MACHINE "SOFTWARE\HALM\Korvo\DdeShares\<share>", values "Service" and "Topic"),
// and both sides prove they hold the installation's network key before anything else passes.
// Network conversations are off unless "NetworkDde" (DWORD) of "SOFTWARE\HALM\Korvo" is 1.
//
// Every callback of an instance runs on the thread that initialised it, from its message
// queue (PostThreadCall): in every message loop of that thread, modal ones included, and while
// the thread waits in a blocking call of this layer for another of its instances.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <string>

KORVO_DECLARE_HANDLE(HSZ);
KORVO_DECLARE_HANDLE(HCONV);
KORVO_DECLARE_HANDLE(HDDEDATA);
KORVO_DECLARE_HANDLE(HCONVLIST);

using PFNCALLBACK = HDDEDATA (*)(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2,
                                 HDDEDATA data, ULONG_PTR data1, ULONG_PTR data2);

// The context a client offers when it connects; only its size is looked at.
struct CONVCONTEXT
{
    UINT cb;
    UINT wFlags;
    UINT wCountryID;
    int iCodePage;
    DWORD dwLangID;
    DWORD dwSecurity;
};
using PCONVCONTEXT = CONVCONTEXT*;

// Transaction classes and types.
constexpr UINT XCLASS_MASK = 0xFC00;
constexpr UINT XCLASS_BOOL = 0x1000;
constexpr UINT XCLASS_DATA = 0x2000;
constexpr UINT XCLASS_FLAGS = 0x4000;
constexpr UINT XCLASS_NOTIFICATION = 0x8000;
constexpr UINT XTYPF_NOBLOCK = 0x0002;
constexpr UINT XTYPF_NODATA = 0x0004;
constexpr UINT XTYPF_ACKREQ = 0x0008;
constexpr UINT XTYP_MASK = 0x00F0;
constexpr UINT XTYP_SHIFT = 4;

constexpr UINT XTYP_ERROR = 0x0000 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_ADVDATA = 0x0010 | XCLASS_FLAGS;
constexpr UINT XTYP_ADVREQ = 0x0020 | XCLASS_DATA | XTYPF_NOBLOCK;
constexpr UINT XTYP_ADVSTART = 0x0030 | XCLASS_BOOL;
constexpr UINT XTYP_ADVSTOP = 0x0040 | XCLASS_NOTIFICATION;
constexpr UINT XTYP_EXECUTE = 0x0050 | XCLASS_FLAGS;
constexpr UINT XTYP_CONNECT = 0x0060 | XCLASS_BOOL | XTYPF_NOBLOCK;
constexpr UINT XTYP_CONNECT_CONFIRM = 0x0070 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_XACT_COMPLETE = 0x0080 | XCLASS_NOTIFICATION;
constexpr UINT XTYP_POKE = 0x0090 | XCLASS_FLAGS;
constexpr UINT XTYP_REGISTER = 0x00A0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_REQUEST = 0x00B0 | XCLASS_DATA;
constexpr UINT XTYP_DISCONNECT = 0x00C0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_UNREGISTER = 0x00D0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;
constexpr UINT XTYP_WILDCONNECT = 0x00E0 | XCLASS_DATA | XTYPF_NOBLOCK;
constexpr UINT XTYP_MONITOR = 0x00F0 | XCLASS_NOTIFICATION | XTYPF_NOBLOCK;

// Initialisation flags.
constexpr DWORD APPCLASS_STANDARD = 0x00000000;
constexpr DWORD APPCMD_CLIENTONLY = 0x00000010;
constexpr DWORD APPCMD_FILTERINITS = 0x00000020;
constexpr DWORD CBF_FAIL_SELFCONNECTIONS = 0x00001000;
constexpr DWORD CBF_FAIL_CONNECTIONS = 0x00002000;
constexpr DWORD CBF_FAIL_ADVISES = 0x00004000;
constexpr DWORD CBF_FAIL_EXECUTES = 0x00008000;
constexpr DWORD CBF_FAIL_POKES = 0x00010000;
constexpr DWORD CBF_FAIL_REQUESTS = 0x00020000;
constexpr DWORD CBF_FAIL_ALLSVRXACTIONS = 0x0003F000;
constexpr DWORD CBF_SKIP_CONNECT_CONFIRMS = 0x00040000;
constexpr DWORD CBF_SKIP_REGISTRATIONS = 0x00080000;
constexpr DWORD CBF_SKIP_UNREGISTRATIONS = 0x00100000;
constexpr DWORD CBF_SKIP_DISCONNECTS = 0x00200000;
constexpr DWORD CBF_SKIP_ALLNOTIFICATIONS = 0x003C0000;

// Name service commands.
constexpr UINT DNS_REGISTER = 0x0001;
constexpr UINT DNS_UNREGISTER = 0x0002;
constexpr UINT DNS_FILTERON = 0x0004;
constexpr UINT DNS_FILTEROFF = 0x0008;

// Acknowledgement flags of pokes, executes and advise data.
constexpr UINT DDE_FACK = 0x8000;
constexpr UINT DDE_FBUSY = 0x4000;
constexpr UINT DDE_FNOTPROCESSED = 0x0000;
constexpr UINT DDE_FAPPSTATUS = 0x00FF;

constexpr DWORD TIMEOUT_ASYNC = 0xFFFFFFFF;
constexpr DWORD CADV_LATEACK = 0xFFFF;
constexpr UINT HDATA_APPOWNED = 0x0001;
constexpr int CP_WINANSI = 1004;
constexpr int CP_WINUNICODE = 1200;

// Error codes of DdeGetLastError and DdeInitializeA.
constexpr UINT DMLERR_NO_ERROR = 0;
constexpr UINT DMLERR_ADVACKTIMEOUT = 0x4000;
constexpr UINT DMLERR_BUSY = 0x4001;
constexpr UINT DMLERR_DATAACKTIMEOUT = 0x4002;
constexpr UINT DMLERR_DLL_NOT_INITIALIZED = 0x4003;
constexpr UINT DMLERR_DLL_USAGE = 0x4004;
constexpr UINT DMLERR_EXECACKTIMEOUT = 0x4005;
constexpr UINT DMLERR_INVALIDPARAMETER = 0x4006;
constexpr UINT DMLERR_LOW_MEMORY = 0x4007;
constexpr UINT DMLERR_MEMORY_ERROR = 0x4008;
constexpr UINT DMLERR_NOTPROCESSED = 0x4009;
constexpr UINT DMLERR_NO_CONV_ESTABLISHED = 0x400A;
constexpr UINT DMLERR_POKEACKTIMEOUT = 0x400B;
constexpr UINT DMLERR_POSTMSG_FAILED = 0x400C;
constexpr UINT DMLERR_REENTRANCY = 0x400D;
constexpr UINT DMLERR_SERVER_DIED = 0x400E;
constexpr UINT DMLERR_SYS_ERROR = 0x400F;
constexpr UINT DMLERR_UNADVACKTIMEOUT = 0x4010;
constexpr UINT DMLERR_UNFOUND_QUEUE_ID = 0x4011;

// ---- Instances ----

// A new instance owned by the calling thread (*instance must be 0); afCmd takes the APPCMD_,
// APPCLASS_ and CBF_ flags. Returns DMLERR_NO_ERROR or the error.
UINT DdeInitializeA(LPDWORD instance, PFNCALLBACK callback, DWORD afCmd, DWORD reserved);
inline UINT DdeInitialize(LPDWORD instance, PFNCALLBACK callback, DWORD afCmd, DWORD reserved)
{
    return DdeInitializeA(instance, callback, afCmd, reserved);
}
// Ends the instance's conversations (their peers see XTYP_DISCONNECT), its services and
// handles.
BOOL DdeUninitialize(DWORD instance);
UINT DdeGetLastError(DWORD instance);

// ---- String handles ----
//
// One handle per text, compared without regard to case, for the whole process: the same text
// gives the same handle in every instance, so handles compare by value. A handle keeps the
// spelling it was first made with and is never reused for another text. A text lives while it
// is held (a handle created or kept and not yet freed, a registered service, a conversation's
// service and topic, an advise link's item); made again after that, it gets a new handle.

HSZ DdeCreateStringHandleA(DWORD instance, LPCSTR text, int codePage);
inline HSZ DdeCreateStringHandle(DWORD instance, LPCSTR text, int codePage)
{
    return DdeCreateStringHandleA(instance, text, codePage);
}
BOOL DdeFreeStringHandle(DWORD instance, HSZ hsz);
BOOL DdeKeepStringHandle(DWORD instance, HSZ hsz);
// Copies the text (at most max - 1 bytes, never half a character) with its terminating zero;
// returns the length copied, or without a buffer the whole length; 0 for an unknown handle.
DWORD DdeQueryStringA(DWORD instance, HSZ hsz, LPSTR buffer, DWORD max, int codePage);
inline DWORD DdeQueryString(DWORD instance, HSZ hsz, LPSTR buffer, DWORD max, int codePage)
{
    return DdeQueryStringA(instance, hsz, buffer, max, codePage);
}
// -1, 0 or 1 as the texts compare without regard to case; a null handle comes first.
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

// ---- Data handles ----

// A block of `size` bytes (from `source` at `offset` when given, else zeros) for an item and a
// format. Without HDATA_APPOWNED the layer frees the handle once it has passed it on (as a
// callback's result or a transaction's data); with it the owner frees it.
HDDEDATA DdeCreateDataHandle(DWORD instance, const BYTE* source, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT flags);
HDDEDATA DdeAddData(HDDEDATA data, const BYTE* source, DWORD size, DWORD offset);
// Copies at most `max` bytes from `offset`; returns the bytes copied, or without a buffer the
// size of the data.
DWORD DdeGetData(HDDEDATA data, LPBYTE destination, DWORD max, DWORD offset);
LPBYTE DdeAccessData(HDDEDATA data, LPDWORD size);
BOOL DdeUnaccessData(HDDEDATA data);
BOOL DdeFreeDataHandle(HDDEDATA data);

// ---- Servers ----

// DNS_REGISTER makes the instance reachable under the service; DNS_UNREGISTER with a null
// handle withdraws all of its services. DNS_FILTERON/OFF switch the filter of connection
// requests by service (on from the start with APPCMD_FILTERINITS). Returns nonzero on success.
HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ reserved, UINT command);
// Asks the callback for the item's data (XTYP_ADVREQ) for every advise link on it in every
// conversation of the topic, and sends it. A link that asked for acknowledgements gets new
// data only when its peer acknowledged the last: until then the newest post waits and is
// rendered again when the acknowledgement comes.
BOOL DdePostAdvise(DWORD instance, HSZ topic, HSZ item);

// ---- Clients ----

// Connects to the service and topic: the instances that registered the service, in the order
// they did, the calling instance skipped; or a network share. Waits for the server's answer.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, PCONVCONTEXT context);
BOOL DdeDisconnect(HCONV conversation);
// XTYP_REQUEST, XTYP_POKE, XTYP_EXECUTE, XTYP_ADVSTART (with XTYPF_ACKREQ, XTYPF_NODATA) and
// XTYP_ADVSTOP. With a time-out in milliseconds the call waits for the answer (request: a data
// handle the caller frees; others: TRUE) and returns 0 on refusal or time-out; with
// TIMEOUT_ASYNC it returns TRUE at once, *result receives the transaction's id and the answer
// comes as XTYP_XACT_COMPLETE. *result also receives the answer's DDE_ flags.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeout, LPDWORD result);
// Forgets an asynchronous transaction (id 0: all of the conversation's); its answer is dropped.
BOOL DdeAbandonTransaction(DWORD instance, HCONV conversation, DWORD transaction);

// ---- What this layer adds ----

// Where the layer's log lines go (failed peers, refused network peers, malformed messages);
// standard error until a sink is installed. An empty function puts standard error back.
void DdeSetLogSink(std::function<void(const char* line)> sink);
// Names of registered formats, which travel by name between programs: the installed functions
// give the name of a format number (empty when unknown) and the number of a name this program
// knows (0 otherwise: a peer's name is looked up, never registered, and a transaction in a
// format of 0 is refused). Without them only the standard formats (below 0xC000) travel.
void DdeSetFormatNames(std::function<std::string(UINT format)> nameOf,
                       std::function<UINT(const char* name)> numberOf);
// Who the peer of a conversation is, for log lines: "process <pid> (<program>)" for a local
// peer, "<address> (network)" for a network one; empty for an unknown conversation.
std::string DdeDescribePeer(HCONV conversation);
// The host path of the installation's network key (64 hexadecimal digits, mode 0600).
std::string DdeNetworkKeyPath();
