// The program's own OPC server as the peer programs of the OPC tests serve it when the
// component layer starts them through LocalServer32: a small project in run mode (Level long
// 42 of 0..100, Flow float 2.5, Name text "Tank", read-only; the cycle's time stays at
// 1700000000 so time stamps are known), the handler of process variables on the main thread
// and a run cycle every 10 ms that performs the clients' writes and samples the items.
#pragma once

#include <functional>

// Serves until half a second after the last client went (0), or until nobody came within 20 s
// (1); 2 when the server does not start. `onStarted` runs once the server is up.
int ServePeerOpcProject(const std::function<void()>& onStarted);
