// The token objects of the script compiler: CCompObject for punctuation and keywords, and
// the objects that stand in the token table for what the parser has already compiled: a
// statement or block (CCompAction), the value of a call that returns nothing
// (CCompNoResult), a bracketed index (CCompIndex) and an argument list (CCompArgList).
#pragma once

#include "engine/evalcore/ArgBase.h"

class CActionBase;

// Token kinds, as GetType answers them for the object bound to a token.
enum CompTokenType
{
    tokArg = 0,
    tokOper = 1,
    tokIf = 2,
    tokFor = 3,
    tokLPar = 4,
    tokRPar = 5,
    tokLBrace = 6,
    tokRBrace = 7,
    tokLBracket = 8,
    tokRBracket = 9,
    tokSemicol = 10, // also every compiled statement
    tokComma = 11,
    tokDot = 12,
    tokHash = 13,
    tokElse = 14,
    tokAssign = 15,
    tokNoResult = 16,
    tokArgList = 17,
    tokIndex = 18
};

class CCompObject : public CMathObject
{
    DECLARE_DYNAMIC(CCompObject)
public:
    CCompObject(const char* text, int type);

    int GetType() override;
    BOOL IsElse() override;
    BOOL IsLPar() override;
    BOOL IsRPar() override;
    BOOL IsLBrace() override;
    BOOL IsRBrace() override;
    BOOL IsLBracket() override;
    BOOL IsRBracket() override;
    BOOL IsSemicol() override;
    const char* GetName() override;

    virtual BOOL IsCompAcn();
    virtual BOOL IsNoResult();

    BOOL IsAssign() const { return m_nType == tokAssign; }

protected:
    CString m_strName;
    int m_nType;
};

// A compiled statement or block; it ends a statement wherever a semicolon would.
class CCompAction : public CCompObject
{
    DECLARE_DYNAMIC(CCompAction)
public:
    // The first action of the compiled chain; none for an empty block. Not owned.
    explicit CCompAction(CActionBase* first);

    // "->".
    const char* GetName() override;
    BOOL IsCompAcn() override;

    CActionBase* GetAction() const { return m_pAction; }

private:
    CActionBase* m_pAction;
};

class CCompNoResult : public CCompObject
{
    DECLARE_DYNAMIC(CCompNoResult)
public:
    CCompNoResult();
    BOOL IsNoResult() override;

    // The one marker every compiler puts in place of a call that returns nothing.
    static CCompNoResult& Marker();
};

class CCompIndex : public CCompObject
{
    DECLARE_DYNAMIC(CCompIndex)
public:
    explicit CCompIndex(CArgBase* index);
    CArgBase* GetArg() const { return m_pArg; }

private:
    CArgBase* m_pArg;
};

// Kept for the interface; the compiler builds its argument lists with CArgList.
class CCompArgList : public CCompObject
{
    DECLARE_DYNAMIC(CCompArgList)
public:
    CCompArgList();
    virtual CArgBase* AddArg(CArgBase* arg);
    int GetArgCount() const { return m_aArgs.GetSize(); }
    CArgBase* GetArg(int index) const { return m_aArgs.GetAt(index); }

private:
    CArgArray m_aArgs;
};
