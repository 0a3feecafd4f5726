// CMyDocException: a report document (or system description) that this program refuses: a
// file of a newer format. Its text is message 10194 with the file name. It lives in a
// namespace of its own because the utilities every program links carry the main program's
// exception of the same name.
#pragma once

#include "platform/base/Exception.h"

namespace korvorep
{
class CMyDocException : public CException
{
    DECLARE_DYNAMIC(CMyDocException)
public:
    explicit CMyDocException(const char* fileName, LONG message = 0);

    // Message 10194 with the file name when the message number is 0, else empty; cut to the
    // buffer, always terminated. TRUE.
    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
    CString GetErrorText() const override;

    CString m_strFileName;
    LONG m_nMessage = 0;

    static constexpr UINT kTooNewTextId = 10194;
};
} // namespace korvorep
