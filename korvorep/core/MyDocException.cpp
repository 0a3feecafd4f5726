// The report generator's refusal of a file of a newer format.
#include "korvorep/core/MyDocException.h"

#include "platform/base/Path.h"

#include <algorithm>
#include <cstring>

namespace korvorep
{
IMPLEMENT_DYNAMIC(CMyDocException, CException)

CMyDocException::CMyDocException(const char* fileName, LONG message)
    : m_strFileName(fileName ? fileName : ""), m_nMessage(message)
{}

CString CMyDocException::GetErrorText() const
{
    CString text;
    if (m_nMessage != 0)
        return text;
    const CString name = DisplayPath(m_strFileName.View());
    AfxFormatString1(text, kTooNewTextId, name);
    if (text.IsEmpty())
        text = "The file was written by a newer version of the program: " + name;
    return text;
}

BOOL CMyDocException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    if (!buffer || maxChars == 0)
        return TRUE;
    const CString text = GetErrorText();
    // Cut on a whole character, so that the buffer holds valid text.
    std::size_t length = std::min<std::size_t>(text.GetLength(), maxChars - 1);
    while (length > 0 && length < static_cast<std::size_t>(text.GetLength()) &&
           (static_cast<unsigned char>(text.GetString()[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, text.GetString(), length);
    buffer[length] = '\0';
    return TRUE;
}
} // namespace korvorep
