// What the script engine's whole-system tests share: the variable class and the stored form of a script.
#include "tests/engine/integration/ScriptSupport.h"

#include "platform/base/MemFile.h"

IMPLEMENT_SERIAL(CScriptVar, CArgLongFloat, 0)

std::vector<BYTE> StoreScript(CMathRunBase& runner)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    runner.Serialize(ar);
    ar.Close();
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}
