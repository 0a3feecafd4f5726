// The class of the OPC client tests' scripted server (OpcFakeServer.h), for tests that only
// name it.
#pragma once

#include "platform/com/ComTypes.h"

namespace korvo::test
{
inline constexpr CLSID CLSID_FakeOpcServer{
    0x5D0B2C11, 0x7E4A, 0x4F03, {0x91, 0x2E, 0x4B, 0x6A, 0x0C, 0x88, 0x13, 0x5F}};
inline constexpr char kFakeOpcServerClsid[] = "{5D0B2C11-7E4A-4F03-912E-4B6A0C88135F}";
} // namespace korvo::test
