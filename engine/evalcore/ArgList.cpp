// CArgList: the argument list of n-ary functions.
#include "engine/evalcore/ArgList.h"

#include "engine/evalcore/ValueType.h"

// Treats several arguments as one: texts are built by joining the elements' own texts, and state
// changes such as SetInvalid or Clear are passed on to each element. An element may itself be a
// list, and the same calls then run on through it. The name and the type text are kept from their
// first request, so the elements have to be in place before that.
IMPLEMENT_DYNCREATE(CArgList, CArgBase)

namespace
{
// A null element adds no text but keeps its comma, so the elements a, null, b give "(a,,b)"; an
// empty list gives "()".
template <typename Part> CString JoinElements(CArgArray& args, Part part)
{
    CString text = "(";
    for (int i = 0; i < args.GetSize(); ++i)
    {
        if (i > 0)
            text += ",";
        if (CArgBase* arg = args.GetAt(i))
            part(arg, text);
    }
    text += ")";
    return text;
}
} // namespace

BOOL CArgList::IsArgList()
{
    return TRUE;
}

int CArgList::GetArgCount()
{
    return m_args.GetSize();
}

CArgBase* CArgList::GetArg(int index)
{
    // An index out of range, negative ones included, gives null and never reaches the array.
    return index >= 0 && index < m_args.GetSize() ? m_args.GetAt(index) : nullptr;
}

const char* CArgList::GetName()
{
    if (!m_bNameBuilt)
    {
        m_strName = JoinElements(m_args, [](CArgBase* arg, CString& text) { text += arg->GetName(); });
        m_bNameBuilt = TRUE;
    }
    return m_strName;
}

const char* CArgList::GetTypeText()
{
    if (!m_bTypeTextBuilt)
    {
        m_strTypeText =
            JoinElements(m_args, [](CArgBase* arg, CString& text) { text += arg->GetTypeText(); });
        m_bTypeTextBuilt = TRUE;
    }
    return m_strTypeText;
}

void CArgList::GetValueText(CString& out)
{
    out = JoinElements(m_args, [](CArgBase* arg, CString& text) {
        // The element fills a string of its own, because GetValueText may overwrite what it is
        // given, as this very method does with out.
        CString value;
        arg->GetValueText(value);
        text += value;
    });
}

void CArgList::AppendValue(CString&) {}

void CArgList::SetInvalid()
{
    for (int i = 0; i < m_args.GetSize(); ++i)
    {
        if (CArgBase* arg = m_args.GetAt(i))
            arg->SetInvalid();
    }
}

void CArgList::Clear()
{
    for (int i = 0; i < m_args.GetSize(); ++i)
    {
        if (CArgBase* arg = m_args.GetAt(i))
            arg->Clear();
    }
}

void CArgList::SetTrueFalse(int value)
{
    for (int i = 0; i < m_args.GetSize(); ++i)
    {
        if (CArgBase* arg = m_args.GetAt(i))
            arg->SetTrueFalse(value);
    }
}

CValueType* CArgList::GetValueType()
{
    return CValueType::m_tArgList;
}

const char* CArgList::GetArgTypeName()
{
    return "ArgList";
}

const char* CArgList::GetDescription()
{
    m_strText = "ArgList";
    return m_strText;
}

CArgBase* CArgList::SetArg(int index, CArgBase* arg)
{
    m_args.SetAt(index, arg);
    return arg;
}

CArgBase* CArgList::AddArg(CArgBase* arg)
{
    m_args.Add(arg);
    return arg;
}
