// The current user's access level as the library manager reads it from the main program's
// settings file "korvo.cof": only levels 0 and 1 (which hold every right) may work with the
// library manager. The level is an admission rule of the installation, not a password.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct KorvoCofLevel
{
    // The file was opened, carried the "COF" header and was read up to the level whole.
    bool read = false;
    WORD level = 0xFFFF;

    bool AdmitsLibraryManager() const { return read && level < 2; }
};

// Reads "korvo.cof" (system form), opened for reading without sharing. Any failure (no file,
// another header, a file cut short) leaves it unread: no level is taken from a part of a file.
KorvoCofLevel ReadKorvoCofLevel(const CString& path);
