// The project list of the project database as the project and version dialogs show it: one
// CAllProjectProp per project with its locks and its stored versions (CProjectProp).
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CProjectProp
{
public:
    DWORD projectId = 0;
    DWORD versionId = 0;
    CString programVersion; // korvo_version
    CString versionComment;
    CString createDate;
    CString modifyDate;
    WORD ksfVersion = 0;
    WORD kprVersion = 0;
};

class CAllProjectProp
{
public:
    CAllProjectProp() = default;
    CAllProjectProp(const CAllProjectProp&) = delete;
    CAllProjectProp& operator=(const CAllProjectProp&) = delete;
    // Deletes the version records.
    ~CAllProjectProp();

    CString projectName;
    CString projectComment;
    // The five lock flags: the largest right any open work holds on each kind.
    DWORD tagLock = 0;
    DWORD eventLock = 0;
    DWORD screenLock = 0;
    DWORD mathLock = 0;
    DWORD groupLock = 0;
    WORD versionInWork = 0; // id_v_actual
    WORD projectId = 0;
    CTypedPtrArray<CPtrArray, CProjectProp*> versions;

    BOOL IsLockedByAnyWork() const { return tagLock || eventLock || screenLock || mathLock || groupLock; }
    void FreeVersions();
};
