// Compact string lists: a small list of texts kept in one block of 16-bit fields (count, total
// size, offset and length pairs, then the texts), which is also their stored form behind a
// length word. CEncriptPigStringArray stores the same block scrambled by ScrambleBytes.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

#include <vector>

// The scrambling step of the stored forms: each byte is combined by exclusive or with the
// next value of the runtime's rand sequence for the seed, divided by 128. Applying it twice
// with the same seed restores the bytes.
void ScrambleBytes(unsigned char* bytes, unsigned length, unsigned short seed);

class CPigStringArray : public CObject
{
    DECLARE_SERIAL(CPigStringArray)
public:
    CPigStringArray() = default;
    CPigStringArray(const CPigStringArray&) = default;
    CPigStringArray& operator=(const CPigStringArray&) = default;
    ~CPigStringArray() override = default;

    int GetSize() const;
    // The text of string i inside the block, or "" outside 0..GetSize()-1. Valid until the
    // next change of the list.
    const char* GetAt(int i) const;
    // A copy of string i in a buffer of the calling thread, valid until its next call.
    const CString& GetString(int i) const;

    // Sets string i, adding empty strings up to it. An empty text beyond the end adds
    // nothing; an empty last string cuts the list behind its last non-empty string. A change
    // that would pass the block's 16-bit limits (65535 bytes) throws CNotSupportedException
    // and leaves the list as it was; so does a negative index.
    void SetAtGrow(int i, const char* text);
    // Makes the list hold n strings; new strings are empty except the last new one, which
    // gets room for lastLength characters (zeros) and that length.
    void SetSize(int n, int lastLength);
    void Copy(const CPigStringArray& other);

    void Serialize(CArchive& ar) override;

    // The stored form: [seed word when scrambled] length word (0xFFFF and a double word from
    // 0x7FF0 bytes on), then the block. A block that does not keep the layout's rules is an
    // archive error; the list is then empty.
    void StoreTo(CArchive& ar, BOOL scrambled) const;
    void LoadFrom(CArchive& ar, BOOL scrambled);

    // The whole block (empty for an empty list), for tests and byte-exact comparisons.
    const std::vector<BYTE>& GetBlock() const { return m_block; }

    static constexpr unsigned kMaxBlockSize = 0xFFFF;
    static constexpr unsigned kWideLengthThreshold = 0x7FF0;

private:
    void Resize(int n, int lastLength);

    std::vector<BYTE> m_block; // empty: no block
};

// The same list stored scrambled. Its class record names CObject as its base, so a kind-of
// test against CPigStringArray does not recognise it.
class CEncriptPigStringArray : public CPigStringArray
{
    DECLARE_SERIAL(CEncriptPigStringArray)
public:
    void Serialize(CArchive& ar) override;
};
