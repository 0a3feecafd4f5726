// COpcItem: one process variable of an OPC client's group, bound one to one to its variable.
// The receivers store the server's value, quality and time into it; the run cycle moves them
// into the variable (Transfer) and prepares the variable's writes for the worker. Every member
// is touched only under the group's lock.
#pragma once

#include "korvo/model/CommLinks.h"

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/com/Variant.h"

#include <vector>

class COpcGroup;
class CPMaker;

class COpcItem : public CObject, public PMakerItemLink
{
public:
    static constexpr WORD kAdded = 0x001;
    static constexpr WORD kActive = 0x002;
    static constexpr WORD kHasValue = 0x004;
    static constexpr WORD kChanged = 0x008;
    static constexpr WORD kWriteRequested = 0x010;
    static constexpr WORD kWritePending = 0x020;
    static constexpr WORD kCalendarTime = 0x040;
    static constexpr WORD kNotWriteable = 0x080;
    static constexpr WORD kNotReadable = 0x100;

    // Quality words the client gives its variables itself.
    static constexpr WORD kQualityCommFailure = 0x318;
    static constexpr WORD kQualityNotConnected = 0x308;
    static constexpr WORD kQualityFailure = 0x300;

    COpcItem(COpcGroup* group, CPMaker* variable);
    ~COpcItem() override;
    COpcItem(const COpcItem&) = delete;
    COpcItem& operator=(const COpcItem&) = delete;

    // The variable's link (main thread).
    BOOL IsWritable() const override { return (m_flags & kNotWriteable) == 0; }
    BOOL ServerForbidsWrite() const override { return (m_flags & kNotWriteable) != 0; }
    void RequestWrite(CPMaker& variable) override;

    // Run cycle, under the group's lock: the variable takes the item's value or its failure,
    // or the item's write goes into the batch (made on first use).
    void Transfer(std::vector<COpcItem*>*& batch);
    // A receiver's data change, under the group's lock; FALSE when the item is not readable
    // (nothing stored). `skipped` tells that a write is pending.
    BOOL StoreData(WORD quality, const FILETIME& time, const VARIANT& value, BOOL& skipped);
    // A write completion, under the group's lock; nothing without a pending write.
    void CompleteWrite(HRESULT error);
    // The server lost the item: the value expires by the data block's rule, a pending write is
    // requested again.
    void Invalidate();
    // The OPC item ID: the variable's OPC item name, else its name.
    CString GetItemId() const;
    CString GetVariableName() const;

    DWORD m_clientHandle;
    DWORD m_serverHandle = 0;
    VARTYPE m_canonicalType = VT_EMPTY;
    WORD m_quality = 0x300;
    FILETIME m_fileTime{};
    LONG m_calendarTime = -1;
    VARIANT m_value;
    LONG m_writeTime = 0;
    VARIANT m_writeValue;
    WORD m_flags;
    CPMaker* m_variable;
    COpcGroup* m_group;
};
