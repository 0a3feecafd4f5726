// CMathErr: the message list of the compiler and the runner. It keeps the messages it is
// given (never copies, never deletes them) with the position in the script text and the name
// of the object each one is about, counts errors and warnings, and walks the list one
// message at a time for a display that shows one message.
#pragma once

#include "engine/evalcore/ErrorBase.h"
#include "platform/base/Array.h"

class CMathErr : public CErrorBase
{
    DECLARE_DYNCREATE(CMathErr)
public:
    using CErrorBase::AddMsg;

    CMathErr();

    // Level 2 or more counts as an error, 1 as a warning, 0 as neither.
    void AddMsg(CMsgBase* msg, const char* objName, int pos) override;
    int GetErrCount() override;
    int GetWarCount() override;
    // Both counts 0, the list empty, no message active.
    void ClearAllErrors() override;
    int GetMsgCount() override;
    // The display line of message `index` (empty for an index outside the list).
    void GetMsg(int index, CString& out) override;
    // -1 for an index outside the list.
    int GetMsgPos(int index) override;
    int GetMsgLevel(int index) override;
    void GetObjName(int index, CString& out) override;
    // "%d errors, %d warnings".
    void GetSummary(CString& out) override;
    CMathSet* GetMathSet() override;
    void SetMathSet(CMathSet* context) override;
    // The message after the active one, from the last back to the first; -1 for an empty
    // list. The result becomes active.
    int GetNextMsg() override;
    // The message before the active one, from the first (or none active) to the last.
    int GetPrevMsg() override;
    // Always -1.
    int GetActMsg() override;
    // Makes `index` active and returns it; -1 and no change outside the list.
    int SetActMsg(int index) override;

    // The stored message, or none outside the list.
    virtual CMsgBase* GetMsg(int index);

private:
    bool IsIndex(int index) const { return index >= 0 && index < m_aMsgs.GetSize(); }
    [[gnu::noinline]] void RemoveAllMessages();

    int m_nErrors = 0;
    int m_nWarnings = 0;
    int m_nActMsg = -1;
    CTypedPtrArray<CPtrArray, CMsgBase*> m_aMsgs;
    CArray<int, int> m_aPositions;
    CStringArray m_aObjNames;
    CMathSet* m_pMathSet = nullptr;
};
