// CMsgBase and its four kinds: a message of the script engine with a level, a category, a
// numeric code and a text, and its one-line form "Error: R03E8 Unknown error 'total'".
#pragma once

#include "engine/evalcore/MathObject.h"

class CMsgBase : public CMathObject
{
    DECLARE_DYNAMIC(CMsgBase)
public:
    // The text comes from the string resource `resourceId` of the current resource module.
    CMsgBase(WORD code, UINT resourceId);
    CMsgBase(WORD code, const char* text);

    virtual BOOL IsError();
    virtual BOOL IsWarning();
    virtual BOOL IsCompMsg();
    virtual BOOL IsRunMsg();
    // 2 error, 1 warning.
    virtual int GetLevel();
    virtual const char* GetCategory();
    virtual void GetLevelString(CString& out);
    virtual void GetMsgString(CString& out);
    virtual void GetCodeString(CString& out);
    // Level text, category and code ("%s%04X "), message text, and " 'name'" when a name
    // is given.
    virtual void GetMsg(CString& out, int unused, const char* objName);

    WORD GetCode() const { return m_wCode; }
    UINT GetResourceID() const { return m_nResourceID; }

protected:
    WORD m_wCode;
    UINT m_nResourceID;
    CString m_strMsg;
};

class CMsgErrComp : public CMsgBase
{
    DECLARE_DYNAMIC(CMsgErrComp)
public:
    using CMsgBase::CMsgBase;
    BOOL IsCompMsg() override;
    const char* GetCategory() override;

    static CMsgErrComp errUnknown;
};

class CMsgWarComp : public CMsgBase
{
    DECLARE_DYNAMIC(CMsgWarComp)
public:
    using CMsgBase::CMsgBase;
    int GetLevel() override;
    BOOL IsCompMsg() override;
    const char* GetCategory() override;
};

class CMsgErrRun : public CMsgBase
{
    DECLARE_DYNAMIC(CMsgErrRun)
public:
    using CMsgBase::CMsgBase;
    BOOL IsRunMsg() override;
    const char* GetCategory() override;

    static CMsgErrRun errUnknown;
};

class CMsgWarRun : public CMsgBase
{
    DECLARE_DYNAMIC(CMsgWarRun)
public:
    using CMsgBase::CMsgBase;
    int GetLevel() override;
    BOOL IsRunMsg() override;
    const char* GetCategory() override;
};
