// Proxies and stubs of the OPC Data Access interfaces that travel between processes: the
// server, its address-space browser, groups (state, items, synchronous and asynchronous I/O of
// both versions), the item enumerator and the version 2.0 data callback. Arrays go with the
// counts of their calls; [out] blocks come from the receiver's task allocator.
#include "platform/com/InterfaceMarshaller.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcDa.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace korvo::com
{
namespace
{
// ---- Records ----

void WriteItemDef(WireWriter& out, const OPCITEMDEF& item)
{
    // The order of these writes is the wire format: nothing on the wire names a field, so
    // ReadItemDef has to take the same fields in the same order. The blob call is given its
    // length, which is why dwBlobSize has no write of its own.
    out.WideString(item.szAccessPath);
    out.WideString(item.szItemID);
    out.I32(item.bActive);
    out.U32(item.hClient);
    out.Blob(item.pBlob, item.dwBlobSize);
    out.U16(item.vtRequestedDataType);
    out.U16(item.wReserved);
}

// Frees what the record owns and then sets it to zero, so a second call finds null pointers and
// does nothing. That matters because a failed ReadItemDef frees the record itself and the
// InRecords holding it frees it again.
void FreeItemDef(OPCITEMDEF& item)
{
    CoTaskMemFree(item.szAccessPath);
    CoTaskMemFree(item.szItemID);
    CoTaskMemFree(item.pBlob);
    item = OPCITEMDEF{};
}

void ReadItemDef(WireReader& in, OPCITEMDEF& item)
{
    // Must come before the first read: if a read throws, the handler frees all three pointers, and
    // those not yet reached have to be null.
    item = OPCITEMDEF{};
    try
    {
        item.szAccessPath = in.TaskWideString();
        item.szItemID = in.TaskWideString();
        item.bActive = in.I32();
        item.hClient = in.U32();
        // TaskBlob fills in dwBlobSize along with the pointer; the field is still zero from the
        // reset when the call is made.
        item.pBlob = in.TaskBlob(item.dwBlobSize);
        item.vtRequestedDataType = in.U16();
        item.wReserved = in.U16();
    }
    catch (...)
    {
        // Gives back the strings already read when a later field fails, then lets the error go on,
        // so the caller sees either a whole record or an empty one.
        FreeItemDef(item);
        throw;
    }
}
// Smallest size of one record on the wire, in the order of the writes: two strings, two 32-bit
// numbers and the blob count 4 each, the two 16-bit numbers 2 each, 24 in all. A count of 10
// therefore needs at least 240 bytes. It has to change together with WriteItemDef.
constexpr std::size_t kItemDefMinBytes = 4 + 4 + 4 + 4 + 4 + 2 + 2;

void WriteItemResult(WireWriter& out, const OPCITEMRESULT& result)
{
    out.U32(result.hServer);
    out.U16(result.vtCanonicalDataType);
    out.U16(result.wReserved);
    out.U32(result.dwAccessRights);
    out.Blob(result.pBlob, result.dwBlobSize);
}

// Clears pointer and size after freeing, so the record can be passed here again without harm. The
// other fields own nothing and keep their values.
void FreeItemResult(OPCITEMRESULT& result)
{
    CoTaskMemFree(result.pBlob);
    result.pBlob = nullptr;
    result.dwBlobSize = 0;
}

void ReadItemResult(WireReader& in, OPCITEMRESULT& result)
{
    result = OPCITEMRESULT{};
    result.hServer = in.U32();
    result.vtCanonicalDataType = in.U16();
    result.wReserved = in.U16();
    result.dwAccessRights = in.U32();
    // The blob is read last on purpose: it is the only thing the record owns, so an error in an
    // earlier field leaves nothing to free and no handler is needed, unlike in ReadItemDef.
    result.pBlob = in.TaskBlob(result.dwBlobSize);
}
// 4 for the handle, 2 + 2 for the type and the reserved word, 4 for the rights and 4 for a blob
// without content: 16.
constexpr std::size_t kItemResultMinBytes = 16;

HRESULT WriteItemState(WireWriter& out, const OPCITEMSTATE& state)
{
    out.U32(state.hClient);
    out.Raw(&state.ftTimeStamp, sizeof state.ftTimeStamp);
    out.U16(state.wQuality);
    out.U16(state.wReserved);
    // The variant is the one part that can refuse to be sent, depending on what it holds. Its
    // result goes to the caller, which must then throw away the bytes already written for this
    // record.
    return out.Variant(state.vDataValue);
}

void ReadItemState(WireReader& in, OPCITEMSTATE& state)
{
    // Leaves the variant empty before anything is read, so the owner of the array can run
    // VariantClear on the record even if a read below throws.
    state = OPCITEMSTATE{};
    state.hClient = in.U32();
    in.Raw(&state.ftTimeStamp, sizeof state.ftTimeStamp);
    state.wQuality = in.U16();
    state.wReserved = in.U16();
    in.Variant(state.vDataValue);
}
// 4 for the handle, 8 for the time, 2 + 2 for the quality and the reserved word and 2 for the
// smallest variant: 18.
constexpr std::size_t kItemStateMinBytes = 18;

HRESULT WriteItemAttributes(WireWriter& out, const OPCITEMATTRIBUTES& item)
{
    out.WideString(item.szAccessPath);
    out.WideString(item.szItemID);
    out.I32(item.bActive);
    out.U32(item.hClient);
    out.U32(item.hServer);
    out.U32(item.dwAccessRights);
    out.Blob(item.pBlob, item.dwBlobSize);
    out.U16(item.vtRequestedDataType);
    out.U16(item.vtCanonicalDataType);
    out.U32(item.dwEUType);
    // As in WriteItemState, the variant is written last and decides the result; a failure means
    // the record is incomplete on the wire.
    return out.Variant(item.vEUInfo);
}

// Releases the two strings, the blob and whatever the variant holds, then zeroes the record so
// that a repeated call has nothing left to free. The array the record sits in is the caller's to
// free.
void FreeItemAttributes(OPCITEMATTRIBUTES& item)
{
    CoTaskMemFree(item.szAccessPath);
    CoTaskMemFree(item.szItemID);
    CoTaskMemFree(item.pBlob);
    VariantClear(&item.vEUInfo);
    item = OPCITEMATTRIBUTES{};
}

void ReadItemAttributes(WireReader& in, OPCITEMATTRIBUTES& item)
{
    // Null pointers and an empty variant are what FreeItemAttributes needs if a read fails halfway
    // through the record.
    item = OPCITEMATTRIBUTES{};
    try
    {
        item.szAccessPath = in.TaskWideString();
        item.szItemID = in.TaskWideString();
        item.bActive = in.I32();
        item.hClient = in.U32();
        item.hServer = in.U32();
        item.dwAccessRights = in.U32();
        item.pBlob = in.TaskBlob(item.dwBlobSize);
        item.vtRequestedDataType = in.U16();
        item.vtCanonicalDataType = in.U16();
        item.dwEUType = static_cast<OPCEUTYPE>(in.U32());
        in.Variant(item.vEUInfo);
    }
    catch (...)
    {
        FreeItemAttributes(item);
        throw;
    }
}
// Follows the writes of WriteItemAttributes: seven parts of 4 bytes, two types of 2, the unit type
// with 4 and at least 2 for the variant, 38 in all. A value larger than the real minimum would
// make Next turn down good answers.
constexpr std::size_t kItemAttributesMinBytes = 4 + 4 + 4 + 4 + 4 + 4 + 4 + 2 + 2 + 4 + 2;

void WriteStatus(WireWriter& out, const OPCSERVERSTATUS& status)
{
    // FILETIME goes as its 8 raw bytes, the other fields one by one, so the wire form does not
    // depend on how the compiler lays out the record.
    out.Raw(&status.ftStartTime, sizeof(FILETIME));
    out.Raw(&status.ftCurrentTime, sizeof(FILETIME));
    out.Raw(&status.ftLastUpdateTime, sizeof(FILETIME));
    out.U32(status.dwServerState);
    out.U32(status.dwGroupCount);
    out.U32(status.dwBandWidth);
    out.U16(status.wMajorVersion);
    out.U16(status.wMinorVersion);
    out.U16(status.wBuildNumber);
    out.U16(status.wReserved);
    out.WideString(status.szVendorInfo);
}

// A task block with the record, its vendor text in another block.
OPCSERVERSTATUS* ReadStatus(WireReader& in)
{
    // Holds the memory until the record is complete: an exception from a read below gives the
    // block back, and only Release at the end hands it to the caller.
    TaskBlock<OPCSERVERSTATUS> block(1);
    if (!block.Get())
        throw std::bad_alloc();
    OPCSERVERSTATUS& status = block[0];
    in.Raw(&status.ftStartTime, sizeof(FILETIME));
    in.Raw(&status.ftCurrentTime, sizeof(FILETIME));
    in.Raw(&status.ftLastUpdateTime, sizeof(FILETIME));
    status.dwServerState = static_cast<OPCSERVERSTATE>(in.U32());
    status.dwGroupCount = in.U32();
    status.dwBandWidth = in.U32();
    status.wMajorVersion = in.U16();
    status.wMinorVersion = in.U16();
    status.wBuildNumber = in.U16();
    status.wReserved = in.U16();
    // Read last because the block frees only itself; a text read earlier would be lost if a later
    // field threw.
    status.szVendorInfo = in.TaskWideString();
    return block.Release();
}

// ---- Arrays of the calls ----

// [in] records of a request, freed with the stub.
template <typename T> struct InRecords
{
    // Sized first and filled afterwards. New elements are zeroed by resize, so records that were
    // never reached can be passed to free as well.
    std::vector<T> items;
    bool present = false;
    // Releases what one record owns. Null means that the records own nothing, and the destructor
    // then leaves them alone.
    void (*free)(T&) = nullptr;
    // Gives the object the null the client passed, instead of an empty array, so it can react as
    // it would to a direct call.
    T* Get() { return present ? items.data() : nullptr; }
    // Runs also when reading the request throws, so a request that breaks off in its fifth record
    // still frees the first four. Keep the holder in one place: a copy would free the same strings
    // twice.
    ~InRecords()
    {
        if (free)
        {
            for (T& item : items)
                free(item);
        }
    }
};

void ReadItemDefs(WireReader& in, std::uint32_t count, InRecords<OPCITEMDEF>& defs)
{
    // Set before the first read, so that the destructor knows how to free the records whichever of
    // the reads below throws.
    defs.free = &FreeItemDef;
    defs.present = in.Present();
    if (!defs.present)
        return;
    // Comes before resize because the count was sent by the other process: it is checked against
    // the bytes at hand, at 24 per record, before memory is taken for it.
    CheckedCount(in, count, kItemDefMinBytes);
    defs.items.resize(count);
    for (auto& item : defs.items)
        ReadItemDef(in, item);
}

// [in] plain arrays of a request.
template <typename T> struct InArray
{
    std::vector<T> items;
    bool present = false;
    // Valid as long as the holder lives and its vector is not resized. With a count of zero the
    // pointer may be null although the array was present.
    T* Get() { return present ? items.data() : nullptr; }
    void Read(WireReader& in, std::uint32_t count)
    {
        // The wire form is a presence flag and then the bare elements. The length is not repeated,
        // so count must be the same number the proxy gave to WriteArray.
        present = in.Present();
        if (!present)
            return;
        CheckedCount(in, count, sizeof(T));
        items.resize(count);
        // Copies the elements as one run of bytes, which fits only types without pointers, such as
        // handles, WORDs, FILETIMEs and HRESULTs. Records with strings go through InRecords and
        // variants through InVariants. The product is formed in size_t, so it is not cut to 32
        // bits where size_t is wider.
        in.Raw(items.data(), static_cast<std::size_t>(count) * sizeof(T));
    }
};

struct InVariants
{
    std::vector<VARIANT> items;
    bool present = false;
    VARIANT* Get() { return present ? items.data() : nullptr; }
    void Read(WireReader& in, std::uint32_t count)
    {
        present = in.Present();
        if (!present)
            return;
        // 2 bytes is the least a variant takes on the wire, the same figure that the minimum sizes
        // of the item records use for it.
        CheckedCount(in, count, 2);
        items.resize(count);
        // The whole array is made empty before the first variant is read. If the third of five
        // reads throws, the destructor still clears all five, and the last ones must hold
        // something VariantClear accepts.
        for (auto& v : items)
            VariantInit(&v);
        for (auto& v : items)
            in.Variant(v);
    }
    // The object called gets the variants as [in] data and does not own them; they are cleared
    // here when the case of the stub ends.
    ~InVariants()
    {
        for (auto& v : items)
            VariantClear(&v);
    }
};

struct InString
{
    // Serves both directions: it holds a string read from the request, or its address is passed as
    // an [out] pointer and it takes over what the object allocated. In both cases the text is task
    // memory and is freed at the end of the block, after the answer has been written.
    LPWSTR text = nullptr;
    ~InString() { CoTaskMemFree(text); }
};

// [out] HRESULT arrays: written after the call, read into the caller's pointer.
void WriteErrors(WireWriter& out, HRESULT* errors, std::uint32_t count)
{
    // Takes over the array: it is freed here once its elements are on the wire, so a caller must
    // not free it again. A null array is passed on as absent, and CoTaskMemFree accepts null.
    WriteArray(out, errors, count);
    CoTaskMemFree(errors);
}

void ReadErrors(WireReader& in, std::uint32_t count, HRESULT** errors)
{
    // The array is read even if the caller passed no pointer, because the bytes have to be taken
    // from the answer in any case; it is then freed at once. The pointer is set only after the
    // read succeeded.
    HRESULT* got = ReadTaskArray<HRESULT>(in, count);
    if (errors)
        *errors = got;
    else
        CoTaskMemFree(got);
}

// Results with their blobs.
void WriteItemResults(WireWriter& out, OPCITEMRESULT* results, std::uint32_t count)
{
    // Present writes the flag and tells whether records follow. The object must have given exactly
    // count of them, since both loops and the reader go by the count of the call.
    if (out.Present(results))
    {
        for (std::uint32_t i = 0; i < count; ++i)
            WriteItemResult(out, results[i]);
        // The blobs are freed in a second pass, after the last record has been written, and the
        // array after them.
        for (std::uint32_t i = 0; i < count; ++i)
            FreeItemResult(results[i]);
    }
    CoTaskMemFree(results);
}

OPCITEMRESULT* ReadItemResults(WireReader& in, std::uint32_t count)
{
    // No records were sent, either because the caller did not ask for them or because the object
    // gave none; the caller gets null.
    if (!in.Present())
        return nullptr;
    // Keeps a broken count from taking a huge block. The bound is coarse: with 40 bytes left it is
    // 40 / 16 + 1 = 3, so a count of 3 passes and 4 does not, and the reads that follow settle the
    // rest.
    if (count > in.Left() / kItemResultMinBytes + 1)
        throw WireError();
    // A count of zero still takes room for one record, so a present but empty answer is not turned
    // into a request for an empty block.
    TaskBlock<OPCITEMRESULT> block(count ? count : 1);
    if (!block.Get())
        throw std::bad_alloc();
    // The true count, not the one used for the size, so that with no records the clearing hook
    // does not touch the spare one.
    block.count = count;
    // Covers the loop below: if a record fails to read, the blobs of the earlier ones are freed
    // together with the block.
    block.clear = [](OPCITEMRESULT& r) { FreeItemResult(r); };
    for (std::uint32_t i = 0; i < count; ++i)
        ReadItemResult(in, block[i]);
    // Nothing can fail any more, so the hook is taken off before the records and their blobs pass
    // to the caller.
    block.clear = nullptr;
    return block.Release();
}

// Counterpart of ReadItemResults for results nobody wants: the blobs first, then the array that
// holds the pointers to them. Null is allowed, as ReadItemResults returns it for an absent array.
void FreeTaskItemResults(OPCITEMRESULT* results, std::uint32_t count)
{
    if (!results)
        return;
    for (std::uint32_t i = 0; i < count; ++i)
        FreeItemResult(results[i]);
    CoTaskMemFree(results);
}

// Writes the answer, or when what the object gave cannot be sent, that error with the empty
// form of the answer.
template <typename WriteRest, typename WriteEmpty>
void Answer(WireWriter& out, HRESULT hr, WriteRest&& rest, WriteEmpty&& empty)
{
    // The result code leads the answer and the rest follows whether the call succeeded or not, so
    // the proxy can read one fixed form. The code goes out before it is known whether the rest can
    // be sent, which is why it may have to be taken back below.
    out.I32(hr);
    const HRESULT sent = rest();
    if (FAILED(sent))
    {
        // Drops the code and the half-written data. If the third of five variants cannot be sent,
        // the client gets that error and absent arrays, not S_OK with two values. empty must write
        // the same sequence of parts as rest, or the proxy would read past them.
        out.Reset();
        out.I32(sent);
        empty();
    }
}

// Which [out] pointers the caller gave: one byte of flags after the [in] arguments.
std::uint8_t Wanted(std::initializer_list<const void*> outs)
{
    // Pointer number i sets bit i, so the order of the list is part of the wire format. With the
    // first and third of three pointers given the result is 1 | 4 = 5, and the stub tests the
    // masks 1, 2 and 4. One byte has room for eight pointers, which GetState of the group uses up.
    std::uint8_t flags = 0;
    int bit = 0;
    for (const void* p : outs)
    {
        if (p)
            flags |= static_cast<std::uint8_t>(1u << bit);
        // Counts null pointers too, so the bits of the later ones stay in place.
        ++bit;
    }
    return flags;
}

// ---- IOPCServer ----

class ServerProxy final : public IOPCServer, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    // QueryInterface, AddRef and Release are still pure in the interface class and have to be
    // supplied here; without them Make could not create the proxy.
    KORVO_PROXY_UNKNOWN

    HRESULT AddGroup(LPCWSTR name, BOOL active, DWORD requestedUpdateRate, OPCHANDLE clientGroup,
                     LONG* timeBias, FLOAT* percentDeadband, DWORD localeId, OPCHANDLE* serverGroup,
                     DWORD* revisedUpdateRate, REFIID iid, LPUNKNOWN* group) override
    {
        // The writes below must match the reads of case 0 in InvokeServer one for one, in order
        // and in width; the two functions are changed together.
        WireWriter out(References());
        out.WideString(name);
        out.I32(active);
        out.U32(requestedUpdateRate);
        out.U32(clientGroup);
        // An optional input goes as a flag and, only if the pointer was given, its value. The stub
        // can then pass null on to the object instead of a zero, which would be a setting.
        if (out.Present(timeBias))
            out.I32(*timeBias);
        if (out.Present(percentDeadband))
            out.F32(*percentDeadband);
        out.U32(localeId);
        out.Guid(iid);
        // Outputs need no values in the request, only the word whether the caller wants them: bit
        // 1 for serverGroup, 2 for revisedUpdateRate, 4 for group.
        out.U8(Wanted({serverGroup, revisedUpdateRate, group}));
        return Invoke(IID_IOPCServer, 0, out, [&](WireReader& in, HRESULT& hr) {
            // Both numbers are in the answer even if the caller asked for neither, so they are
            // read first and stored afterwards. The result code stands before them and is not read
            // here.
            const OPCHANDLE handle = in.U32();
            const DWORD revised = in.U32();
            if (serverGroup)
                *serverGroup = handle;
            if (revisedUpdateRate)
                *revisedUpdateRate = revised;
            // The interface comes last, as the stub wrote it. hr is passed by reference, so a
            // failure to build the proxy for the group can still change the result of the call.
            ReadInterfaceOut(in, iid, reinterpret_cast<void**>(group), hr);
        });
    }
    HRESULT GetErrorString(HRESULT error, LCID locale, LPWSTR* text) override
    {
        WireWriter out(References());
        out.I32(error);
        out.U32(locale);
        out.Present(text);
        return Invoke(IID_IOPCServer, 1, out, [&](WireReader& in, HRESULT&) {
            // Read without a condition, since the stub writes the string in any case; an unwanted
            // one has to be freed here because nobody else knows of it.
            LPWSTR got = in.TaskWideString();
            if (text)
                *text = got;
            else
                CoTaskMemFree(got);
        });
    }
    HRESULT GetGroupByName(LPCWSTR name, REFIID iid, LPUNKNOWN* group) override
    {
        WireWriter out(References());
        out.WideString(name);
        out.Guid(iid);
        out.Present(group);
        return Invoke(IID_IOPCServer, 2, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, iid, reinterpret_cast<void**>(group), hr);
        });
    }
    HRESULT GetStatus(OPCSERVERSTATUS** status) override
    {
        WireWriter out(References());
        out.Present(status);
        return Invoke(IID_IOPCServer, 3, out, [&](WireReader& in, HRESULT&) {
            OPCSERVERSTATUS* got = in.Present() ? ReadStatus(in) : nullptr;
            if (status)
            {
                *status = got;
            }
            else if (got)
            {
                // The caller passed no pointer, so the record is given back here, its vendor text
                // before the block that points to it.
                CoTaskMemFree(got->szVendorInfo);
                CoTaskMemFree(got);
            }
        });
    }
    HRESULT RemoveGroup(OPCHANDLE serverGroup, BOOL force) override
    {
        WireWriter out(References());
        out.U32(serverGroup);
        out.I32(force);
        // Without a reader the call has nothing to take from the answer but its result code, which
        // is all that case 4 writes.
        return Invoke(IID_IOPCServer, 4, out);
    }
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE scope, REFIID iid, LPUNKNOWN* enumerator) override
    {
        WireWriter out(References());
        out.U32(scope);
        out.Guid(iid);
        out.Present(enumerator);
        return Invoke(IID_IOPCServer, 5, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, iid, reinterpret_cast<void**>(enumerator), hr);
        });
    }
};

