// Building the 1.0a data streams.
#include "korvo/comm/opc/OPCDataStreams.h"

#include "platform/base/GlobalMemory.h"

#include <cstring>
#include <limits>

namespace
{
// Lays out OPC 1.0a streams byte by byte into one block of global memory. The builders first
// compute the exact size, then allocate, then write from front to back through a cursor that each
// Put helper advances past what it wrote. No helper checks bounds, so the size computation and the
// writes must agree to the byte. On success the caller owns the returned block; on failure nothing
// stays allocated.
void PutU16(BYTE*& p, WORD value)
{
    p[0] = static_cast<BYTE>(value);
    p[1] = static_cast<BYTE>(value >> 8);
    p += 2;
}

void PutU32(BYTE*& p, DWORD value)
{
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(value >> (8 * i));
    p += 4;
}

void PutFileTime(BYTE*& p, const FILETIME& time)
{
    PutU32(p, time.dwLowDateTime);
    PutU32(p, time.dwHighDateTime);
}

// The bytes of the eight value bytes that hold the value itself; pointers are not sent.
std::size_t ValueBytes(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    // Strings land here too, so their eight value bytes stay zero and no address from this process
    // gets into the stream.
    default:
        return 0;
    }
}

void PutValue(BYTE*& p, const VARIANT& value)
{
    PutU16(p, value.vt);
    // Three reserved words follow the type and bring the value to offset 8, as in a VARIANT.
    PutU16(p, 0);
    PutU16(p, 0);
    PutU16(p, 0);
    BYTE bytes[8] = {};
    const std::size_t used = ValueBytes(value.vt);
    if (used)
    {
        // The value members start at the union's first byte, as the stream expects them
        // (little-endian host).
        std::memcpy(bytes, &value.llVal, used);
    }
    std::memcpy(p, bytes, 8);
    p += 8;
    if (value.vt == VT_BSTR)
    {
        const UINT length = SysStringByteLen(value.bstrVal);
        PutU32(p, length);
        if (length)
            std::memcpy(p, value.bstrVal, length);
        p += length;
        PutU16(p, 0);
    }
}

HGLOBAL Allocate(std::size_t size, BYTE*& start)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    start = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    // A block that cannot be locked is freed here, so a non-null result comes with a usable start
    // pointer.
    if (block && !start)
    {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}
} // namespace

// Must match what PutValue writes. A two-character string takes 16 + 4 (length) + 4 (characters) +
// 2 (terminator) = 26 bytes.
std::size_t OpcStreamValueSize(const VARIANT& value)
{
    std::size_t size = sizeof(VARIANT);
    if (value.vt == VT_BSTR)
        size += 4 + SysStringByteLen(value.bstrVal) + 2;
    return size;
}

HGLOBAL BuildOpcDataStream(OPCHANDLE clientGroup, DWORD transactionId,
                           const std::vector<OpcStreamItem>& items, bool withTime)
{
    const std::size_t itemHeader = withTime ? sizeof(OPCITEMHEADER1) : sizeof(OPCITEMHEADER2);
    std::size_t size = sizeof(OPCGROUPHEADER) + items.size() * itemHeader;
    for (const OpcStreamItem& item : items)
        size += OpcStreamValueSize(*item.value);
    if (size > std::numeric_limits<DWORD>::max())
        return nullptr;
    BYTE* p = nullptr;
    HGLOBAL block = Allocate(size, p);
    if (!block)
        return nullptr;
    PutU32(p, static_cast<DWORD>(size));
    PutU32(p, static_cast<DWORD>(items.size()));
    PutU32(p, clientGroup);
    PutU32(p, transactionId);
    PutU32(p, static_cast<DWORD>(S_OK));
    // Values begin after all item headers. With time stamps, two VT_I4 items have 20 + 2 * 20 = 60
    // bytes of headers, so their offsets are 60 and 76.
    std::size_t offset = sizeof(OPCGROUPHEADER) + items.size() * itemHeader;
    for (const OpcStreamItem& item : items)
    {
        PutU32(p, item.clientHandle);
        PutU32(p, static_cast<DWORD>(offset));
        PutU16(p, item.quality);
        PutU16(p, 0);
        if (withTime)
            PutFileTime(p, item.time);
        offset += OpcStreamValueSize(*item.value);
    }
    // Same order as the header loop, because the offsets written there assume it.
    for (const OpcStreamItem& item : items)
        PutValue(p, *item.value);
    GlobalUnlock(block);
    return block;
}

HGLOBAL BuildOpcWriteCompleteStream(OPCHANDLE clientGroup, DWORD transactionId,
                                    const std::vector<std::pair<OPCHANDLE, HRESULT>>& results)
{
    const std::size_t size = sizeof(OPCGROUPHEADERWRITE) + results.size() * sizeof(OPCITEMHEADERWRITE);
    if (size > std::numeric_limits<DWORD>::max())
        return nullptr;
    BYTE* p = nullptr;
    HGLOBAL block = Allocate(size, p);
    if (!block)
        return nullptr;
    // Unlike the data streams, this header carries no total size and starts with the item count.
    PutU32(p, static_cast<DWORD>(results.size()));
    PutU32(p, clientGroup);
    PutU32(p, transactionId);
    PutU32(p, static_cast<DWORD>(S_OK));
    for (const auto& [client, result] : results)
    {
        PutU32(p, client);
        PutU32(p, static_cast<DWORD>(result));
    }
    GlobalUnlock(block);
    return block;
}
