// CCPPBase: the emitter that writes a compiled script out as C++ source text. Actions append
// their lines to its code text with the current indentation; CIndentData keeps that
// indentation and CIndentCPP deepens it for the lines of one scope.
#pragma once

#include "engine/evalcore/MathObject.h"

class CArgBase;
class CFcnBase;

class CIndentData
{
public:
    CIndentData();

    int GetLevel() const { return m_nLevel; }
    // One level deeper: the one-level text is appended to the current indentation.
    void Plus();
    // One level back: the current indentation is cut to width × level characters.
    void Minus();
    // Sets the text of one level and the width to its length; what is already indented
    // keeps its form.
    void SetOneLevel(const char* text);
    // Appends the current indentation to `s`.
    void Indent(CString& s) const;

    const CString& GetOneLevel() const { return m_strOneLevel; }
    const CString& GetIndent() const { return m_strIndent; }
    int GetWidth() const { return m_nWidth; }

private:
    int m_nLevel = 0;
    int m_nWidth = 2;
    CString m_strOneLevel;
    CString m_strIndent;
};

// One level deeper for as long as the guard lives.
class CIndentBase
{
public:
    explicit CIndentBase(CIndentData& indent);
    ~CIndentBase();
    CIndentBase(const CIndentBase&) = delete;
    CIndentBase& operator=(const CIndentBase&) = delete;

private:
    CIndentData& m_indent;
};

class CCPPBase : public CMathObject
{
    DECLARE_DYNCREATE(CCPPBase)
public:
    CCPPBase();

    // Appends the current indentation to the code text.
    void Indent();
    // Appends one line to the code text: the indentation, the text and a line break.
    void AddLine(const char* text);

    // The C++ names under which arguments and functions appear in the text.
    static CString NameCPP(CArgBase* arg);
    static CString NameCPP(CFcnBase* fcn);

    // The emitted statements.
    CString m_strCode;
    // The declarations the argument sets gather.
    CString m_strDeclarations;
    // Kept for emitters of other sources; nothing in the engine writes it.
    CString m_strOther;
    CIndentData m_indent;
    // How many actions had no C++ form and are missing from the text.
    int m_nLeftOut = 0;
};

// The guard over an emitter's indentation.
class CIndentCPP : public CIndentBase
{
public:
    explicit CIndentCPP(CCPPBase* cpp);
};
