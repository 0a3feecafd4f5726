// How the archive writer makes its store. Each store kind of the archive settings (0 archive
// files, 1 ODBC database, 2 external archive server) has a factory that its store's code
// installs; a kind without one makes no store. Tests install their own through a scoped
// installer.
#pragma once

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

// A new store, or none when it cannot be made.
using ArchiveStoreFactory = std::function<std::unique_ptr<CKorDatabase>(const ArchiveStoreLinks& links)>;

// The factory of a store kind (empty when none is installed or the kind is unknown).
ArchiveStoreFactory GetArchiveStoreFactory(DWORD kind);
// Installs a factory for a kind 0 to 2 (an empty one removes it).
void SetArchiveStoreFactory(DWORD kind, ArchiveStoreFactory factory);
// Removes every factory (the program state's reset).
void ResetArchiveStoreFactories();

// The installation's external archive server: ProgID and computer (empty: this computer),
// the values "ServerProgId" and "ServerComputer" of HKEY_LOCAL_MACHINE
// "SOFTWARE\HALM\Korvo\ArchiveServer". Missing values read as empty texts.
// Keeps the external archive server's ProgID and computer where ReadArchiveServerSettings finds
// them; FALSE when the key could not be written.
BOOL WriteArchiveServerSettings(const CString& progId, const CString& computer);
void ReadArchiveServerSettings(CString& progId, CString& computer);
