// The process-wide event window link.
#include "korvo/model/EventWindowLink.h"

template <> CSeam<EventWindowLink>::Slot CSeam<EventWindowLink>::s_slot{};
