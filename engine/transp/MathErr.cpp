// CMathErr: the message list.
#include "engine/transp/MathErr.h"

#include "engine/evalcore/MsgBase.h"

// Keeps messages in three parallel arrays, so one index gives the message, its position and its
// object name. AddMsg appends to all three and updates the counts; lookups by index check the
// range first and answer a neutral value outside it. A separate active index is moved by
// GetNextMsg, GetPrevMsg and SetActMsg, and reset by ClearAllErrors.
IMPLEMENT_DYNCREATE(CMathErr, CErrorBase)

CMathErr::CMathErr() = default;

void CMathErr::AddMsg(CMsgBase* msg, const char* objName, int pos)
{
    // A null message is neither stored nor counted, so the lookups can use each stored pointer
    // unchecked.
    if (!msg)
        return;
    m_aMsgs.Add(msg);
    m_aPositions.Add(pos);
    m_aObjNames.Add(objName ? objName : "");
    const int level = msg->GetLevel();
    if (level >= 2)
        ++m_nErrors;
    else if (level == 1)
        ++m_nWarnings;
}

int CMathErr::GetErrCount()
{
    return m_nErrors;
}

int CMathErr::GetWarCount()
{
    return m_nWarnings;
}

void CMathErr::ClearAllErrors()
{
    m_nErrors = 0;
    m_nWarnings = 0;
    // With no active message, GetNextMsg starts at the first and GetPrevMsg at the last.
    m_nActMsg = -1;
    // Every run clears the list first, and mostly there is nothing in it: that way saves
    // nothing before it returns.
    if (m_aMsgs.GetSize() != 0 || m_aPositions.GetSize() != 0 || m_aObjNames.GetSize() != 0) [[unlikely]]
        RemoveAllMessages();
}

void CMathErr::RemoveAllMessages()
{
    m_aMsgs.RemoveAll();
    m_aPositions.RemoveAll();
    m_aObjNames.RemoveAll();
}

int CMathErr::GetMsgCount()
{
    return m_aMsgs.GetSize();
}

void CMathErr::GetMsg(int index, CString& out)
{
    out.Empty();
    if (IsIndex(index))
        m_aMsgs[index]->GetMsg(out, m_aPositions[index], m_aObjNames[index]);
}

int CMathErr::GetMsgPos(int index)
{
    return IsIndex(index) ? m_aPositions[index] : -1;
}

int CMathErr::GetMsgLevel(int index)
{
    return IsIndex(index) ? m_aMsgs[index]->GetLevel() : 0;
}

void CMathErr::GetObjName(int index, CString& out)
{
    if (IsIndex(index))
        out = m_aObjNames[index];
    else
        out.Empty();
}

void CMathErr::GetSummary(CString& out)
{
    out.Format("%d errors, %d warnings", m_nErrors, m_nWarnings);
}

CMathSet* CMathErr::GetMathSet()
{
    return m_pMathSet;
}

void CMathErr::SetMathSet(CMathSet* context)
{
    m_pMathSet = context;
}

int CMathErr::GetNextMsg()
{
    const int count = m_aMsgs.GetSize();
    if (count == 0)
        return -1;
    // With 3 messages, -1 goes to 0, 0 to 1, and 2 wraps to 0.
    m_nActMsg = m_nActMsg < 0 || m_nActMsg >= count - 1 ? 0 : m_nActMsg + 1;
    return m_nActMsg;
}

int CMathErr::GetPrevMsg()
{
    const int count = m_aMsgs.GetSize();
    if (count == 0)
        return -1;
    // With 3 messages, 2 goes to 1, while 0 and -1 both go to 2.
    m_nActMsg = m_nActMsg <= 0 || m_nActMsg >= count ? count - 1 : m_nActMsg - 1;
    return m_nActMsg;
}

int CMathErr::GetActMsg()
{
    // Does not report m_nActMsg; a caller learns the active index from the result of the call that
    // moved it.
    return -1;
}

int CMathErr::SetActMsg(int index)
{
    if (!IsIndex(index))
        return -1;
    m_nActMsg = index;
    return index;
}

CMsgBase* CMathErr::GetMsg(int index)
{
    return IsIndex(index) ? m_aMsgs[index] : nullptr;
}
