// The station sheet's clipboard items ("KORVO - Station", "KORVO - Buffer", "KORVO - PMaker"):
// the first byte chooses the format, the rest is the item as the sheet pastes it. A read leaves
// the process-wide version as it was; what was read is put on the clipboard again in the
// current layout, which reads back and writes the same bytes.
#include "fuzz/FuzzSupport.h"

#include "korvo/engineering/StationClipboardItem.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/util/FileVersions.h"

#include <memory>
#include <vector>

namespace
{
template <class T> std::unique_ptr<T> Read(const BYTE* data, std::size_t size)
{
    const int version = GetSystemFileVersion();
    std::unique_ptr<T> object = ReadStationClipboardItem<T>(data, size);
    if (GetSystemFileVersion() != version)
        korvo::fuzz::Broken("a clipboard read left the file version changed");
    return object;
}

template <class T> void Paste(const BYTE* data, std::size_t size)
{
    std::unique_ptr<T> object = Read<T>(data, size);
    if (!object)
        return;
    const std::vector<BYTE> written = WriteStationClipboardItem(*object);
    std::unique_ptr<T> again = Read<T>(written.data(), written.size());
    if (!again)
        korvo::fuzz::Broken("an item written again does not read back");
    if (WriteStationClipboardItem(*again) != written)
        korvo::fuzz::Broken("an item read back writes differently");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 3)
    {
    case 0:
        Paste<CStation>(data + 1, size - 1);
        break;
    case 1:
        Paste<CDbs>(data + 1, size - 1);
        break;
    default:
        Paste<CPMakerConf>(data + 1, size - 1);
        break;
    }
    ResetFileVersions();
    return 0;
}
