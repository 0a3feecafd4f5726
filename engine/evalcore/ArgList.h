// CArgList: an ordered list of arguments, the argument list of an n-ary function. The list
// does not own its elements.
#pragma once

#include "engine/evalcore/ArgBase.h"

class CArgList : public CArgBase
{
    DECLARE_DYNCREATE(CArgList)
public:
    BOOL IsArgList() override;
    int GetArgCount() override;
    CArgBase* GetArg(int index) override;
    // "(" + the element names joined by "," + ")", built at the first call and kept.
    const char* GetName() override;
    // The same with the elements' type texts.
    const char* GetTypeText() override;
    // "(" + the element values joined by "," + ")", built at every call.
    void GetValueText(CString& out) override;
    using CArgBase::GetValueText;
    void AppendValue(CString& out) override;
    void SetInvalid() override;
    void Clear() override;
    void SetTrueFalse(int value) override;
    CValueType* GetValueType() override;
    const char* GetArgTypeName() override;
    const char* GetDescription() override;

    // Replaces element `index`, which must exist; returns the new element.
    virtual CArgBase* SetArg(int index, CArgBase* arg);
    // Appends; returns the argument.
    virtual CArgBase* AddArg(CArgBase* arg);

    // The elements as an array, for the n-ary operators and actions.
    CArgArray* GetArray() { return &m_args; }

private:
    CArgArray m_args;
    CString m_strName;
    CString m_strTypeText;
    BOOL m_bNameBuilt = FALSE;
    BOOL m_bTypeTextBuilt = FALSE;
};
