// An OPC client's item: what the receivers store, what the run cycle moves into the variable,
// and the variable's writes.
#include "korvo/comm/opc/OpcItem.h"

#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/LongOrFloat.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/SystemServices.h"

#include "platform/com/Bstr.h"
#include "platform/com/VariantConversion.h"

#include <bit>

// Starts with kChanged, so the first transfer already gives the variable a quality, and with
// kCalendarTime, because no file time has come from a server yet. The variable is linked back to
// this item.
COpcItem::COpcItem(COpcGroup* group, CPMaker* variable)
    : m_clientHandle(group->m_nextItemHandle), m_flags(kChanged | kCalendarTime), m_variable(variable),
      m_group(group)
{
    VariantInit(&m_value);
    VariantInit(&m_writeValue);
    const CDbs* block = variable ? variable->GetOwner() : nullptr;
    m_calendarTime = block && block->ExpireTime == 0 ? GetCurrentCycleTime() : -1;
    if (variable)
        variable->SetItemLink(this);
}

COpcItem::~COpcItem()
{
    VariantClear(&m_value);
    VariantClear(&m_writeValue);
    if (m_variable && m_variable->GetItemLink() == this)
        m_variable->SetItemLink(nullptr);
}

// Only marks the write; the value is read later in Transfer. Several requests before the next
// transfer therefore become one write with the latest value. The group's flag is what lets
// CollectChanges look at the items.
void COpcItem::RequestWrite(CPMaker&)
{
    m_group->Lock();
    m_flags |= kWriteRequested;
    m_group->m_flags |= COpcGroup::kWriteRequested;
    m_group->Unlock();
}

CString COpcItem::GetVariableName() const
{
    return m_variable ? CString(m_variable->GetText(kPMakerName)) : CString();
}

// The configured item name wins; without one, null or empty, the variable's own name serves as the
// id on the server.
CString COpcItem::GetItemId() const
{
    if (!m_variable)
        return CString();
    const char* itemName = m_variable->GetText(kDDEItemName);
    return itemName && *itemName ? CString(itemName) : CString(m_variable->GetText(kPMakerName));
}

// FALSE means the item takes no data at all. `skipped` means the data was stored but is held back
// by a pending write.
BOOL COpcItem::StoreData(WORD quality, const FILETIME& time, const VARIANT& value, BOOL& skipped)
{
    skipped = FALSE;
    if (m_flags & kNotReadable)
        return FALSE;
    m_quality = quality;
    m_fileTime = time;
    m_flags &= static_cast<WORD>(~kCalendarTime);
    VariantClear(&m_value);
    if (FAILED(VariantCopy(&m_value, &value)))
        VariantInit(&m_value);
    // The stored value does not reach the variable while a write is pending, as it may be older
    // than the value being written. If the write fails, this is the value the variable returns to.
    if (m_flags & kWritePending)
        skipped = TRUE;
    else
        m_flags |= kHasValue | kChanged;
    return TRUE;
}

void COpcItem::CompleteWrite(HRESULT error)
{
    // A completion can arrive after the item was invalidated or its write given up; it must not
    // overwrite the newer state.
    if (!(m_flags & kWritePending))
        return;
    // On success the written value takes the place of the server's, with the time the variable had
    // when the write was prepared. On failure m_value keeps the server's last value, and kChanged
    // below brings that back.
    if (SUCCEEDED(error))
    {
        VariantClear(&m_value);
        if (FAILED(VariantCopy(&m_value, &m_writeValue)))
            VariantInit(&m_value);
        m_quality = 0xC0;
        m_calendarTime = m_writeTime;
        m_flags |= kCalendarTime;
    }
    m_group->m_flags |= COpcGroup::kNewData;
    m_flags |= kChanged;
    m_flags &= static_cast<WORD>(~kWritePending);
}

void COpcItem::Invalidate()
{
    const CDbs* block = m_variable ? m_variable->GetOwner() : nullptr;
    const LONG expiry = block ? block->ExpireTime : 0;
    // A block that never expires keeps its last value. Otherwise the value is dropped and given a
    // time: now for expiry 0, else newest change plus expiry, so 1000 and 60 give 1060, capped at
    // 0x7FFFFFFF. A nonzero expiry can only come from a block, so `block` is not null in that
    // branch.
    if (expiry != CDbs::kExpireNever)
    {
        if (expiry == 0)
            m_calendarTime = GetCurrentCycleTime();
        else if (m_variable && m_variable->GetLastChange() != -1 && block->GetNewestChangeTime() != -1)
            m_calendarTime = static_cast<LONG>(
                std::min<LONGLONG>(static_cast<LONGLONG>(block->GetNewestChangeTime()) + expiry, 0x7FFFFFFF));
        m_flags &= static_cast<WORD>(~kHasValue);
        m_flags |= kChanged;
    }
    m_flags &= static_cast<WORD>(~(kAdded | kActive | kCalendarTime));
    // The completion of this write is no longer awaited, so it becomes a request again and is sent
    // after the item has been added anew.
    if (m_flags & kWritePending)
    {
        m_flags &= static_cast<WORD>(~kWritePending);
        m_flags |= kWriteRequested;
        m_group->m_flags |= COpcGroup::kWriteRequested;
    }
}

namespace
{
VARTYPE VariableType(const CPMaker& variable)
{
    switch (variable.GetValueType())
    {
    case kValueFloat:
        return VT_R4;
    case kValueText:
        return VT_BSTR;
    default:
        return VT_I4;
    }
}
} // namespace

