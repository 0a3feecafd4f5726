// CErrorBase: the interface of an error list, which collects the messages of a compilation
// or a run. The defaults make a list that keeps nothing.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"

class CMathSet;
class CMsgBase;

class CErrorBase : public CMathObject
{
    DECLARE_DYNAMIC(CErrorBase)
    DECLARE_MATH_REGISTRY()
public:
    // Passes the message on to the pointer form; the list decides whether it keeps the
    // object or a copy.
    virtual void AddMsg(CMsgBase& msg, const char* objName, int pos);
    virtual void AddMsg(CMsgBase* msg, const char* objName, int pos);
    virtual int GetErrCount();
    virtual int GetWarCount();
    virtual void ClearAllErrors();
    virtual void SetNoError();
    virtual int GetMsgCount();
    virtual void GetMsg(int index, CString& out);
    virtual int GetMsgPos(int index);
    virtual int GetMsgLevel(int index);
    virtual void GetObjName(int index, CString& out);
    virtual void GetSummary(CString& out);
    virtual BOOL IsError();
    virtual BOOL IsWarning();
    virtual CMathSet* GetMathSet();
    virtual void SetMathSet(CMathSet* context);
    virtual int GetNextMsg();
    virtual int GetPrevMsg();
    virtual int GetActMsg();
    virtual int SetActMsg(int index);
};
