// Writing and reading the station sheet's clipboard items. The object's stored form follows the
// process-wide version of the system description, so the item's version is set for the read and
// the previous one put back however the read ends.
#include "korvo/engineering/StationClipboardItem.h"

#include "korvo/engineering/StationSheet.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/MemFile.h"

#include <limits>

static_assert(CStationSheet::kClipboardVersion == kSystemFileVersion,
              "clipboard items carry the stored form of the system description's version");

namespace
{
class SystemVersionScope
{
public:
    SystemVersionScope() : m_saved(GetSystemFileVersion()) {}
    ~SystemVersionScope() { SetSystemFileVersion(m_saved); }
    SystemVersionScope(const SystemVersionScope&) = delete;
    SystemVersionScope& operator=(const SystemVersionScope&) = delete;

private:
    int m_saved;
};
} // namespace

std::vector<BYTE> WriteStationClipboardItem(CObject& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<DWORD>(CStationSheet::kClipboardVersion);
        object.Serialize(ar);
        ar.Close();
    }
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}

template <class T> std::unique_ptr<T> ReadStationClipboardItem(const BYTE* data, std::size_t size)
{
    if (!data || size < sizeof(DWORD) || size > std::numeric_limits<UINT>::max())
        return nullptr;
    SystemVersionScope version;
    // The reader works on its own copy: the block stays the clipboard's.
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    std::unique_ptr<T> object;
    try
    {
        CArchive ar(&file, CArchive::load);
        DWORD word = 0;
        ar >> word;
        if (word > CStationSheet::kClipboardVersion)
            return nullptr;
        SetSystemFileVersion(static_cast<int>(word));
        object = std::make_unique<T>();
        object->Serialize(ar);
    }
    catch (const CException&)
    {
        return nullptr;
    }
    return object;
}

template std::unique_ptr<CStation> ReadStationClipboardItem<CStation>(const BYTE*, std::size_t);
template std::unique_ptr<CDbs> ReadStationClipboardItem<CDbs>(const BYTE*, std::size_t);
template std::unique_ptr<CPMakerConf> ReadStationClipboardItem<CPMakerConf>(const BYTE*, std::size_t);
