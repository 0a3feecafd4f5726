// Frames of the conversation protocol: writing, bounded reading and splitting a stream.
#include "platform/dde/DdeWire.h"

#include <cstring>

namespace korvo::dde
{
FrameWriter::FrameWriter(Kind kind)
{
    m_bytes.reserve(64);
    // Holds four bytes for the length, which Finish fills in once the size is known.
    m_bytes.resize(4);
    m_bytes.push_back(static_cast<BYTE>(kind));
}

void FrameWriter::Byte(BYTE value)
{
    m_bytes.push_back(value);
}

void FrameWriter::Word(WORD value)
{
    m_bytes.push_back(static_cast<BYTE>(value));
    m_bytes.push_back(static_cast<BYTE>(value >> 8));
}

void FrameWriter::Dword(DWORD value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void FrameWriter::Name(std::string_view text)
{
    // Cutting at 255 keeps the length byte equal to the number of bytes that follow it; a larger
    // size would wrap in the BYTE cast and put the reader out of step.
    const std::size_t size = text.size() > kMaxName ? kMaxName : text.size();
    m_bytes.push_back(static_cast<BYTE>(size));
    m_bytes.insert(m_bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

void FrameWriter::Format(const WireFormat& format)
{
    // An empty name is what selects the numeric form. Nothing is checked here, but
    // FrameReader::Format refuses 0 and numbers from 0xC000 up, so those must be sent by name.
    if (format.name.empty())
    {
        Byte(0);
        Dword(format.number);
    }
    else
    {
        Byte(1);
        Name(format.name);
    }
}

void FrameWriter::Data(const BYTE* data, std::size_t size)
{
    Dword(static_cast<DWORD>(size));
    Raw(data, size);
}

void FrameWriter::Raw(const BYTE* data, std::size_t size)
{
    if (size)
        m_bytes.insert(m_bytes.end(), data, data + size);
}

const std::vector<BYTE>& FrameWriter::Finish()
{
    // The length leaves out its own four bytes but counts the type byte: a kind and one Word make
    // 7 bytes, so 3 is written as 03 00 00 00. The returned reference is to the writer's own
    // buffer.
    const auto length = static_cast<DWORD>(m_bytes.size() - 4);
    for (int i = 0; i < 4; ++i)
        m_bytes[static_cast<std::size_t>(i)] = static_cast<BYTE>(length >> (8 * i));
    return m_bytes;
}

bool FrameReader::Take(std::size_t size, const BYTE*& at)
{
    // Comparing with what is left, rather than advancing the pointer first, keeps a huge size from
    // forming a pointer past the end.
    if (m_failed || static_cast<std::size_t>(m_end - m_at) < size)
    {
        m_failed = true;
        return false;
    }
    at = m_at;
    m_at += size;
    return true;
}

bool FrameReader::Byte(BYTE& value)
{
    const BYTE* at;
    if (!Take(1, at))
        return false;
    value = *at;
    return true;
}

bool FrameReader::Word(WORD& value)
{
    const BYTE* at;
    if (!Take(2, at))
        return false;
    value = static_cast<WORD>(at[0] | at[1] << 8);
    return true;
}

bool FrameReader::Dword(DWORD& value)
{
    const BYTE* at;
    if (!Take(4, at))
        return false;
    // Each byte is widened to DWORD before the shift, since a plain BYTE promotes to int and 0x80
    // or more shifted by 24 would reach the sign bit.
    value = static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
            static_cast<DWORD>(at[3]) << 24;
    return true;
}

bool FrameReader::Name(std::string& text)
{
    BYTE size;
    const BYTE* at;
    if (!Byte(size) || !Take(size, at))
        return false;
    // A name with a zero byte in it could never be a handle's text.
    if (std::memchr(at, 0, size))
    {
        m_failed = true;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(at), size);
    return true;
}

bool FrameReader::Format(WireFormat& format)
{
    BYTE tag;
    if (!Byte(tag))
        return false;
    if (tag == 0)
    {
        format.name.clear();
        // Registered numbers belong to one program; only the standard ones travel as numbers.
        if (!Dword(format.number) || format.number == 0 || format.number >= 0xC000)
        {
            m_failed = true;
            return false;
        }
        return true;
    }
    // A zero-length name passes Name but is refused here, because an empty name in WireFormat
    // means a numeric format.
    if (tag != 1 || !Name(format.name) || format.name.empty())
    {
        m_failed = true;
        return false;
    }
    format.number = 0;
    return true;
}

bool FrameReader::Data(const BYTE*& data, std::size_t& size)
{
    DWORD length;
    if (!Dword(length))
        return false;
    if (length > kMaxData)
    {
        m_failed = true;
        return false;
    }
    size = length;
    return Take(length, data);
}

bool FrameReader::Raw(BYTE* destination, std::size_t size)
{
    const BYTE* at;
    if (!Take(size, at))
        return false;
    std::memcpy(destination, at, size);
    return true;
}

void FrameSplitter::Feed(const BYTE* data, std::size_t size)
{
    // Taken bytes are dropped only here, not on each Next. A partly read buffer is shifted once
    // more than 64 KiB and over half of it is used, so fewer bytes move than are freed: with 70000
    // of 100000 taken, 30000 move; with 70000 of 200000, it waits.
    if (m_start > 0 && m_start == m_buffer.size())
    {
        m_buffer.clear();
        m_start = 0;
    }
    else if (m_start > 65536 && m_start * 2 > m_buffer.size())
    {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
}

bool FrameSplitter::Take(std::vector<BYTE>& buffer, std::size_t& start, Kind& kind, std::vector<BYTE>& body)
{
    if (m_malformed || buffer.size() - start < 4)
        return false;
    const BYTE* at = buffer.data() + start;
    const std::size_t length = static_cast<std::size_t>(at[0]) | static_cast<std::size_t>(at[1]) << 8 |
                               static_cast<std::size_t>(at[2]) << 16 | static_cast<std::size_t>(at[3]) << 24;
    // Checked before waiting for the body, so an oversized length fails at once instead of being
    // buffered for. Zero is refused because the type byte must be there.
    if (length == 0 || length > m_limit)
    {
        m_malformed = true;
        return false;
    }
    if (buffer.size() - start < 4 + length)
        return false;
    kind = static_cast<Kind>(at[4]);
    // The length includes the type byte, so a length of 3 gives a body of 2 bytes and moves start
    // on by 7.
    body.assign(at + 5, at + 4 + length);
    start += 4 + length;
    return true;
}

bool FrameSplitter::Next(Kind& kind, std::vector<BYTE>& body)
{
    if (!m_open.Active())
        return Take(m_buffer, m_start, kind, body);
    for (;;)
    {
        if (Take(m_plain, m_plainStart, kind, body))
            return true;
        if (m_malformed || Pending() < 4)
            return false;
        // The next record. Records hold whole frames: one left unfinished is malformed.
        if (m_plainStart != m_plain.size())
        {
            m_malformed = true;
            return false;
        }
        BYTE* at = m_buffer.data() + m_start;
        const std::size_t length = static_cast<std::size_t>(at[0]) | static_cast<std::size_t>(at[1]) << 8 |
                                   static_cast<std::size_t>(at[2]) << 16 | static_cast<std::size_t>(at[3]) << 24;
        constexpr std::size_t seal = korvo::network::FrameSeal::kSealBytes;
        // A record must hold at least one byte besides its seal. The upper bound allows for nearly
        // kRecordBytes gathered plus one last frame of m_limit bytes with its 4-byte length.
        if (length <= seal || length > seal + 4 + m_limit + kRecordBytes)
        {
            m_malformed = true;
            return false;
        }
        if (Pending() < 4 + length)
            return false;
        // The record is opened in place within m_buffer, so this waits until all of it has
        // arrived, and m_start then moves past it so it is not opened twice.
        if (!m_open.Open(at, length))
        {
            m_malformed = m_forged = true;
            return false;
        }
        m_plain.assign(at + 4, at + 4 + length - seal);
        m_plainStart = 0;
        m_start += 4 + length;
    }
}
} // namespace korvo::dde
