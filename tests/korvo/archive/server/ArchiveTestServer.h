// The archive server of the archive tests: a component library that takes the archive
// writer's transactions as an external archive server does, and keeps what it received for
// the test that loaded it. The test finds this state through the library's exported
// "GetArchiveTestServerState" and drives its answers from there.
#pragma once

#include "platform/com/ComTypes.h"

#include <mutex>
#include <vector>

// {5B0E7C12-8A44-4F6B-9D21-3E7F0A6C91B4}
inline constexpr CLSID CLSID_ArchiveTestServer{
    0x5B0E7C12, 0x8A44, 0x4F6B, {0x9D, 0x21, 0x3E, 0x7F, 0x0A, 0x6C, 0x91, 0xB4}};
inline constexpr char kArchiveTestServerProgId[] = "Korvo.ArchiveTestServer.1";

struct ArchiveTestServerState
{
    struct Received
    {
        WORD type = 0;
        DWORD length = 0;
        std::vector<BYTE> bytes;
        DWORD thread = 0;
    };

    std::mutex lock;
    // The answers of the two operations.
    HRESULT infoResult = S_OK;
    HRESULT putResult = S_OK;
    // Calls and objects.
    int infoCalls = 0;
    int liveServers = 0;
    DWORD createdOnThread = 0;
    std::vector<Received> received;

    void Reset()
    {
        std::lock_guard guard(lock);
        infoResult = putResult = S_OK;
        infoCalls = 0;
        createdOnThread = 0;
        received.clear();
    }
};

using ArchiveTestServerStateFn = ArchiveTestServerState* (*)();
