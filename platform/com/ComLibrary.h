// The component library's own calls: joining and leaving apartments, the process's security
// settings, and its clock.
//
// A thread joins a single-threaded apartment (COINIT_APARTMENTTHREADED: its own; calls from
// other apartments arrive as thread calls and run inside its PeekMessage, GetMessage and
// MsgWaitForMultipleObjects loops) or the process's multithreaded apartment (calls for its
// objects run on threads of the layer's pool, in parallel). Every successful initialisation
// needs its CoUninitialize; the thread's last one releases the objects its apartment handed
// out. The last one of the process ends every connection to other processes.
#pragma once

#include "platform/com/ComTypes.h"

#include <string>

HRESULT CoInitialize(void* reserved);
// S_OK the first time on a thread, S_FALSE again with the same model, RPC_E_CHANGED_MODE with
// the other one (which needs no CoUninitialize).
HRESULT CoInitializeEx(void* reserved, DWORD concurrency);
void CoUninitialize();
// Accepted for the program's calls; whatever it asks for, only processes of the same user on
// this computer can reach its objects (the layer's transport checks every peer).
HRESULT CoInitializeSecurity(void* securityDescriptor, LONG authServiceCount, void* authServices,
                             void* reserved1, DWORD authnLevel, DWORD impLevel, void* authList,
                             DWORD capabilities, void* reserved3);
// Universal time now on the program's clock.
HRESULT CoFileTimeNow(FILETIME* time);

// Who makes the call that the calling thread is carrying out for one of its objects: the
// process id of the caller (this process's own for a call from another of its apartments), 0
// outside such a call and for a caller over the network. A server names its callers in log
// lines with it.
DWORD CoGetCallerProcessId();
// "process <id> (<program>)" of that caller, "network peer <address>:<port> (network)" of one
// over the network; empty outside a call.
std::string CoDescribeCaller();
