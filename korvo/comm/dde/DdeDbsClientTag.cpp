// The data-server items: block images in, init and write records out, and the protocol items.
#include "korvo/comm/dde/DdeDbsClientTag.h"

#include "korvo/comm/dde/DdeDbsClient.h"
#include "korvo/comm/dde/DdeEnvironment.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/Station.h"

#include "platform/base/Clock.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstring>

// Carries a block's bytes between its buffers and the DDE records. The client begins with
// SendInit, links the item and then calls Step each cycle; images arrive through OnData, which
// fills the incoming image and sets the run flags. For writes, HoldMask2 marks what waits and
// HoldMask1 what is in flight: Write moves the marks on, an answer clears them, and SetQuality
// puts them back after a failure. The temporary items keep only whether their one exchange was
// accepted.
IMPLEMENT_DYNAMIC(CDdeDbsClientTag, CDdeClientTag)
IMPLEMENT_DYNAMIC(CDdeDbsTmpClientTag, CDdeClientTag)

namespace
{
void PutWord(std::vector<BYTE>& bytes, WORD value)
{
    // Low byte first whatever the machine: 0x1234 goes out as 34 12.
    bytes.push_back(static_cast<BYTE>(value));
    bytes.push_back(static_cast<BYTE>(value >> 8));
}

// `size` bytes of a buffer, zeros where it has none.
void PutBytes(std::vector<BYTE>& bytes, const std::vector<BYTE>& buffer, std::size_t size)
{
    // A buffer of 5 bytes with `size` 8 gives 5 bytes and 3 zeros, and a longer one is cut, so the
    // parts that follow keep their offsets.
    const std::size_t have = std::min(size, buffer.size());
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(have));
    bytes.insert(bytes.end(), size - have, 0);
}
} // namespace

CDdeDbsClientTag::CDdeDbsClientTag(CDdeDbsClient* client, const char* name, CDbs* block)
    : CDdeClientTag(client, name, nullptr), m_pBlock(block), m_pDbsClient(client)
{
    block->SetLink(this);
}

CDdeDbsClientTag::~CDdeDbsClientTag()
{
    // A block linked to another item meanwhile keeps that link. The block must outlive its item,
    // since it is read here.
    if (m_pBlock->GetLink() == this)
        m_pBlock->SetLink(nullptr);
    DdeObjectTrace("Freed Dbs Tag = %p", static_cast<void*>(m_hszItem));
}

// Nine words, 18 bytes, in a fixed order; a block without a station sends zeros for the first
// four.
std::vector<BYTE> CDdeDbsClientTag::BuildInitRecord(const CDbs& block)
{
    std::vector<BYTE> record;
    record.reserve(kInitRecordSize);
    const CStation* station = block.GetOwner();
    PutWord(record, station ? station->StAttr1 : 0);
    PutWord(record, station ? station->StAttr2 : 0);
    PutWord(record, station ? station->StAttr3 : 0);
    PutWord(record, station ? station->StAttr4 : 0);
    PutWord(record, block.BuffAttr1);
    PutWord(record, block.BuffAttr2);
    PutWord(record, block.BufferSize);
    PutWord(record, static_cast<WORD>(block.Period));
    PutWord(record, 0);
    return record;
}

// With a BufferSize of 100 the image lies at offset 0, the mask at 100 and the filler from 200.
// The mask is HoldMask1, so Write must move the marks there first.
std::vector<BYTE> CDdeDbsClientTag::BuildWriteRecord(const CDbs& block)
{
    CDbs& writable = const_cast<CDbs&>(block);
    std::vector<BYTE> record;
    record.reserve(2 * static_cast<std::size_t>(block.BufferSize) + kWriteFillerSize);
    PutBytes(record, writable.CurrentImage(), block.BufferSize);
    PutBytes(record, writable.HoldMask1(), block.BufferSize);
    record.insert(record.end(), kWriteFillerSize, kWriteFiller);
    return record;
}

void CDdeDbsClientTag::SendInit()
{
    const std::vector<BYTE> record = BuildInitRecord(*m_pBlock);
    m_format = CSeam<DdeEnvironment>::Get()->GetBlockInitFormat();
    m_state = kFirstRequest;
    m_subState = kPokePending;
    StartTransaction(XTYP_POKE, &record);
}

UINT CDdeDbsClientTag::OnData(HDDEDATA data)
{
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    CDbs& block = *m_pBlock;
    BYTE flags = block.GetRunFlags();
    DWORD status = 0;
    // An image without its status is no image: the block counts as failed.
    if (bytes && size >= 4)
        std::memcpy(&status, bytes, 4);
    if (status != 0)
    {
        std::vector<BYTE>& input = block.IncomingImage();
        // The status is nonzero only when `size` is at least 4, so the subtraction cannot wrap.
        // With 104 bytes received for a block of 120, 100 are copied and the rest of the image
        // keeps its old bytes.
        const std::size_t count = std::min(
            {static_cast<std::size_t>(size) - 4, static_cast<std::size_t>(block.BufferSize), input.size()});
        if (count)
            std::memcpy(input.data(), bytes + 4, count);
        flags = static_cast<BYTE>((flags & ~CDbs::kRunFailed) | CDbs::kRunNewData);
    }
    else
    {
        flags = static_cast<BYTE>((flags | CDbs::kRunFailed) & ~CDbs::kRunNewData);
        if (CSeam<DdeEnvironment>::Get()->GetBlockFailureBeep())
            ::MessageBeep(MB_ICONHAND);
    }
    DdeUnaccessData(data);
    block.SetRunFlags(flags);
    m_applyPending = TRUE;
    m_lastDataTick = GetTickCount();
    return DDE_FACK;
}

