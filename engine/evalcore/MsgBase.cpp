// CMsgBase and its four kinds.
#include "engine/evalcore/MsgBase.h"

// Builds the one-line text of an engine message from parts that the kinds supply. The base answers
// as an error with an empty category and belongs to neither phase; the derived kinds override
// level, phase and category, and GetMsg reaches those overrides through virtual calls. IsError and
// IsWarning follow from GetLevel, so a kind changes both by overriding that one method.
IMPLEMENT_DYNAMIC(CMsgBase, CMathObject)
IMPLEMENT_DYNAMIC(CMsgErrComp, CMsgBase)
IMPLEMENT_DYNAMIC(CMsgWarComp, CMsgBase)
IMPLEMENT_DYNAMIC(CMsgErrRun, CMsgBase)
IMPLEMENT_DYNAMIC(CMsgWarRun, CMsgBase)

CMsgErrComp CMsgErrComp::errUnknown(1000, "Unknown error");
CMsgErrRun CMsgErrRun::errUnknown(1000, "Unknown error");

CMsgBase::CMsgBase(WORD code, UINT resourceId) : m_wCode(code), m_nResourceID(resourceId), m_strMsg("???") {}

CMsgBase::CMsgBase(WORD code, const char* text) : m_wCode(code), m_nResourceID(0), m_strMsg(text ? text : "")
{}

BOOL CMsgBase::IsError()
{
    return GetLevel() == 2;
}

BOOL CMsgBase::IsWarning()
{
    return GetLevel() == 1;
}

BOOL CMsgBase::IsCompMsg()
{
    return FALSE;
}

BOOL CMsgBase::IsRunMsg()
{
    return FALSE;
}

int CMsgBase::GetLevel()
{
    return 2;
}

const char* CMsgBase::GetCategory()
{
    return "";
}

void CMsgBase::GetLevelString(CString& out)
{
    switch (GetLevel())
    {
    case 1:
        out = "Warning: ";
        break;
    case 2:
        out = "Error: ";
        break;
    default:
        out.Empty();
        break;
    }
}

void CMsgBase::GetMsgString(CString& out)
{
    // A missing string resource gives an empty text.
    if (m_nResourceID)
        out.LoadString(m_nResourceID);
    else
        out = m_strMsg;
}

void CMsgBase::GetCodeString(CString& out)
{
    // Four upper-case hex digits, padded with zeros: code 108 in category "C" gives "C006C ".
    out.Format("%s%04X ", GetCategory(), static_cast<unsigned>(m_wCode));
}

void CMsgBase::GetMsg(CString& out, int, const char* objName)
{
    // Each getter replaces the whole of part, so it must be appended before the next call.
    CString part;
    GetLevelString(part);
    out = part;
    GetCodeString(part);
    out += part;
    GetMsgString(part);
    out += part;
    if (objName && *objName)
    {
        part.Format(" '%s'", objName);
        out += part;
    }
}

BOOL CMsgErrComp::IsCompMsg()
{
    return TRUE;
}

const char* CMsgErrComp::GetCategory()
{
    return "C";
}

int CMsgWarComp::GetLevel()
{
    return 1;
}

BOOL CMsgWarComp::IsCompMsg()
{
    return TRUE;
}

const char* CMsgWarComp::GetCategory()
{
    return "C";
}

BOOL CMsgErrRun::IsRunMsg()
{
    return TRUE;
}

const char* CMsgErrRun::GetCategory()
{
    return "R";
}

int CMsgWarRun::GetLevel()
{
    return 1;
}

BOOL CMsgWarRun::IsRunMsg()
{
    return TRUE;
}

const char* CMsgWarRun::GetCategory()
{
    return "R";
}
