// The archive writer's backup files in the archive folder (the value, time-mark and control
// files, the asynchronous values with their control file, the events with theirs), as a writer
// finds them at its start and replays them into the archive store. The input holds the seven
// files in CArchiveWriter::kBackupFileNames order, each as a 16-bit little-endian length and
// that many bytes (length 0: no such file). The store takes whatever it is offered.
#include "fuzz/FuzzSupport.h"

#include "tests/support/ArchiveTestStore.h"

#include "korvo/archive/ArchiveWriter.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/ProgramState.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"

#include <cstdio>
#include <memory>

namespace
{
std::string g_folder;

ArchiveSettings Settings()
{
    ArchiveSettings settings;
    settings.ArchiveAsyncValues = TRUE;
    settings.ArchiveEvents = TRUE;
    settings.DataSourceName = "ARCHDB";
    settings.BackupValues = settings.BackupAsyncValues = settings.BackupEvents = TRUE;
    return settings;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_folder = korvo::fuzz::Subfolder("archive");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    for (int file = 0; file < CArchiveWriter::kBackupFileCount; ++file)
    {
        // The names are in the system's form, after the folder.
        const std::string path = g_folder + "/" + (CArchiveWriter::kBackupFileNames[file] + 1);
        std::size_t length = 0;
        if (at + 2 <= size)
        {
            length = std::min<std::size_t>(data[at] | data[at + 1] << 8, size - at - 2);
            at += 2;
        }
        if (length == 0)
            std::remove(path.c_str());
        else
            korvo::fuzz::ReplaceFile(path, data + at, length);
        at += length;
    }
    CMainFrameState& frame = GetMainFrameState();
    frame.m_archiveFolder = SystemPath(g_folder);
    frame.m_archiveRunOptions = kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
    frame.m_archivedValueCount = 10;
    frame.m_archivedAsyncCount = 10;
    SetCycleTimeMilliseconds(GetClock().CalendarMilliseconds());
    {
        auto script = std::make_shared<korvo::test::ArchiveStoreScript>();
        korvo::test::ScopedArchiveTestStores stores{script};
        HRESULT created = E_FAIL;
        auto writer = std::make_unique<CArchiveWriter>(Settings(), &created, CArchiveWriter::Rounds::caller);
        if (created == S_OK)
        {
            writer->ConnectStore();
            for (int round = 0; round < 6; ++round)
                writer->ProcessQueue();
        }
    }
    ResetProgramState();
    return 0;
}
