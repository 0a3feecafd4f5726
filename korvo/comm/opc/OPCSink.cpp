// The OPC client's receiver of 1.0a data streams.
#include "korvo/comm/opc/OPCSink.h"

#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcItem.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/com/Bstr.h"
#include "platform/com/GlobalStream.h"

#include <cstring>

namespace
{
// The two streams differ in layout: data has a 20-byte group header followed by 20-byte item
// headers, write completions have 16 and 8. Item i therefore starts at group header + i times item
// header, so item 2 lies at 20 + 40 = 60 in a data stream and at 16 + 16 = 32 in a completion.
constexpr char kDataPrefix[] = "SinkDataTime: ";
constexpr char kWritePrefix[] = "SinkWrite: ";
constexpr ULONG kDataGroupHeader = 20;
constexpr ULONG kWriteGroupHeader = 16;
constexpr ULONG kDataItemHeader = 20;
constexpr ULONG kWriteItemHeader = 8;
constexpr ULONG kVariantSize = 16;

DWORD Dword(const BYTE* bytes)
{
    // Built byte by byte, low byte first, so the source needs no alignment: 01 02 00 00 gives 513.
    // The casts come before the shifts to keep a high top byte out of a sign bit.
    return static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
           static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24;
}

// Reads exactly `count` bytes at `position`.
bool ReadAt(IStream* stream, ULONGLONG position, void* buffer, ULONG count)
{
    // The seek counts from the start of the stream, so earlier reads do not matter. On success the
    // stream stands just behind the bytes read, which ReadStreamVariant relies on for string
    // characters.
    LARGE_INTEGER move{};
    move.QuadPart = static_cast<LONGLONG>(position);
    if (FAILED(stream->Seek(move, STREAM_SEEK_SET, nullptr)))
        return false;
    ULONG read = 0;
    // A short read can still report success, hence the comparison of the count.
    return SUCCEEDED(stream->Read(buffer, count, &read)) && read == count;
}

// Accepts the types whose whole value sits inside the 16 bytes. Pointer types must stay out,
// because their bytes would be an address that means nothing here.
bool IsPlainType(VARTYPE vt)
{
    switch (vt)
    {
    case VT_EMPTY:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        return true;
    default:
        return false;
    }
}
} // namespace

COPCSink::COPCSink(COpcClient* client, BYTE kind)
    : COpcReceiver(client, kind == kData ? kDataPrefix : kWritePrefix), m_kind(kind)
{}

