// CResString: a text of the language library, for the message texts of the schedule and input
// dialogs. A missing string gives "???", so that a message never shows empty.
#pragma once

#include "platform/base/String.h"

class CResString : public CString
{
public:
    explicit CResString(UINT id);
    // The string is a pattern with one text argument. Only "%s" (every one takes the text) and
    // "%%" are read: a translated string with another conversion cannot make us read an
    // argument that was never given, so any other '%' stays as it stands.
    CResString(UINT id, LPCSTR text);

    CResString& operator=(LPCSTR text)
    {
        CString::operator=(text);
        return *this;
    }
    CResString& operator=(const CString& text)
    {
        CString::operator=(text);
        return *this;
    }

    static constexpr const char* kMissing = "???";
};
