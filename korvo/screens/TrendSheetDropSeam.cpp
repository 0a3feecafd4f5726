// The installed side of the trend graph settings sheet's drop seam.
#include "korvo/screens/TrendSheetDropSeam.h"

namespace
{
TrendSheetDropSeam* g_trendSheetDrop = nullptr;
} // namespace

TrendSheetDropSeam* GetTrendSheetDropSeam()
{
    return g_trendSheetDrop;
}

TrendSheetDropSeam* InstallTrendSheetDropSeam(TrendSheetDropSeam* seam)
{
    TrendSheetDropSeam* previous = g_trendSheetDrop;
    g_trendSheetDrop = seam;
    return previous;
}
