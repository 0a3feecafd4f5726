// Byte-aligned and bit-packed record fields.
#include "korvo/model/ArchiveRecord.h"

#include "platform/base/Exception.h"

namespace
{
int ClampItemBits(int bits)
{
    return bits < 1 ? 1 : bits > 16 ? 16 : bits;
}
} // namespace

CArchiveRecordWriter::CArchiveRecordWriter(int itemNumberBits)
    : m_itemNumberBits(ClampItemBits(itemNumberBits))
{}

// Item number and its width survive, so the next record continues with the same ones.
void CArchiveRecordWriter::Clear()
{
    m_buffer.clear();
    m_bytePosition = 0;
    m_bitPosition = 0;
}

// A started byte is closed and its unused high bits stay 0, since bytes are appended as zeros. At
// a byte boundary nothing is skipped.
void CArchiveRecordWriter::AlignToByte()
{
    if (m_bitPosition != 0)
    {
        ++m_bytePosition;
        m_bitPosition = 0;
    }
}

void CArchiveRecordWriter::WriteItemNumber()
{
    WriteBytes(m_itemNumber, m_itemNumberBits < 9 ? 1 : 2);
}

// Grows the buffer one byte at a time, low byte first. The count may be at most 4, because
// shifting a 32-bit value by 32 or more is undefined.
void CArchiveRecordWriter::WriteBytes(DWORD value, int count)
{
    AlignToByte();
    for (int i = 0; i < count; ++i)
    {
        if (m_bytePosition >= m_buffer.size())
            m_buffer.resize(m_bytePosition + 1, 0);
        m_buffer[m_bytePosition++] = static_cast<BYTE>(value >> (8 * i));
    }
}

void CArchiveRecordWriter::WritePackedItemNumber()
{
    WriteBits(m_itemNumber, m_itemNumberBits);
}

// Writing 5 in 3 bits to an empty buffer gives 0x05; 3 in 2 bits then sets bits 3 and 4 of the
// same byte, giving 0x1D. The count may be at most 32.
void CArchiveRecordWriter::WriteBits(DWORD value, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (m_bytePosition >= m_buffer.size())
            m_buffer.resize(m_bytePosition + 1, 0);
        const BYTE bit = static_cast<BYTE>(1u << m_bitPosition);
        if ((value >> i) & 1u)
            m_buffer[m_bytePosition] |= bit;
        else
            m_buffer[m_bytePosition] &= static_cast<BYTE>(~bit);
        if (++m_bitPosition == 8)
        {
            m_bitPosition = 0;
            ++m_bytePosition;
        }
    }
}

// Keeps the pointer without copying, so the bytes must outlive the reader. Null data counts as
// size 0. The item number width has to match the writer's, as the record does not carry it.
CArchiveRecordReader::CArchiveRecordReader(const BYTE* data, std::size_t size, int itemNumberBits)
    : m_data(data), m_size(data ? size : 0), m_itemNumberBits(ClampItemBits(itemNumberBits))
{}

void CArchiveRecordReader::AlignToByte()
{
    if (m_bitPosition != 0)
    {
        ++m_bytePosition;
        m_bitPosition = 0;
    }
}

WORD CArchiveRecordReader::ReadItemNumber()
{
    return static_cast<WORD>(ReadBytes(m_itemNumberBits < 9 ? 1 : 2));
}

DWORD CArchiveRecordReader::ReadBytes(int count)
{
    AlignToByte();
    // Comparing against the bytes left, rather than adding the count to the position, rules out a
    // wrap-around.
    if (count < 0 || m_bytePosition > m_size || m_size - m_bytePosition < static_cast<std::size_t>(count))
        throw CArchiveException(CArchiveException::endOfFile);
    DWORD value = 0;
    for (int i = 0; i < count; ++i)
        value |= static_cast<DWORD>(m_data[m_bytePosition++]) << (8 * i);
    return value;
}

WORD CArchiveRecordReader::ReadPackedItemNumber()
{
    return static_cast<WORD>(ReadBits(m_itemNumberBits));
}

DWORD CArchiveRecordReader::ReadBits(int count)
{
    // With 2 bytes and the position at bit 3 of the first, 16 - 3 = 13 bits are left. The check
    // precedes the loop, so a refused read does not move the position.
    const std::size_t available =
        m_bytePosition >= m_size ? 0 : (m_size - m_bytePosition) * 8 - m_bitPosition;
    if (count < 0 || static_cast<std::size_t>(count) > available)
        throw CArchiveException(CArchiveException::endOfFile);
    DWORD value = 0;
    for (int i = 0; i < count; ++i)
    {
        if ((m_data[m_bytePosition] >> m_bitPosition) & 1u)
            value |= 1u << i;
        if (++m_bitPosition == 8)
        {
            m_bitPosition = 0;
            ++m_bytePosition;
        }
    }
    return value;
}
