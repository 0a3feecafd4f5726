// Compact string lists. Block layout (little-endian 16-bit words): count n, total size, n
// pairs (offset from the block start, length without terminator), then the texts packed in
// index order, each with a terminating zero. Every change keeps that packing, and a loaded
// block must keep it too, so offsets can be trusted once a block is accepted.
#include "korvo/util/PigStringArray.h"

#include "platform/base/Clock.h"
#include "platform/base/MsvcRand.h"

#include <cstring>

// Keeps a list of texts in one byte vector, which is archived as it stands or after an
// exclusive-or step. Edits that change its length build a new vector and swap it in, so an
// exception on the way leaves the old list intact; clearing just empties the vector. Loading
// undoes the scrambling, converts 16-bit texts to UTF-8 and checks the layout before the list
// takes the block. An empty list is an empty vector, not a header with count zero.
IMPLEMENT_SERIAL(CPigStringArray, CObject, 0)
// The scrambled list's class record names CObject as its base, as the stored class tree has it.
IMPLEMENT_SERIAL(CEncriptPigStringArray, CObject, 0)

namespace
{
// The stored seed is the tick count reduced below 65536 by this prime.
constexpr DWORD kSeedModulus = 65521;

// Putting the word together from bytes makes the result independent of the machine's byte order
// and alignment. The caller must know that both bytes lie inside the block.
unsigned Word(const std::vector<BYTE>& block, std::size_t at)
{
    return static_cast<unsigned>(block[at]) | (static_cast<unsigned>(block[at + 1]) << 8);
}

void SetWord(std::vector<BYTE>& block, std::size_t at, unsigned value)
{
    block[at] = static_cast<BYTE>(value & 0xFF);
    block[at + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
}

// Position of the offset word of pair i; its length word lies 2 bytes further. With the string
// count as i this is also where the texts begin.
std::size_t PairAt(int i)
{
    return 4 + 4 * static_cast<std::size_t>(i);
}

[[noreturn]] void ThrowDamaged(const CArchive& ar)
{
    throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
}

// A block as the layout requires it: sizes agree and the texts are packed and terminated.
bool IsWellFormed(const std::vector<BYTE>& block)
{
    // The size test comes first because Word does not check its position; the header test below
    // does the same for the pairs read in the loop.
    if (block.size() < 4 || Word(block, 2) != block.size())
        return false;
    const std::size_t n = Word(block, 0);
    std::size_t expected = 4 + 4 * n;
    if (expected > block.size())
        return false;
    // Each text must start exactly where the one before ended. For "ab" and "" the header takes 12
    // bytes, the pairs are (12, 2) and (15, 0), the terminators lie at 14 and 15, and the total is
    // 16.
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t offset = Word(block, 4 + 4 * i);
        const std::size_t length = Word(block, 6 + 4 * i);
        if (offset != expected || offset + length >= block.size() || block[offset + length] != 0)
            return false;
        expected = offset + length + 1;
    }
    return expected == block.size();
}

// A block of 16-bit units (count, total size in units, pairs in units, UTF-16 texts) becomes
// the single-byte block with UTF-8 texts. Offsets and sizes are measured anew: a character
// may take more than one byte. Unpaired surrogates become U+FFFD.
std::vector<BYTE> ConvertWideBlock(const std::vector<BYTE>& bytes, std::size_t units, const CArchive& ar)
{
    // Offsets, lengths and sizes of this form count units, so a unit's index is doubled to find
    // its bytes.
    auto unit = [&](std::size_t i) { return static_cast<char16_t>(Word(bytes, 2 * i)); };
    if (units < 2 || unit(1) != units)
        ThrowDamaged(ar);
    const std::size_t n = unit(0);
    const std::size_t header = 2 + 2 * n;
    if (header > units)
        ThrowDamaged(ar);
    std::vector<CString> texts;
    texts.reserve(n);
    std::size_t total = 4 + 4 * n;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t offset = unit(2 + 2 * i);
        const std::size_t length = unit(3 + 2 * i);
        // Texts need not be packed here, only lie behind the header and end in a zero inside the
        // block; the new block is packed afresh.
        if (offset < header || offset + length >= units || unit(offset + length) != 0)
            ThrowDamaged(ar);
        std::u16string wide;
        wide.reserve(length);
        for (std::size_t k = 0; k < length; ++k)
            wide.push_back(unit(offset + k));
        texts.push_back(Utf16ToUtf8(wide));
        total += static_cast<std::size_t>(texts.back().GetLength()) + 1;
        // Testing inside the loop stops the conversion as soon as the result outgrows the 16-bit
        // fields. One text "é" takes 1 unit in the source but 2 bytes here, for a total of 8 + 2 +
        // 1 = 11.
        if (total > CPigStringArray::kMaxBlockSize)
            ThrowDamaged(ar);
    }
    std::vector<BYTE> block(total, 0);
    SetWord(block, 0, static_cast<unsigned>(n));
    SetWord(block, 2, static_cast<unsigned>(total));
    std::size_t at = 4 + 4 * n;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t length = static_cast<std::size_t>(texts[i].GetLength());
        SetWord(block, 4 + 4 * i, static_cast<unsigned>(at));
        SetWord(block, 6 + 4 * i, static_cast<unsigned>(length));
        std::memcpy(block.data() + at, texts[i].GetString(), length);
        at += length + 1;
    }
    return block;
}