void CDdeDbsClientTag::OnTransactionComplete(HDDEDATA result)
{
    if (m_subState == kAdvisePending)
    {
        m_state = result ? kLinked : kNotSupported;
    }
    else if (m_subState == kPokePending && m_pDbsClient->m_protocolState != CDdeDbsClient::kInitSent)
    {
        // A write, not an init record: its bytes are answered either way.
        std::fill(m_pBlock->HoldMask1().begin(), m_pBlock->HoldMask1().end(), 0);
        // With the marks cleared, a later SetQuality has nothing to put back, so an answered write
        // is not repeated.
        m_flags &= static_cast<BYTE>(~kWriteInProgress);
    }
    m_subState = kIdle;
    m_transactionPending = FALSE;
    m_transactionId = 0;
}

void CDdeDbsClientTag::Write()
{
    CDbs& block = *m_pBlock;
    // kWritePending stays set, so Step tries again each cycle until OnData brings an image with a
    // nonzero status and clears kRunFailed.
    if (block.GetRunFlags() & CDbs::kRunFailed)
        return;
    m_flags &= static_cast<BYTE>(~kWritePending);
    m_flags |= kWriteInProgress;
    m_subState = kPokePending;
    std::vector<BYTE>& inFlight = block.HoldMask1();
    std::vector<BYTE>& pending = block.HoldMask2();
    // Marks made while the poke is in flight go into the emptied HoldMask2 and wait for the next
    // write. Write must be called only when idle, because the marks of an unfinished write would
    // be overwritten here.
    inFlight.assign(pending.begin(), pending.end());
    std::fill(pending.begin(), pending.end(), 0);
    const std::vector<BYTE> record = BuildWriteRecord(block);
    m_format = CSeam<DdeEnvironment>::Get()->GetBlockWriteFormat();
    StartTransaction(XTYP_POKE, &record);
}

BOOL CDdeDbsClientTag::Step()
{
    if (m_subState == kIdle && (m_flags & kWritePending))
    {
        Write();
        return FALSE;
    }
    if (m_subState == kPokePending && CheckTimeout())
    {
        // CheckTimeout has already merged the marks in flight back through SetQuality, so setting
        // kWritePending sends the same bytes again. It passed FALSE for markFailed, so kRunFailed
        // does not hold that write back.
        m_subState = kIdle;
        m_flags |= kWritePending;
        m_flags &= static_cast<BYTE>(~kWriteInProgress);
        return TRUE;
    }
    return FALSE;
}

void CDdeDbsClientTag::SetQuality(WORD quality, BOOL markFailed)
{
    CDbs& block = *m_pBlock;
    // kFailureQuality, 0x318, has this bit, so both a time-out and Reset merge the marks. Doing it
    // twice changes nothing, as OR sets the same bits.
    if (quality & 0x200)
    {
        // The bytes of an unconfirmed write are written again.
        std::vector<BYTE>& inFlight = block.HoldMask1();
        std::vector<BYTE>& pending = block.HoldMask2();
        const std::size_t size = std::min(inFlight.size(), pending.size());
        for (std::size_t i = 0; i < size; ++i)
            pending[i] |= inFlight[i];
    }
    if (markFailed)
        block.SetRunFlags(static_cast<BYTE>((block.GetRunFlags() | CDbs::kRunFailed) & ~CDbs::kRunNewData));
}

void CDdeDbsClientTag::Reset()
{
    AbandonTransaction();
    m_state = kNew;
    m_subState = kIdle;
    SetQuality(kFailureQuality, TRUE);
    m_applyPending = TRUE;
}

void CDdeDbsClientTag::GetName(CString& name)
{
    name = m_pBlock->GetDdeItemName();
}

const char* CDdeDbsTmpClientTag::ItemName(int index)
{
    static const char* const names[] = {"ComputerName", "StartTransfer", "HowDoYouDo"};
    return index >= 0 && index <= 2 ? names[index] : "";
}

CDdeDbsTmpClientTag::CDdeDbsTmpClientTag(CDdeClient* client, int index)
    : CDdeClientTag(client, ItemName(index), nullptr), m_index(index)
{}

CDdeDbsTmpClientTag::~CDdeDbsTmpClientTag()
{
    DdeObjectTrace("Freed Tmp Tag = %p", static_cast<void*>(m_hszItem));
}

void CDdeDbsTmpClientTag::OnTransactionComplete(HDDEDATA result)
{
    // Any nonzero result counts as accepted. The item is not deleted here: a later Process of the
    // client reads m_state and then deletes it.
    m_state = result ? kAccepted : kRefused;
    m_subState = kIdle;
    m_transactionPending = FALSE;
    m_transactionId = 0;
}
