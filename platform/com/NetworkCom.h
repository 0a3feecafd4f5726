// Calls between installations and computers. Off unless the installation's value
// HKLM "SOFTWARE\HALM\Korvo" NetworkCom (DWORD) is 1. Then a program that registers class
// objects for other programs also serves them to other computers on NetworkComAddress (text,
// default 127.0.0.1) port NetworkComPort (DWORD, default 7478) unless another program of this
// computer listens there already, and activation that names a computer (COSERVERINFO, other
// than "" and ".") connects to that computer's port. Both sides prove that they hold the
// installation's network key (ComNetworkKeyPath) before any call; the first program that
// listens makes it when it is missing.
#pragma once

#include "platform/base/Types.h"

#include <functional>
#include <string>

struct NetworkComSettings
{
    bool enabled = false;
    std::string address = "127.0.0.1";
    WORD port = 7478;
};
NetworkComSettings ReadNetworkComSettings();

// The key file: "com-network.key" in the installation folder (host form).
std::string ComNetworkKeyPath();

// Where the lines of network calls go (the refusals, failed proofs, unreachable computers);
// standard error when no sink is set. Null puts that back.
void CoSetNetworkLogSink(std::function<void(const char* line)> sink);
void ComNetworkLog(const std::string& line);
