// What the process model reads and sets of the communication layer's clients: the DDE and OPC
// links of a server description, the DDE data-server item of a data block and the item of a
// DDE or OPC item variable. The communication layer implements these; the process model never
// owns them.
#pragma once

#include "platform/base/Types.h"

class CPMaker;

// The DDE link of a server description of a block data server or a DDE server.
class DdeServerLink
{
public:
    virtual ~DdeServerLink() = default;
    // Non-zero while a conversation stands.
    virtual BOOL IsConnected() const = 0;
    virtual BOOL HasConversation() const = 0;
    // Set by received data or a transaction's result, cleared when the conversation ends: a
    // conversation that stands but brings nothing is not a working one.
    virtual BOOL HasDataArrived() const = 0;
    // Ends the conversation and takes it out of the table of conversations.
    virtual void Disconnect() = 0;
    // Frees the service and topic names; with advance set first moves the description to its
    // next variant; then takes the description's service and topic anew.
    virtual void UpdateServiceTopic(BOOL advance) = 0;
    // The tick count of the last connection attempt (attempts come at most every 30000 ms).
    virtual void SetLastConnectAttempt(DWORD tick) = 0;
};

// The OPC link of a server description of an OPC server.
class OpcServerLink
{
public:
    // Bits of the status word.
    static constexpr WORD kRunning = 0x0001;
    static constexpr WORD kVariantSelected = 0x0020;
    static constexpr WORD kReconnectRequest = 0x0100;
    static constexpr WORD kFailure = 0x0200;
    static constexpr WORD kSwitchVariantRequest = 0x0400;
    // The last connection attempt failed, or the client disconnected.
    static constexpr WORD kAttemptFailed = 0x1000;

    virtual ~OpcServerLink() = default;
    // The link's lock, which guards the status word, the server and the current variant of
    // the description against the OPC worker.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual WORD GetStatus() const = 0;
    virtual void SetStatus(WORD status) = 0;
    // Non-zero while the link holds its server object.
    virtual BOOL HasServer() const = 0;
    // The OPC server state 1 to 5.
    virtual int GetServerState() const = 0;
    // Makes the OPC worker re-read the requested update rates of its groups and apply the
    // changed ones.
    virtual void RequestGroupUpdate() {}
};

// The OPC group of a data block of an OPC server; the block only tells whether it has one.
class OpcGroupLink
{
public:
    virtual ~OpcGroupLink() = default;
};

// The DDE data-server client's item of a data block of a block data server.
class DbsLink
{
public:
    virtual ~DbsLink() = default;
    // Bit 0: the block's current image holds written bits that the next merge must keep.
    virtual BYTE GetFlags() const = 0;
    virtual void SetFlags(BYTE flags) = 0;
    // A non-zero counter also makes the block merge under its hold masks.
    virtual DWORD GetCounter() const = 0;
};

// The communication item of an OPC item variable or a DDE item variable.
class PMakerItemLink
{
public:
    virtual ~PMakerItemLink() = default;
    virtual BOOL IsWritable() const = 0;
    // The OPC server forbids writing the item.
    virtual BOOL ServerForbidsWrite() const { return FALSE; }
    // Marks the item for writing the variable's value to its server.
    virtual void RequestWrite(CPMaker& variable) = 0;
};
