// The ODBC API of unixODBC (<sql.h>, <sqlext.h>) on top of the system's own scalar types.
// Always include this header instead of the ODBC headers: they otherwise declare Windows
// type names (HWND, ULONG, ...) of their own that clash with platform/base/Types.h.
#pragma once

#include "platform/base/Types.h"

// The ODBC headers take the Windows names below from us when this is defined; they keep
// their own only for the names that nothing else in the system declares.
#ifndef ALREADY_HAVE_WINDOWS_TYPE
#define ALREADY_HAVE_WINDOWS_TYPE 1
#endif
#ifndef FAR
#define FAR
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef SQL_API
#define SQL_API
#endif

using SCHAR = signed char;
using SQLSCHAR = SCHAR;
using SDWORD = std::int32_t;
using UDWORD = std::uint32_t;
using SWORD = std::int16_t;
using UWORD = std::uint16_t;
using SLONG = std::int32_t;
using SSHORT = std::int16_t;
using SDOUBLE = double;
using LDOUBLE = double;
using SFLOAT = float;
using PTR = void*;
using RETCODE = std::int16_t;
using SQLHWND = HWND;

// SQLWCHAR is UTF-16 in unixODBC's default build. The headers spell it through WCHAR,
// which the system keeps free for its own wide type; the macro lives only while they are read.
using KorvoOdbcWideChar = unsigned short;
#pragma push_macro("WCHAR")
#undef WCHAR
#define WCHAR KorvoOdbcWideChar

#include <sql.h>
#include <sqlext.h>

#pragma pop_macro("WCHAR")
