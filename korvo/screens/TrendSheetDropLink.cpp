// The slot of the trend graph settings sheet's drop side.
#include "korvo/screens/TrendSheetDropLink.h"

template <> CSeam<TrendSheetDropLink>::Slot CSeam<TrendSheetDropLink>::s_slot{};
