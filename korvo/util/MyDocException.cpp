// The project file set's own failures and their texts from the language library.
#include "korvo/util/MyDocException.h"

#include "platform/base/Path.h"

IMPLEMENT_DYNAMIC(CMyDocException, CException)

CMyDocException::CMyDocException(int kind, const char* fileName)
    : m_nKind(kind), m_strFileName(fileName ? fileName : "")
{}

CString CMyDocException::GetErrorText() const
{
    // The user reads the path in the host's form.
    const CString name = DisplayPath(m_strFileName.GetString());
    CString text;
    AfxFormatString1(text, m_nKind == damagedPageCounts ? kDamagedPageCountsTextId : kNewerVersionTextId,
                     name);
    if (text.IsEmpty())
        text = (m_nKind == damagedPageCounts ? "Damaged project file: " : "File of a newer version: ") + name;
    return text;
}