// Takes a 64-bit size so that callers can test a sum before narrowing it to the 16-bit fields.
void CheckBlockSize(unsigned long long size)
{
    if (size > CPigStringArray::kMaxBlockSize)
        AfxThrowNotSupportedException();
}
} // namespace

void ScrambleBytes(unsigned char* bytes, unsigned length, unsigned short seed)
{
    MsvcRand generator(seed);
    // The generator yields 0 to 32767, so the division leaves a full byte value, 0 to 255. Stored
    // lists depend on this exact sequence.
    for (unsigned i = 0; i < length; ++i)
        bytes[i] ^= static_cast<unsigned char>(generator.Next() / 128);
}

int CPigStringArray::GetSize() const
{
    return m_block.empty() ? 0 : static_cast<int>(Word(m_block, 0));
}

const char* CPigStringArray::GetAt(int i) const
{
    if (i < 0 || i >= GetSize())
        return "";
    return reinterpret_cast<const char*>(m_block.data() + Word(m_block, PairAt(i)));
}

const CString& CPigStringArray::GetString(int i) const
{
    // One buffer per thread: lists are read by worker threads as well.
    thread_local CString buffer;
    buffer = GetAt(i);
    return buffer;
}

void CPigStringArray::SetAtGrow(int i, const char* text)
{
    if (i < 0)
        AfxThrowNotSupportedException();
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    const int n = GetSize();
    if (i >= n)
    {
        if (length == 0)
            return;
        // Checked before the cast to int; Resize then checks the complete block size.
        CheckBlockSize(length);
        Resize(i + 1, static_cast<int>(length));
        std::memcpy(m_block.data() + Word(m_block, PairAt(i)), text, length + 1);
        return;
    }

    const std::size_t offset = Word(m_block, PairAt(i));
    const std::size_t oldLength = Word(m_block, PairAt(i) + 2);
    if (length == oldLength)
    {
        std::memcpy(m_block.data() + offset, text, length + 1);
        return;
    }
    // Trailing empty strings go too: clearing the last of "a", "", "b" leaves only "a". When no
    // non-empty string remains, the count reaches 0 and the block is dropped.
    if (length == 0 && i == n - 1)
    {
        int count = i;
        while (count > 0 && Word(m_block, PairAt(count - 1) + 2) == 0)
            --count;
        Resize(count, 0);
        return;
    }

    const std::size_t total = m_block.size();
    const unsigned long long newTotal = static_cast<unsigned long long>(total) + length - oldLength;
    CheckBlockSize(newTotal);
    std::vector<BYTE> block(static_cast<std::size_t>(newTotal), 0);
    // Everything before the changed text is copied, the whole pair table included, so only the
    // total, this length and the later offsets need correcting. Replacing "ab" by "abcd" in the
    // list "ab", "c" moves the second offset from 15 to 17 and the total from 17 to 19.
    std::memcpy(block.data(), m_block.data(), offset);
    std::memcpy(block.data() + offset, text, length + 1);
    const std::size_t tail = offset + oldLength + 1;
    std::memcpy(block.data() + offset + length + 1, m_block.data() + tail, total - tail);
    SetWord(block, 2, static_cast<unsigned>(newTotal));
    SetWord(block, PairAt(i) + 2, static_cast<unsigned>(length));
    for (int j = i + 1; j < n; ++j)
        SetWord(block, PairAt(j), static_cast<unsigned>(Word(block, PairAt(j)) + length - oldLength));
    m_block.swap(block);
}

void CPigStringArray::SetSize(int n, int lastLength)
{
    Resize(n, lastLength);
}

