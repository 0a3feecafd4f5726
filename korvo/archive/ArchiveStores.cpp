// The program's archive store factories.
#include "korvo/archive/ArchiveStores.h"

#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/model/ArchiveSettings.h"

void InstallArchiveStores()
{
    SetArchiveStoreFactory(ArchiveSettings::kOdbcStore,
                           [](const ArchiveStoreLinks& links) -> std::unique_ptr<CKorDatabase> {
                               return std::make_unique<CKorvoDatabase>(links);
                           });
}
