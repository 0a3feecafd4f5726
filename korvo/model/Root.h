// CRoot: the object that stands for the whole configuration at the top of the engineering
// tree (element 0 of the station sheet's station list). It has a name for the tree and
// nothing else; it is never stored.
#pragma once

#include "korvo/model/ComStaDbsPmk.h"

class CRoot : public CComStaDbsPmk
{
    DECLARE_DYNAMIC(CRoot)
public:
    explicit CRoot(const char* name = "") : m_name(name) {}

    int GetObjectKind() const override { return kKindNone; }
    const CString& GetNameString() const override { return m_name; }
    const char* GetNameText() const override { return m_name.GetString(); }
    void SetName(const char* name) { m_name = name; }

private:
    CString m_name;
};