// Shared by SetSize and SetAtGrow. The length applies only when the list grows; cutting or keeping
// the count ignores it.
void CPigStringArray::Resize(int n, int lastLength)
{
    if (n < 0)
        AfxThrowNotSupportedException();
    if (lastLength < 0)
        lastLength = 0;
    const int count = GetSize();
    if (n == 0)
    {
        m_block.clear();
        return;
    }
    if (n == count)
        return;

    if (n < count)
    {
        // Dropped pairs make the table shorter, so the kept texts move forward. Cutting "ab", "c",
        // "" to one string gives a shift of 8 and a data end of 19: the new block has 11 bytes and
        // its text starts at 8.
        const std::size_t shift = 4 * static_cast<std::size_t>(count - n);
        const std::size_t dataEnd = Word(m_block, PairAt(n)); // start of the first string dropped
        std::vector<BYTE> block(dataEnd - shift, 0);
        SetWord(block, 0, static_cast<unsigned>(n));
        SetWord(block, 2, static_cast<unsigned>(block.size()));
        for (int j = 0; j < n; ++j)
        {
            SetWord(block, PairAt(j), static_cast<unsigned>(Word(m_block, PairAt(j)) - shift));
            SetWord(block, PairAt(j) + 2, Word(m_block, PairAt(j) + 2));
        }
        std::memcpy(block.data() + PairAt(n), m_block.data() + PairAt(count), dataEnd - PairAt(count));
        m_block.swap(block);
        return;
    }

    const std::size_t added = static_cast<std::size_t>(n - count);
    const std::size_t oldTotal = m_block.size(); // 0 without a block
    // Each new string costs 5 bytes, a pair and a terminator, and a first block 4 more for its
    // header. Growing from nothing to 3 strings with a last length of 2 takes 4 + 15 + 2 = 21
    // bytes.
    const unsigned long long newTotal =
        (count == 0 ? 4ULL : oldTotal) + 5ULL * added + static_cast<unsigned long long>(lastLength);
    CheckBlockSize(newTotal);
    std::vector<BYTE> block(static_cast<std::size_t>(newTotal), 0);
    SetWord(block, 0, static_cast<unsigned>(n));
    SetWord(block, 2, static_cast<unsigned>(newTotal));
    std::size_t next = PairAt(n);
    if (count > 0)
    {
        const std::size_t shift = 4 * added;
        for (int j = 0; j < count; ++j)
        {
            SetWord(block, PairAt(j), static_cast<unsigned>(Word(m_block, PairAt(j)) + shift));
            SetWord(block, PairAt(j) + 2, Word(m_block, PairAt(j) + 2));
        }
        std::memcpy(block.data() + PairAt(n), m_block.data() + PairAt(count), oldTotal - PairAt(count));
        next = oldTotal + shift;
    }
    for (int j = count; j < n; ++j)
    {
        SetWord(block, PairAt(j), static_cast<unsigned>(next));
        SetWord(block, PairAt(j) + 2, j == n - 1 ? static_cast<unsigned>(lastLength) : 0);
        // One byte per string is enough, since only the last new string has a length and nothing
        // follows it. The vector's zeros already serve as terminators.
        next += 1;
    }
    m_block.swap(block);
}

void CPigStringArray::Copy(const CPigStringArray& other)
{
    m_block = other.m_block;
}

void CPigStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        StoreTo(ar, FALSE);
    else
        LoadFrom(ar, FALSE);
}

void CEncriptPigStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        StoreTo(ar, TRUE);
    else
        LoadFrom(ar, TRUE);
}

void CPigStringArray::StoreTo(CArchive& ar, BOOL scrambled) const
{
    WORD seed = 0;
    if (scrambled)
    {
        // The seed goes out unscrambled and ahead of the length, even for an empty list, because
        // loading reads it first.
        seed = static_cast<WORD>(GetTickCount() % kSeedModulus);
        ar << seed;
    }
    if (m_block.empty())
    {
        ar << static_cast<WORD>(0);
        return;
    }
    const DWORD size = static_cast<DWORD>(m_block.size());
    // The short form must stay below 0x8000, as loading takes the top bit for the mark of 16-bit
    // texts: a size of 0x8000 written here would read back as wide with length 0.
    if (size < kWideLengthThreshold)
        ar << static_cast<WORD>(size);
    else
        ar << static_cast<WORD>(0xFFFF) << size;
    if (!scrambled)
    {
        ar.Write(m_block.data(), size);
        return;
    }
    // Scrambling works in place, so it is done on a copy and the list itself stays readable.
    std::vector<BYTE> copy(m_block);
    ScrambleBytes(copy.data(), size, seed);
    ar.Write(copy.data(), size);
}

void CPigStringArray::LoadFrom(CArchive& ar, BOOL scrambled)
{
    // Cleared before anything is read, so a failure at any later step leaves an empty list.
    m_block.clear();
    WORD seed = 0;
    if (scrambled)
        ar >> seed;
    WORD word = 0;
    ar >> word;
    bool wide;
    DWORD length;
    if (word != 0xFFFF)
    {
        wide = (word & 0x8000) != 0;
        length = word & 0x7FFF;
    }
    else
    {
        DWORD dword = 0;
        ar >> dword;
        wide = (dword & 0x80000000u) != 0;
        length = dword & 0x7FFFFFFFu;
    }
    if (length == 0)
        return;
    // Neither form can describe more than 65535 bytes or units: the size fields are 16 bits.
    if (length > kMaxBlockSize)
        ThrowDamaged(ar);
    // The limit above keeps the doubled length at 131070 at most, so it cannot overflow.
    const DWORD bytes = wide ? 2 * length : length;
    ar.RequireAvailable(bytes);
    std::vector<BYTE> data(bytes);
    ar.ReadExact(data.data(), bytes);
    // Must precede the conversion, and covers the byte count rather than the unit count, because
    // the stored bytes were scrambled.
    if (scrambled)
        ScrambleBytes(data.data(), bytes, seed);
    std::vector<BYTE> block = wide ? ConvertWideBlock(data, length, ar) : std::move(data);
    if (!IsWellFormed(block))
        ThrowDamaged(ar);
    // A list without strings keeps no block.
    if (Word(block, 0) != 0)
        m_block.swap(block);
}
