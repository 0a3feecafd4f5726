// CDdeClientTag: an item of a client's conversation and its protocol: a first request in the
// item's format, then an advise link (or polling where the server refuses links), the
// time-outs of its transactions, the retry of a failed item after two minutes, and the
// fall-back to the previous format of its list when a first request is refused. What the
// item does with data, and how it writes, belongs to the kinds of items.
#pragma once

#include "korvo/comm/dde/DdeTag.h"

#include "platform/base/String.h"

#include <vector>

class CDdeClient;

class CDdeClientTag : public CDdeTag
{
    DECLARE_DYNAMIC(CDdeClientTag)
public:
    // States.
    static constexpr int kNew = 0;
    static constexpr int kFailed = 1;
    static constexpr int kFirstRequest = 2;
    static constexpr int kNotSupported = 3;
    static constexpr int kAdviseStarting = 4;
    static constexpr int kLinked = 5;
    static constexpr int kPolled = 6;
    // Sub-states: the transaction in flight.
    static constexpr int kIdle = 0;
    static constexpr int kAdvisePending = 1;
    static constexpr int kRequestPending = 2;
    static constexpr int kPokePending = 3;
    // Flags.
    static constexpr BYTE kWritePending = 0x01;
    static constexpr BYTE kWriteInProgress = 0x02;
    static constexpr BYTE kRequestNotSupported = 0x04;
    static constexpr BYTE kWritable = 0x08;
    // Milliseconds.
    static constexpr DWORD kTransactionTimeout = 30000;
    static constexpr DWORD kRetryAfter = 120000;
    static constexpr DWORD kDataGap = 30000;
    // The failure quality of the clients: bad, communication failure, set by the program.
    static constexpr WORD kFailureQuality = 0x318;

    // An item of the client's conversation named `name`; with a list of formats it starts at
    // the list's last entry, without one it uses CF_TEXT.
    CDdeClientTag(CDdeClient* client, const char* name, const std::vector<UINT>* formats);
    ~CDdeClientTag() override;

    void Update() override {}
    // Data of the item (advise data or a request's answer): DDE_FACK, or 0 when not taken.
    virtual UINT OnData(HDDEDATA data) = 0;
    // The answer to the item's transaction: a data handle, TRUE, or 0 when refused.
    virtual void OnTransactionComplete(HDDEDATA result) = 0;
    virtual void Write() {}
    virtual void Reset();
    // One step per run cycle while connected; TRUE when the item is failed afterwards.
    virtual BOOL Step();
    virtual void SetQuality(WORD quality, BOOL markFailed) = 0;
    virtual void MarkFailed() = 0;
    virtual void ApplyToVariables() = 0;
    virtual void GetName(CString& name) = 0;

    // After 30000 ms without an answer: the transaction is abandoned and the item fails.
    BOOL CheckTimeout();
    // Starts an asynchronous transaction on the item in its format.
    void StartTransaction(UINT type, const std::vector<BYTE>* data = nullptr);
    // Forgets a transaction in flight.
    void AbandonTransaction();
    // The client's conversation text and this item's handle and name, for log lines.
    CString ItemText() const;

    CDdeClient* m_pClient;
    DWORD m_transactionId = 0;
    int m_state = kNew;
    int m_subState = kIdle;
    BYTE m_flags = kWritable;
    DWORD m_lastDataTick = 0;
    std::vector<UINT> m_formats;
    BYTE m_formatIndex = 0;
};
