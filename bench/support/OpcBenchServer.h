// The serving side of the OPC benchmarks: the program's own server with one group's worth of
// items (kOpcBenchItems long variables "V0", "V1", ...) that all change in every run cycle,
// served in this process on a thread of its own or by this program started again as the
// server's LocalServer32 (it finds KORVO_BENCH_OPC_SERVER in its environment then).
#pragma once

#include <atomic>
#include <functional>

constexpr int kOpcBenchItems = 10000;

// Serves on the calling thread until `stop` is set (with `untilClientsGo`, also once its last
// client went): the handler started there, the run cycle back to back, the program's clock
// moved by one period of the workers each cycle. `ready` (may be null) is set once it serves.
void ServeOpcBenchItems(const std::atomic<bool>& stop, std::atomic<bool>* ready, bool untilClientsGo);

// Runs `run` while the server serves on a thread of its own (its "main" thread): it serves
// before `run` starts, and its class object is gone when this returns.
void WithOpcBenchServerThread(const std::function<void()>& run);

// The program's main: started as the server, it serves until its last client goes; else it
// makes an installation of the run's own below /tmp (`folderTemplate`, for mkdtemp), starts
// the component library (`startCom`), registers itself as the server and runs the benchmarks.
int OpcBenchMain(int argc, char** argv, const char* folderTemplate, void (*startCom)());
