// Result codes of the OPC Data Access standard (interface facility).
#pragma once

#include "platform/com/ComErrors.h"

// Gives the result codes as signed HRESULT constants, the failures beginning with 0xC004 and
// therefore negative. The literals are unsigned and cast because a value such as 0xC0040001 does
// not fit a signed 32-bit number.
constexpr HRESULT OPC_E_INVALIDHANDLE = static_cast<HRESULT>(0xC0040001u);
constexpr HRESULT OPC_E_BADTYPE = static_cast<HRESULT>(0xC0040004u);
constexpr HRESULT OPC_E_PUBLIC = static_cast<HRESULT>(0xC0040005u);
constexpr HRESULT OPC_E_BADRIGHTS = static_cast<HRESULT>(0xC0040006u);
constexpr HRESULT OPC_E_UNKNOWNITEMID = static_cast<HRESULT>(0xC0040007u);
constexpr HRESULT OPC_E_INVALIDITEMID = static_cast<HRESULT>(0xC0040008u);
constexpr HRESULT OPC_E_INVALIDFILTER = static_cast<HRESULT>(0xC0040009u);
constexpr HRESULT OPC_E_UNKNOWNPATH = static_cast<HRESULT>(0xC004000Au);
constexpr HRESULT OPC_E_RANGE = static_cast<HRESULT>(0xC004000Bu);
constexpr HRESULT OPC_E_DUPLICATENAME = static_cast<HRESULT>(0xC004000Cu);
// This code and the next two begin with 0x0004, so SUCCEEDED accepts them; only a comparison with
// the code itself tells them from S_OK.
constexpr HRESULT OPC_S_UNSUPPORTEDRATE = static_cast<HRESULT>(0x0004000Du);
constexpr HRESULT OPC_S_CLAMP = static_cast<HRESULT>(0x0004000Eu);
constexpr HRESULT OPC_S_INUSE = static_cast<HRESULT>(0x0004000Fu);
constexpr HRESULT OPC_E_INVALIDCONFIGFILE = static_cast<HRESULT>(0xC0040010u);
constexpr HRESULT OPC_E_NOTFOUND = static_cast<HRESULT>(0xC0040011u);
constexpr HRESULT OPC_E_INVALID_PID = static_cast<HRESULT>(0xC0040203u);
