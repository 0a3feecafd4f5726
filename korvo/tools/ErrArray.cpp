// The list of check errors.
#include "korvo/tools/ErrArray.h"

#include <memory>

namespace
{
std::unique_ptr<CErrArray> g_standby;
// Not owned: the publisher must publish null before its list is destroyed, or GetCheckErrors would
// return a dangling reference.
CErrArray* g_published = nullptr;
} // namespace

int CErrArray::AddErrorAt(const CString& text, DWORD value1, DWORD value2)
{
    // All three arrays grow together, so the index returned for the text fits both values too.
    m_values1.Add(value1);
    m_values2.Add(value2);
    return static_cast<int>(m_texts.Add(text));
}

int CErrArray::AddError(const CString& text)
{
    return AddErrorAt(text, static_cast<DWORD>(-1), static_cast<DWORD>(-1));
}

void CErrArray::RemoveAll()
{
    m_texts.RemoveAll();
    m_values1.RemoveAll();
    m_values2.RemoveAll();
}

CErrArray& GetCheckErrors()
{
    if (g_published)
        return *g_published;
    if (!g_standby)
        g_standby = std::make_unique<CErrArray>();
    return *g_standby;
}

void PublishCheckErrors(CErrArray* errors)
{
    g_published = errors;
}

void ResetCheckErrors()
{
    g_published = nullptr;
    // References to the standby list obtained earlier from GetCheckErrors end here.
    g_standby.reset();
}
