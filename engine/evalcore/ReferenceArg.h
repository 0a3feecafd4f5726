// Reference arguments: a parent argument reached through a member (CMemberArg) or through
// one to three indexes (CIndexArg1..3). They own neither their parent nor their reference,
// and their stored records are empty.
#pragma once

#include "engine/evalcore/ArgBase.h"

class CMemberBase;
class CIndexBase;

class CMemberArgBase : public CArgBase
{
    DECLARE_DYNCREATE(CMemberArgBase)
public:
    using CArgBase::GetMember;
    using CArgBase::SerializeValue;

    // Parent name + "." + member name, in one buffer shared by all member arguments.
    const char* GetName() override;
    const char* GetTypeText() override;
    const char* GetDescription() override;
    void Serialize(CArchive& ar) override;
    BOOL IsReference() override;
    BOOL IsMember() override;
    BOOL IsValid() override;
    void SetInvalid() override;
    void Clear() override;
    void SetTrueFalse(int value) override;
    CRuntimeClass* CheckAssignType(CArgBase* source) override;
    int Assign(CArgBase* source) override;
    int SerializeValue(CArchive& ar) override;
    CValueType* GetValueType() override;

    virtual CArgBase* GetParent();
    virtual CMemberBase* GetMember();
};

class CMemberArg : public CMemberArgBase
{
    DECLARE_SERIAL(CMemberArg)
public:
    CMemberArg() = default;
    CMemberArg(CArgBase* parent, CMemberBase* member) : m_pParent(parent), m_pMember(member) {}
    CArgBase* GetParent() override;
    CMemberBase* GetMember() override;
    using CMemberArgBase::GetMember;

private:
    CArgBase* m_pParent = nullptr;
    CMemberBase* m_pMember = nullptr;
};

class CIndexArgBase : public CArgBase
{
    DECLARE_DYNCREATE(CIndexArgBase)
public:
    using CArgBase::GetIndex;
    using CArgBase::SerializeValue;

    // Parent name + "." + index name, in one buffer shared by all index arguments.
    const char* GetName() override;
    const char* GetTypeText() override;
    const char* GetDescription() override;
    void Serialize(CArchive& ar) override;
    BOOL IsReference() override;
    BOOL IsValid() override;
    void SetInvalid() override;
    void Clear() override;
    void SetTrueFalse(int value) override;
    CRuntimeClass* CheckAssignType(CArgBase* source) override;
    int Assign(CArgBase* source) override;
    int SerializeValue(CArchive& ar) override;
    CValueType* GetValueType() override;

    virtual CArgBase* GetParent();
    virtual CIndexBase* GetIndex();
    // Sets all three to -1, then one per dimension of the class; 1 only when every
    // dimension gave a valid index.
    virtual int GetIndexes(int& i1, int& i2, int& i3);

protected:
    int ComputeIndexes(CArgBase* const* indexArgs, int dims, int& i1, int& i2, int& i3);
};

class CIndexArg1 : public CIndexArgBase
{
    DECLARE_SERIAL(CIndexArg1)
public:
    using CIndexArgBase::GetIndex;

    CIndexArg1() = default;
    CIndexArg1(CArgBase* parent, CIndexBase* index, CArgBase* a1)
        : m_pParent(parent), m_pIndex(index), m_pArg1(a1)
    {}
    CArgBase* GetParent() override;
    CIndexBase* GetIndex() override;
    int GetIndexes(int& i1, int& i2, int& i3) override;

protected:
    CArgBase* m_pParent = nullptr;
    CIndexBase* m_pIndex = nullptr;
    CArgBase* m_pArg1 = nullptr;
};

class CIndexArg2 : public CIndexArg1
{
    DECLARE_SERIAL(CIndexArg2)
public:
    CIndexArg2() = default;
    CIndexArg2(CArgBase* parent, CIndexBase* index, CArgBase* a1, CArgBase* a2)
        : CIndexArg1(parent, index, a1), m_pArg2(a2)
    {}
    int GetIndexes(int& i1, int& i2, int& i3) override;

protected:
    CArgBase* m_pArg2 = nullptr;
};

class CIndexArg3 : public CIndexArg2
{
    DECLARE_SERIAL(CIndexArg3)
public:
    CIndexArg3() = default;
    CIndexArg3(CArgBase* parent, CIndexBase* index, CArgBase* a1, CArgBase* a2, CArgBase* a3)
        : CIndexArg2(parent, index, a1, a2), m_pArg3(a3)
    {}
    int GetIndexes(int& i1, int& i2, int& i3) override;

protected:
    CArgBase* m_pArg3 = nullptr;
};