void InvokeServer(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    // The cast checks nothing: object must be the pointer the object gave for IID_IOPCServer. It
    // may be null, and the cases below then answer E_NOTIMPL in the usual form.
    auto* target = static_cast<IOPCServer*>(object);
    switch (method)
    {
    case 0: {
        InString name;
        name.text = in.TaskWideString();
        // The arguments are read into variables one at a time, as C++ leaves open the order in
        // which the arguments of a call are evaluated, while the wire order is fixed.
        const BOOL active = in.I32();
        const DWORD rate = in.U32();
        const OPCHANDLE clientGroup = in.U32();
        // The value and the flag are kept apart, so that a bias of 0 sent by the client reaches
        // the object as a pointer to 0 and an omitted one as null.
        LONG bias = 0;
        const bool hasBias = in.Present();
        if (hasBias)
            bias = in.I32();
        FLOAT deadband = 0;
        const bool hasDeadband = in.Present();
        if (hasDeadband)
            deadband = in.F32();
        const DWORD locale = in.U32();
        const IID iid = in.Guid();
        const std::uint8_t wanted = in.U8();
        // The outputs start at zero because they are written to the answer even when the object
        // was not called, failed or was not asked for them.
        OPCHANDLE serverGroup = 0;
        DWORD revised = 0;
        IUnknown* group = nullptr;
        const HRESULT hr =
            target ? target->AddGroup(name.text, active, rate, clientGroup, hasBias ? &bias : nullptr,
                                      hasDeadband ? &deadband : nullptr, locale,
                                      (wanted & 1) ? &serverGroup : nullptr,
                                      (wanted & 2) ? &revised : nullptr, iid, (wanted & 4) ? &group : nullptr)
                   : E_NOTIMPL;
        // Marks where the answer begins, so that it can be cut back to this point if the interface
        // cannot be sent.
        const std::size_t start = out.Bytes().size();
        out.I32(hr);
        out.U32(serverGroup);
        out.U32(revised);
        // On a failed call no interface is sent, whatever the object left in group; the reference
        // itself is still given back below.
        const HRESULT sent = out.Interface(SUCCEEDED(hr) ? group : nullptr, iid);
        if (FAILED(sent))
        {
            // Cuts the answer back and writes it anew with the error of the interface as its
            // result and a null interface at the end. The form stays the same, so the proxy needs
            // no special case.
            out.Bytes().resize(start);
            out.I32(sent);
            out.U32(serverGroup);
            out.U32(revised);
            out.Interface(nullptr, iid);
        }
        // The object handed out a reference of its own, which belongs to the stub. It is released
        // only after the interface has been written, and on the failure paths as well.
        if (group)
            group->Release();
        return;
    }
    case 1: {
        const HRESULT error = in.I32();
        const LCID locale = in.U32();
        const bool wanted = in.Present();
        // Here the holder receives the object's string and frees it after it has been copied into
        // the answer. If the client wanted none, it stays null.
        InString text;
        out.I32(target ? target->GetErrorString(error, locale, wanted ? &text.text : nullptr) : E_NOTIMPL);
        out.WideString(text.text);
        return;
    }
    case 2: {
        InString name;
        name.text = in.TaskWideString();
        const IID iid = in.Guid();
        const bool wanted = in.Present();
        IUnknown* group = nullptr;
        const HRESULT hr =
            target ? target->GetGroupByName(name.text, iid, wanted ? &group : nullptr) : E_NOTIMPL;
        // Does for a result and one interface what case 0 spells out by hand, where two numbers
        // stand between them.
        WriteResultAndInterface(out, hr, group, iid);
        return;
    }
    case 3: {
        const bool wanted = in.Present();
        OPCSERVERSTATUS* status = nullptr;
        out.I32(target ? target->GetStatus(wanted ? &status : nullptr) : E_NOTIMPL);
        // The flag lets the proxy decide whether to call ReadStatus. A record can be missing after
        // a failed call or when it was not asked for.
        if (out.Present(status))
        {
            WriteStatus(out, *status);
            // Record and text belong to the stub as the receiver of the [out] block, so they are
            // freed once they have been written.
            CoTaskMemFree(status->szVendorInfo);
            CoTaskMemFree(status);
        }
        return;
    }
    case 4: {
        const OPCHANDLE group = in.U32();
        const BOOL force = in.I32();
        out.I32(target ? target->RemoveGroup(group, force) : E_NOTIMPL);
        return;
    }
    case 5: {
        const auto scope = static_cast<OPCENUMSCOPE>(in.U32());
        const IID iid = in.Guid();
        const bool wanted = in.Present();
        IUnknown* enumerator = nullptr;
        const HRESULT hr =
            target ? target->CreateGroupEnumerator(scope, iid, wanted ? &enumerator : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, enumerator, iid);
        return;
    }
    // A method number outside the six of the interface cannot come from ServerProxy, so it is
    // treated as a broken message and not as a method the object lacks.
    default:
        throw WireError();
    }
}

