// The station sheet's link to the layers above it.
#include "korvo/engineering/StationSheetLink.h"

namespace
{
StationSheetLink g_neutralLink;
} // namespace

template <> CSeam<StationSheetLink>::Slot CSeam<StationSheetLink>::s_slot{&g_neutralLink};
