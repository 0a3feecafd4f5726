// What network DDE and network COM share: the installation's network key (a file of 64
// hexadecimal digits, the user's own, mode 0600), the proof of it by HMAC-SHA-512-256
// (libsodium's crypto_auth) over fresh nonces of both sides, where a computer named in a call is
// reached, and plain TCP connecting and listening within a deadline.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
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
// The two keys of a proven connection, one for each direction, from the installation key, a
// label of the protocol and both nonces of its proof: a connection's frames are never sealed
// under another connection's keys.
void SessionKeys(const BYTE key[kKeyBytes], std::string_view label, const BYTE serverNonce[kNonceBytes],
                 const BYTE clientNonce[kNonceBytes], BYTE toServer[kKeyBytes], BYTE toClient[kKeyBytes]);

// One direction of a proven connection. Every frame after the proof travels sealed: its
// 32-bit length (little-endian) in the clear, then its content encrypted and authenticated
// (ChaCha20-Poly1305, IETF form) under the direction's key with the frame's number in that
// direction as the nonce and the length as associated data, then the 16-byte tag. The
// receiver counts on its own, so a frame altered, left out, replayed or reordered fails.
class FrameSeal
{
public:
    static constexpr std::size_t kSealBytes = 16;

    FrameSeal() = default;
    ~FrameSeal();
    FrameSeal(const FrameSeal&) = delete;
    FrameSeal& operator=(const FrameSeal&) = delete;

    // From frame number `count` on.
    void Start(const BYTE key[kKeyBytes], std::uint64_t count = 0);
    bool Active() const { return m_active; }
    // Writes the sealed frame of `size` bytes of content to `out` (4 + size + kSealBytes
    // bytes; the content may lie at out + 4 already).
    void Seal(const BYTE* content, std::size_t size, BYTE* out);
    // Opens a sealed frame in place: `frame` is its length and the `sealed` bytes that follow
    // it, which become the content (sealed - kSealBytes bytes at frame + 4). False when it
    // fails; the direction is then done for good.
    bool Open(BYTE* frame, std::size_t sealed);
    // What another process needs to go on in this direction (a connection handed over).
    void Export(BYTE key[kKeyBytes], std::uint64_t& count) const;

private:
    BYTE m_key[kKeyBytes] = {};
    std::uint64_t m_count = 0;
    bool m_active = false;
    bool m_failed = false;
};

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
