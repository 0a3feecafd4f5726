// The list into which the configuration checks before a run start write what they find, as the
// process model sees it; the main window's check-error list implements it.
#pragma once

#include "platform/base/String.h"

class ConfigurationErrorList
{
public:
    virtual ~ConfigurationErrorList() = default;
    // Appends a line without a position; the index of the new line.
    virtual int AddError(const CString& text) = 0;
};
