// The items of a data server's conversation. CDdeDbsClientTag is one data block: its image
// arrives as advise data (a 32-bit status, then the block's bytes), its init record and its
// write records (the output bytes with a mask of the bits to write) are poked in the block
// formats. CDdeDbsTmpClientTag is a protocol item that lives for one exchange: the computer's
// name, the start command or a keep-alive request.
#pragma once

#include "korvo/comm/dde/DdeClientTag.h"
#include "korvo/model/CommLinks.h"

#include <vector>

class CDbs;
class CDdeDbsClient;

class CDdeDbsClientTag : public CDdeClientTag, public DbsLink
{
    DECLARE_DYNAMIC(CDdeDbsClientTag)
public:
    // The init record of a block: 18 bytes.
    static constexpr std::size_t kInitRecordSize = 18;
    // A write record ends with ten bytes of this.
    static constexpr BYTE kWriteFiller = 0xBB;
    static constexpr std::size_t kWriteFillerSize = 10;

    CDdeDbsClientTag(CDdeDbsClient* client, const char* name, CDbs* block);
    ~CDdeDbsClientTag() override;

    // The station's four attributes, the block's two, its size, the low 16 bits of its period
    // and 0, as 16-bit words.
    static std::vector<BYTE> BuildInitRecord(const CDbs& block);
    // The output bytes (BufferSize), the mask in flight (BufferSize), ten filler bytes.
    static std::vector<BYTE> BuildWriteRecord(const CDbs& block);

    // Pokes the init record.
    void SendInit();

    UINT OnData(HDDEDATA data) override;
    void OnTransactionComplete(HDDEDATA result) override;
    void Write() override;
    void Reset() override;
    BOOL Step() override;
    void SetQuality(WORD quality, BOOL markFailed) override;
    void MarkFailed() override {}
    void ApplyToVariables() override {}
    void GetName(CString& name) override;

    // The block's link.
    BYTE GetFlags() const override { return m_flags; }
    void SetFlags(BYTE flags) override { m_flags = flags; }
    DWORD GetCounter() const override { return m_transactionId; }

    CDbs* m_pBlock;

private:
    CDdeDbsClient* m_pDbsClient;
};

class CDdeDbsTmpClientTag : public CDdeClientTag
{
    DECLARE_DYNAMIC(CDdeDbsTmpClientTag)
public:
    static constexpr int kComputerName = 0;
    static constexpr int kStartTransfer = 1;
    static constexpr int kHowDoYouDo = 2;
    // What the exchange came to (in the item's state).
    static constexpr int kRefused = 1;
    static constexpr int kAccepted = 2;

    static const char* ItemName(int index);

    CDdeDbsTmpClientTag(CDdeClient* client, int index);
    ~CDdeDbsTmpClientTag() override;

    UINT OnData(HDDEDATA) override { return 0; }
    void OnTransactionComplete(HDDEDATA result) override;
    void SetQuality(WORD, BOOL) override {}
    void MarkFailed() override {}
    void ApplyToVariables() override {}
    void GetName(CString& name) override { name.Empty(); }

    int m_index;
};
