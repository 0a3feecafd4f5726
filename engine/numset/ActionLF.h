// The numeric function actions: CActionLF0, CActionLF1 and CActionLF2 run a long/float
// function of zero, one or two arguments into a result argument. An invalid operand makes
// the result invalid and the run goes on; a value the function refuses (a zero divisor)
// makes the result invalid, adds a run error and fails the step. Arguments and functions
// are referenced, not owned.
#pragma once

#include "engine/evalcore/ActionBase.h"
#include "engine/numset/StoredFcn.h"

class CArgLongFloat;
class CFcn0_LongFloat;
class CFcn1_LongFloat;
class CFcn2_LongFloat;

class CActionLF : public CActionBase
{
    DECLARE_DYNCREATE(CActionLF)
public:
    using CActionBase::SerializePtr;

    void NullPointers() override;

    // Type tests and casts; none for anything of another class.
    static CArgLongFloat* GetLF(CArgBase* arg);
    static BOOL IsLF(CArgBase* arg);
    static CFcn1_LongFloat* GetFcn1(CFcnBase* fcn);
    static CFcn2_LongFloat* GetFcn2(CFcnBase* fcn);
    // A numeric argument field: any other class is an archive error.
    static void SerializePtr(CArchive& ar, CArgLongFloat*& arg);

protected:
    // The function field: stores the function, reads a copy and runs the package's object.
    template <class T> void SerializeFcn(CArchive& ar, T*& fcn, const CRuntimeClass* expected)
    {
        CFcnBase* field = fcn;
        m_storedFcn.Serialize(ar, field, expected);
        fcn = static_cast<T*>(field);
    }
    template <class T> void ResolveFcn(CArchive& ar, T*& fcn)
    {
        fcn = static_cast<T*>(m_storedFcn.Resolve(ar));
    }
    // The C++ text of a function of one or two arguments: `args` are their C++ names, joined
    // by ",".
    static void EmitTestedCall(CCPPBase* cpp, CFcnBase* fcn, const CString& args, CArgBase* result);
    // Description text and next action, the fields every numeric action stores last.
    void SerializeTail(CArchive& ar);
    [[noreturn]] static void ThrowMissingPart(CArchive& ar);

    CStoredFcn m_storedFcn;
};

class CActionLF0 : public CActionLF
{
    DECLARE_SERIAL(CActionLF0)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;

    void Set(CFcnBase* fcn) override;
    void SetResult(CArgBase* result) override;
    CArgBase* GetResult() override;
    int Execute(CErrorBase* errors) override;
    // "F->Execute(R); // 0-ary:".
    int ExecuteCPP(CCPPBase* cpp) override;
    // "text (LF nulary)".
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    // Function, result, description text, next action.
    void Serialize(CArchive& ar) override;
    void NullPointers() override;

    CFcn0_LongFloat* GetFcn() const { return m_pFcn; }

private:
    CFcn0_LongFloat* m_pFcn = nullptr;
    CArgLongFloat* m_pResult = nullptr;
};

class CActionLF1 : public CActionLF
{
    DECLARE_SERIAL(CActionLF1)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;

    void Set(CFcnBase* fcn) override;
    void Set(CArgBase* x) override;
    void Set(CArgArray* args) override;
    void SetResult(CArgBase* result) override;
    CArgBase* GetResult() override;
    int Execute(CErrorBase* errors) override;
    // What Execute does, as C++ text: an invalid x or a refused value makes R invalid.
    int ExecuteCPP(CCPPBase* cpp) override;
    // "text(x) (LF)".
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    // Function, x, result, description text, next action.
    void Serialize(CArchive& ar) override;
    void NullPointers() override;

    CFcn1_LongFloat* GetFcn() const { return m_pFcn; }
    CArgLongFloat* GetX() const { return m_pX; }
    // Fills an action just made with its function (never null), as Set(x), Set(fcn), SetResult
    // and SetDescription do, without counting chain edits: no chain holds it yet, so nothing
    // prepared from a chain can refer to it.
    void SetMade(CFcn1_LongFloat* fcn, CArgBase* x, CArgBase* result, const CString& description);

private:
    CArgLongFloat* m_pX = nullptr;
    CArgLongFloat* m_pResult = nullptr;
    CFcn1_LongFloat* m_pFcn = nullptr;
};

class CActionLF2 : public CActionLF
{
    DECLARE_SERIAL(CActionLF2)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;

    void Set(CFcnBase* fcn) override;
    void Set(CArgBase* x, CArgBase* y) override;
    void Set(CArgArray* args) override;
    void SetResult(CArgBase* result) override;
    CArgBase* GetResult() override;
    int Execute(CErrorBase* errors) override;
    // As CActionLF1's, with x and y.
    int ExecuteCPP(CCPPBase* cpp) override;
    // "text x y".
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    // Function, x, y, result, description text, next action.
    void Serialize(CArchive& ar) override;
    void NullPointers() override;

    CFcn2_LongFloat* GetFcn() const { return m_pFcn; }
    CArgLongFloat* GetX() const { return m_pX; }
    CArgLongFloat* GetY() const { return m_pY; }
    // As CActionLF1's, for Set(x, y).
    void SetMade(CFcn2_LongFloat* fcn, CArgBase* x, CArgBase* y, CArgBase* result,
                 const CString& description);

private:
    CArgLongFloat* m_pX = nullptr;
    CArgLongFloat* m_pY = nullptr;
    CArgLongFloat* m_pResult = nullptr;
    CFcn2_LongFloat* m_pFcn = nullptr;
};
