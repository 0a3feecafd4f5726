// The interface of an external archive server: a COM class, installed on this or another
// computer and marked by the subkey "MIRTAN" under its ProgID, that takes the archive writer's
// transactions byte for byte. The server is not part of the program; this is what it must
// answer. The interface's identifier is the program's own.
//
// Its proxy and stub travel with the program (RegisterArchiveServerInterface): a server in
// another process registers them too, from this file.
#pragma once

#include "platform/com/ComTypes.h"

// {6F1C2B84-3D5E-4A97-B0E2-9C41D7A85E36}
inline constexpr IID IID_IArchiveServer{
    0x6F1C2B84, 0x3D5E, 0x4A97, {0xB0, 0xE2, 0x9C, 0x41, 0xD7, 0xA8, 0x5E, 0x36}};

// The block of the first operation: 26 bytes of the server's own, then the address of a
// zero-terminated wide text (pointer-sized, not aligned: read and written with memcpy). The
// block and the text come from the task allocator and go to the caller.
constexpr std::size_t kArchiveServerTextAt = 26;
constexpr std::size_t kArchiveServerInfoSize = kArchiveServerTextAt + sizeof(void*);

class IArchiveServer : public IUnknown
{
public:
    // The server's block (see above); the client frees the text and the block.
    virtual HRESULT GetServerInfo(BYTE** info) = 0;
    // One transaction: its type (1 to 5: time-mark sets, time marks, value blocks,
    // asynchronous values, events), the length of its data and the data (value records in
    // the layout in which they were queued, or an event buffer).
    virtual HRESULT PutTransaction(WORD type, DWORD length, BYTE* data) = 0;

protected:
    ~IArchiveServer() = default;
};

// Adds the interface's proxy and stub to the component layer (once per process).
void RegisterArchiveServerInterface();
