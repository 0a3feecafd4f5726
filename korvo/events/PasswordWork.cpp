// Password checks in batches of worker threads, and the worker that runs one job.
#include "korvo/events/PasswordWork.h"

#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <utility>

int FindOpeningSlot(const PasswordSlot* slots, int count, const CTypedPassword& text, int parallel)
{
    parallel = std::max(1, parallel);
    for (int first = 0; first < count; first += parallel)
    {
        const int batch = std::min(parallel, count - first);
        std::vector<char> opened(static_cast<std::size_t>(batch), 0);
        std::vector<std::thread> helpers;
        helpers.reserve(static_cast<std::size_t>(batch - 1));
        for (int i = 1; i < batch; ++i)
            helpers.emplace_back(
                [&, i] { opened[i] = CheckPasswordSlot(slots[first + i], text.GetText()) ? 1 : 0; });
        opened[0] = CheckPasswordSlot(slots[first], text.GetText()) ? 1 : 0;
        for (std::thread& helper : helpers)
            helper.join();
        for (int i = 0; i < batch; ++i)
        {
            if (opened[i])
                return first + i;
        }
    }
    return -1;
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
