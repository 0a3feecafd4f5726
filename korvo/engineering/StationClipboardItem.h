// The station sheet's clipboard item as bytes: a 32-bit little-endian version word and the
// object's stored form in that version's layout. The sheet puts these bytes on the clipboard
// and pastes from them; any process may have written them, so they are read like file data.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <memory>
#include <vector>

class CObject;

// The item of an object in the current version's layout.
std::vector<BYTE> WriteStationClipboardItem(CObject& object);

// The object an item holds (a CStation, CDbs or CPMakerConf): none when the version is newer
// than ours or the stored form does not read. The process-wide version of the system
// description is put back in every case.
template <class T> std::unique_ptr<T> ReadStationClipboardItem(const BYTE* data, std::size_t size);