// ---- IOPCBrowseServerAddressSpace ----

class BrowseProxy final : public IOPCBrowseServerAddressSpace, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT QueryOrganization(OPCNAMESPACETYPE* type) override
    {
        WireWriter out(References());
        out.Present(type);
        return Invoke(IID_IOPCBrowseServerAddressSpace, 0, out, [&](WireReader& in, HRESULT&) {
            const auto got = static_cast<OPCNAMESPACETYPE>(in.U32());
            if (type)
                *type = got;
        });
    }
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION direction, LPCWSTR name) override
    {
        WireWriter out(References());
        out.U32(direction);
        out.WideString(name);
        return Invoke(IID_IOPCBrowseServerAddressSpace, 1, out);
    }
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE filterType, LPCWSTR criteria, VARTYPE dataType, DWORD rights,
                             LPENUMSTRING* enumerator) override
    {
        WireWriter out(References());
        out.U32(filterType);
        out.WideString(criteria);
        out.U16(dataType);
        out.U32(rights);
        out.Present(enumerator);
        return Invoke(IID_IOPCBrowseServerAddressSpace, 2, out, [&](WireReader& in, HRESULT& hr) {
            // The identifier is fixed by the method's signature, so unlike in AddGroup it is not
            // part of the request; both sides name IID_IEnumString themselves.
            ReadInterfaceOut(in, IID_IEnumString, reinterpret_cast<void**>(enumerator), hr);
        });
    }
    HRESULT GetItemID(LPWSTR itemDataId, LPWSTR* itemId) override
    {
        WireWriter out(References());
        out.WideString(itemDataId);
        out.Present(itemId);
        return Invoke(IID_IOPCBrowseServerAddressSpace, 3, out, [&](WireReader& in, HRESULT&) {
            LPWSTR got = in.TaskWideString();
            if (itemId)
                *itemId = got;
            else
                CoTaskMemFree(got);
        });
    }
    HRESULT BrowseAccessPaths(LPCWSTR itemId, LPENUMSTRING* enumerator) override
    {
        WireWriter out(References());
        out.WideString(itemId);
        out.Present(enumerator);
        return Invoke(IID_IOPCBrowseServerAddressSpace, 4, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IEnumString, reinterpret_cast<void**>(enumerator), hr);
        });
    }
};

