// Password checks in batches of worker threads, and the worker that runs one job.
#include "korvo/events/PasswordWork.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <atomic>
#include <utility>

int FindOpeningSlot(const PasswordSlot* slots, int count, const CTypedPassword& text, int parallel)
{
    if (count <= 0)
        return -1;
    parallel = std::clamp(parallel, 1, count);
    // The slots are handed out in their order to `parallel` hashers, each taking the next as
    // soon as it is free (a batch that waited for its slowest hash would idle the others). A
    // slot above one that already opened is not started; every slot below it was handed out
    // earlier and is waited for, so the lowest that opens wins.
    std::atomic<int> next{0};
    std::atomic<int> lowest{count};
    auto hash = [&] {
        for (;;)
        {
            const int slot = next.fetch_add(1, std::memory_order_relaxed);
            if (slot >= count || slot > lowest.load(std::memory_order_acquire))
                return;
            if (!CheckPasswordSlot(slots[slot], text.GetText()))
                continue;
            int known = lowest.load(std::memory_order_relaxed);
            while (slot < known && !lowest.compare_exchange_weak(known, slot, std::memory_order_acq_rel))
            {}
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(parallel - 1));
    for (int i = 1; i < parallel; ++i)
        helpers.emplace_back(hash);
    hash();
    for (std::thread& helper : helpers)
        helper.join();
    const int found = lowest.load(std::memory_order_acquire);
    return found < count ? found : -1;
}

std::unique_ptr<CPasswordWork> CPasswordWork::StartCheck(std::vector<PasswordSlot> slots, CTypedPassword text,
                                                         HWND notify, UINT message)
{
    std::unique_ptr<CPasswordWork> work(new CPasswordWork(notify, message));
    CPasswordWork* self = work.get();
    work->m_thread = std::thread([self, slots = std::move(slots), text = std::move(text)]() mutable {
        self->m_match = FindOpeningSlot(slots.data(), static_cast<int>(slots.size()), text, kParallelChecks);
        text.Wipe();
        self->Finish();
    });
    return work;
}

std::unique_ptr<CPasswordWork> CPasswordWork::StartMakeSlot(CTypedPassword text, HWND notify, UINT message)
{
    std::unique_ptr<CPasswordWork> work(new CPasswordWork(notify, message));
    CPasswordWork* self = work.get();
    work->m_thread = std::thread([self, text = std::move(text)]() mutable {
        self->m_made = MakePasswordSlot(text.View(), self->m_slot);
        text.Wipe();
        self->Finish();
    });
    return work;
}

void CPasswordWork::Finish()
{
    m_done.store(true, std::memory_order_release);
    if (m_notify)
        ::PostMessage(m_notify, m_message, 0, 0);
}

CPasswordWork::~CPasswordWork()
{
    Wait();
}

void CPasswordWork::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

BOOL CPasswordWork::GetMadeSlot(PasswordSlot& slot) const
{
    if (!IsDone() || !m_made)
        return FALSE;
    slot = m_slot;
    return TRUE;
}
