// How the archive writer makes its store: the factory seam makes a store of each kind of the
// archive settings (0 archive files, 1 ODBC database, 2 external archive server). The
// application installs the program's stores at its start (InstallArchiveStores); tests install
// their own through the scoped form. Without one no store is made.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>

class CArchiveWriter;
class CKorDatabase;
class CLogErrorArray;
class CMainFrameState;
struct ArchiveSettings;

// What a store is made with: the writer that receives its completed transactions, the
// writer's copy of the archive settings, the main frame's state and the program log (both
// outlive the store), and for the external archive server its ProgID and computer.
struct ArchiveStoreLinks
{
    CArchiveWriter* writer = nullptr;
    const ArchiveSettings* settings = nullptr;
    CMainFrameState* frame = nullptr;
    CLogErrorArray* log = nullptr;
    CString serverProgId;
    CString serverComputer;
};

// Makes the stores of the kinds it serves.
class ArchiveStoreFactory
{
public:
    virtual ~ArchiveStoreFactory() = default;
    // A new store of the kind, or none when it cannot be made or the kind is none of its own.
    virtual std::unique_ptr<CKorDatabase> MakeStore(DWORD kind, const ArchiveStoreLinks& links) = 0;
};
template <> CSeam<ArchiveStoreFactory>::Slot CSeam<ArchiveStoreFactory>::s_slot;

// The installation's external archive server: ProgID and computer (empty: this computer),
// the values "ServerProgId" and "ServerComputer" of HKEY_LOCAL_MACHINE
// "SOFTWARE\HALM\Korvo\ArchiveServer". Missing values read as empty texts.
// Keeps the external archive server's ProgID and computer where ReadArchiveServerSettings finds
// them; FALSE when the key could not be written.
BOOL WriteArchiveServerSettings(const CString& progId, const CString& computer);
void ReadArchiveServerSettings(CString& progId, CString& computer);
