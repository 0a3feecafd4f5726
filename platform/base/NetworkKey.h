// What network DDE and network COM share: the installation's network key (a file of 64
// hexadecimal digits, the user's own, mode 0600), the proof of it by HMAC-SHA-512-256
// (libsodium's crypto_auth) over fresh nonces of both sides, where a computer named in a call is
// reached, and plain TCP connecting and listening within a deadline.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/socket.h>

namespace korvo::network
{
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kNonceBytes = 32;
constexpr std::size_t kTagBytes = 32;

using LogLine = std::function<void(const std::string&)>;

// Milliseconds of the steady clock.
long long SteadyMs();

// Reads the key at `path`; with `make`, a missing key is made first (and said so). Every
// failure is logged as "<who>: ..."; `refused` names what a missing key refuses ("network
// conversations"). The key never reaches the log.
bool ReadKey(const std::string& path, bool make, BYTE key[kKeyBytes], const char* who, const char* refused,
             const LogLine& log);

// The authenticator of `label` (its bytes and a terminating zero), `first` and `second`.
void Tag(const BYTE key[kKeyBytes], std::string_view label, const BYTE first[kNonceBytes],
         const BYTE second[kNonceBytes], BYTE tag[kTagBytes]);
// Compares in constant time.
bool SameTag(const BYTE expected[kTagBytes], const BYTE given[kTagBytes]);
void RandomBytes(BYTE* bytes, std::size_t size);
// Overwrites a secret so that it does not stay in memory.
void Forget(void* bytes, std::size_t size);

// Where a named computer is reached: the "Address" that HKLM "SOFTWARE\HALM\Korvo\Computers\<computer>"
// gives it, else the name itself. The key is the installation's list of other computers (two
// installations of one machine listen on loopback addresses of their own and reach each other
// by such a name); a name that is no single key name (empty, with a backslash, too long) is
// never looked up.
std::string ComputerAddress(const std::string& computer);
// A DWORD value of that key (network DDE's "DdePort"); false when there is none.
bool ComputerDword(const std::string& computer, const char* name, DWORD& value);

// "address:port" of a socket address in numbers.
std::string AddressText(const sockaddr* address, socklen_t size);
// A connected non-blocking TCP socket (no delay) to the first address of `computer` that
// answers on `port` before the deadline (SteadyMs), or -1; `peer` names it "address:port (network)".
int ConnectTcp(const std::string& computer, WORD port, long long deadline, std::string& peer);
// A non-blocking listening socket on `address`:`port`, or -1 with `error` set: the errno, or
// 0 when the address is not known.
int ListenTcp(const std::string& address, WORD port, int& error);
} // namespace korvo::network
