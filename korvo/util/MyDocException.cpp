// The project file set's own failures and their texts from the language library.
#include "korvo/util/MyDocException.h"

IMPLEMENT_DYNAMIC(CMyDocException, CException)

CMyDocException::CMyDocException(int kind, const char* fileName)
    : m_nKind(kind), m_strFileName(fileName ? fileName : "")
{}

CString CMyDocException::GetErrorText() const
{
    CString text;
    AfxFormatString1(text, m_nKind == damagedPageCounts ? kDamagedPageCountsTextId : kNewerVersionTextId,
                     m_strFileName);
    if (text.IsEmpty())
        text = (m_nKind == damagedPageCounts ? "Damaged project file: " : "File of a newer version: ") +
               m_strFileName;
    return text;
}
