// Day archive files for the tests of their readers, built byte by byte from the main
// program's file layout: the header (any three-digit version, the level names as 32-byte
// texts or as a compact string list), and every record kind with its 3-byte time word
// (4-byte below version 102), change blocks with bit-packed archive indexes and values, the
// shift-start block with its end offset patched in. Written independently of the readers.
#pragma once

#include "tests/support/ArchiveBytes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace korvo::test
{
// Builds a day file in one growing byte vector: the constructor writes the header, the record
// methods append to it, and Write stores the result on disk. DayFileVariable and DayFileMessage
// describe what a shift-start block declares. ShiftStart must come before records that carry
// variable values, because it stores the variable table and sets the index widths that later
// records use. A further ShiftStart replaces that table for the records after it. The version
// given to the constructor decides which fields are written and how wide the time word is.
struct DayFileVariable
{
    std::string name;
    std::string description;
    // With raw at 0 the type does not affect the stored value, which is then a 32-bit float.
    unsigned type = 0x81;
    // 1: the value bits are the raw bits of the type; 0: the physical value as a float.
    unsigned raw = 0;
    // Gain and offset are only written into the shift-start block; ValueWord does not apply them,
    // so a test passes a raw variable's value already unscaled.
    float gain = 1.0f;
    float offset = 0.0f;
    // Written from version 106 on, but it also steers ValueWord: for raw types 0x7F, 0x80 and
    // 0x81, 1 stores an integer and other values store float bits.
    unsigned valueKind = 2;
};

// Which fields reach the file depends on the version: source and variable below 105, mask and kind
// from 105, and messageClass from 107.
struct DayFileMessage
{
    unsigned mask = 0;
    unsigned kind = 0;
    unsigned messageClass = 0;
    // Below version 105: the message source and the variable index.
    unsigned source = 0;
    unsigned variable = 0;
};

// The vector holds the file from offset 0, so its size is also the file offset of the next record.
// Record methods return the builder, so calls can be chained in file order.
class DayFileBytes
{
public:
    // The record types (third byte of the time word, upper five bits).
    enum : unsigned
    {
        // The type values are multiples of 8, which leaves the low three bits of the byte free for
        // bits 16 to 18 of the time.
        kRunStart = 0x00,
        kOperatorText = 0x08,
        kRunStop = 0x10,
        kFileOpened = 0x18,
        kShiftStart = 0x20,
        kAcknowledged = 0x28,
        kTimeMark = 0x30,
        kEventComment = 0x38,
        kChangeBlock = 0x40,
        kMessageText = 0x48,
        kOperatorValue = 0x50,
        kVariableText = 0x58,
        kInvalidRun = 0x60,
        kRaised = 0x70,
        kCleared = 0x80,
        kDayMarker = 0x90,
        kAccessLevel = 0xA0,
        kRecipe = 0xB0,
        kTimeOffset = 0xC0,
        kDataFileEvent = 0xD0,
        kRecipeEvent = 0xE0,
        kOperatorComment = 0xF0
    };

    DayFileBytes(unsigned version, uint32_t start, uint32_t end, std::vector<std::string> levels = {})
        : m_version(version)
    {
        char magic[8];
        std::snprintf(magic, sizeof magic, "KAF%03u", version);
        m_bytes.insert(m_bytes.end(), magic, magic + 6);
        m_bytes.push_back(0);
        U32(start);
        U32(end);
        // Versions 103 to 107 have 18 name slots and older ones 3; names beyond that are dropped
        // and unused slots stay zero.
        const unsigned fixed = version < 103 ? 3 : 18;
        if (version < 108)
        {
            for (unsigned i = 0; i < fixed; ++i)
            {
                // The zeroed buffer and the copy limit of 31 keep a terminating zero in the slot
                // even for a longer name.
                char name[32] = {};
                if (i < levels.size())
                    std::strncpy(name, levels[i].c_str(), 31);
                m_bytes.insert(m_bytes.end(), name, name + 32);
            }
        }
        else
        {
            ArchiveBytes list;
            list.Texts(levels);
            Raw(list.Get());
        }
    }

    // Gives tests write access to the finished bytes. Inserting or removing bytes ahead of a
    // shift-start block leaves its stored end offset unchanged.
    std::vector<BYTE>& Bytes() { return m_bytes; }
    size_t Size() const { return m_bytes.size(); }

    // ---- records

    DayFileBytes& Time(unsigned type, uint32_t value)
    {
        if (m_version < 102)
        {
            // The full type byte sits on top of a 27-bit value, so the low byte of the value comes
            // first in the file and the type last.
            U32((value & 0x07FFFFFF) | (static_cast<uint32_t>(type) << 24));
            return *this;
        }
        // The value keeps 19 bits, up to 524287, enough for the 86400 seconds of a day. Second
        // 86399 (0x1517F) with type 0x20 becomes 7F 51 21.
        U8(value & 0xFF).U8((value >> 8) & 0xFF).U8(((value >> 16) & 0x07) | type);
        return *this;
    }
    DayFileBytes& Plain(unsigned type, uint32_t second) { return Time(type, second); }
    DayFileBytes& DayMarker(uint32_t day) { return Time(kDayMarker, day); }
    DayFileBytes& FileOpened(uint32_t second, unsigned version)
    {
        // The version here is only record content; the layout of later records still follows the
        // constructor's version.
        return Time(kFileOpened, second).U16(version);
    }
    DayFileBytes& Text(unsigned type, uint32_t second, const std::string& text)
    {
        Time(type, second);
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return U8(0);
    }
    DayFileBytes& MessageIndex(unsigned type, uint32_t second, unsigned index)
    {
        Time(type, second);
        // The width follows the message count of the last ShiftStart: 255 messages give one byte,
        // 256 give two. Before a ShiftStart it is one byte.
        return m_messageCount > 255 ? U16(index) : U8(index);
    }
    DayFileBytes& MessageText(uint32_t second, unsigned index, const std::string& text)
    {
        MessageIndex(kMessageText, second, index);
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return U8(0);
    }
    DayFileBytes& AccessLevel(uint32_t second, unsigned level)
    {
        return Time(kAccessLevel, second).U8(level);
    }
    DayFileBytes& TimeOffset(uint32_t second, uint32_t offset)
    {
        return Time(kTimeOffset, second).U32(offset);
    }
    DayFileBytes& InvalidRun(uint32_t second, unsigned first, unsigned count)
    {
        Time(kInvalidRun, second);
        // The count takes the same width as the index, so both grow to two bytes together.
        return m_indexBits < 9 ? U8(first).U8(count) : U16(first).U16(count);
    }
    DayFileBytes& VariableText(uint32_t second, unsigned index, const std::string& text)
    {
        Time(kVariableText, second);
        Index(index);
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return U8(0);
    }
    // An operator's value change: the value byte-aligned in the variable's width.
    DayFileBytes& OperatorValue(uint32_t second, unsigned index, double value)
    {
        Time(kOperatorValue, second);
        Index(index);
        // An index outside the last shift-start table throws std::out_of_range.
        const DayFileVariable& v = m_variables.at(index);
        const unsigned bits = ValueBits(v);
        const uint32_t word = ValueWord(v, value);
        // Widths below a byte are rounded up here, unlike in a change block: a 1-bit value still
        // takes one byte.
        const unsigned bytes = bits <= 8 ? 1 : bits <= 16 ? 2 : 4;
        for (unsigned i = 0; i < bytes; ++i)
            U8((word >> (8 * i)) & 0xFF);
        return *this;
    }
    // A comment of a data-file (0xD0) or recipe (0xE0) event: flag, length with the zero, text.
    DayFileBytes& Comment(unsigned type, uint32_t second, unsigned flag, const std::string& text)
    {
        // The length counts the closing zero, so "abc" is stored with length 4.
        Time(type, second).U16(flag).U16(static_cast<unsigned>(text.size() + 1));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return U8(0);
    }
    DayFileBytes& Recipe(uint32_t second, const std::string& recipe, const std::string& variant)
    {
        Time(kRecipe, second);
        ArchiveBytes strings;
        strings.Str(recipe).Str(variant);
        return Raw(strings.Get());
    }

    // The shift-start block: the variables and message definitions of the records that follow.
    DayFileBytes& ShiftStart(uint32_t second, const std::string& project,
                             std::vector<DayFileVariable> variables,
                             std::vector<DayFileMessage> messages = {}, const std::string& messageFile = "")
    {
        m_variables = std::move(variables);
        m_messageCount = static_cast<unsigned>(messages.size());
        const size_t n = m_variables.size();
        // This is the bit length of n itself, not of the highest index: 3 variables give 2 bits, 4
        // give 3 and 256 give 9. The tiny surplus over 1 keeps a logarithm that rounds just below
        // a whole number from losing a bit at powers of two. An empty table keeps the previous
        // width.
        if (n > 0)
            m_indexBits =
                static_cast<unsigned>(std::floor(std::log(double(n)) / std::log(2.0) + 1.000000001));
        Time(kShiftStart, second);
        ArchiveBytes block;
        block.Str(project);
        if (m_version < 105)
            block.Str(messageFile);
        block.U16(static_cast<unsigned>(n));
        for (const DayFileVariable& v : m_variables)
        {
            block.Str(v.name);
            if (m_version > 106)
                block.Str(v.description);
            block.U8(v.type).U8(v.raw).F32(v.gain).F32(v.offset);
            if (m_version > 105)
                block.U8(v.valueKind);
        }
        block.U16(m_messageCount);
        for (const DayFileMessage& m : messages)
        {
            if (m_version < 105)
                block.U16(m.source).U16(m.variable);
            else
            {
                block.U16(m.mask).U8(m.kind);
                if (m_version >= 107)
                    block.U8(m.messageClass);
            }
        }
        block.U16(0);
        Raw(block.Get());
        // The offset counts from the file start and points just past its own four bytes, where the
        // next record begins.
        const uint32_t end = static_cast<uint32_t>(m_bytes.size() + 4);
        return U32(end);
    }

    // A change block: (archive index, value) in the bit stream.
    DayFileBytes& ChangeBlock(uint32_t second, const std::vector<std::pair<unsigned, double>>& values)
    {
        // The count is a single byte, so a block can describe at most 255 changes.
        Time(kChangeBlock, second).U8(static_cast<unsigned>(values.size()));
        size_t base = m_bytes.size();
        unsigned bit = 0;
        // Appends the low bits of a word, lowest first, filling bytes from bit 0 and adding a zero
        // byte when a new one is reached. With 3 variables, index 2 and an 8-bit value of 5 give
        // 10 bits: 16 00.
        auto put = [&](uint64_t word, unsigned bits) {
            for (unsigned i = 0; i < bits; ++i, ++bit)
            {
                const size_t at = base + bit / 8;
                if (at >= m_bytes.size())
                    m_bytes.push_back(0);
                if ((word >> i) & 1)
                    m_bytes[at] = static_cast<BYTE>(m_bytes[at] | (1u << (bit % 8)));
            }
        };
        for (const auto& [index, value] : values)
        {
            put(index, m_indexBits);
            const DayFileVariable& v = m_variables.at(index);
            put(ValueWord(v, value), ValueBits(v));
        }
        // The stream ends on a whole byte with its unused high bits zero, so the next record
        // starts byte-aligned.
        m_bytes.resize(base + (bit + 7) / 8);
        return *this;
    }

    // The value bits of a variable in a change block.
    static unsigned ValueBits(const DayFileVariable& v)
    {
        // Physical values are floats whatever the type, so this test must precede the type lists.
        if (!v.raw)
            return 32;
        const unsigned t = v.type;
        if (t == 0)
            return 1;
        if (t == 7)
            return 2;
        if (t == 8)
            return 4;
        if (t == 1 || t == 0xD7 || t == 0xD8 || t == 0xDA || (t >= 0xDD && t <= 0xE0) ||
            (t >= 0xE2 && t <= 0xE4) || (t >= 0xEE && t <= 0xF5) || (t >= 0xF8 && t <= 0xFD))
            return 8;
        if (t == 2 || t == 3 || t == 6 || t == 9 || t == 0x0A || t == 0x0D || t == 0x10 || t == 0x11 ||
            t == 0xD5 || (t >= 0xE5 && t <= 0xED) || t == 0xF7)
            return 16;
        if (t == 4 || t == 5 || t == 0x0B || t == 0x0C || t == 0x0E || t == 0x0F || t == 0x12 || t == 0x7F ||
            t == 0x80 || t == 0x81 || t == 0xD6 || t == 0xD9 || t == 0xDB || t == 0xDC || t == 0xE1 ||
            t == 0xF6 || t == 0xFE)
            return 32;
        // A raw type outside the lists has no value bits: a change block then stores only its
        // index, while OperatorValue still writes one byte.
        return 0;
    }
    // The stored word: raw variables their value as an integer (type 5: float bits), others
    // the physical value as a float.
    static uint32_t ValueWord(const DayFileVariable& v, double value)
    {
        if (!v.raw || v.type == 5 ||
            ((v.type == 0x7F || v.type == 0x80 || v.type == 0x81) && v.valueKind != 1))
        {
            const float f = static_cast<float>(value);
            uint32_t bits;
            // Copies the float's bit pattern instead of converting the number: 1.0 becomes
            // 0x3F800000.
            std::memcpy(&bits, &f, 4);
            return bits;
        }
        // Drops the fraction, and going through a signed 64-bit integer lets negatives wrap: -1
        // becomes 0xFFFFFFFF, of which a 16-bit variable keeps FFFF.
        return static_cast<uint32_t>(static_cast<int64_t>(value));
    }

    unsigned IndexBits() const { return m_indexBits; }

    DayFileBytes& U8(unsigned v)
    {
        m_bytes.push_back(static_cast<BYTE>(v));
        return *this;
    }
    // Low byte first; U32 builds on this, so header and record numbers are little-endian.
    DayFileBytes& U16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    DayFileBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    DayFileBytes& Raw(const std::vector<BYTE>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Writes the file (host path).
    void Write(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(m_bytes.data()),
                  static_cast<std::streamsize>(m_bytes.size()));
    }

private:
    // Byte-aligned records use one byte while the bit width is at most 8, that is up to 255
    // variables, and two bytes beyond that.
    DayFileBytes& Index(unsigned index) { return m_indexBits < 9 ? U8(index) : U16(index); }

    unsigned m_version;
    // Together with the message count and variable table, this is reader state that ShiftStart
    // replaces; the start value applies to records written before one.
    unsigned m_indexBits = 1;
    unsigned m_messageCount = 0;
    std::vector<DayFileVariable> m_variables;
    std::vector<BYTE> m_bytes;
};
} // namespace korvo::test
