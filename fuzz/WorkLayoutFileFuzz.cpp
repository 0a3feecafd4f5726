// The workstation layout file (.KWL): the input is the file, read whole into a fresh layout
// and pending tool records as the project open reads it; the records are then discarded, as
// after a layout that does not fit.
#include "fuzz/FuzzSupport.h"

#include "korvo/util/FileVersions.h"
#include "korvo/project/WorkLayoutFile.h"
#include "korvo/project/WorkstationRecords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ArchiveInput input(data, size);
    CWorkLayout layout;
    CWorkstationRecords records;
    RECT rect{};
    bool hasRect = false;
    try
    {
        CWorkLayoutFile::Read(input.Archive(), "\\project\\PLANT.KWL", layout, records, rect, hasRect);
    }
    catch (const CException&)
    {
    }
    records.Discard();
    ResetFileVersions();
    return 0;
}
