// The data streams of the OPC Data Access 1.0a standard as the OPC server fills them, each one
// fixed block of global memory (little-endian, packed):
//   data with time: group header (total size, item count, client group handle, transaction
//     identifier, status S_OK), an item header per item (client handle, offset of its value
//     from the start of the block, quality, 0, time stamp), then the values;
//   data: the same without the time stamps;
//   write complete: header (item count, client group handle, transaction identifier, S_OK),
//     then per item its client handle and its result.
// A value is its 16-byte VARIANT (the eight value bytes hold the number; a pointer's are 0);
// a string is followed by its length in bytes without the terminator (32 bits) and its
// characters with the terminating zero character.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Variant.h"
#include "platform/com/opc/OpcDa.h"

#include <cstddef>
#include <vector>

// One item of a data stream; the value stays the caller's.
struct OpcStreamItem
{
    OPCHANDLE clientHandle = 0;
    WORD quality = 0;
    FILETIME time{};
    const VARIANT* value = nullptr;
};

// The bytes one value takes in a stream.
std::size_t OpcStreamValueSize(const VARIANT& value);
// A data-with-time (withTime) or data stream; null when the memory cannot be had or the
// stream would not fit its 32-bit sizes.
HGLOBAL BuildOpcDataStream(OPCHANDLE clientGroup, DWORD transactionId,
                           const std::vector<OpcStreamItem>& items, bool withTime);
// A write-complete stream of (client handle, result) pairs.
HGLOBAL BuildOpcWriteCompleteStream(OPCHANDLE clientGroup, DWORD transactionId,
                                    const std::vector<std::pair<OPCHANDLE, HRESULT>>& results);
