// Version information: the stored tree, reading it from a module file, and looking values up.
#include "platform/ui/res/VersionInfo.h"

#include "platform/base/LastError.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceFormat.h"

#include <cstring>
#include <string_view>

// EncodeFixedFileInfo writes the fields byte by byte in little-endian order and VerQueryValue
// returns a pointer into those bytes without converting them, so the host must have the same byte
// order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "VerQueryValue hands out the stored little-endian fixed part as the structure");

namespace
{
constexpr std::size_t kNodeHeader = 6;

// Adding 3 and clearing the two low bits rounds up to a multiple of 4. For the root, header 6 +
// key 15 + zero 1 = 22 becomes 24, where its value starts; 24 itself stays 24.
std::size_t AlignUp(std::size_t value)
{
    return (value + 3) & ~static_cast<std::size_t>(3);
}

// Writes a node and its children depth first. On failure the part already written stays in `out`,
// so the caller must drop the writer, as EncodeVersionInfo does.
bool EncodeNode(const VersionNode& node, ByteWriter& out)
{
    const std::size_t start = out.Size();
    const std::size_t valueLength = node.value.size() + (node.isText ? 1 : 0);
    if (valueLength > 0xFFFF)
        return false;
    // Placeholder for the node's length, which is known only after the children are written and is
    // then patched in at `start`.
    out.U16(0);
    out.U16(static_cast<unsigned>(valueLength));
    out.U16(node.isText ? 1 : 0);
    out.Bytes(node.key.GetString(), static_cast<std::size_t>(node.key.GetLength()) + 1);
    out.Align(4);
    out.Bytes(node.value.data(), node.value.size());
    if (node.isText)
        out.U8(0);
    for (const VersionNode& child : node.children)
    {
        out.Align(4);
        if (!EncodeNode(child, out))
            return false;
    }
    // The length is taken before any padding towards the next sibling. A node of 41 bytes stores
    // 41 and its sibling starts 44 bytes after it, so readers have to round up themselves.
    const std::size_t length = out.Size() - start;
    if (length > 0xFFFF)
        return false;
    out.PatchU16(start, static_cast<unsigned>(length));
    return true;
}

WORD ReadU16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// A node inside [base, base + limit): its parts, checked against the limit.
struct NodeView
{
    const BYTE* start = nullptr;
    std::size_t length = 0;
    std::size_t valueLength = 0;
    bool isText = false;
    std::string_view key;
    const BYTE* value = nullptr;
    std::size_t childrenOffset = 0; // from start
};

// Parses one node without looking at its children. The key and value point into the caller's
// bytes, which must outlive the view; after false the view may be half filled.
bool ReadNode(const BYTE* start, std::size_t available, NodeView& node)
{
    if (available < kNodeHeader)
        return false;
    node.start = start;
    node.length = ReadU16(start);
    node.valueLength = ReadU16(start + 2);
    const WORD type = ReadU16(start + 4);
    if (node.length < kNodeHeader || node.length > available || type > 1)
        return false;
    const auto* keyStart = reinterpret_cast<const char*>(start + kNodeHeader);
    // The search stops at the node's own end, so a key without a closing zero is refused instead
    // of running into the next node.
    const void* keyEnd = std::memchr(keyStart, 0, node.length - kNodeHeader);
    if (!keyEnd)
        return false;
    node.key =
        std::string_view(keyStart, static_cast<std::size_t>(static_cast<const char*>(keyEnd) - keyStart));
    const std::size_t valueOffset = AlignUp(kNodeHeader + node.key.size() + 1);
    // A node without a value may end right after its key: with key "AB" and length 9 the value
    // offset is 12, past the end, which is accepted because nothing is read there.
    if (node.valueLength > 0 && valueOffset + node.valueLength > node.length)
        return false;
    node.isText = type == 1;
    if (node.isText && (node.valueLength == 0 || start[valueOffset + node.valueLength - 1] != 0))
        return false;
    node.value = start + valueOffset;
    node.childrenOffset = AlignUp(valueOffset + node.valueLength);
    return true;
}

// Each child may use only the bytes left in its parent, so no node reaches outside the one that
// holds it. The root has depth 0, which allows nine levels and bounds the recursion.
bool CheckTree(const BYTE* start, std::size_t available, int depth)
{
    NodeView node;
    if (depth > 8 || !ReadNode(start, available, node))
        return false;
    std::size_t offset = node.childrenOffset;
    while (offset < node.length)
    {
        if (!CheckTree(start + offset, node.length - offset, depth + 1))
            return false;
        // The recursive call has just checked this length to be at least 6, so the offset moves
        // forward every time and the loop ends.
        offset = AlignUp(offset + ReadU16(start + offset));
    }
    return true;
}

// Folds ASCII letters only, independent of the locale; other bytes have to match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

bool ReadVersionResource(const char* fileName, std::vector<BYTE>& data)
{
    if (!fileName || !*fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!LoadResourceOfFile(fileName, nullptr, RT_VERSION, data))
        return false;
    if (!IsValidVersionInfo(data.data(), data.size()))
    {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}
} // namespace

std::vector<BYTE> EncodeFixedFileInfo(const VS_FIXEDFILEINFO& info)
{
    ByteWriter out;
    for (DWORD value :
         {info.dwSignature, info.dwStrucVersion, info.dwFileVersionMS, info.dwFileVersionLS,
          info.dwProductVersionMS, info.dwProductVersionLS, info.dwFileFlagsMask, info.dwFileFlags,
          info.dwFileOS, info.dwFileType, info.dwFileSubtype, info.dwFileDateMS, info.dwFileDateLS})
        out.U32(value);
    return out.Take();
}

// `out` is replaced only on success; a tree that is too large leaves it as it was.
bool EncodeVersionInfo(const VersionNode& root, std::vector<BYTE>& out)
{
    ByteWriter writer;
    if (!EncodeNode(root, writer))
        return false;
    out = writer.Take();
    return true;
}

bool IsValidVersionInfo(const BYTE* data, std::size_t size)
{
    // The root's length must equal the size exactly, so bytes after the tree make it invalid. The
    // size is tested before the length is read.
    if (!data || size < kNodeHeader || ReadU16(data) != size)
        return false;
    return CheckTree(data, size, 0);
}

// Loads and checks the whole resource just to measure it. A valid tree has at most 65535 bytes and
// at least a header, so 0 can only mean failure.
DWORD GetFileVersionInfoSize(const char* fileName, DWORD* handle)
{
    if (handle)
        *handle = 0;
    std::vector<BYTE> data;
    if (!ReadVersionResource(fileName, data))
        return 0;
    return static_cast<DWORD>(data.size());
}

BOOL GetFileVersionInfo(const char* fileName, DWORD, DWORD length, void* data)
{
    if (!data)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<BYTE> info;
    if (!ReadVersionResource(fileName, info))
        return FALSE;
    if (length < info.size())
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, info.data(), info.size());
    return TRUE;
}

