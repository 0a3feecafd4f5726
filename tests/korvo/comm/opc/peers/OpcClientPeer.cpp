// A second program for the OPC client's tests between processes; it writes its process id
// into "opc-client-peer.pid" of its installation folder (KORVO_REGISTRY), so that a test can
// kill it.
//
// Without arguments it is the program's own OPC server as the component layer starts it
// through LocalServer32: a small project in run mode (Level long 42 of 0..100, Flow float
// 2.5, Name text "Tank", read-only; the cycle's time stays at 1700000000), the handler of
// process variables on the main thread and a run cycle every 10 ms. It ends half a second
// after its last client went, or when nobody came within 20 s.
//
//   korvo_opc_client_peer --fake
// serves the scripted 2.0 server of the tests instead: every 100 ms it sends the value of
// Level (starting at 1, counting up until a client writes it; then the written value) to the
// data callback of the newest group, and completes each write after it took it. It runs
// until it is killed.
#include "tests/korvo/comm/opc/peers/PeerOpcServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

void WritePid()
{
    const char* folder = std::getenv("KORVO_REGISTRY");
    if (!folder)
        return;
    const std::string path = std::string(folder) + "/opc-client-peer.pid";
    if (FILE* file = std::fopen(path.c_str(), "w"))
    {
        std::fprintf(file, "%d\n", static_cast<int>(getpid()));
        std::fclose(file);
    }
}

int ServeFake();

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--fake") == 0)
        return ServeFake();
    return ServePeerOpcProject(&WritePid);
}