void InvokeBrowse(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCBrowseServerAddressSpace*>(object);
    switch (method)
    {
    case 0: {
        const bool wanted = in.Present();
        // Starts at 0, which is none of the enumerators; that value goes out if the object did not
        // set one, so a client has to look at the result code first.
        OPCNAMESPACETYPE type{};
        out.I32(target ? target->QueryOrganization(wanted ? &type : nullptr) : E_NOTIMPL);
        out.U32(type);
        return;
    }
    case 1: {
        const auto direction = static_cast<OPCBROWSEDIRECTION>(in.U32());
        InString name;
        name.text = in.TaskWideString();
        out.I32(target ? target->ChangeBrowsePosition(direction, name.text) : E_NOTIMPL);
        return;
    }
    case 2: {
        const auto filterType = static_cast<OPCBROWSETYPE>(in.U32());
        InString criteria;
        criteria.text = in.TaskWideString();
        const VARTYPE dataType = in.U16();
        const DWORD rights = in.U32();
        const bool wanted = in.Present();
        IEnumString* enumerator = nullptr;
        const HRESULT hr = target ? target->BrowseOPCItemIDs(filterType, criteria.text, dataType, rights,
                                                             wanted ? &enumerator : nullptr)
                                  : E_NOTIMPL;
        WriteResultAndInterface(out, hr, enumerator, IID_IEnumString);
        return;
    }
    case 3: {
        InString dataId;
        dataId.text = in.TaskWideString();
        const bool wanted = in.Present();
        // itemId holds the result and dataId the input; both are freed on return, after the answer
        // has its copy.
        InString itemId;
        out.I32(target ? target->GetItemID(dataId.text, wanted ? &itemId.text : nullptr) : E_NOTIMPL);
        out.WideString(itemId.text);
        return;
    }
    case 4: {
        InString itemId;
        itemId.text = in.TaskWideString();
        const bool wanted = in.Present();
        IEnumString* enumerator = nullptr;
        const HRESULT hr =
            target ? target->BrowseAccessPaths(itemId.text, wanted ? &enumerator : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, enumerator, IID_IEnumString);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IOPCGroupStateMgt ----

class GroupStateProxy final : public IOPCGroupStateMgt, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT GetState(DWORD* updateRate, BOOL* active, LPWSTR* name, LONG* timeBias, FLOAT* percentDeadband,
                     DWORD* localeId, OPCHANDLE* clientGroup, OPCHANDLE* serverGroup) override
    {
        WireWriter out(References());
        // Eight outputs fill the byte exactly: updateRate is bit 1 and serverGroup bit 128. A
        // ninth would need a wider field on both sides. The name is third in this list although it
        // comes last in the answer.
        out.U8(Wanted(
            {updateRate, active, name, timeBias, percentDeadband, localeId, clientGroup, serverGroup}));
        return Invoke(IID_IOPCGroupStateMgt, 0, out, [&](WireReader& in, HRESULT&) {
            const DWORD rate = in.U32();
            const BOOL isActive = in.I32();
            const LONG bias = in.I32();
            const FLOAT deadband = in.F32();
            const DWORD locale = in.U32();
            const OPCHANDLE client = in.U32();
            const OPCHANDLE server = in.U32();
            // The only part that takes memory, and therefore read last: if a number before it
            // cannot be read, there is nothing to free. The caller's pointers are set only after
            // all eight parts have arrived.
            LPWSTR text = in.TaskWideString();
            if (updateRate)
                *updateRate = rate;
            if (active)
                *active = isActive;
            if (timeBias)
                *timeBias = bias;
            if (percentDeadband)
                *percentDeadband = deadband;
            if (localeId)
                *localeId = locale;
            if (clientGroup)
                *clientGroup = client;
            if (serverGroup)
                *serverGroup = server;
            if (name)
                *name = text;
            else
                CoTaskMemFree(text);
        });
    }
    HRESULT SetState(DWORD* requestedUpdateRate, DWORD* revisedUpdateRate, BOOL* active, LONG* timeBias,
                     FLOAT* percentDeadband, DWORD* localeId, OPCHANDLE* clientGroup) override
    {
        WireWriter out(References());
        // Each setting goes as a flag with an optional value, so a null pointer, which leaves the
        // setting alone, stays distinct from a value of zero.
        if (out.Present(requestedUpdateRate))
            out.U32(*requestedUpdateRate);
        // An output among the inputs: it sends a flag and no value, in the place it has in the
        // parameter list. The stub reads it there, as wantRevised.
        out.Present(revisedUpdateRate);
        if (out.Present(active))
            out.I32(*active);
        if (out.Present(timeBias))
            out.I32(*timeBias);
        if (out.Present(percentDeadband))
            out.F32(*percentDeadband);
        if (out.Present(localeId))
            out.U32(*localeId);
        if (out.Present(clientGroup))
            out.U32(*clientGroup);
        return Invoke(IID_IOPCGroupStateMgt, 1, out, [&](WireReader& in, HRESULT&) {
            const DWORD revised = in.U32();
            if (revisedUpdateRate)
                *revisedUpdateRate = revised;
        });
    }
    HRESULT SetName(LPCWSTR name) override
    {
        WireWriter out(References());
        out.WideString(name);
        return Invoke(IID_IOPCGroupStateMgt, 2, out);
    }
    HRESULT CloneGroup(LPCWSTR name, REFIID iid, LPUNKNOWN* group) override
    {
        WireWriter out(References());
        out.WideString(name);
        out.Guid(iid);
        out.Present(group);
        return Invoke(IID_IOPCGroupStateMgt, 3, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, iid, reinterpret_cast<void**>(group), hr);
        });
    }
};

