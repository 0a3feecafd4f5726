// The value part of the records that the day archive file and the archive writer keep: a
// writer that appends item numbers and values byte-aligned or bit-packed, and the reader of
// the same forms. Bit-packed fields fill each byte from its least significant bit up, and a
// field's least significant bit comes first, so a 16-bit half or a 32-bit value reads as the
// little-endian number it is. Byte-aligned numbers are little-endian.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

class CArchiveRecordWriter
{
public:
    // Item numbers take `itemNumberBits` bits (1 to 16): packed, that many bits; aligned, one
    // byte below 9 bits and two bytes from 9 on.
    explicit CArchiveRecordWriter(int itemNumberBits = 16);

    void SetItemNumber(WORD number) { m_itemNumber = number; }
    WORD GetItemNumber() const { return m_itemNumber; }
    int GetItemNumberBits() const { return m_itemNumberBits; }

    // Byte-aligned writes start at the next whole byte.
    void WriteItemNumber();
    void WriteBytes(DWORD value, int count);
    // Bit-packed writes start at the current bit position.
    void WritePackedItemNumber();
    void WriteBits(DWORD value, int count);

    const std::vector<BYTE>& GetBuffer() const { return m_buffer; }
    std::size_t GetBytePosition() const { return m_bytePosition; }
    int GetBitPosition() const { return m_bitPosition; }
    // Empties the buffer for the next record.
    void Clear();

private:
    void AlignToByte();

    std::vector<BYTE> m_buffer;
    std::size_t m_bytePosition = 0;
    int m_bitPosition = 0; // 0 to 7 within the byte at the byte position
    WORD m_itemNumber = 0;
    int m_itemNumberBits;
};

// Reads what a writer wrote from a stored record. Reading past its end throws
// CArchiveException(endOfFile): a damaged record never reads outside its bytes.
class CArchiveRecordReader
{
public:
    CArchiveRecordReader(const BYTE* data, std::size_t size, int itemNumberBits = 16);

    WORD ReadItemNumber();
    DWORD ReadBytes(int count);
    WORD ReadPackedItemNumber();
    DWORD ReadBits(int count);

    std::size_t GetBytePosition() const { return m_bytePosition; }
    int GetBitPosition() const { return m_bitPosition; }
    bool AtEnd() const { return m_bytePosition >= m_size; }

private:
    void AlignToByte();

    const BYTE* m_data;
    std::size_t m_size;
    std::size_t m_bytePosition = 0;
    int m_bitPosition = 0;
    int m_itemNumberBits;
};
