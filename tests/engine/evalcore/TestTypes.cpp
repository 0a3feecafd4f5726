// The shared test types of the engine tests.
#include "tests/engine/evalcore/TestTypes.h"

#include "engine/evalcore/AssignAction.h"
#include "engine/evalcore/CPPBase.h"
#include "engine/evalcore/ValueType.h"
#include "platform/base/Archive.h"

// Implements the shared test types: an argument holding a long with a validity flag, actions that
// compute on such arguments, and recorders for messages and tree items. Actions run through
// Execute, append to one common trace and write into their result argument. Their Serialize
// methods also store the pointer to the next action, so saving the first one saves the chain. The
// free functions at the end convert between bytes and memory files, link chains and build expected
// C++ text.
IMPLEMENT_SERIAL(CTestArg, CArgBase, 0)
IMPLEMENT_SERIAL(CTestOtherArg, CTestArg, 0)
IMPLEMENT_SERIAL(CTestAddAction, CActionBase, 0)
IMPLEMENT_SERIAL(CTestLessAction, CTestAddAction, 0)
IMPLEMENT_SERIAL(CTestStep, CActionBase, 0)
IMPLEMENT_DYNCREATE(CTestCallAction, CActionBase)
IMPLEMENT_DYNCREATE(CTestArgSet, CArgSet)
IMPLEMENT_DYNAMIC(CTestErrors, CErrorBase)

std::string& evaltest::Trace()
{
    // Lives for the whole program and is not cleared here, so entries from earlier runs remain
    // until a test empties it.
    static std::string trace;
    return trace;
}

CRuntimeClass* CTestArg::CheckAssignType(CArgBase* source)
{
    // Only an exact class match gives the direct assignment. A CTestOtherArg assigned to a
    // CTestArg fails this comparison and is left to the IsLF check; a null source gives null.
    if (source && source->GetRuntimeClass() == GetRuntimeClass())
        return RUNTIME_CLASS(CAssignAction);
    return source && CValueType::IsLF(source) ? RUNTIME_CLASS(CAssignActionArchive) : nullptr;
}

int CTestArg::Assign(CArgBase* source)
{
    // Derived classes pass this cast as well. A null or foreign source returns 0 and leaves the
    // target unchanged.
    auto* other = dynamic_cast<CTestArg*>(source);
    if (!other)
        return 0;
    m_value = other->m_value;
    m_valid = other->m_valid;
    return 1;
}

void CTestArg::GetValueText(CString& out)
{
    if (m_valid)
        out.Format("%d", m_value);
    else
        out = " *** ";
}

CValueType* CTestArg::GetValueType()
{
    return CValueType::m_tLong;
}

int CTestArg::SerializeValue(CArchive& ar)
{
    // The flag goes through a local copy, so m_valid changes only when the whole record was
    // handled.
    int valid = m_valid;
    if (!SerializeValueLF(ar, m_value, valid))
        return 0;
    m_valid = valid;
    return 1;
}

void CTestArg::Serialize(CArchive& ar)
{
    // Both branches must keep the same order, and the flag is written and read as a LONG.
    if (ar.IsStoring())
        ar << m_name << m_value << static_cast<LONG>(m_valid);
    else
    {
        LONG valid;
        ar >> m_name >> m_value >> valid;
        m_valid = valid;
    }
}

int CTestAddAction::Execute(CErrorBase*)
{
    evaltest::Trace() += "+";
    auto* result = static_cast<CTestArg*>(m_pResult);
    // An invalid operand invalidates the result but is no failure: Execute still returns 1 and the
    // chain goes on.
    if (!TestValid(m_pA, m_pB))
        result->SetInvalid();
    else
    {
        // Wrapping, as a 32-bit machine adds: damaged data may hold any values.
        const auto a = static_cast<std::uint32_t>(static_cast<CTestArg*>(m_pA)->m_value);
        const auto b = static_cast<std::uint32_t>(static_cast<CTestArg*>(m_pB)->m_value);
        // Both operands are read before this write, so the result may be one of them. Adding 1 to
        // 2147483647 gives -2147483648.
        result->Set(static_cast<LONG>(a + b));
    }
    return 1;
}

void CTestAddAction::SetInvalid()
{
    m_pResult->SetInvalid();
    CActionBase::SetInvalid();
}

void CTestAddAction::NullPointers()
{
    // Only forgets the pointers; the arguments themselves are not deleted.
    CActionBase::NullPointers();
    m_pResult = m_pA = m_pB = nullptr;
}

