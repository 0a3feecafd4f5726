// CCPPBase and its indentation.
#include "engine/evalcore/CPPBase.h"

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/FcnBase.h"

// Builds C++ source by appending to one string, each line prefixed with the indentation held in
// m_indent. Scope guards deepen that shared indentation on construction and cut it back on
// destruction, so they have to nest.
IMPLEMENT_DYNCREATE(CCPPBase, CMathObject)

CIndentData::CIndentData() : m_strOneLevel("  ") {}

void CIndentData::Plus()
{
    ++m_nLevel;
    m_strIndent += m_strOneLevel;
}

void CIndentData::Minus()
{
    --m_nLevel;
    // With two-character levels, going from level 2 to 1 keeps 2 of 4 characters; at level 0 or
    // below the indentation is empty.
    const int keep = m_nWidth * m_nLevel;
    m_strIndent = keep > 0 ? m_strIndent.Left(keep) : CString();
}

void CIndentData::SetOneLevel(const char* text)
{
    m_strOneLevel = text ? text : "";
    m_nWidth = m_strOneLevel.GetLength();
}

void CIndentData::Indent(CString& s) const
{
    s += m_strIndent;
}

CIndentBase::CIndentBase(CIndentData& indent) : m_indent(indent)
{
    m_indent.Plus();
}

CIndentBase::~CIndentBase()
{
    m_indent.Minus();
}

CCPPBase::CCPPBase() = default;

void CCPPBase::Indent()
{
    m_indent.Indent(m_strCode);
}

void CCPPBase::AddLine(const char* text)
{
    Indent();
    m_strCode += text;
    m_strCode += "\n";
}

// Keeps a reference into the emitter, which must therefore be non-null and outlive the guard.
CIndentCPP::CIndentCPP(CCPPBase* cpp) : CIndentBase(cpp->m_indent) {}

CString CCPPBase::NameCPP(CArgBase* arg)
{
    CString name;
    arg->GetNameCPP(name);
    return name;
}

CString CCPPBase::NameCPP(CFcnBase* fcn)
{
    CString name;
    fcn->GetNameCPP(name);
    return name;
}
