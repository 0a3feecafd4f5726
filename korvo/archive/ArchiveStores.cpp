// The program's archive store factories.
#include "korvo/archive/ArchiveStores.h"

#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/archive/detail/ArchiveServerInterface.h"
#include "korvo/archive/detail/KorvoFileDatabase.h"
#include "korvo/archive/detail/MirtanClient.h"
#include "korvo/model/ArchiveSettings.h"

namespace
{
class ProgramStores : public ArchiveStoreFactory
{
public:
    // A kind outside the three cases gives null, which CArchiveWriter::CreateStore returns as a
    // failure and follows with a retry one interval later.
    std::unique_ptr<CKorDatabase> MakeStore(DWORD kind, const ArchiveStoreLinks& links) override
    {
        switch (kind)
        {
        case ArchiveSettings::kFileStore:
            // Without settings the folder text is empty instead of being read through a null
            // pointer.
            return std::make_unique<CKorvoFileDatabase>(
                links, links.settings ? links.settings->ArchiveFolder.GetString() : "");
        case ArchiveSettings::kOdbcStore:
            return std::make_unique<CKorvoDatabase>(links);
        case ArchiveSettings::kServerStore: {
            HRESULT result = S_OK;
            return std::make_unique<CMirtanClient>(links, &result, links.serverProgId, links.serverComputer);
        }
        default:
            return nullptr;
        }
    }
};

// Has static storage because the seam is given its address, and the writer asks the seam again
// whenever it has to make a store.
ProgramStores g_programStores;
} // namespace

void InstallArchiveStores()
{
    CSeam<ArchiveStoreFactory>::Install(&g_programStores);
    RegisterArchiveServerInterface();
}
