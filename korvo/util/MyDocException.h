// CMyDocException: the failure of a project file set that is not a plain file or archive
// error: a file written by a newer version of the program, or a project file whose page-count
// block is damaged. Thrown by value like the class library's exceptions.
#pragma once

#include "platform/base/Exception.h"

class CMyDocException : public CException
{
    DECLARE_DYNAMIC(CMyDocException)
public:
    enum Kind
    {
        newerVersion = 0,     // text 10289 with the file name
        damagedPageCounts = 1 // text 10306 with the file name
    };

    CMyDocException(int kind, const char* fileName);
    CString GetErrorText() const override;

    int m_nKind;
    CString m_strFileName;

    static constexpr UINT kNewerVersionTextId = 10289;
    static constexpr UINT kDamagedPageCountsTextId = 10306;
};
