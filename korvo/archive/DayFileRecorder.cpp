// The installed day-file recorder and its do-nothing default.
#include "korvo/archive/DayFileRecorder.h"

namespace
{
DayFileRecorder g_default;
DayFileRecorder* g_installed = nullptr;
} // namespace

DayFileRecorder& GetDayFileRecorder()
{
    return g_installed ? *g_installed : g_default;
}

void SetDayFileRecorder(DayFileRecorder* recorder)
{
    g_installed = recorder;
}
