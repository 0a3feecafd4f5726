// CDdeDbsClient: the client of a station whose server is a data server program: one item per
// data block, whose data is the block's image. A conversation begins with a hand-shake (the
// computer's name, an init record per block, advise links, a start command); an idle
// conversation is probed with a keep-alive request. Connecting, variants and time-outs are
// those of every client.
#pragma once

#include "korvo/comm/dde/DdeClient.h"

#include <vector>

class CDbs;
class CDdeDbsTmpClientTag;

class CDdeDbsClient : public CDdeClient
{
    DECLARE_DYNAMIC(CDdeDbsClient)
public:
    // Protocol states.
    static constexpr int kConnected = 0;
    static constexpr int kNameSent = 1;
    static constexpr int kInitSent = 2;
    static constexpr int kAdviseSent = 3;
    static constexpr int kStartSent = 4;
    static constexpr int kRunning = 5;
    static constexpr DWORD kExchangeTimeout = 30000;
    static constexpr DWORD kKeepAliveAfter = 30000;
    // The start command: five characters, no terminating zero.
    static constexpr const char* kStartCommand = "START";

    // The run start makes one per description of the data-server kind whose blocks have
    // variables (their buffers allocated first); it connects at once.
    explicit CDdeDbsClient(SysDescription* description);
    ~CDdeDbsClient() override;

    // The block's item ("<station> - <block>"), made when new; the block points to it.
    void AddBlock(CDbs* block);
    void OnDisconnect(BOOL switchVariant) override;
    BOOL FindTag(HSZ item, CDdeClientTag*& tag) override;
    void Process() override;

    // The computer's name as the data server hears it: " *" after it for a local variant.
    CString ComputerNameText() const;

    int m_protocolState = kConnected;
    std::vector<CDdeDbsTmpClientTag*> m_protocolItems;

private:
    CDdeDbsTmpClientTag* StartExchange(int index, UINT type, const std::vector<BYTE>* data);
    CDdeDbsTmpClientTag* FindExchange(int index) const;
    void DeleteExchange(CDdeDbsTmpClientTag* item);
    void DeleteExchanges();
    // Ends the conversation; the next Process reconnects and starts over.
    void EndProtocol();
    bool AnyBlockPending() const;
};
