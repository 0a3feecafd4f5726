// Identifiers as text and class names (ProgIDs). The text form is the registry's: braces,
// upper-case hexadecimal, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; reading accepts either
// case. ProgIDs are looked up in HKEY_CLASSES_ROOT ("<ProgID>\CLSID", "CLSID\{...}\ProgID").
#pragma once

#include "platform/base/String.h"
#include "platform/com/ComTypes.h"

// Writes the text with its terminating zero; returns the characters written (39) or 0 when
// the buffer holds fewer than 39.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// The text in a block of the task allocator.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// A braced identifier, or else a ProgID (as CLSIDFromProgID). Null text gives CLSID_NULL and
// S_OK; anything that is neither gives CO_E_CLASSSTRING.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// The braced form only (E_INVALIDARG otherwise).
HRESULT IIDFromString(LPCOLESTR text, IID* iid);
// The class of "<ProgID>\CLSID" (following "<ProgID>\CurVer" once when that is missing);
// CO_E_CLASSSTRING when the ProgID is not registered or its class text is not an identifier.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// "CLSID\{...}\ProgID" in a block of the task allocator; REGDB_E_CLASSNOTREG without one.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

// The same in the system's narrow text.
CString GuidToText(REFGUID guid);
// Braced identifier only.
bool TextToGuid(const char* text, GUID& guid);
