// The second variable is bound by the base's own code with the two names and archives swapped for
// the while, so it is found, configured and queued exactly as the first one is.
#include "korvorep/items/SecondVariable.h"

#include <utility>

namespace
{

template <class Bind> void BindSecond(CKisRect& field, CPMaker*& second, Bind bind)
{
    CPMaker* const first = field.m_pVariable;
    const auto swapNames = [&field] {
        std::swap(field.m_strVarName, field.m_strVarName2);
        std::swap(field.m_archiveId1, field.m_archiveId2);
    };
    swapNames();
    try
    {
        bind();
    }
    catch (...)
    {
        swapNames();
        field.m_pVariable = first;
        throw;
    }
    swapNames();
    second = field.m_pVariable;
    field.m_pVariable = first;
}

} // namespace

void AttachBothVariablesById(CKisRect& field, CPMaker*& second, CPMakerIdMap& variables,
                             const CPMakerConfMap& configured)
{
    field.CKisRect::AttachVariablesById(variables, configured);
    BindSecond(field, second, [&] { field.CKisRect::AttachVariablesById(variables, configured); });
}

void AttachBothVariablesQueued(CKisRect& field, CPMaker*& second, CPMakerNameMap& variables,
                               const CPMakerConfMap& configured, CPMakerReadList& readList)
{
    field.CKisRect::AttachVariablesQueued(variables, configured, readList);
    BindSecond(field, second,
               [&] { field.CKisRect::AttachVariablesQueued(variables, configured, readList); });
}
