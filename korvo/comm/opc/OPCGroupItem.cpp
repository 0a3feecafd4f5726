// Group items: their cached values, change detection by the dead-band rule, and reading them as
// clients do.
#include "korvo/comm/opc/OPCGroupItem.h"

#include "korvo/comm/opc/HandlerBase.h"

#include "platform/com/ComLibrary.h"
#include "platform/com/VariantConversion.h"

#include <cmath>
#include <cstring>

namespace
{
// Keeps a cached value per group item and decides when it has changed enough to be sent. Sample
// asks the handler whether its change counter moved, reads the item, compares the result with the
// cache through OpcValuesEqual and sets the pending marks on a change. ReadValue serves the cache
// converted to the requested type, and TakeWriteResult puts a written value into it. The lock
// guards the cached state and is not held during calls into the handler.
bool IsNumeric(VARTYPE vt)
{
    switch (vt)
    {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
        return true;
    default:
        return false;
    }
}

double NumberOf(const VARIANT& v)
{
    switch (v.vt)
    {
    case VT_I1:
        return v.cVal;
    case VT_UI1:
        return v.bVal;
    case VT_I2:
        return v.iVal;
    case VT_UI2:
        return v.uiVal;
    case VT_I4:
    case VT_INT:
        return v.lVal;
    case VT_UI4:
    case VT_UINT:
        return v.ulVal;
    case VT_R4:
        return v.fltVal;
    case VT_R8:
        return v.dblVal;
    default:
        return 0.0;
    }
}

// Precondition: both variants have the same type, as only `a.vt` selects the member. Signed types
// are compared through the unsigned member of the same width, which gives the same equality.
bool ExactlyEqual(const VARIANT& a, const VARIANT& b, bool emptyCounts)
{
    switch (a.vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return emptyCounts;
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        return a.uiVal == b.uiVal;
    case VT_I4:
    case VT_INT:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_UNKNOWN:
    case VT_UI4:
    case VT_UINT:
        return a.ulVal == b.ulVal;
    case VT_I1:
    case VT_UI1:
        return a.bVal == b.bVal;
    case VT_R4:
        return a.fltVal == b.fltVal;
    case VT_R8:
    case VT_DATE:
        return a.dblVal == b.dblVal;
    case VT_BSTR: {
        const UINT bytes = SysStringByteLen(a.bstrVal);
        // The length is tested first, and an empty or null string skips memcmp, which must not be
        // given a null pointer.
        return bytes == SysStringByteLen(b.bstrVal) &&
               (bytes == 0 || std::memcmp(a.bstrVal, b.bstrVal, bytes) == 0);
    }
    default:
        return false;
    }
}
} // namespace

bool OpcValuesEqual(const VARIANT& a, const VARIANT& b, double deadband)
{
    if (a.vt != b.vt)
        return false;
    if (deadband <= 0.0)
        return ExactlyEqual(a, b, true);
    // The limit itself still counts as equal: with a dead band of 10, going from 50 to 60 is no
    // change, going to 61 is one.
    if (IsNumeric(a.vt))
        return std::fabs(NumberOf(a) - NumberOf(b)) <= deadband;
    switch (a.vt)
    {
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_UNKNOWN:
        return ExactlyEqual(a, b, false);
    default:
        return false;
    }
}

COPCGroupItem::COPCGroupItem(COPCServerGroup* group, CHandlerBase* handler)
    : m_pHandler(handler), m_pGroup(group)
{
    VariantInit(&m_value);
}

COPCGroupItem::~COPCGroupItem()
{
    // An item that never reached a group's map (or whose removal went another way) still
    // gives its handler item back.
    ReleaseHandlerItem();
    VariantClear(&m_value);
}

HRESULT COPCGroupItem::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (iid != IID_IUnknown)
        return E_NOINTERFACE;
    AddRef();
    *object = static_cast<IUnknown*>(this);
    return S_OK;
}

ULONG COPCGroupItem::AddRef()
{
    return ++m_refs;
}

ULONG COPCGroupItem::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// The canonical type must be set before this call, since the zero is converted to it; with
// VT_EMPTY, or when the conversion fails, the cached value stays empty.
void COPCGroupItem::InitializeValue()
{
    VARIANT zero;
    VariantInit(&zero);
    zero.vt = VT_I4;
    zero.lVal = 0;
    FILETIME now{};
    CoFileTimeNow(&now);
    std::lock_guard lock(m_lock);
    VariantClear(&m_value);
    if (m_canonicalType != VT_EMPTY && FAILED(VariantChangeType(&m_value, &zero, 0, m_canonicalType)))
        VariantClear(&m_value);
    m_quality = OPC_QUALITY_COMM_FAILURE;
    m_time = now;
    m_lastWriteResult = S_OK;
    // -1 marks the item as never read; Sample uses it to notice the first real value.
    m_counterSeen = -1;
    m_markData = true;
    m_markDataTime = true;
}