void InvokeGroupState(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCGroupStateMgt*>(object);
    switch (method)
    {
    case 0: {
        // The masks below follow the order of the list given to Wanted in
        // GroupStateProxy::GetState. Bit 8, for example, is the fourth pointer, timeBias.
        const std::uint8_t wanted = in.U8();
        DWORD rate = 0;
        BOOL active = FALSE;
        InString name;
        LONG bias = 0;
        FLOAT deadband = 0;
        DWORD locale = 0;
        OPCHANDLE client = 0;
        OPCHANDLE server = 0;
        const HRESULT hr =
            target ? target->GetState((wanted & 1) ? &rate : nullptr, (wanted & 2) ? &active : nullptr,
                                      (wanted & 4) ? &name.text : nullptr, (wanted & 8) ? &bias : nullptr,
                                      (wanted & 16) ? &deadband : nullptr, (wanted & 32) ? &locale : nullptr,
                                      (wanted & 64) ? &client : nullptr, (wanted & 128) ? &server : nullptr)
                   : E_NOTIMPL;
        // From here on the form does not depend on wanted: outputs that were not asked for go as
        // zeros and the name as a null string, and the proxy drops them.
        out.I32(hr);
        out.U32(rate);
        out.I32(active);
        out.I32(bias);
        out.F32(deadband);
        out.U32(locale);
        out.U32(client);
        out.U32(server);
        out.WideString(name.text);
        return;
    }
    case 1: {
        DWORD requested = 0;
        // Reads flag and value in turn for each setting. A value may be read only if its flag was
        // set, otherwise all the fields after it would be taken from the wrong place.
        const bool hasRequested = in.Present();
        if (hasRequested)
            requested = in.U32();
        const bool wantRevised = in.Present();
        BOOL active = FALSE;
        const bool hasActive = in.Present();
        if (hasActive)
            active = in.I32();
        LONG bias = 0;
        const bool hasBias = in.Present();
        if (hasBias)
            bias = in.I32();
        FLOAT deadband = 0;
        const bool hasDeadband = in.Present();
        if (hasDeadband)
            deadband = in.F32();
        DWORD locale = 0;
        const bool hasLocale = in.Present();
        if (hasLocale)
            locale = in.U32();
        OPCHANDLE client = 0;
        const bool hasClient = in.Present();
        if (hasClient)
            client = in.U32();
        DWORD revised = 0;
        const HRESULT hr =
            target ? target->SetState(hasRequested ? &requested : nullptr, wantRevised ? &revised : nullptr,
                                      hasActive ? &active : nullptr, hasBias ? &bias : nullptr,
                                      hasDeadband ? &deadband : nullptr, hasLocale ? &locale : nullptr,
                                      hasClient ? &client : nullptr)
                   : E_NOTIMPL;
        out.I32(hr);
        out.U32(revised);
        return;
    }
    case 2: {
        InString name;
        name.text = in.TaskWideString();
        out.I32(target ? target->SetName(name.text) : E_NOTIMPL);
        return;
    }
    case 3: {
        InString name;
        name.text = in.TaskWideString();
        // The identifier is needed twice: the object chooses the interface by it, and the answer
        // is written for the same one.
        const IID iid = in.Guid();
        const bool wanted = in.Present();
        IUnknown* group = nullptr;
        const HRESULT hr = target ? target->CloneGroup(name.text, iid, wanted ? &group : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, group, iid);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IOPCPublicGroupStateMgt ----

class PublicGroupStateProxy final : public IOPCPublicGroupStateMgt, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT GetState(BOOL* isPublic) override
    {
        WireWriter out(References());
        out.Present(isPublic);
        return Invoke(IID_IOPCPublicGroupStateMgt, 0, out, [&](WireReader& in, HRESULT&) {
            // Method 0 here and method 0 of IOPCGroupStateMgt are both called GetState; the
            // interface identifier in the call keeps them apart.
            const BOOL got = in.I32();
            if (isPublic)
                *isPublic = got;
        });
    }
    HRESULT MoveToPublic() override
    {
        WireWriter out(References());
        return Invoke(IID_IOPCPublicGroupStateMgt, 1, out);
    }
};

void InvokePublicGroupState(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCPublicGroupStateMgt*>(object);
    switch (method)
    {
    case 0: {
        const bool wanted = in.Present();
        BOOL isPublic = FALSE;
        // A flag on its own is enough for a single output; the byte from Wanted is used where a
        // call has several.
        out.I32(target ? target->GetState(wanted ? &isPublic : nullptr) : E_NOTIMPL);
        out.I32(isPublic);
        return;
    }
    case 1:
        out.I32(target ? target->MoveToPublic() : E_NOTIMPL);
        return;
    default:
        throw WireError();
    }
}

// ---- IOPCSyncIO ----

class SyncIOProxy final : public IOPCSyncIO, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT Read(OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems, OPCITEMSTATE** itemValues,
                 HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(source);
        // The count goes before the array because the array does not carry its length; the reader
        // lambda uses the caller's count again for the answer.
        out.U32(count);
        WriteArray(out, serverItems, count);
        out.U8(Wanted({itemValues, errors}));
        return Invoke(IID_IOPCSyncIO, 0, out, [&](WireReader& in, HRESULT&) {
            OPCITEMSTATE* states = nullptr;
            if (in.Present())
            {
                // The same coarse limit as in ReadItemResults, here with 18 bytes per state, set
                // before memory is taken for count records.
                if (count > in.Left() / kItemStateMinBytes + 1)
                    throw WireError();
                TaskBlock<OPCITEMSTATE> block(count ? count : 1);
                if (!block.Get())
                    throw std::bad_alloc();
                block.count = count;
                // Frees the values already read if a later state or the error array fails. States
                // hold no strings or blobs, so the variant is all there is to clear.
                block.clear = [](OPCITEMSTATE& s) { VariantClear(&s.vDataValue); };
                for (DWORD i = 0; i < count; ++i)
                    ReadItemState(in, block[i]);
                // The errors are read while the hook is still set, so an exception here does not
                // lose the values. Only after that do the states leave the block.
                HRESULT* got = ReadTaskArray<HRESULT>(in, count);
                block.clear = nullptr;
                states = block.Release();
                HandOut(states, count, got, itemValues, errors);
                return;
            }
            // The states can be absent while the errors are there, for example if the caller asked
            // only for the errors, so the second array is read on this path too.
            HRESULT* got = ReadTaskArray<HRESULT>(in, count);
            HandOut(nullptr, count, got, itemValues, errors);
        });
    }
    HRESULT Write(DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues, HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(count);
        WriteArray(out, serverItems, count);
        const HRESULT sent = WriteVariants(out, itemValues, count);
        // A value that cannot be sent ends the call here, before anything has gone to the other
        // process: the object sees no part of the write.
        if (FAILED(sent))
            return sent;
        out.Present(errors);
        return Invoke(IID_IOPCSyncIO, 1, out,
                      [&](WireReader& in, HRESULT&) { ReadErrors(in, count, errors); });
    }

private:
    // Takes ownership of both arrays and either passes each on or frees it. Clearing the variants
    // goes by count, so states must hold that many records or be null.
    static void HandOut(OPCITEMSTATE* states, DWORD count, HRESULT* got, OPCITEMSTATE** itemValues,
                        HRESULT** errors)
    {
        if (itemValues)
        {
            *itemValues = states;
        }
        else if (states)
        {
            for (DWORD i = 0; i < count; ++i)
                VariantClear(&states[i].vDataValue);
            CoTaskMemFree(states);
        }
        if (errors)
            *errors = got;
        else
            CoTaskMemFree(got);
    }
};

void InvokeSyncIO(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCSyncIO*>(object);
    switch (method)
    {
    case 0: {
        const auto source = static_cast<OPCDATASOURCE>(in.U32());
        const std::uint32_t count = in.U32();
        // handles lives until the end of the case, so the pointer from Get stays valid for the
        // whole call. The object may use it only during the call.
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        const std::uint8_t wanted = in.U8();
        OPCITEMSTATE* states = nullptr;
        HRESULT* errors = nullptr;
        const HRESULT hr = target
                               ? target->Read(source, count, handles.Get(), (wanted & 1) ? &states : nullptr,
                                              (wanted & 2) ? &errors : nullptr)
                               : E_NOTIMPL;
        Answer(
            out, hr,
            [&] {
                HRESULT sent = S_OK;
                // Stops at the first state that cannot be sent and reports it through sent. What
                // has been written by then does not matter, as Answer discards it.
                if (out.Present(states))
                {
                    for (std::uint32_t i = 0; i < count && SUCCEEDED(sent); ++i)
                        sent = WriteItemState(out, states[i]);
                }
                // WriteArray and not WriteErrors, because the array is freed at the end of the
                // case; WriteErrors would free it a first time here.
                WriteArray(out, errors, count);
                return sent;
            },
            [&] {
                // Two absent flags, one for the states and one for the errors: the same two parts
                // in the same order as above, which is what SyncIOProxy::Read expects.
                out.Present(nullptr);
                out.Present(nullptr);
            });
        // Stands outside Answer so that the values are freed on both of its paths, whether they
        // were sent or replaced by an error.
        if (states)
        {
            for (std::uint32_t i = 0; i < count; ++i)
                VariantClear(&states[i].vDataValue);
            CoTaskMemFree(states);
        }
        CoTaskMemFree(errors);
        return;
    }
    case 1: {
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        // Read after the handles and with the same count, as in the request. Both holders free
        // their contents when the case ends, after the object has returned.
        InVariants values;
        values.Read(in, count);
        const bool wanted = in.Present();
        HRESULT* errors = nullptr;
        out.I32(target ? target->Write(count, handles.Get(), values.Get(), wanted ? &errors : nullptr)
                       : E_NOTIMPL);
        // Follows the result in any case, so the proxy finds a flag to read even if the object
        // gave no errors. It also frees the array.
        WriteErrors(out, errors, count);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IOPCAsyncIO ----

class AsyncIOProxy final : public IOPCAsyncIO, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT Read(DWORD connection, OPCDATASOURCE source, DWORD count, OPCHANDLE* serverItems,
                 DWORD* transactionId, HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(connection);
        out.U32(source);
        out.U32(count);
        WriteArray(out, serverItems, count);
        out.U8(Wanted({transactionId, errors}));
        return Invoke(IID_IOPCAsyncIO, 0, out, [&](WireReader& in, HRESULT&) {
            const DWORD id = in.U32();
            // Comes before the caller's transactionId is set: if the array cannot be read, the
            // exception leaves both of the caller's pointers untouched.
            ReadErrors(in, count, errors);
            if (transactionId)
                *transactionId = id;
        });
    }
    HRESULT Write(DWORD connection, DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues,
                  DWORD* transactionId, HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(connection);
        out.U32(count);
        WriteArray(out, serverItems, count);
        const HRESULT sent = WriteVariants(out, itemValues, count);
        if (FAILED(sent))
            return sent;
        // Written after the values, where case 1 of InvokeAsyncIO reads it: bit 1 for
        // transactionId and bit 2 for errors.
        out.U8(Wanted({transactionId, errors}));
        return Invoke(IID_IOPCAsyncIO, 1, out, [&](WireReader& in, HRESULT&) {
            const DWORD id = in.U32();
            ReadErrors(in, count, errors);
            if (transactionId)
                *transactionId = id;
        });
    }
    HRESULT Refresh(DWORD connection, OPCDATASOURCE source, DWORD* transactionId) override
    {
        WireWriter out(References());
        out.U32(connection);
        out.U32(source);
        out.Present(transactionId);
        return Invoke(IID_IOPCAsyncIO, 2, out, [&](WireReader& in, HRESULT&) {
            const DWORD id = in.U32();
            if (transactionId)
                *transactionId = id;
        });
    }
    HRESULT Cancel(DWORD transactionId) override
    {
        WireWriter out(References());
        // The number that Read, Write or Refresh of this interface gave out, passed on as it is.
        out.U32(transactionId);
        return Invoke(IID_IOPCAsyncIO, 3, out);
    }
};

void InvokeAsyncIO(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCAsyncIO*>(object);
    switch (method)
    {
    case 0: {
        const DWORD connection = in.U32();
        const auto source = static_cast<OPCDATASOURCE>(in.U32());
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        const std::uint8_t wanted = in.U8();
        DWORD id = 0;
        HRESULT* errors = nullptr;
        // The call only starts the operation. What goes back here is the transaction number and
        // one error per handle; the values themselves are not part of this answer.
        out.I32(target ? target->Read(connection, source, count, handles.Get(), (wanted & 1) ? &id : nullptr,
                                      (wanted & 2) ? &errors : nullptr)
                       : E_NOTIMPL);
        out.U32(id);
        WriteErrors(out, errors, count);
        return;
    }
    case 1: {
        const DWORD connection = in.U32();
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        InVariants values;
        values.Read(in, count);
        const std::uint8_t wanted = in.U8();
        DWORD id = 0;
        HRESULT* errors = nullptr;
        out.I32(target ? target->Write(connection, count, handles.Get(), values.Get(),
                                       (wanted & 1) ? &id : nullptr, (wanted & 2) ? &errors : nullptr)
                       : E_NOTIMPL);
        out.U32(id);
        WriteErrors(out, errors, count);
        return;
    }
    case 2: {
        const DWORD connection = in.U32();
        const auto source = static_cast<OPCDATASOURCE>(in.U32());
        const bool wanted = in.Present();
        DWORD id = 0;
        out.I32(target ? target->Refresh(connection, source, wanted ? &id : nullptr) : E_NOTIMPL);
        out.U32(id);
        return;
    }
    case 3: {
        const DWORD id = in.U32();
        out.I32(target ? target->Cancel(id) : E_NOTIMPL);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IOPCItemMgt ----

class ItemMgtProxy final : public IOPCItemMgt, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT AddItems(DWORD count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors) override
    {
        // AddItems has no blobUpdate parameter. FALSE fills its place in the request, so that both
        // methods share one form, and the stub does not pass it to the object.
        return Resolve(0, count, items, FALSE, results, errors);
    }
    HRESULT ValidateItems(DWORD count, OPCITEMDEF* items, BOOL blobUpdate, OPCITEMRESULT** results,
                          HRESULT** errors) override
    {
        return Resolve(1, count, items, blobUpdate, results, errors);
    }
    HRESULT RemoveItems(DWORD count, OPCHANDLE* serverItems, HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(count);
        WriteArray(out, serverItems, count);
        // A plain flag, as there is only one output; the stub reads it with Present and not as a
        // byte of bits.
        out.Present(errors);
        return Invoke(IID_IOPCItemMgt, 2, out,
                      [&](WireReader& in, HRESULT&) { ReadErrors(in, count, errors); });
    }
    HRESULT SetActiveState(DWORD count, OPCHANDLE* serverItems, BOOL active, HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(count);
        WriteArray(out, serverItems, count);
        out.I32(active);
        out.Present(errors);
        return Invoke(IID_IOPCItemMgt, 3, out,
                      [&](WireReader& in, HRESULT&) { ReadErrors(in, count, errors); });
    }
    HRESULT SetClientHandles(DWORD count, OPCHANDLE* serverItems, OPCHANDLE* clientItems,
                             HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(count);
        WriteArray(out, serverItems, count);
        // Two arrays over the same count, handles first and then the new client handles. Both are
        // OPCHANDLE arrays, so a swap on one side would not be noticed by the compiler or by the
        // reader.
        WriteArray(out, clientItems, count);
        out.Present(errors);
        return Invoke(IID_IOPCItemMgt, 4, out,
                      [&](WireReader& in, HRESULT&) { ReadErrors(in, count, errors); });
    }
    HRESULT SetDatatypes(DWORD count, OPCHANDLE* serverItems, VARTYPE* requestedTypes,
                         HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(count);
        WriteArray(out, serverItems, count);
        // VARTYPE is 2 bytes wide, so this array takes half the room of the handles; the stub must
        // read it with the same element type.
        WriteArray(out, requestedTypes, count);
        out.Present(errors);
        return Invoke(IID_IOPCItemMgt, 5, out,
                      [&](WireReader& in, HRESULT&) { ReadErrors(in, count, errors); });
    }
    HRESULT CreateEnumerator(REFIID iid, LPUNKNOWN* enumerator) override
    {
        WireWriter out(References());
        out.Guid(iid);
        out.Present(enumerator);
        return Invoke(IID_IOPCItemMgt, 6, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, iid, reinterpret_cast<void**>(enumerator), hr);
        });
    }

private:
    // Common path of AddItems and ValidateItems, whose requests and answers have the same form;
    // method is the one thing that tells the stub which of the two to call.
    HRESULT Resolve(unsigned method, DWORD count, OPCITEMDEF* items, BOOL blobUpdate, OPCITEMRESULT** results,
                    HRESULT** errors)
    {
        WireWriter out(References());
        out.U32(count);
        // items may be null even with a count above zero; the flag then keeps the loop from
        // running, and the object gets the null to judge for itself.
        if (out.Present(items))
        {
            for (DWORD i = 0; i < count; ++i)
                WriteItemDef(out, items[i]);
        }
        out.I32(blobUpdate);
        out.U8(Wanted({results, errors}));
        return Invoke(IID_IOPCItemMgt, method, out, [&](WireReader& in, HRESULT&) {
            // The results belong to this function until they are handed over below, so from here
            // on an exception has to free them.
            OPCITEMRESULT* gotResults = ReadItemResults(in, count);
            HRESULT* gotErrors = nullptr;
            try
            {
                // The results are already outside the block that guarded them, hence the handler:
                // it frees them with their blobs and passes the error on.
                gotErrors = ReadTaskArray<HRESULT>(in, count);
            }
            catch (...)
            {
                FreeTaskItemResults(gotResults, count);
                throw;
            }
            // Each pointer is decided on its own: a caller can ask for the errors and leave out
            // the results, and what is not wanted is freed.
            if (results)
                *results = gotResults;
            else
                FreeTaskItemResults(gotResults, count);
            if (errors)
                *errors = gotErrors;
            else
                CoTaskMemFree(gotErrors);
        });
    }
};

void InvokeItemMgt(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCItemMgt*>(object);
    switch (method)
    {
    case 0:
    // Shares the decoding with case 0. The request is the same for both, and method is looked at
    // again only to choose the call.
    case 1: {
        const std::uint32_t count = in.U32();
        InRecords<OPCITEMDEF> defs;
        // The definitions stay in defs until the case ends, so the strings and blobs the object
        // was shown are freed after the answer has been written.
        ReadItemDefs(in, count, defs);
        const BOOL blobUpdate = in.I32();
        const std::uint8_t wanted = in.U8();
        OPCITEMRESULT* results = nullptr;
        HRESULT* errors = nullptr;
        // Stays as it is if there is no object. The arrays are then null and go out as absent, so
        // the answer keeps its form.
        HRESULT hr = E_NOTIMPL;
        if (target && method == 0)
            hr = target->AddItems(count, defs.Get(), (wanted & 1) ? &results : nullptr,
                                  (wanted & 2) ? &errors : nullptr);
        else if (target)
            hr = target->ValidateItems(count, defs.Get(), blobUpdate, (wanted & 1) ? &results : nullptr,
                                       (wanted & 2) ? &errors : nullptr);
        out.I32(hr);
        // Writes the results and frees them with their blobs; the errors follow in the order in
        // which Resolve reads them.
        WriteItemResults(out, results, count);
        WriteErrors(out, errors, count);
        return;
    }
    case 2: {
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        const bool wanted = in.Present();
        HRESULT* errors = nullptr;
        out.I32(target ? target->RemoveItems(count, handles.Get(), wanted ? &errors : nullptr) : E_NOTIMPL);
        WriteErrors(out, errors, count);
        return;
    }
    case 3: {
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        const BOOL active = in.I32();
        const bool wanted = in.Present();
        HRESULT* errors = nullptr;
        out.I32(target ? target->SetActiveState(count, handles.Get(), active, wanted ? &errors : nullptr)
                       : E_NOTIMPL);
        WriteErrors(out, errors, count);
        return;
    }
    case 4: {
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        // A second array with the same count. It carries its own presence flag, so one of the two
        // can be null while the other is not.
        InArray<OPCHANDLE> clients;
        clients.Read(in, count);
        const bool wanted = in.Present();
        HRESULT* errors = nullptr;
        out.I32(
            target ? target->SetClientHandles(count, handles.Get(), clients.Get(), wanted ? &errors : nullptr)
                   : E_NOTIMPL);
        WriteErrors(out, errors, count);
        return;
    }
    case 5: {
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        InArray<VARTYPE> types;
        types.Read(in, count);
        const bool wanted = in.Present();
        HRESULT* errors = nullptr;
        out.I32(target ? target->SetDatatypes(count, handles.Get(), types.Get(), wanted ? &errors : nullptr)
                       : E_NOTIMPL);
        WriteErrors(out, errors, count);
        return;
    }
    case 6: {
        const IID iid = in.Guid();
        const bool wanted = in.Present();
        IUnknown* enumerator = nullptr;
        const HRESULT hr = target ? target->CreateEnumerator(iid, wanted ? &enumerator : nullptr) : E_NOTIMPL;
        // The identifier came from the client, so the object decides which kind of enumerator goes
        // back.
        WriteResultAndInterface(out, hr, enumerator, iid);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IEnumOPCItemAttributes ----

class ItemAttributesProxy final : public IEnumOPCItemAttributes, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT Next(ULONG count, OPCITEMATTRIBUTES** items, ULONG* fetched) override
    {
        WireWriter out(References());
        out.U32(count);
        out.U8(Wanted({items, fetched}));
        return Invoke(IID_IEnumOPCItemAttributes, 0, out, [&](WireReader& in, HRESULT&) {
            // The number of records goes ahead of them, since an enumerator may return fewer than
            // asked for: with 3 left, Next(10) reads 3 here.
            const std::uint32_t got = in.U32();
            OPCITEMATTRIBUTES* block = nullptr;
            if (in.Present())
            {
                // The caller expects no more than it asked for, so a larger number marks a broken
                // answer. The second test limits it by the bytes left, at 38 per record, before
                // memory is taken.
                if (got > count || got > in.Left() / kItemAttributesMinBytes + 1)
                    throw WireError();
                TaskBlock<OPCITEMATTRIBUTES> records(got ? got : 1);
                if (!records.Get())
                    throw std::bad_alloc();
                records.count = got;
                // Until the loop is through, a failed read frees the strings, blobs and variants
                // of the records before it together with the block.
                records.clear = [](OPCITEMATTRIBUTES& a) { FreeItemAttributes(a); };
                for (std::uint32_t i = 0; i < got; ++i)
                    ReadItemAttributes(in, records[i]);
                records.clear = nullptr;
                block = records.Release();
            }
            // Set only after the records have been read whole, so a broken answer does not leave a
            // count without records.
            if (fetched)
                *fetched = got;
            if (items)
            {
                *items = block;
            }
            else if (block)
            {
                // The caller gave no place for the records: each is emptied first, and then the
                // one block that holds them all is freed.
                for (std::uint32_t i = 0; i < got; ++i)
                    FreeItemAttributes(block[i]);
                CoTaskMemFree(block);
            }
        });
    }
    HRESULT Skip(ULONG count) override
    {
        WireWriter out(References());
        out.U32(count);
        return Invoke(IID_IEnumOPCItemAttributes, 1, out);
    }
    HRESULT Reset() override
    {
        WireWriter out(References());
        return Invoke(IID_IEnumOPCItemAttributes, 2, out);
    }
    HRESULT Clone(IEnumOPCItemAttributes** enumerator) override
    {
        WireWriter out(References());
        // Only a flag is sent. The new enumerator's interface is known to both sides, as in
        // BrowseAccessPaths.
        out.Present(enumerator);
        return Invoke(IID_IEnumOPCItemAttributes, 3, out, [&](WireReader& in, HRESULT& hr) {
            ReadInterfaceOut(in, IID_IEnumOPCItemAttributes, reinterpret_cast<void**>(enumerator), hr);
        });
    }
};

void InvokeItemAttributes(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IEnumOPCItemAttributes*>(object);
    switch (method)
    {
    case 0: {
        const std::uint32_t count = in.U32();
        const std::uint8_t wanted = in.U8();
        OPCITEMATTRIBUTES* items = nullptr;
        ULONG fetched = 0;
        const HRESULT hr =
            target ? target->Next(count, (wanted & 1) ? &items : nullptr, (wanted & 2) ? &fetched : nullptr)
                   : E_NOTIMPL;
        // Without the caller's count, a full answer is the asked-for count.
        if (!(wanted & 2))
            fetched = hr == S_OK && items ? count : 0;
        // Holds the number to what was asked for, because the proxy throws away an answer that
        // claims more, and the loops below go by this number.
        fetched = std::min<ULONG>(fetched, count);
        if (!items)
            fetched = 0;
        Answer(
            out, hr,
            [&] {
                out.U32(fetched);
                HRESULT sent = S_OK;
                // Writes up to the first record whose variant cannot be sent. Answer then replaces
                // the whole answer by that error.
                if (out.Present(items))
                {
                    for (ULONG i = 0; i < fetched && SUCCEEDED(sent); ++i)
                        sent = WriteItemAttributes(out, items[i]);
                }
                return sent;
            },
            [&] {
                // The empty form matches the normal one: a count of 0 and an absent block, which
                // ItemAttributesProxy::Next reads as no records.
                out.U32(0);
                out.Present(nullptr);
            });
        // Runs after Answer on both of its paths. The strings, blobs and variants inside the
        // records go first, then the array.
        if (items)
        {
            for (ULONG i = 0; i < fetched; ++i)
                FreeItemAttributes(items[i]);
            CoTaskMemFree(items);
        }
        return;
    }
    case 1: {
        const std::uint32_t count = in.U32();
        out.I32(target ? target->Skip(count) : E_NOTIMPL);
        return;
    }
    case 2:
        out.I32(target ? target->Reset() : E_NOTIMPL);
        return;
    case 3: {
        const bool wanted = in.Present();
        IEnumOPCItemAttributes* clone = nullptr;
        const HRESULT hr = target ? target->Clone(wanted ? &clone : nullptr) : E_NOTIMPL;
        WriteResultAndInterface(out, hr, clone, IID_IEnumOPCItemAttributes);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IOPCDataCallback ----

class DataCallbackProxy final : public IOPCDataCallback, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT OnDataChange(DWORD transactionId, OPCHANDLE group, HRESULT masterQuality, HRESULT masterError,
                         DWORD count, OPCHANDLE* clientItems, VARIANT* values, WORD* qualities,
                         FILETIME* timeStamps, HRESULT* errors) override
    {
        // Differs from OnReadComplete only in the method number; the arguments are written by
        // Values for both.
        return Values(0, transactionId, group, masterQuality, masterError, count, clientItems, values,
                      qualities, timeStamps, errors);
    }
    HRESULT OnReadComplete(DWORD transactionId, OPCHANDLE group, HRESULT masterQuality, HRESULT masterError,
                           DWORD count, OPCHANDLE* clientItems, VARIANT* values, WORD* qualities,
                           FILETIME* timeStamps, HRESULT* errors) override
    {
        return Values(1, transactionId, group, masterQuality, masterError, count, clientItems, values,
                      qualities, timeStamps, errors);
    }
    HRESULT OnWriteComplete(DWORD transactionId, OPCHANDLE group, HRESULT masterError, DWORD count,
                            OPCHANDLE* clientItems, HRESULT* errors) override
    {
        // A write has no values to report, so there is no quality for the group and no array of
        // variants, qualities or times: only the handles and their errors.
        WireWriter out(References());
        out.U32(transactionId);
        out.U32(group);
        out.I32(masterError);
        out.U32(count);
        WriteArray(out, clientItems, count);
        WriteArray(out, errors, count);
        return Invoke(IID_IOPCDataCallback, 2, out);
    }
    HRESULT OnCancelComplete(DWORD transactionId, OPCHANDLE group) override
    {
        WireWriter out(References());
        out.U32(transactionId);
        out.U32(group);
        return Invoke(IID_IOPCDataCallback, 3, out);
    }

private:
    // Callbacks go from server to client, so this proxy lives on the server's side. All the arrays
    // use the one count and keep the order of the parameters.
    HRESULT Values(unsigned method, DWORD transactionId, OPCHANDLE group, HRESULT masterQuality,
                   HRESULT masterError, DWORD count, OPCHANDLE* clientItems, VARIANT* values, WORD* qualities,
                   FILETIME* timeStamps, HRESULT* errors)
    {
        WireWriter out(References());
        out.U32(transactionId);
        out.U32(group);
        out.I32(masterQuality);
        out.I32(masterError);
        out.U32(count);
        WriteArray(out, clientItems, count);
        const HRESULT sent = WriteVariants(out, values, count);
        // A value that cannot be sent ends the notification before the client is called; the
        // server learns of it from the result.
        if (FAILED(sent))
            return sent;
        WriteArray(out, qualities, count);
        WriteArray(out, timeStamps, count);
        WriteArray(out, errors, count);
        // A callback has no outputs, so no reader is given and the result code is all that comes
        // back.
        return Invoke(IID_IOPCDataCallback, method, out);
    }
};

void InvokeDataCallback(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCDataCallback*>(object);
    switch (method)
    {
    case 0:
    // OnDataChange and OnReadComplete arrive in the same form and are told apart only when the
    // client's object is called.
    case 1: {
        const DWORD transactionId = in.U32();
        const OPCHANDLE group = in.U32();
        const HRESULT masterQuality = in.I32();
        const HRESULT masterError = in.I32();
        const std::uint32_t count = in.U32();
        // The five holders own the data for the length of the call. The client's object gets
        // pointers into them and must copy what it needs later, as they are gone when the case
        // ends.
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        InVariants values;
        values.Read(in, count);
        InArray<WORD> qualities;
        qualities.Read(in, count);
        InArray<FILETIME> times;
        times.Read(in, count);
        InArray<HRESULT> errors;
        errors.Read(in, count);
        // Goes back if no client object is there; the request has been read in full by then.
        HRESULT hr = E_NOTIMPL;
        if (target && method == 0)
            hr = target->OnDataChange(transactionId, group, masterQuality, masterError, count, handles.Get(),
                                      values.Get(), qualities.Get(), times.Get(), errors.Get());
        else if (target)
            hr =
                target->OnReadComplete(transactionId, group, masterQuality, masterError, count, handles.Get(),
                                       values.Get(), qualities.Get(), times.Get(), errors.Get());
        out.I32(hr);
        return;
    }
    case 2: {
        const DWORD transactionId = in.U32();
        const OPCHANDLE group = in.U32();
        const HRESULT masterError = in.I32();
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        InArray<HRESULT> errors;
        errors.Read(in, count);
        out.I32(target ? target->OnWriteComplete(transactionId, group, masterError, count, handles.Get(),
                                                 errors.Get())
                       : E_NOTIMPL);
        return;
    }
    case 3: {
        const DWORD transactionId = in.U32();
        const OPCHANDLE group = in.U32();
        out.I32(target ? target->OnCancelComplete(transactionId, group) : E_NOTIMPL);
        return;
    }
    default:
        throw WireError();
    }
}

// ---- IOPCAsyncIO2 ----

class AsyncIO2Proxy final : public IOPCAsyncIO2, public InterfaceProxy
{
public:
    using InterfaceProxy::InterfaceProxy;
    KORVO_PROXY_UNKNOWN

    HRESULT Read(DWORD count, OPCHANDLE* serverItems, DWORD transactionId, DWORD* cancelId,
                 HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(count);
        WriteArray(out, serverItems, count);
        // An input here, unlike in IOPCAsyncIO: the client sends its own number, and the server's
        // cancelId comes back. The stub reads it after the handles and before the flags.
        out.U32(transactionId);
        out.U8(Wanted({cancelId, errors}));
        return Invoke(IID_IOPCAsyncIO2, 0, out, [&](WireReader& in, HRESULT&) {
            const DWORD id = in.U32();
            // As in AsyncIOProxy::Read, the errors are read before cancelId is stored, so a broken
            // array leaves both of the caller's pointers untouched.
            ReadErrors(in, count, errors);
            if (cancelId)
                *cancelId = id;
        });
    }
    HRESULT Write(DWORD count, OPCHANDLE* serverItems, VARIANT* itemValues, DWORD transactionId,
                  DWORD* cancelId, HRESULT** errors) override
    {
        WireWriter out(References());
        out.U32(count);
        WriteArray(out, serverItems, count);
        const HRESULT sent = WriteVariants(out, itemValues, count);
        if (FAILED(sent))
            return sent;
        // Follows the values, so a write whose variants could not be sent has already returned and
        // uses up no transaction.
        out.U32(transactionId);
        out.U8(Wanted({cancelId, errors}));
        return Invoke(IID_IOPCAsyncIO2, 1, out, [&](WireReader& in, HRESULT&) {
            const DWORD id = in.U32();
            ReadErrors(in, count, errors);
            if (cancelId)
                *cancelId = id;
        });
    }
    HRESULT Refresh2(OPCDATASOURCE source, DWORD transactionId, DWORD* cancelId) override
    {
        WireWriter out(References());
        out.U32(source);
        out.U32(transactionId);
        out.Present(cancelId);
        return Invoke(IID_IOPCAsyncIO2, 2, out, [&](WireReader& in, HRESULT&) {
            const DWORD id = in.U32();
            if (cancelId)
                *cancelId = id;
        });
    }
    HRESULT Cancel2(DWORD cancelId) override
    {
        WireWriter out(References());
        // Takes the server's number from Read, Write or Refresh2, not the client's transaction
        // number; both are DWORDs, so the compiler does not catch a mix-up.
        out.U32(cancelId);
        return Invoke(IID_IOPCAsyncIO2, 3, out);
    }
    HRESULT SetEnable(BOOL enable) override
    {
        WireWriter out(References());
        out.I32(enable);
        return Invoke(IID_IOPCAsyncIO2, 4, out);
    }
    HRESULT GetEnable(BOOL* enable) override
    {
        WireWriter out(References());
        out.Present(enable);
        return Invoke(IID_IOPCAsyncIO2, 5, out, [&](WireReader& in, HRESULT&) {
            const BOOL got = in.I32();
            if (enable)
                *enable = got;
        });
    }
};

void InvokeAsyncIO2(IUnknown* object, unsigned method, WireReader& in, WireWriter& out)
{
    auto* target = static_cast<IOPCAsyncIO2*>(object);
    switch (method)
    {
    case 0: {
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        const DWORD transactionId = in.U32();
        const std::uint8_t wanted = in.U8();
        // Written to the answer in any case and so given a value first: 0 goes out if the object
        // failed or the client did not ask for the number.
        DWORD cancelId = 0;
        HRESULT* errors = nullptr;
        out.I32(target ? target->Read(count, handles.Get(), transactionId, (wanted & 1) ? &cancelId : nullptr,
                                      (wanted & 2) ? &errors : nullptr)
                       : E_NOTIMPL);
        out.U32(cancelId);
        WriteErrors(out, errors, count);
        return;
    }
    case 1: {
        const std::uint32_t count = in.U32();
        InArray<OPCHANDLE> handles;
        handles.Read(in, count);
        InVariants values;
        values.Read(in, count);
        const DWORD transactionId = in.U32();
        const std::uint8_t wanted = in.U8();
        DWORD cancelId = 0;
        HRESULT* errors = nullptr;
        out.I32(target ? target->Write(count, handles.Get(), values.Get(), transactionId,
                                       (wanted & 1) ? &cancelId : nullptr, (wanted & 2) ? &errors : nullptr)
                       : E_NOTIMPL);
        out.U32(cancelId);
        WriteErrors(out, errors, count);
        return;
    }
    case 2: {
        const auto source = static_cast<OPCDATASOURCE>(in.U32());
        const DWORD transactionId = in.U32();
        const bool wanted = in.Present();
        DWORD cancelId = 0;
        out.I32(target ? target->Refresh2(source, transactionId, wanted ? &cancelId : nullptr) : E_NOTIMPL);
        out.U32(cancelId);
        return;
    }
    case 3: {
        const DWORD cancelId = in.U32();
        out.I32(target ? target->Cancel2(cancelId) : E_NOTIMPL);
        return;
    }
    case 4: {
        const BOOL enable = in.I32();
        out.I32(target ? target->SetEnable(enable) : E_NOTIMPL);
        return;
    }
    case 5: {
        const bool wanted = in.Present();
        // FALSE goes out with a failed call too; only the result code tells that from a server
        // that has callbacks switched off.
        BOOL enable = FALSE;
        out.I32(target ? target->GetEnable(wanted ? &enable : nullptr) : E_NOTIMPL);
        out.I32(enable);
        return;
    }
    default:
        throw WireError();
    }
}

// One factory per proxy class, with a common signature so that its address fits into the table
// entries below. The new object is returned as a bare pointer, so the caller takes charge of it.
template <typename P> InterfaceProxy* Make(ProxyManager& manager)
{
    return new P(manager);
}

// Ties an interface to its name, its number of methods, its proxy and its stub. The number leaves
// out the three of IUnknown and must agree with the switch: InvokeServer has the cases 0 to 5,
// hence 6. A method added to an interface has to be added in the proxy, the stub and here.
constexpr InterfaceMarshaller kServer{IID_IOPCServer, "IOPCServer", 6, &Make<ServerProxy>, &InvokeServer};
constexpr InterfaceMarshaller kBrowse{IID_IOPCBrowseServerAddressSpace, "IOPCBrowseServerAddressSpace", 5,
                                      &Make<BrowseProxy>, &InvokeBrowse};
constexpr InterfaceMarshaller kGroupState{IID_IOPCGroupStateMgt, "IOPCGroupStateMgt", 4,
                                          &Make<GroupStateProxy>, &InvokeGroupState};
constexpr InterfaceMarshaller kPublicGroupState{IID_IOPCPublicGroupStateMgt, "IOPCPublicGroupStateMgt", 2,
                                                &Make<PublicGroupStateProxy>, &InvokePublicGroupState};
constexpr InterfaceMarshaller kSyncIO{IID_IOPCSyncIO, "IOPCSyncIO", 2, &Make<SyncIOProxy>, &InvokeSyncIO};
constexpr InterfaceMarshaller kAsyncIO{IID_IOPCAsyncIO, "IOPCAsyncIO", 4, &Make<AsyncIOProxy>,
                                       &InvokeAsyncIO};
constexpr InterfaceMarshaller kItemMgt{IID_IOPCItemMgt, "IOPCItemMgt", 7, &Make<ItemMgtProxy>,
                                       &InvokeItemMgt};
constexpr InterfaceMarshaller kItemAttributes{IID_IEnumOPCItemAttributes, "IEnumOPCItemAttributes", 4,
                                              &Make<ItemAttributesProxy>, &InvokeItemAttributes};
constexpr InterfaceMarshaller kDataCallback{IID_IOPCDataCallback, "IOPCDataCallback", 4,
                                            &Make<DataCallbackProxy>, &InvokeDataCallback};
constexpr InterfaceMarshaller kAsyncIO2{IID_IOPCAsyncIO2, "IOPCAsyncIO2", 6, &Make<AsyncIO2Proxy>,
                                        &InvokeAsyncIO2};

// The list that OpcMarshallers hands out. An entry defined above but not named here would not be
// found by its users. The entries are static, so the pointers stay good as long as the program
// runs.
const InterfaceMarshaller* const kOpc[] = {&kServer,       &kBrowse,  &kGroupState, &kPublicGroupState,
                                           &kSyncIO,       &kAsyncIO, &kItemMgt,    &kItemAttributes,
                                           &kDataCallback, &kAsyncIO2};
} // namespace

const InterfaceMarshaller* const* OpcMarshallers(std::size_t& count)
{
    // The length is taken from the array itself, so a new entry needs no second change. The caller
    // gets a view of static data and must not free it.
    count = std::size(kOpc);
    return kOpc;
}
} // namespace korvo::com
