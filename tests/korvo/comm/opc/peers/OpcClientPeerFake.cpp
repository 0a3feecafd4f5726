// The OPC client peer's scripted 2.0 server (its own file: the fake's headers and the
// language library's do not meet).
#include "tests/korvo/comm/opc/OpcFakeServer.h"

#include "platform/base/Sync.h"
#include "platform/com/ComLibrary.h"

#include <cstdlib>

// In the peer's main file.
void WritePid();

int ServeFake()
{
    using namespace korvo::test;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    FakeOpcScript script;
    auto* factory = new FakeOpcFactory(script);
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_FakeOpcServer, factory->Unknown(), CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie)))
        return 2;
    // The process id is written only once the class object is registered; a failed registration
    // returns 2 and leaves no file from this run.
    WritePid();
    // The increment comes before the send, so the first callback carries 2 unless a write arrived
    // earlier.
    LONG level = 1;
    std::size_t writes = 0;
    for (int tick = 0;; ++tick)
    {
        Sleep(100);
        FakeOpcServer* server = factory->Last();
        FakeOpcGroup* group = server ? server->Group(1) : nullptr;
        if (!group || !group->HasCallback())
            continue;
        const std::vector<std::string> taken = script.Writes();
        // Writes are noticed by the growth of the script's list. Several writes within one tick
        // count as one step: the last entry is parsed and one completion is sent.
        if (taken.size() > writes)
        {
            writes = taken.size();
            const std::string& last = taken.back();
            // The number follows the last colon, so an entry that starts with "Level=" and ends in
            // ":7" sets level to 7.
            const std::size_t colon = last.rfind(':');
            if (last.rfind("Level=", 0) == 0 && colon != std::string::npos)
                level = std::atol(last.c_str() + colon + 1);
            group->CompleteLastWrite();
        }
        else if (writes == 0)
            ++level;
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = level;
        FILETIME time{};
        group->Send({{"Level", value}}, 0xC0, time);
    }
}
