// The password hashes of the log-in, away from the user-interface thread. One slot check is
// an Argon2id hash at the stored costs, hundreds of milliseconds; the group passwords have
// sixteen slots. A check or a new credential therefore runs on a worker while the dialog's
// modal loop (and with it the run cycle) keeps turning; the worker posts a message to the
// dialog when it is done.
#pragma once

#include "korvo/events/TypedPassword.h"
#include "korvo/util/PasswordSlot.h"

#include "platform/base/Types.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The index of the first of the slots that the text opens, -1 when none. The slots are
// hashed `parallel` at a time in their order; the lowest index that opens wins, so the
// answer is the one a check of one slot after another gives.
int FindOpeningSlot(const PasswordSlot* slots, int count, const CTypedPassword& text, int parallel);

class CPasswordWork
{
public:
    // Slots hashed at a time by a check.
    static constexpr int kParallelChecks = 4;

    // Checks the text against the slots (FindOpeningSlot).
    static std::unique_ptr<CPasswordWork> StartCheck(std::vector<PasswordSlot> slots, CTypedPassword text,
                                                     HWND notify, UINT message);
    // Makes a salted slot of the text with a new salt.
    static std::unique_ptr<CPasswordWork> StartMakeSlot(CTypedPassword text, HWND notify, UINT message);
    // Waits for the worker: the owner lets its loop run until the message came, so this waits
    // only when the owner goes early.
    ~CPasswordWork();
    CPasswordWork(const CPasswordWork&) = delete;
    CPasswordWork& operator=(const CPasswordWork&) = delete;

    bool IsDone() const { return m_done.load(std::memory_order_acquire); }
    void Wait();
    // After it is done: the check's slot index (-1: none opened it).
    int GetMatch() const { return m_match; }
    // After it is done: the new slot; FALSE when it could not be made.
    BOOL GetMadeSlot(PasswordSlot& slot) const;

private:
    CPasswordWork(HWND notify, UINT message) : m_notify(notify), m_message(message) {}
    void Finish();

    HWND m_notify;
    UINT m_message;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    int m_match = -1;
    BOOL m_made = FALSE;
    PasswordSlot m_slot;
};