void CTestAddAction::Serialize(CArchive& ar)
{
    SerializePtr(ar, m_pA);
    SerializePtr(ar, m_pB);
    SerializePtr(ar, m_pResult);
    SerializePtr(ar, m_pNext);
    // Execute uses all three arguments unchecked, so a loaded record lacking one is rejected. A
    // null next pointer is allowed, as it ends the chain.
    if (ar.IsLoading() && (!m_pA || !m_pB || !m_pResult))
        AfxThrowArchiveException(CArchiveException::generic);
}

int CTestLessAction::Execute(CErrorBase*)
{
    evaltest::Trace() += "<";
    auto* result = static_cast<CTestArg*>(m_pResult);
    if (!TestValid(m_pA, m_pB))
        result->SetInvalid();
    else
        result->Set(static_cast<CTestArg*>(m_pA)->m_value < static_cast<CTestArg*>(m_pB)->m_value ? 1 : 0);
    return 1;
}

int CTestStep::Execute(CErrorBase*)
{
    // The tag is recorded before the result is returned, so a failing step also shows in the
    // trace.
    evaltest::Trace() += m_tag.GetString();
    return m_result;
}

void CTestStep::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_tag << m_result;
    else
        ar >> m_tag >> m_result;
    SerializePtr(ar, m_pNext);
}

void CTestErrors::AddMsg(CMsgBase* msg, const char* objName, int)
{
    CString line;
    msg->GetMsg(line, 0, objName);
    m_lines.emplace_back(line.GetString());
    // A message that is neither error nor warning is kept in the lines but raises no counter.
    if (msg->IsError())
        ++m_errors;
    else if (msg->IsWarning())
        ++m_warnings;
}

void CTestErrors::ClearAllErrors()
{
    // Counts the calls themselves and is therefore not reset with the rest.
    ++m_clears;
    m_lines.clear();
    m_errors = m_warnings = 0;
}

MathTreeItem CTestTree::Next(MathTreeItem parent, const std::string& label)
{
    // Each item is allocated separately because its address is the handle given out, which must
    // stay valid when the vector grows. Numbers start at 1, leaving 0 for "no parent": a root "a"
    // is recorded as "0>a" and its first child "b" as "1>b".
    m_items.push_back(std::make_unique<int>(static_cast<int>(m_items.size()) + 1));
    const int parentNumber = parent ? *static_cast<int*>(parent) : 0;
    m_lines.push_back(std::to_string(parentNumber) + ">" + label);
    return m_items.back().get();
}

MathTreeItem CTestTree::Add(MathTreeItem parent, const char* label)
{
    return Next(parent, label);
}

MathTreeItem CTestTree::Add(MathTreeItem parent, CMathObject* object)
{
    return Next(parent, object->GetName());
}

std::vector<BYTE> evaltest::Bytes(CMemFile& file)
{
    // Copies the content, so the result does not depend on the file afterwards.
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

std::unique_ptr<CMemFile> evaltest::FileOf(const std::vector<BYTE>& bytes)
{
    auto file = std::make_unique<CMemFile>();
    // An empty vector may have a null data pointer, so nothing is written for it.
    if (!bytes.empty())
        file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end; readers need it at the start.
    file->SeekToBegin();
    return file;
}

CActionBase* evaltest::Chain(std::initializer_list<CActionBase*> actions)
{
    // Stays null for an empty list. The last action's own link is not touched.
    CActionBase* first = nullptr;
    CActionBase* last = nullptr;
    for (CActionBase* action : actions)
    {
        if (last)
            last->SetNext(action);
        else
            first = action;
        last = action;
    }
    return first;
}

std::string evaltest::EmitCPP(CActionBase* chain, int* answer)
{
    CCPPBase cpp;
    // The chain must not be null; its answer is handed out only when the caller asks for it.
    const int result = chain->ExecuteAllCPP(&cpp);
    if (answer)
        *answer = result;
    return cpp.m_strCode.Str();
}

std::string evaltest::AssignCPP(int level, const char* target, const char* source)
{
    // Two spaces per level, so level 2 indents each line by four.
    const std::string at(static_cast<std::size_t>(2 * level), ' ');
    const std::string t = std::string("Arg_") + target, s = std::string("Arg_") + source;
    return at + "//( $ASSIGN: " + target + "=" + source + ";\n" + at + "  if (" + s + "->IsValid())\n" + at +
           "    " + t + "->Assign(" + s + ");\n" + at + "   else\n" + at + "    " + t + "->SetInvalid();\n" +
           at + "//) $END_ASSIGN\n";
}
