// Accelerator tables: the keys that stand for commands, as a resource holds them, their
// stored form, and loading them from a resource module. The window layer translates keys
// with them.
//
// Stored form (resource type 9), little-endian: u16 count, per entry u16 flags, u16 key,
// u16 command.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

// Flags of an entry: the key is a virtual key (else a character), and the modifier keys.
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
};

std::vector<BYTE> EncodeAcceleratorTable(const std::vector<ACCEL>& table);
// False when the bytes are not a whole table or hold unknown flags.
bool DecodeAcceleratorTable(const BYTE* data, std::size_t size, std::vector<ACCEL>& table);

// The accelerator resource `name` of a module; FALSE with the last error set when it is
// missing or damaged.
BOOL LoadAcceleratorTable(HINSTANCE module, const char* name, std::vector<ACCEL>& table);