HRESULT COPCSink::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAdviseSink)
    {
        *object = static_cast<IAdviseSink*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG COPCSink::AddRef()
{
    return static_cast<ULONG>(++m_refs);
}

ULONG COPCSink::Release()
{
    // The result is kept in a local because m_refs is gone after the delete; the atomic decrement
    // lets one caller see zero.
    const LONG count = --m_refs;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT COPCSink::ReadStreamVariant(IStream* stream, ULONGLONG position, ULONGLONG limit, VARIANT* value)
{
    VariantInit(value);
    // The sum is 64 bits wide, so a 32-bit offset from the stream cannot wrap it. Position 100
    // needs a limit of at least 116.
    if (position + kVariantSize > limit)
        return E_FAIL;
    BYTE bytes[kVariantSize];
    if (!ReadAt(stream, position, bytes, kVariantSize))
        return E_FAIL;
    const VARTYPE vt = static_cast<VARTYPE>(bytes[0] | bytes[1] << 8);
    if (vt & VT_ARRAY)
        return E_NOTIMPL;
    if (IsPlainType(vt))
    {
        std::memcpy(value, bytes, kVariantSize);
        return S_OK;
    }
    if (vt != VT_BSTR)
        return E_FAIL;
    // A string follows its VARIANT: its byte count without the terminator, its characters and
    // a zero character, all within the block.
    BYTE length[4];
    // The pointer field inside the VARIANT is ignored; the string is found by its place, directly
    // behind the 16 bytes.
    if (position + kVariantSize + 4 > limit || !ReadAt(stream, position + kVariantSize, length, 4))
        return E_FAIL;
    const DWORD byteCount = Dword(length);
    // Characters take two bytes, so an odd count is refused. At position 100 a count of 6 needs
    // 100 + 16 + 4 + 6 + 2 = 128 bytes of block.
    if (byteCount % 2 != 0 || position + kVariantSize + 4 + static_cast<ULONGLONG>(byteCount) + 2 > limit)
        return E_FAIL;
    value->vt = VT_BSTR;
    if (byteCount == 0)
    {
        // A null BSTR is a valid empty string in COM, so nothing is allocated.
        value->bstrVal = nullptr;
        return S_OK;
    }
    // The allocation includes room for a terminator, so the read of byteCount + 2 below fits. No
    // seek is needed: the stream already stands behind the length.
    BSTR text = SysAllocStringLen(nullptr, byteCount / 2);
    if (!text)
        return E_OUTOFMEMORY;
    ULONG read = 0;
    if (FAILED(stream->Read(text, byteCount + 2, &read)) || read != byteCount + 2)
    {
        SysFreeString(text);
        // The type goes back to empty so that the caller's VariantClear does not free the string
        // again.
        value->vt = VT_EMPTY;
        return E_FAIL;
    }
    // The terminator is set here whatever the stream carried in its place.
    text[byteCount / 2] = 0;
    value->bstrVal = text;
    return S_OK;
}

BOOL COPCSink::ReadItemValue(IStream* headers, IStream* values, ULONGLONG size, DWORD index,
                             OPCITEMHEADER1& header, VARIANT* value)
{
    VariantInit(value);
    // Widened before the multiplication, so a large index ends up beyond the block and does not
    // wrap back into it.
    const ULONGLONG at = kDataGroupHeader + static_cast<ULONGLONG>(kDataItemHeader) * index;
    BYTE bytes[kDataItemHeader];
    if (at + kDataItemHeader > size || !ReadAt(headers, at, bytes, kDataItemHeader))
        return FALSE;
    header.hClient = Dword(bytes);
    header.dwValueOffset = Dword(bytes + 4);
    header.wQuality = static_cast<WORD>(bytes[8] | bytes[9] << 8);
    header.wReserved = 0;
    header.ftTimeStampItem.dwLowDateTime = Dword(bytes + 12);
    header.ftTimeStampItem.dwHighDateTime = Dword(bytes + 16);
    // The value offset counts from the start of the block, not from the item. The header is
    // already filled when this fails, so FALSE does not mean that it is blank.
    return SUCCEEDED(ReadStreamVariant(values, header.dwValueOffset, size, value));
}

void COPCSink::OnDataChange(FORMATETC* format, STGMEDIUM* medium)
{
    if (!Enter())
        return;
    CString trace;
    // The checks run in a lambda so that each early return still reaches the trace output and the
    // Leave that pairs with Enter.
    [&] {
        if (!format || !medium)
        {
            Error("- Wrong Parameters");
            return;
        }
        const UINT data = RegisterClipboardFormat(OPC_STREAM_FORMAT_DATA);
        const UINT dataTime = RegisterClipboardFormat(OPC_STREAM_FORMAT_DATATIME);
        const UINT writeComplete = RegisterClipboardFormat(OPC_STREAM_FORMAT_WRITECOMPLETE);
        const UINT cf = format->cfFormat;
        if (cf != data && cf != dataTime && cf != writeComplete)
        {
            Error("- Wrong ClipBoard Format");
            return;
        }
        if (format->tymed != TYMED_HGLOBAL || medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
        {
            Error("- Non Global Mem");
            return;
        }
        // The format without time stamps passes the earlier test but matches neither kind, so it
        // is refused here as a mismatch.
        if (cf != (m_kind == kData ? dataTime : writeComplete))
        {
            Error("- ClipBoard Format Mismatch");
            return;
        }
        IStream* headers = nullptr;
        IStream* values = nullptr;
        // FALSE leaves the memory with the medium's owner: releasing the streams does not free it.
        if (FAILED(CreateStreamOnHGlobal(medium->hGlobal, FALSE, &headers)) || !headers)
        {
            Error("- Can't create stream");
            return;
        }
        // The clone shares the memory but has its own position, so headers and values are read
        // independently.
        if (FAILED(headers->Clone(&values)) || !values)
        {
            headers->Release();
            Error("- Can't clone stream");
            return;
        }
        // This is the size of the allocated block, which can be larger than the sender's data; it
        // bounds reads but does not show where the data ends.
        const ULONGLONG size = GlobalSize(medium->hGlobal);
        if (m_kind == kData)
            ReadData(headers, values, size, trace);
        else
            ReadWriteCompletion(headers, size, trace);
        values->Release();
        headers->Release();
    }();
    if (!trace.IsEmpty())
        WriteTrace(trace);
    Leave();
}

void COPCSink::ReadData(IStream* headers, IStream* values, ULONGLONG size, CString& trace)
{
    BYTE header[kDataGroupHeader];
    if (size < kDataGroupHeader || !ReadAt(headers, 0, header, kDataGroupHeader))
    {
        Error("- Can't read stream");
        return;
    }
    // Noted before the group is looked up, so a stream for an unknown group counts as arrived data
    // too.
    m_client->NoteDataArrived();
    const DWORD count = Dword(header + 4);
    const DWORD groupHandle = Dword(header + 8);
    COpcGroup* group = GroupByHandle(groupHandle);
    if (!group)
        return;
    const bool tracing = IsTracing();
    CString lines;
    group->Lock();
    // Set before the items are read, so it stands even when the count is zero or an item fails.
    group->m_flags |= COpcGroup::kNewData;
    for (DWORD i = 0; i < count; ++i)
    {
        OPCITEMHEADER1 item{};
        VARIANT value;
        if (!ReadItemValue(headers, values, size, i, item, &value))
        {
            VariantClear(&value);
            Error("- Can't read Item");
            // No later header fits when this one does not.
            if (kDataGroupHeader + static_cast<ULONGLONG>(kDataItemHeader) * (i + 1) > size)
                break;
            // The header itself fits, so only this item is lost. With size 60, items 0 and 1 can
            // fail separately, while item 2 would end at 80 and stops the loop whatever the count
            // claims.
            continue;
        }
        COpcItem* target = group->ItemByHandle(item.hClient);
        if (!target)
            ErrorHandle("- Wrong Item ID = ", item.hClient);
        else
        {
            BOOL skipped = FALSE;
            // The value still belongs to this loop, which clears it after storing and tracing. In
            // the trace a FALSE result takes precedence over the skipped flag.
            const BOOL stored = target->StoreData(item.wQuality, item.ftTimeStampItem, value, skipped);
            if (tracing)
                TraceData(trace, *target, item.wQuality, value,
                          !stored   ? ": Filtered"
                          : skipped ? ": Skipped"
                                    : "");
        }
        VariantClear(&value);
    }
    group->Unlock();
}

void COPCSink::ReadWriteCompletion(IStream* headers, ULONGLONG size, CString& trace)
{
    BYTE header[kWriteGroupHeader];
    if (size < kWriteGroupHeader || !ReadAt(headers, 0, header, kWriteGroupHeader))
    {
        Error("- Can't read stream");
        return;
    }
    const DWORD count = Dword(header);
    const DWORD groupHandle = Dword(header + 4);
    const DWORD transaction = Dword(header + 8);
    COpcGroup* group = GroupByHandle(groupHandle);
    // Tested before the group, so a zero transaction is reported even when the group is unknown
    // too.
    if (transaction == 0)
        Error("- Wrong Transaction ID", kWritePrefix);
    if (!group || transaction == 0)
        return;
    const bool tracing = IsTracing();
    group->Lock();
    for (DWORD i = 0; i < count; ++i)
    {
        const ULONGLONG at = kWriteGroupHeader + static_cast<ULONGLONG>(kWriteItemHeader) * i;
        BYTE bytes[kWriteItemHeader];
        if (at + kWriteItemHeader > size || !ReadAt(headers, at, bytes, kWriteItemHeader))
        {
            Error("- Can't read Item");
            // Unlike in ReadData there is no separate value that could fail, and later headers lie
            // further on, so the loop ends.
            break;
        }
        const DWORD handle = Dword(bytes);
        COpcItem* target = group->ItemByHandle(handle);
        if (!target)
        {
            ErrorHandle("- Wrong Item ID = ", handle);
            continue;
        }
        // The second DWORD is the item's result; the cast restores the sign that marks a failure.
        target->CompleteWrite(static_cast<HRESULT>(Dword(bytes + 4)));
        if (tracing)
            TraceItem(trace, *target);
    }
    group->Unlock();
}
