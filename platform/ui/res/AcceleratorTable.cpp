// Accelerator tables: their stored form and loading them from a module.
#include "platform/ui/res/AcceleratorTable.h"

#include "platform/base/LastError.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceFormat.h"

namespace
{
// Converts accelerator tables between a vector of ACCEL and a flat run of 16-bit values, and
// fetches them from a module. Loading finds the resource bytes and passes them to the decoder,
// which accepts only what the encoder's layout allows. The mask below, 0x1F in all, is what the
// decoder tests each entry's flags against.
constexpr unsigned kKnownFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;
} // namespace

std::vector<BYTE> EncodeAcceleratorTable(const std::vector<ACCEL>& table)
{
    ByteWriter out;
    out.U16(static_cast<unsigned>(table.size()));
    for (const ACCEL& entry : table)
    {
        out.U16(entry.fVirt);
        out.U16(entry.key);
        out.U16(entry.cmd);
    }
    return out.Take();
}

bool DecodeAcceleratorTable(const BYTE* data, std::size_t size, std::vector<ACCEL>& table)
{
    ByteReader in(data, size);
    const unsigned count = in.U16();
    // Each entry takes three 16-bit values, so a count of 2 needs exactly 12 more bytes. Testing
    // this first bounds the reserve and the reads below; trailing bytes are refused too.
    if (!in.Ok() || in.Remaining() != static_cast<std::size_t>(count) * 6)
        return false;
    std::vector<ACCEL> result;
    result.reserve(count);
    for (unsigned i = 0; i < count; ++i)
    {
        const unsigned flags = in.U16();
        ACCEL entry{};
        entry.fVirt = static_cast<BYTE>(flags);
        entry.key = static_cast<WORD>(in.U16());
        entry.cmd = static_cast<WORD>(in.U16());
        // Tests the full 16-bit value, since fVirt keeps only the low byte: 0x0101 would otherwise
        // pass as FVIRTKEY.
        if ((flags & ~kKnownFlags) != 0)
            return false;
        result.push_back(entry);
    }
    // Assigned only after every entry has passed, so a failed decode leaves the caller's table as
    // it was.
    table = std::move(result);
    return true;
}

BOOL LoadAcceleratorTable(HINSTANCE module, const char* name, std::vector<ACCEL>& table)
{
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!FindResourceData(module, name, RT_ACCELERATOR, data, size))
        return FALSE;
    if (!DecodeAcceleratorTable(data, size, table))
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}