// Runs under the group's lock, from CollectChanges. The variable's write is handled before the
// server's value, so that a new value set by the program is not overwritten by an older one.
void COpcItem::Transfer(std::vector<COpcItem*>*& batch)
{
    CPMaker* variable = m_variable;
    if (!variable)
        return;
    COpcClient& client = *m_group->m_client;
    // Without a value only a quality is passed on, and only once per change. The broadest cause
    // wins: lost communication, then an item not added, then a general failure.
    if (!(m_flags & kHasValue))
    {
        if (!(m_flags & kChanged))
            return;
        WORD quality = kQualityFailure;
        if (!client.HasFlags(COpcClient::kCommGood))
            quality = kQualityCommFailure;
        else if (!(m_flags & kAdded))
            quality = kQualityNotConnected;
        variable->TakeItemQuality(quality, m_calendarTime);
        m_flags &= static_cast<WORD>(~kChanged);
        return;
    }
    // If the batch slot is taken, an earlier write is pending or the item is not added, the
    // request stays set and waits for a later cycle.
    if ((m_flags & kWriteRequested) && !m_group->m_writeBatch && !(m_flags & kWritePending) &&
        (m_flags & kAdded))
    {
        VARIANT value;
        VariantInit(&value);
        value.vt = VariableType(*variable);
        // The raw value is a 32-bit cell that holds either the integer or the bits of a float:
        // 1.0f is stored as 0x3F800000 and must be reinterpreted, not converted.
        if (value.vt == VT_I4)
            value.lVal = static_cast<LONG>(variable->GetRawValue());
        else if (value.vt == VT_R4)
            value.fltVal = std::bit_cast<float>(variable->GetRawValue());
        else
        {
            const CString& text = variable->GetStoredValueText();
            const std::u16string wide =
                Utf8ToUtf16(std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())));
            value.bstrVal = SysAllocStringLen(wide.c_str(), static_cast<UINT>(wide.size()));
        }
        VariantClear(&m_writeValue);
        // The value is sent in the server's canonical type, so a long 5 becomes a double 5.0 for a
        // VT_R8 item. With VT_EMPTY no type is known and it goes out as it is.
        const HRESULT converted = m_canonicalType == VT_EMPTY
                                      ? VariantCopy(&m_writeValue, &value)
                                      : VariantChangeType(&m_writeValue, &value, 0, m_canonicalType);
        if (FAILED(converted))
        {
            ::LogSystemError("Write VariantChangeType: " + GetVariableName(), static_cast<DWORD>(converted),
                             CSeam<OpcClientEnvironment>::Get()->GetAllErrTrace());
            m_flags |= kChanged;
            m_flags &= static_cast<WORD>(~kWritePending);
        }
        else
        {
            if (variable->GetStoredQuality() & CPMaker::kQualityFailedSource)
                variable->TakeItemQuality(CPMaker::kQualityGood, GetCurrentCycleTime());
            m_writeTime = variable->GetLastChange();
            // A write to an item the server does not let us write is dropped.
            if (!(m_flags & kNotWriteable))
            {
                m_flags |= kWritePending;
                m_flags &= static_cast<WORD>(~kChanged);
                if (!batch)
                {
                    batch = new std::vector<COpcItem*>;
                    batch->reserve(COpcGroup::kBatchGrowth);
                }
                else if (batch->size() == batch->capacity())
                    batch->reserve(batch->size() + COpcGroup::kBatchGrowth);
                batch->push_back(this);
            }
        }
        // The request is used up whether the write was batched, dropped or could not be converted.
        // After a failed conversion, kChanged lets the code below restore the server's value at
        // once.
        m_flags &= static_cast<WORD>(~kWriteRequested);
        VariantClear(&value);
    }
    // While a write is waiting or pending, the variable keeps its own value; kChanged stays set,
    // so nothing received is forgotten.
    if ((m_flags & (kWriteRequested | kWritePending)) || !(m_flags & kChanged))
        return;
    // A shallow copy that shares any string with m_value, so it must not be cleared. It allows the
    // type to be changed below without touching the stored value.
    VARIANT source = m_value;
    // True becomes 1 or -1, depending on the block's flag; false needs no special case, as it
    // converts to 0 either way.
    if (source.vt == VT_BOOL && source.boolVal != 0)
    {
        source.vt = VT_I4;
        source.lVal =
            (m_variable->GetOwner() && (m_variable->GetOwner()->BlockFlags & CDbs::kConvert_VT_BOOL)) ? 1
                                                                                                      : -1;
    }
    const LONG time = (m_flags & kCalendarTime)
                          ? m_calendarTime
                          : static_cast<LONG>(client.GetTimeConverter().FileTimeToTime(m_fileTime));
    VARIANT converted;
    VariantInit(&converted);
    const VARTYPE type = VariableType(*variable);
    // A value that cannot be converted, such as text for a long variable, is passed on as 0 with
    // quality 0, so the variable does not keep its old value as if it were current.
    if (SUCCEEDED(VariantChangeType(&converted, &source, 0, type)))
    {
        DWORD raw = 0;
        CString text;
        if (type == VT_I4)
            raw = static_cast<DWORD>(converted.lVal);
        else if (type == VT_R4)
            raw = std::bit_cast<DWORD>(converted.fltVal);
        else
            text = Utf16ToUtf8(std::u16string_view(converted.bstrVal, SysStringLen(converted.bstrVal)));
        variable->TakeItemValue(raw, text, static_cast<WORD>(m_quality & 0xFF), time);
    }
    else
        variable->TakeItemValue(0, "", 0, time);
    VariantClear(&converted);
    m_flags &= static_cast<WORD>(~kChanged);
}
