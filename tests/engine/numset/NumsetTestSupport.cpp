// The shared helpers of the numeric package's tests.
#include "tests/engine/numset/NumsetTestSupport.h"

#include "engine/evalcore/MsgBase.h"
#include "platform/base/Archive.h"

#include <cstring>

// Keeps the message text and its position at the same index of two lists. Only real errors raise
// the error count, so it can be lower than the number of lines.
void CNumErrors::AddMsg(CMsgBase* msg, const char* objName, int pos)
{
    CString line;
    msg->GetMsg(line, 0, objName);
    m_lines.emplace_back(line.GetString());
    m_positions.push_back(pos);
    if (msg->IsError())
        ++m_errors;
}

MathTreeItem CNumTree::Next(MathTreeItem parent, const std::string& label)
{
    // Each item is a separately allocated int holding its number, counted from 1. The handles
    // given out point to these ints, so they stay good when the vector grows.
    m_items.push_back(std::make_unique<int>(static_cast<int>(m_items.size()) + 1));
    // A null parent is written as 0: a first item "a" is recorded as "0>a", and a child "b" of it
    // as "1>b".
    const int parentNumber = parent ? *static_cast<int*>(parent) : 0;
    m_lines.push_back(std::to_string(parentNumber) + ">" + label);
    return m_items.back().get();
}

MathTreeItem CNumTree::Add(MathTreeItem parent, const char* label)
{
    return Next(parent, label);
}

MathTreeItem CNumTree::Add(MathTreeItem parent, CMathObject* object)
{
    return Next(parent, object->IsAction() ? object->GetDescription() : object->GetName());
}

namespace
{
std::vector<BYTE> BytesOf(CMemFile& file)
{
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

std::unique_ptr<CMemFile> FileOf(const std::vector<BYTE>& bytes)
{
    auto file = std::make_unique<CMemFile>();
    // An empty vector may have a null data pointer, so nothing is written for it.
    if (!bytes.empty())
        file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end; without going back a load would find no bytes.
    file->SeekToBegin();
    return file;
}
} // namespace

std::vector<BYTE> numtest::Store(CMathRunBase& runner)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        runner.Serialize(ar);
        // Closing flushes the archive's buffer into the file, which has to happen before the bytes
        // are copied out.
        ar.Close();
    }
    return BytesOf(file);
}

void numtest::Load(CMathRunBase& runner, const std::vector<BYTE>& bytes)
{
    // Declared before the archive so that it is destroyed after it.
    auto file = FileOf(bytes);
    CArchive ar(file.get(), CArchive::load);
    runner.Serialize(ar);
}

std::vector<BYTE> numtest::StoreObject(CObject* object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(object);
        ar.Close();
    }
    return BytesOf(file);
}

CObject* numtest::LoadObject(const std::vector<BYTE>& bytes, const CRuntimeClass* expected)
{
    auto file = FileOf(bytes);
    CArchive ar(file.get(), CArchive::load);
    // The archive checks the class against the expected one, and a failure reaches the caller as
    // an exception.
    return ar.ReadObject(expected);
}

void numtest::AppendClass(std::vector<BYTE>& out, const char* name, WORD schema)
{
    // The schema and the name length are two-byte values, low byte first, and the name follows
    // without a terminating zero. "CLongConst" gives FF FF 00 00 0A 00 and ten characters. The
    // high length byte is fixed at 0, so names must stay below 256 characters.
    out.insert(out.end(), {0xFF, 0xFF, static_cast<BYTE>(schema & 0xFF), static_cast<BYTE>(schema >> 8),
                           static_cast<BYTE>(std::strlen(name)), 0x00});
    out.insert(out.end(), name, name + std::strlen(name));
}

void numtest::AppendString(std::vector<BYTE>& out, const char* text)
{
    // The length takes a single byte, which suits texts shorter than 255 characters.
    out.push_back(static_cast<BYTE>(std::strlen(text)));
    out.insert(out.end(), text, text + std::strlen(text));
}

void numtest::AppendWord(std::vector<BYTE>& out, WORD value)
{
    out.insert(out.end(), {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>(value >> 8)});
}

void numtest::AppendLong(std::vector<BYTE>& out, LONG value)
{
    // Goes through the unsigned type to take the bytes from the lowest up: -2 becomes FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<BYTE>(bits >> shift));
}

void numtest::AppendFloat(std::vector<BYTE>& out, float value)
{
    std::uint32_t bits;
    // Copies the bit pattern instead of converting the number: -4.5 is 0xC0900000 and is appended
    // as 00 00 90 C0.
    std::memcpy(&bits, &value, sizeof bits);
    AppendLong(out, static_cast<LONG>(bits));
}

// Returns null for an empty list. The next pointer of the last action is left as it was, and no
// ownership is taken.
CActionBase* numtest::Chain(std::initializer_list<CActionBase*> actions)
{
    CActionBase* first = nullptr;
    CActionBase* last = nullptr;
    for (CActionBase* action : actions)
    {
        if (last)
            last->SetNext(action);
        else
            first = action;
        last = action;
    }
    return first;
}
