// The operators of the control statements.
#include "engine/evalcore/OperIf.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/Evalcore.h"
#include "engine/evalcore/ForAction.h"
#include "engine/evalcore/IfAction.h"

// Connects the control statements to their actions: each operator creates a different action class
// from the parts it is given. No functions are added to the base's empty set, so the inherited
// Translate methods fail here, and statements are built through GetIfAction or GetForAction
// instead. The two if variants inherit type and help lookup from the plain one and replace only
// the name and the action.
IMPLEMENT_DYNAMIC(COperIf, COperBase)
IMPLEMENT_DYNAMIC(COperIfValid, COperIf)
IMPLEMENT_DYNAMIC(COperIfSetInv, COperIf)
IMPLEMENT_DYNAMIC(COperFor, COperBase)

namespace
{
// Equal to the default level in COperBase; both constructor paths of COperIf and the loop operator
// pass it explicitly.
constexpr int kStatementPreferLevel = 30000;
}

COperIf::COperIf() : COperBase("if", kStatementPreferLevel) {}

COperIf::COperIf(const char* name) : COperBase(name, kStatementPreferLevel) {}

int COperIf::GetType()
{
    return 2;
}

void COperIf::GetHelpString(CString& out)
{
    // Reads from this library's module, where the base would use the current resource module.
    GetEvalcoreDLL().LoadStringA(out, GetHelpID());
}

CActionBase* COperIf::GetIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                                  CArgBase* conditionArg)
{
    return new CIfAction(condition, thenChain, elseChain, conditionArg);
}

COperIfValid::COperIfValid() : COperIf("ifvalid") {}

CActionBase* COperIfValid::GetIfAction(CActionBase* condition, CActionBase* thenChain, CActionBase* elseChain,
                                       CArgBase* conditionArg)
{
    return new CIfValidAction(condition, thenChain, elseChain, conditionArg);
}

COperIfSetInv::COperIfSetInv() : COperIf("ifsetinv") {}

CActionBase* COperIfSetInv::GetIfAction(CActionBase* condition, CActionBase* thenChain,
                                        CActionBase* elseChain, CArgBase* conditionArg)
{
    return new CIfSetInvAction(condition, thenChain, elseChain, conditionArg);
}

COperFor::COperFor() : COperBase("for", kStatementPreferLevel) {}

int COperFor::GetType()
{
    return 3;
}

void COperFor::GetHelpString(CString& out)
{
    GetEvalcoreDLL().LoadStringA(out, GetHelpID());
}

CActionBase* COperFor::GetForAction(CActionBase* init, CActionBase* condition, CActionBase* increment,
                                    CActionBase* body, CArgBase* conditionArg)
{
    return new CForAction(init, condition, increment, body, conditionArg);
}
