// The do-nothing default of the day-file recorder.
#include "korvo/archive/DayFileRecorder.h"

namespace
{
DayFileRecorder g_default;
} // namespace

template <> CSeam<DayFileRecorder>::Slot CSeam<DayFileRecorder>::s_slot{&g_default};
