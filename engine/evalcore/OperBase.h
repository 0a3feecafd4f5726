// COperBase: a word or symbol of the script language with the typed functions that
// implement it. Translating picks the function that fits the operands, creates the action
// that calls it, and records an error code (which maps to a compile message) when nothing
// fits. The first error recorded stays.
#pragma once

#include "engine/evalcore/ArgBase.h"

class CActionBase;
class CFcnBase;
class CMsgBase;

class COperBase : public CMathObject
{
    DECLARE_DYNAMIC(COperBase)
public:
    using CMathObject::IsNary;

    // The operator codes of Translate and their messages.
    enum ErrorCode
    {
        errNotImpl = -1,
        errOK = 0,
        errNull = 1,
        errNot0ary = 2,
        errNotUnary = 3,
        errNotBinary = 4,
        errNotNary = 5,
        errBadArg = 6,
        errBadResult = 7,
        errBadAction = 8
    };

    COperBase();
    COperBase(const char* name, int preferLevel);

    BOOL IsOper() override;
    const char* GetName() override;
    BOOL Is0ary() override;
    BOOL Is1ary() override;
    BOOL Is2ary() override;
    BOOL IsNary() override;

    virtual void SetHelpID(UINT helpId);
    virtual UINT GetHelpID();
    // The help string from the current resource module; "" for identifier 0.
    virtual void GetHelpString(CString& out);
    // The five "#"-separated fields of the help string; 1 when the field is not empty.
    virtual int GetShortDesc(CString& out);
    virtual int GetParamDesc(CString& out);
    virtual int GetLongDesc(CString& out);
    virtual int GetValueLimits(CString& out);
    virtual int GetExampleDesc(CString& out);
    virtual int Translate0ary(CActionBase*& action, CArgBase* result);
    virtual int Translate1ary(CActionBase*& action, CArgBase* arg, CArgBase* result);
    virtual int Translate2ary(CActionBase*& action, CArgBase* a1, CArgBase* a2, CArgBase* result);
    virtual int TranslateNary(CActionBase*& action, CArgBase* args, CArgBase* result);
    virtual int TranslateNary(CActionBase*& action, CArgArray* args, CArgBase* result);
    virtual int GetFcnCount();
    virtual CFcnBase* GetFcn(int index);
    virtual int GetFcnIdx(CArgArray* args);
    virtual int GetFcnIdx(CArgBase* a1, CArgBase* a2);
    virtual int GetFcnIdx(CArgBase* a1);
    virtual int GetFcnIdx();
    // A new, unconnected action for function `fcnIndex`.
    virtual CActionBase* GetAction(int fcnIndex);
    virtual CActionBase* GetIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                                     CArgBase* conditionArg);
    virtual CActionBase* GetForAction(CActionBase* init, CActionBase* condition, CActionBase* increment,
                                      CActionBase* body, CArgBase* conditionArg);
    // -1 the operator, -2 the result, 0 or more an operand.
    virtual int GetErrorIdx();
    // The shared compile message of the error code.
    virtual CMsgBase& GetErrorMsg();
    virtual BOOL Returns();
    virtual BOOL IsNary(int n);
    virtual BOOL IsIf();
    virtual BOOL IsFor();

    int GetPreferLevel() const { return m_nPreferLevel; }
    int GetErrorCode() const { return m_nErrorCode; }
    void SetNotImpl();
    void SetOK();
    void SetOperError(int code);
    void SetError(int index, int code);
    void SetArgError(int index, int code) { SetError(index, code); }
    void SetResultError(int code);
    // "OPERATION:  'name'", the non-empty help fields under their headings, and a rule.
    void GetHelp(CString& out);

    // The message of an error code (what GetErrorMsg gives for that code).
    static CMsgBase& GetErrorMsgOf(int code);

protected:
    // Field 0 to 4 of the help string; 1 when it is not empty.
    int GetHelpField(int field, CString& out);
    // Steps 3 to 8 of a translation, once the function is chosen.
    int TranslateWith(CActionBase*& action, int fcnIndex, CArgBase* result, CArgBase* a1, CArgBase* a2,
                      CArgArray* args, int operands);

    int m_nPreferLevel = 30000;
    CString m_strName;
    UINT m_nHelpID = 0;
    int m_nErrorCode = 0;
    int m_nErrorIdx = -1;
    int m_nReserved = 0;
};