// Walks down one key per path part and returns a pointer into `block`, so the caller must keep the
// block as long as it uses the value.
BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length)
{
    if (buffer)
        *buffer = nullptr;
    if (length)
        *length = 0;
    if (!block || !subBlock || !buffer)
        return FALSE;
    const auto* start = static_cast<const BYTE*>(block);
    NodeView node;
    // No size is passed in, so the root's own length serves as the limit; the block must really
    // hold that many bytes.
    if (!ReadNode(start, ReadU16(start), node))
        return FALSE;
    std::string_view path(subBlock);
    while (!path.empty())
    {
        if (path.front() == '\\')
        {
            path.remove_prefix(1);
            continue;
        }
        const std::size_t end = path.find('\\');
        const std::string_view part = path.substr(0, end);
        // The rest keeps its leading backslash, which the next round skips.
        // "\\VarFileInfo\\Translation" gives the part "VarFileInfo" and the rest "\\Translation";
        // a lone "\\" stays at the root.
        path = end == std::string_view::npos ? std::string_view() : path.substr(end);
        bool found = false;
        std::size_t offset = node.childrenOffset;
        while (offset < node.length)
        {
            NodeView child;
            if (!ReadNode(node.start + offset, node.length - offset, child))
                return FALSE;
            if (EqualNoCase(child.key, part))
            {
                // The first child with a matching key wins, and from here on offsets count from
                // that child's start.
                node = child;
                found = true;
                break;
            }
            offset = AlignUp(offset + child.length);
        }
        if (!found)
            return FALSE;
    }
    // A node that was found but carries no value is answered like one that does not exist, with
    // `*buffer` still null.
    if (node.valueLength == 0)
        return FALSE;
    *buffer = const_cast<BYTE*>(node.value);
    if (length)
        *length = static_cast<UINT>(node.valueLength);
    return TRUE;
}
