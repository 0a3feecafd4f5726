// The slot of the trend graph settings sheet's drop side.
#include "korvo/screens/TrendSheetDropSeam.h"

template <> CSeam<TrendSheetDropSeam>::Slot CSeam<TrendSheetDropSeam>::s_slot{};
