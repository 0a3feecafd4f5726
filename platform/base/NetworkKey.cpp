// The installation's network key, its proof and plain TCP within a deadline.
#include "platform/base/NetworkKey.h"

#include "platform/base/Registry.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvo::network
{
namespace
{
// The computer's key of the installation's list, or null.
HKEY OpenComputerKey(const std::string& computer)
{
    // A name is one subkey; a separator would reach another key.
    if (computer.empty() || computer.find('\\') != std::string::npos || computer.size() > 255)
        return nullptr;
    // Starts as null, so a failed open leaves nothing for the caller to close. A key that is
    // returned is open and belongs to the caller, who closes it with RegCloseKey.
    HKEY key = nullptr;
    const std::string path = "SOFTWARE\\HALM\\Korvo\\Computers\\" + computer;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Tries one address. The socket is non-blocking from its creation, so connect returns at once and
// poll bounds the wait for its outcome. Returns a connected descriptor that the caller must close,
// or -1 with nothing left open.
int ConnectWithin(const addrinfo& address, long long deadline)
{
    const int fd =
        ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0)
        return -1;
    // EINPROGRESS is the normal answer of a non-blocking connect that is still under way; any
    // other error rules this address out.
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS)
    {
        ::close(fd);
        return -1;
    }
    pollfd entry{fd, POLLOUT, 0};
    // The deadline is a moment on the SteadyMs clock, not a duration: with a deadline of 5000 and
    // the clock at 4200, poll waits at most 800 ms. A deadline already passed is caught before
    // poll, which would take a negative timeout as a wait without end.
    const long long left = deadline - SteadyMs();
    int error = 0;
    socklen_t length = sizeof(error);
    // Being writable only means that the attempt has ended, well or badly; SO_ERROR tells which.
    if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
    {
        ::close(fd);
        return -1;
    }
    // Small writes go out at once instead of waiting for earlier data to be acknowledged. The
    // result is not checked because the connection works without the option.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}
} // namespace

long long SteadyMs()
{
    // The steady clock does not jump when the system time is set. Its zero point is arbitrary, so
    // these values only mean something compared with each other.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Opens the key file, making it first if allowed, checks who can read it and decodes its digits.
// `key` may be used only when this returns true: a decode that stops halfway may already have
// written bytes to it.
bool ReadKey(const std::string& path, bool make, BYTE key[kKeyBytes], const char* who, const char* refused,
             const LogLine& log)
{
    static_assert(crypto_auth_BYTES == kTagBytes && crypto_auth_KEYBYTES == kKeyBytes);
    const std::string prefix = std::string(who) + ": ";
    // With O_NOFOLLOW a symbolic link as the last part of the path fails with ELOOP, which gets
    // its own message below.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make)
    {
        // The key is written whole under a private name and then linked into place, so a peer
        // starting at the same moment never reads a half-written key, and of two installations
        // making one at once, the first link wins and the other reads that key.
        std::string temporary = path + ".XXXXXX";
        // The temporary file lies beside the final one because a hard link cannot cross file
        // systems.
        const int created = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (created >= 0)
        {
            BYTE fresh[kKeyBytes];
            crypto_auth_keygen(fresh);
            char hex[2 * kKeyBytes + 1];
            sodium_bin2hex(hex, sizeof(hex), fresh, sizeof(fresh));
            sodium_memzero(fresh, sizeof(fresh));
            std::string text(hex, 2 * kKeyBytes);
            text += '\n';
            sodium_memzero(hex, sizeof(hex));
            // The mode is set before any key text is written, and fsync comes before the link, so
            // the final name is not given to data that is still unwritten.
            const bool written = ::fchmod(created, 0600) == 0 &&
                                 ::write(created, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                                 ::fsync(created) == 0;
            sodium_memzero(text.data(), text.size());
            ::close(created);
            const bool linked = written && ::link(temporary.c_str(), path.c_str()) == 0;
            // Saved here because close or unlink may overwrite errno before it is examined.
            const int linkError = errno;
            ::unlink(temporary.c_str());
            // EEXIST is no failure: someone else made the key first, and the open below reads that
            // one.
            if (!written || (!linked && linkError != EEXIST))
            {
                log(prefix + "the network key " + path + " could not be written");
                return false;
            }
            if (linked)
                log(prefix + "made the network key " + path +
                    "; computers that connect need a copy of it (mode 0600) in their installation folder");
        }
        // Reached as well when the temporary file could not be created; this open then normally
        // fails too and the key is reported as missing.
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0 && errno == ELOOP)
    {
        log(prefix + "the network key " + path +
            " is not the user's own file of mode 0600 (a link): not used");
        return false;
    }
    if (fd < 0)
    {
        log(prefix + "no network key (" + path + "): " + refused + " are refused");
        return false;
    }
    struct stat info
    {};
    // The checks use the open descriptor, not the path, so the file examined is the very file that
    // is read. The mask 077 rejects any right for group or others: 0640 leaves 040 and is refused,
    // while 0600 and 0400 leave 0.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
    {
        ::close(fd);
        log(prefix + "the network key " + path + " is not the user's own file of mode 0600: not used");
        return false;
    }
    // There is room for more than 64 digits and a line end, so a key with too many digits shows up
    // as a wrong length instead of being cut to a valid one.
    char text[130] = {};
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    // A failed read counts as an empty file and ends in the message about the digits.
    std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    std::size_t decoded = 0;
    const bool good = length == 2 * kKeyBytes &&
                      sodium_hex2bin(key, kKeyBytes, text, length, nullptr, &decoded, nullptr) == 0 &&
                      decoded == kKeyBytes;
    sodium_memzero(text, sizeof(text));
    if (!good)
        log(prefix + "the network key " + path + " does not hold 64 hexadecimal digits: not used");
    return good;
}

void Tag(const BYTE key[kKeyBytes], std::string_view label, const BYTE first[kNonceBytes],
         const BYTE second[kNonceBytes], BYTE tag[kTagBytes])
{
    // The message is the label, a zero byte, then both nonces: a label of 4 bytes gives 4 + 1 + 64
    // = 69 bytes. The order of the nonces changes the tag, so both ends must pass them in the same
    // order.
    std::vector<BYTE> message(label.size() + 1 + 2 * kNonceBytes);
    std::memcpy(message.data(), label.data(), label.size());
    message[label.size()] = 0;
    std::memcpy(message.data() + label.size() + 1, first, kNonceBytes);
    std::memcpy(message.data() + label.size() + 1 + kNonceBytes, second, kNonceBytes);
    crypto_auth(tag, message.data(), message.size(), key);
}

void SessionKeys(const BYTE key[kKeyBytes], std::string_view label, const BYTE serverNonce[kNonceBytes],
                 const BYTE clientNonce[kNonceBytes], BYTE toServer[kKeyBytes], BYTE toClient[kKeyBytes])
{
    static_assert(crypto_aead_chacha20poly1305_ietf_KEYBYTES == kKeyBytes);
    // Laid out as in Tag, with the server's nonce first on both ends; otherwise the two sides
    // would derive different keys.
    std::vector<BYTE> message(label.size() + 1 + 2 * kNonceBytes);
    std::memcpy(message.data(), label.data(), label.size());
    message[label.size()] = 0;
    std::memcpy(message.data() + label.size() + 1, serverNonce, kNonceBytes);
    std::memcpy(message.data() + label.size() + 1 + kNonceBytes, clientNonce, kNonceBytes);
    BYTE both[2 * kKeyBytes];
    // One keyed hash of 64 bytes yields both keys: bytes 0 to 31 seal towards the server, bytes 32
    // to 63 towards the client.
    crypto_generichash(both, sizeof(both), message.data(), message.size(), key, kKeyBytes);
    std::memcpy(toServer, both, kKeyBytes);
    std::memcpy(toClient, both + kKeyBytes, kKeyBytes);
    sodium_memzero(both, sizeof(both));
}

namespace
{
// Writes the count little-endian into the first 8 of the 12 bytes and leaves the rest zero: frame
// 258 gives 2, 1 and then ten zeros.
void FrameNonce(std::uint64_t count, BYTE nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES])
{
    std::memset(nonce, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
    for (int i = 0; i < 8; ++i)
        nonce[i] = static_cast<BYTE>(count >> (8 * i));
}
} // namespace

FrameSeal::~FrameSeal()
{
    sodium_memzero(m_key, sizeof(m_key));
}

// Also clears an earlier failure. A key must not be started again at a count already used for
// sealing, since that would repeat a nonce under the same key.
void FrameSeal::Start(const BYTE key[kKeyBytes], std::uint64_t count)
{
    static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES == kSealBytes);
    std::memcpy(m_key, key, kKeyBytes);
    m_count = count;
    m_active = true;
    m_failed = false;
}

// Start must have come first. The length written covers content and tag but not its own 4 bytes:
// 10 bytes of content give a length of 26 and a frame of 30 bytes. `size` + 16 must fit in 32
// bits.
void FrameSeal::Seal(const BYTE* content, std::size_t size, BYTE* out)
{
    const auto length = static_cast<std::uint32_t>(size + kSealBytes);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<BYTE>(length >> (8 * i));
    BYTE nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    // The count moves on with each sealed frame, so no two frames share a nonce and the receiver's
    // own count keeps step.
    FrameNonce(m_count++, nonce);
    unsigned long long tagSize = 0;
    // The 4 length bytes at `out` are authenticated as associated data, so they must be in place
    // before this call.
    crypto_aead_chacha20poly1305_ietf_encrypt_detached(out + 4, out + 4 + size, &tagSize, content, size, out,
                                                       4, nullptr, nonce, m_key);
}

bool FrameSeal::Open(BYTE* frame, std::size_t sealed)
{
    // A count that went round would repeat a nonce: the direction ends first.
    if (m_failed || sealed < kSealBytes || m_count == UINT64_MAX)
    {
        m_failed = true;
        return false;
    }
    BYTE nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    FrameNonce(m_count, nonce);
    // For a `sealed` of 26 the content is 10 bytes at frame + 4 and the tag starts at frame + 14.
    const std::size_t size = sealed - kSealBytes;
    if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(frame + 4, nullptr, frame + 4, size,
                                                           frame + 4 + size, frame, 4, nonce, m_key) != 0)
    {
        m_failed = true;
        return false;
    }
    // Only a frame that verified is counted; it must match the sender's count for the next one to
    // open.
    ++m_count;
    return true;
}

// `count` is the number of the next frame, so passing both values to Start elsewhere continues
// without a gap. This object keeps its state and must not go on sealing beside the new holder, or
// nonces would repeat. The caller should wipe its copy of the key with Forget.
void FrameSeal::Export(BYTE key[kKeyBytes], std::uint64_t& count) const
{
    std::memcpy(key, m_key, kKeyBytes);
    count = m_count;
}

bool SameTag(const BYTE expected[kTagBytes], const BYTE given[kTagBytes])
{
    return crypto_verify_32(expected, given) == 0;
}

void RandomBytes(BYTE* bytes, std::size_t size)
{
    randombytes_buf(bytes, size);
}

void Forget(void* bytes, std::size_t size)
{
    sodium_memzero(bytes, size);
}

std::string ComputerAddress(const std::string& computer)
{
    // Null stands for an unusable name as well as an unlisted computer; both give the name back
    // unchanged, so a host name or numeric address can be passed directly.
    HKEY key = OpenComputerKey(computer);
    if (!key)
        return computer;
    CString address;
    const bool mapped = ::RegQueryString(key, "Address", address) == ERROR_SUCCESS && !address.IsEmpty();
    ::RegCloseKey(key);
    return mapped ? std::string(address.GetString()) : computer;
}

// `value` is meaningful only when this returns true.
bool ComputerDword(const std::string& computer, const char* name, DWORD& value)
{
    HKEY key = OpenComputerKey(computer);
    if (!key)
        return false;
    const bool found = ::RegQueryDword(key, name, value) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return found;
}

// The numeric flags keep getnameinfo from asking a name service, so naming a peer does not wait on
// the network.
std::string AddressText(const sockaddr* address, socklen_t size)
{
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (::getnameinfo(address, size, host, sizeof(host), port, sizeof(port),
                      NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "an unknown address";
    return std::string(host) + ":" + port;
}

// Resolves `computer` as given; the installation's list is not consulted here, so a caller that
// wants it applied goes through ComputerAddress first. `peer` is set only on success.
int ConnectTcp(const std::string& computer, WORD port, long long deadline, std::string& peer)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    int fd = -1;
    if (::getaddrinfo(computer.c_str(), service.c_str(), &hints, &found) == 0)
    {
        // The addresses are tried in turn against the one deadline, which is not restarted: time
        // spent on the first is gone for the next.
        for (addrinfo* address = found; address && fd < 0; address = address->ai_next)
        {
            fd = ConnectWithin(*address, deadline);
            if (fd >= 0)
                peer = AddressText(address->ai_addr, address->ai_addrlen) + " (network)";
        }
        ::freeaddrinfo(found);
    }
    return fd;
}

int ListenTcp(const std::string& address, WORD port, int& error)
{
    // Stays 0 when the lookup fails, which is how the caller tells an unknown address from a
    // socket error.
    error = 0;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(address.c_str(), service.c_str(), &hints, &found) != 0 || !found)
        return -1;
    // Only the first address found is used.
    int fd =
        ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
    // Lets a restarted program bind its port again while old connections of that port are still in
    // TIME_WAIT.
    const int on = 1;
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, 16) != 0)
    {
        // Taken before close, which could change errno. EINVAL fills in for a missing code so that
        // 0 keeps its one meaning.
        error = errno != 0 ? errno : EINVAL;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}
} // namespace korvo::network
