// The program's archive store factories.
#include "korvo/archive/ArchiveStores.h"

#include "korvo/archive/ArchiveServerInterface.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/archive/KorvoFileDatabase.h"
#include "korvo/archive/MirtanClient.h"
#include "korvo/model/ArchiveSettings.h"

void InstallArchiveStores()
{
    SetArchiveStoreFactory(ArchiveSettings::kFileStore,
                           [](const ArchiveStoreLinks& links) -> std::unique_ptr<CKorDatabase> {
                               return std::make_unique<CKorvoFileDatabase>(
                                   links, links.settings ? links.settings->ArchiveFolder.GetString() : "");
                           });
    SetArchiveStoreFactory(ArchiveSettings::kOdbcStore,
                           [](const ArchiveStoreLinks& links) -> std::unique_ptr<CKorDatabase> {
                               return std::make_unique<CKorvoDatabase>(links);
                           });
    SetArchiveStoreFactory(
        ArchiveSettings::kServerStore, [](const ArchiveStoreLinks& links) -> std::unique_ptr<CKorDatabase> {
            HRESULT result = S_OK;
            return std::make_unique<CMirtanClient>(links, &result, links.serverProgId, links.serverComputer);
        });
    RegisterArchiveServerInterface();
}
