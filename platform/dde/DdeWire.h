// The messages of a conversation on the wire. Each is a frame: a 32-bit length (little-endian)
// of what follows, a type byte, then the fields in order: numbers little-endian, names as a
// length byte and that many bytes (no terminator), formats as a tag byte (0: a standard
// number of 32 bits follows, 1: a registered format's name follows) and data as a 32-bit
// length and the bytes. Names are at most 255 bytes and data at most 16 MiB; a frame that
// breaks a rule, or has bytes left over, is malformed and ends the conversation.
#pragma once

#include "platform/base/NetworkKey.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo::dde
{
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxData = 16u * 1024u * 1024u;
// The largest frame: data, a name, a format name and the fixed fields.
constexpr std::size_t kMaxFrame = kMaxData + 2 * (kMaxName + 2) + 64;
constexpr BYTE kProtocolVersion = 1;
// A proven network connection's frames travel in sealed records (korvo::network::FrameSeal),
// each the frames that went out together: a record is sealed once this many bytes gathered,
// or when they go. A record holds at most one frame more than that.
constexpr std::size_t kRecordBytes = 65536;

enum class Kind : BYTE
{
    // Client to server.
    Connect = 1,     // version, service, topic
    Request = 2,     // xid, format, item
    AdvStart = 3,    // xid, format, item, flags (XTYPF_ACKREQ, XTYPF_NODATA)
    AdvStop = 4,     // xid, format, item
    Poke = 5,        // xid, format, item, data
    Execute = 6,     // xid, data
    AdvAck = 7,      // format, item, status
                     // Server to client.
    ConnectAck = 20, // accepted
    Reply = 21,      // xid, status, has data, [format, data]
    AdvData = 22,    // format, item, flags (XTYPF_ACKREQ), has data, [data]
                     // Either side.
    Terminate = 30,
    // Network hand-shake, before Connect.
    Challenge = 40, // version, 32-byte nonce of the server
    Response = 41,  // 32-byte nonce of the client, 32-byte tag
    Proof = 42,     // 32-byte tag
                    // From the network listener to the local instance that serves a share: the connection's
                    // descriptor travels with it (SCM_RIGHTS), already proven.
    Adopt = 50,     // service, topic, peer description
};

// A format as it travels: a standard number, or a registered format's name.
struct WireFormat
{
    UINT number = 0;
    std::string name;
};

class FrameWriter
{
public:
    explicit FrameWriter(Kind kind);
    void Byte(BYTE value);
    void Word(WORD value);
    void Dword(DWORD value);
    // Names longer than kMaxName are the caller's error: they are refused before they get here.
    void Name(std::string_view text);
    void Format(const WireFormat& format);
    void Data(const BYTE* data, std::size_t size);
    void Raw(const BYTE* data, std::size_t size);
    // The whole frame with its length in front.
    const std::vector<BYTE>& Finish();

private:
    std::vector<BYTE> m_bytes;
};

// Reads the fields of one frame's body (after the type byte); every read checks what is left,
// and a failed read leaves the reader failed for good.
class FrameReader
{
public:
    FrameReader(const BYTE* body, std::size_t size) : m_at(body), m_end(body + size) {}
    bool Byte(BYTE& value);
    bool Word(WORD& value);
    bool Dword(DWORD& value);
    bool Name(std::string& text);
    bool Format(WireFormat& format);
    // Points into the frame; valid while the frame lives.
    bool Data(const BYTE*& data, std::size_t& size);
    bool Raw(BYTE* destination, std::size_t size);
    // Everything read and nothing failed.
    bool Done() const { return !m_failed && m_at == m_end; }
    bool Failed() const { return m_failed; }

private:
    bool Take(std::size_t size, const BYTE*& at);

    const BYTE* m_at;
    const BYTE* m_end;
    bool m_failed = false;
};

// Splits a byte stream into frames: Feed adds what arrived, Next gives the next whole frame's
// kind and body. A length beyond the limit (kMaxFrame unless set), or of zero, marks the
// stream malformed; so does a sealed record that does not open, or is longer than its frames
// may be.
class FrameSplitter
{
public:
    void Feed(const BYTE* data, std::size_t size);
    // True with a frame; false when none is whole yet (or the stream is malformed).
    bool Next(Kind& kind, std::vector<BYTE>& body);
    bool Malformed() const { return m_malformed; }
    // A sealed record failed to open (altered, replayed, reordered or under another key).
    bool Forged() const { return m_forged; }
    // Bytes received but not yet taken as frames.
    std::size_t Pending() const { return m_buffer.size() - m_start; }
    // The largest frame (type byte and body) taken from now on: a peer that has not proven
    // the key is held to the handshake's frames.
    void SetLimit(std::size_t largest) { m_limit = largest; }
    // From now on the frames come in sealed records under this key, numbered from `count`.
    void Open(const BYTE key[korvo::network::kKeyBytes], std::uint64_t count = 0)
    {
        m_open.Start(key, count);
    }
    const korvo::network::FrameSeal& Opening() const { return m_open; }

private:
    // The next whole frame of `buffer` from `start` on.
    bool Take(std::vector<BYTE>& buffer, std::size_t& start, Kind& kind, std::vector<BYTE>& body);

    // What arrived; with a seal, the opened records' frames are in m_plain.
    std::vector<BYTE> m_buffer;
    std::size_t m_start = 0;
    std::vector<BYTE> m_plain;
    std::size_t m_plainStart = 0;
    std::size_t m_limit = kMaxFrame;
    korvo::network::FrameSeal m_open;
    bool m_malformed = false;
    bool m_forged = false;
};
} // namespace korvo::dde
