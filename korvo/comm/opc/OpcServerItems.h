// COpcServerItems: one item name that clients of the OPC server use, the handler item of the
// handler of process variables. While run mode is on it is bound to the process variable of its
// name and sampled once per run cycle on the main thread; outside it is detached and reads
// quality 0x1C (out of service) with the value 0. Its lock guards the sampled state against
// the server objects' workers; its reference count is guarded by the handler's item-map lock.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/com/Variant.h"

#include <mutex>
#include <unordered_map>

class COPCTransactionBase;
class CPMaker;

class COpcServerItems : public CObject
{
    DECLARE_DYNAMIC(COpcServerItems)
public:
    // Counters: a new item, a detached one.
    static constexpr LONG kCounterNew = -2;
    static constexpr LONG kCounterDetached = -1;

    explicit COpcServerItems(const char* name) : m_name(name) {}
    COpcServerItems(const COpcServerItems&) = delete;
    COpcServerItems& operator=(const COpcServerItems&) = delete;

    // The variable's type, access rights and range.
    void TakeConfiguration(CPMaker& variable);
    // The last value as a VARIANT of the canonical type (0, 0.0 or "" while not valid).
    void ValueAsVariant(VARIANT* value) const;

    CString m_name;
    CPMaker* m_pVariable = nullptr;
    VARTYPE m_type = VT_I4;
    DWORD m_accessRights = 0;
    double m_low = 0.0;
    double m_high = 0.0;
    // The last sampled value, by type.
    LONG m_longValue = 0;
    float m_floatValue = 0.0f;
    CString m_textValue;
    bool m_valueValid = false;
    WORD m_quality = 0;
    FILETIME m_time{};
    bool m_timeValid = false;
    LONG m_counter = kCounterNew;
    // The write transactions that name the item and are not performed yet (with how often).
    std::unordered_map<COPCTransactionBase*, int> m_transactions;
    // Under the handler's item-map lock.
    int m_refs = 1;
    mutable std::mutex m_lock;
};
