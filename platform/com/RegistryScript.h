// Registry scripts: the text form in which a component library describes the keys it enters in
// the registry, run for registration and for unregistration. A script is one or more root
// blocks (HKCR, HKCU, HKLM or their long names) holding keys:
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {…} = s 'A Class'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Both'
//               }
//           }
//       }
//   }
//
// A key is a bare word (a braced identifier too) or a 'quoted' name ('' inside for a quote);
// a block's braces stand apart, with a space after them. A key has an optional default
// value (= s 'text' or = d number) and an optional block of subkeys and named values
// (val name = s|d value). Markers before a key: NoRemove (registration creates it,
// unregistration keeps it and works inside it), ForceRemove (registration removes it with all
// below it first), Delete (registration removes it; unregistration leaves it alone).
// Unregistration removes every other key whole; what is not there is no error.
//
// %NAME% inside names and values is replaced by the text given for NAME ("%%" is a percent
// sign). Replacements are made after the script is read, so a replaced text (a library path
// with a quote or a brace in it) is only ever a name or a value, never script. The whole
// script is read before the registry is touched: a script that does not read changes nothing.
#pragma once

#include "platform/com/ComTypes.h"

#include <string>
#include <utility>
#include <vector>

using RegistryReplacements = std::vector<std::pair<std::string, std::string>>;

// S_OK. HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a script that does not read (a number
// value that is none included) or names a replacement it is not given. The first failing
// registry call as HRESULT_FROM_WIN32 of its code (the work before it stays done).
HRESULT RunRegistryScript(const std::string& script, const RegistryReplacements& replacements,
                          bool registering);

// Runs registry script resource `id` (type "REGISTRY") of a component library, with "%MODULE%"
// its full path and the replacements given. A library without that resource gives
// HRESULT_FROM_WIN32 of the resource look-up's code.
HRESULT UpdateRegistryFromResource(const char* modulePath, UINT id, bool registering,
                                   const RegistryReplacements& replacements = {});