HRESULT COPCGroupItem::SetRequestedType(VARTYPE type)
{
    if (type == m_requestedType)
        return S_OK;
    if (type != VT_EMPTY)
    {
        VARIANT trial;
        VariantInit(&trial);
        HRESULT hr;
        {
            // The lock is needed because the main thread may replace the cached value while it is
            // being converted.
            std::lock_guard lock(m_lock);
            hr = VariantChangeType(&trial, &m_value, 0, type);
        }
        VariantClear(&trial);
        if (FAILED(hr))
            return hr;
    }
    m_requestedType = type;
    return S_OK;
}

// `value` must be an initialized variant, because the copy or conversion clears its old content.
// Time and quality are filled even when the item is not readable.
HRESULT COPCGroupItem::ReadValue(OPCDATASOURCE source, BOOL groupActive, VARIANT* value, WORD* quality,
                                 FILETIME* time)
{
    std::lock_guard lock(m_lock);
    WORD q = m_quality;
    // An inactive item or group affects only cache reads; a device read reports the stored
    // quality.
    if (source == OPC_DS_CACHE && (!m_active || !groupActive))
        q = OPC_QUALITY_OUT_OF_SERVICE;
    *time = m_time;
    *quality = q;
    if (!IsReadable())
        return OPC_E_BADRIGHTS;
    const HRESULT hr = m_requestedType == VT_EMPTY ? VariantCopy(value, &m_value)
                                                   : VariantChangeType(value, &m_value, 0, m_requestedType);
    if (FAILED(hr))
    {
        // A value that does not convert is returned empty with bad quality, while the cache stays
        // as it is.
        VariantClear(value);
        *quality = OPC_QUALITY_BAD;
    }
    return hr;
}

void COPCGroupItem::ComputeDeadband(float percentDeadband)
{
    double low = 0.0;
    double high = 0.0;
    if (m_pHandlerItem)
        m_pHandler->GetItemRange(m_pHandlerItem, &low, &high);
    // 5 percent over a range from -50 to 150 gives 5 * 0.01 * 200 = 10. Without a handler item the
    // range is 0, so the dead band is 0 and values are compared exactly.
    m_deadband = static_cast<double>(percentDeadband) * 0.01 * std::fabs(high - low);
}

bool COPCGroupItem::Sample(float percentDeadband)
{
    if (!m_active || !m_pHandlerItem || !m_pHandler->HasItemChanged(m_pHandlerItem, m_counterSeen))
        return false;
    VARTYPE type = VT_EMPTY;
    VARIANT value;
    VariantInit(&value);
    FILETIME time{};
    WORD quality = 0;
    LONG counter = -1;
    m_pHandler->ReadItem(m_pHandlerItem, &type, &value, &time, &quality, &counter);
    WORD before;
    {
        std::lock_guard lock(m_lock);
        m_time = time;
        // The old quality is kept for the comparison below, because the member is overwritten at
        // once.
        before = m_quality;
        m_quality = quality;
        if (type != m_canonicalType)
        {
            m_canonicalType = type;
            // The cached value is converted to the new type so that the comparison works on like
            // types; a differing type alone would count as a change.
            if (FAILED(VariantChangeType(&m_value, &m_value, 0, type)))
                VariantClear(&m_value);
        }
    }
    // The range is known for certain once the handler item has a real value (it is bound).
    if (counter >= 0 && m_counterSeen < 0)
        ComputeDeadband(percentDeadband);
    bool changed;
    {
        std::lock_guard lock(m_lock);
        // The cache is replaced only on a change, so slow drift adds up: with a dead band of 10
        // and 50 cached, 57 is ignored and 50 stays, then 61 differs by 11 and is taken.
        changed = before != quality || !OpcValuesEqual(value, m_value, m_deadband);
        if (changed)
            VariantCopy(&m_value, &value);
    }
    if (changed && m_active)
        m_markData = m_markDataTime = true;
    // Stored last, since the dead-band step above needs the previous counter to recognize the
    // first real value.
    m_counterSeen = counter;
    VariantClear(&value);
    return changed;
}

void COPCGroupItem::SetActive(BOOL active)
{
    m_active = active ? TRUE : FALSE;
    // Also drops marks still pending when the item is deactivated.
    m_markData = m_markDataTime = m_active != FALSE;
}

void COPCGroupItem::TakeWriteResult(HRESULT result, const VARIANT* written)
{
    std::lock_guard lock(m_lock);
    m_lastWriteResult = result;
    // A failed write leaves the cached value alone. After a success, a sample with the same value
    // and quality finds no change.
    if (SUCCEEDED(result) && written && written->vt != VT_EMPTY)
        VariantCopy(&m_value, written);
}

HRESULT COPCGroupItem::GetLastWriteResult()
{
    std::lock_guard lock(m_lock);
    return m_lastWriteResult;
}

void COPCGroupItem::ReleaseHandlerItem()
{
    if (CObject* item = m_pHandlerItem)
    {
        // Cleared before the release, so a second call, such as the destructor's, does nothing.
        m_pHandlerItem = nullptr;
        m_pHandler->ReleaseItem(item);
    }
}
