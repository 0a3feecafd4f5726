// The actions of the argument-state functions: CAction1_NoReturn ("invalidate", "clear")
// and CAction1_Return ("isvalid") on one argument, CActionN_NoReturn ("invalidaten",
// "clearn") and CActionN_AssignNoReturn ("setn") on a list of arguments. An invalid argument
// is a normal input here.
#pragma once

#include "engine/evalcore/ActionBase.h"
#include "engine/numset/StoredFcn.h"

class CFcn1_NoReturn;
class CFcn1_Return;
class CFcnN_NoReturn;

class CAction1_NoReturn : public CActionBase
{
    DECLARE_SERIAL(CAction1_NoReturn)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;

    void Set(CFcnBase* fcn) override;
    void Set(CArgBase* arg) override;
    void Set(CArgArray* args) override;
    int Execute(CErrorBase* errors) override;
    // "text(argument)".
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    // Function, argument, description text, next action.
    void Serialize(CArchive& ar) override;
    void NullPointers() override;

    CFcn1_NoReturn* GetFcn() const { return m_pFcn; }
    CArgBase* GetArg() const { return m_pArg; }

private:
    CArgBase* m_pArg = nullptr;
    CFcn1_NoReturn* m_pFcn = nullptr;
    CStoredFcn m_storedFcn;
};

class CAction1_Return : public CActionBase
{
    DECLARE_SERIAL(CAction1_Return)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;

    void Set(CFcnBase* fcn) override;
    void Set(CArgBase* arg) override;
    void Set(CArgArray* args) override;
    void SetResult(CArgBase* result) override;
    CArgBase* GetResult() override;
    int Execute(CErrorBase* errors) override;
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    // Function, argument, result, description text, next action.
    void Serialize(CArchive& ar) override;
    void NullPointers() override;

    CFcn1_Return* GetFcn() const { return m_pFcn; }
    CArgBase* GetArg() const { return m_pArg; }

private:
    CArgBase* m_pArg = nullptr;
    CArgBase* m_pResult = nullptr;
    CFcn1_Return* m_pFcn = nullptr;
    CStoredFcn m_storedFcn;
};

class CActionN_NoReturn : public CActionBase
{
    DECLARE_SERIAL(CActionN_NoReturn)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;

    void Set(CFcnBase* fcn) override;
    // The list becomes this one argument.
    void Set(CArgBase* arg) override;
    // Appends every element.
    void Set(CArgArray* args) override;
    int Execute(CErrorBase* errors) override;
    // "text(a,b,...)".
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    // Function, the argument count (32 bits) and the arguments, description text, next
    // action.
    void Serialize(CArchive& ar) override;
    void NullPointers() override;

    CFcnN_NoReturn* GetFcn() const { return m_pFcn; }
    CArgArray& GetArgs() { return m_args; }

private:
    CFcnN_NoReturn* m_pFcn = nullptr;
    CArgArray m_args;
    CStoredFcn m_storedFcn;
};

class CActionN_AssignNoReturn : public CActionBase
{
    DECLARE_SERIAL(CActionN_AssignNoReturn)
public:
    using CActionBase::AddToTree;
    using CActionBase::Set;

    // Empties the list.
    void Set(CArgBase* arg) override;
    // With two elements or more: the first is the source, and all are appended.
    void Set(CArgArray* args) override;
    // Each element after the first takes the source's value, or becomes invalid when the
    // source is invalid.
    int Execute(CErrorBase* errors) override;
    const char* GetDescription() override;
    MathTreeItem AddToTree(CMathTreeBase* host, MathTreeItem item) override;
    // Source, the argument count (32 bits) and the arguments, description text, next
    // action.
    void Serialize(CArchive& ar) override;
    void NullPointers() override;

    CArgBase* GetSource() const { return m_pSource; }
    CArgArray& GetArgs() { return m_args; }

private:
    CArgBase* m_pSource = nullptr;
    CArgArray m_args;
};
