// The scheduling-calendar data file (.KTD): the input is the file, loaded into the program's
// schedule set as the project open loads it. A set that was loaded saves and loads back.
// (Not byte for byte: date fields so large that normalising carries them past the 32-bit
// range change on every normalisation.)
#include "fuzz/FuzzSupport.h"

#include "korvo/project/CalendarDataFile.h"
#include "korvo/util/FileVersions.h"
#include "korvo/model/PMCalendarItemSetArray.h"

#include "platform/base/Path.h"


namespace
{
std::string g_path;
std::string g_copy;

// The program's schedule set, loaded into directly; a load that fails empties it.
class Schedules : public ScheduleStore
{
public:
    void Store(CArchive& ar) override { SerializePMCalendars(ar, CCalendarDataFile::kStoreAll); }
    void Load(CArchive& ar) override { SerializePMCalendars(ar, CCalendarDataFile::kLoadAll); }
    void Adopt() override { adopted = true; }
    void Discard() override { GetPMCalendars().DeleteAll(); }
    bool adopted = false;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_path = korvo::fuzz::Subfolder("project") + "/PLANT.KTD";
    g_copy = korvo::fuzz::Subfolder("project") + "/AGAIN.KTD";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    korvo::fuzz::ReplaceFile(g_path, data, size);
    GetPMCalendars().DeleteAll();
    Schedules schedules;
    (void)CCalendarDataFile::Load(SystemPath(g_path), schedules);
    if (schedules.adopted)
    {
        if (!CCalendarDataFile::Save(SystemPath(g_copy), schedules))
            korvo::fuzz::Broken("a loaded schedule set cannot be saved");
        GetPMCalendars().DeleteAll();
        Schedules again;
        (void)CCalendarDataFile::Load(SystemPath(g_copy), again);
        if (!again.adopted)
            korvo::fuzz::Broken("a saved schedule file does not load back");
    }
    GetPMCalendars().DeleteAll();
    ResetFileVersions();
    return 0;
}
