// The sizes and groups of new report items.
#include "korvorep/items/NewItemDefaults.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/ErrorValue.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/Obdel.h"
#include "korvorep/items/Ramec.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/StaBit.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/TimeValue.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/ValueForScan.h"
#include "korvorep/items/ValueState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
struct SizeInMm
{
    int typeId;
    double width;
    double height;
};

// A text line of the default font (13 pixels) with room above and below is 6 mm high; a number
// with its sign and decimals fits 30 mm, a date with its time 40 mm, a name or a free text 60
// mm; a graph's axes, labels and curves want half a page's width.
constexpr SizeInMm kSizes[] = {
    {CText::kTypeId, 60, 6},         {CRamec::kTypeId, 60, 30},      {CObdel::kTypeId, 60, 30},
    {CNoPage::kTypeId, 20, 6},       {CValue::kTypeId, 30, 6},       {CFirstLastValue::kTypeId, 30, 6},
    {CMinMaxValue::kTypeId, 30, 6},  {CCounter::kTypeId, 30, 6},     {CErrorValue::kTypeId, 30, 6},
    {CErrorCounter::kTypeId, 30, 6}, {CTimeValue::kTypeId, 40, 6},   {CDatumek::kTypeId, 40, 6},
    {CCatchTime::kTypeId, 40, 6},    {CFullGraph::kTypeId, 150, 80}, {CScanValue::kTypeId, 30, 6},
    {CValueForScan::kTypeId, 30, 6}, {CSystemValue::kTypeId, 60, 6}, {CCtrlGraph::kTypeId, 150, 90},
    {CValueState::kTypeId, 30, 6},   {CCatchMult::kTypeId, 40, 6},   {CCalcValue::kTypeId, 30, 6},
};

LONG Pixels(double mm, LONG perInch)
{
    return static_cast<LONG>(std::lround(mm * static_cast<double>(perInch > 0 ? perInch : 96) / 25.4));
}
} // namespace

SIZE GetNewItemSize(const CKisRect& item, SIZE pixelsPerInch)
{
    // An item no handle can resize (a picture takes its bitmap's size) keeps its own.
    const RECT& own = *item.GetRect();
    if (!item.IsResizable())
        return SIZE{own.right - own.left, own.bottom - own.top};
    const int type = item.GetTypeId();
    for (const SizeInMm& size : kSizes)
    {
        if (size.typeId == type)
            return SIZE{Pixels(size.width, pixelsPerInch.cx), Pixels(size.height, pixelsPerInch.cy)};
    }
    return SIZE{own.right - own.left, own.bottom - own.top};
}

bool IsGroupNeeded(const CKisRect& item)
{
    switch (item.GetTypeId())
    {
    case CValue::kTypeId:
    case CMinMaxValue::kTypeId:
    case CCounter::kTypeId:
    case CErrorValue::kTypeId:
    case CErrorCounter::kTypeId:
    case CCatchTime::kTypeId:
    case CScanValue::kTypeId:
    case CValueForScan::kTypeId:
        return true;
    default:
        return false;
    }
}

WORD GetUnusedGroup(const std::vector<CKisRect*>& items)
{
    // The property dialogs show a group as a signed 16-bit number.
    constexpr int kHighest = 32767;
    std::vector<bool> taken(kHighest + 1, false);
    int highest = 0;
    for (const CKisRect* item : items)
    {
        const int group = item ? item->m_wGroup : 0;
        if (group > 0 && group <= kHighest)
        {
            taken[static_cast<std::size_t>(group)] = true;
            highest = std::max(highest, group);
        }
    }
    if (highest < kHighest)
        return static_cast<WORD>(highest + 1);
    for (int group = 1; group <= kHighest; ++group)
    {
        if (!taken[static_cast<std::size_t>(group)])
            return static_cast<WORD>(group);
    }
    return 0;
}

namespace
{
bool IsCatching(const CKisRect& item)
{
    const int type = item.GetTypeId();
    return type == CCatchTime::kTypeId || type == CMinMaxValue::kTypeId || type == CScanValue::kTypeId;
}

bool HasCatching(const std::vector<CKisRect*>& items, WORD group)
{
    return std::any_of(items.begin(), items.end(), [group](const CKisRect* item) {
        return item && item->m_wGroup == group && IsCatching(*item);
    });
}
} // namespace

WORD GetNewItemGroup(const CKisRect& item, const std::vector<CKisRect*>& items)
{
    const bool value = item.IsDrivenValue();
    const bool catching = IsCatching(item);
    for (auto it = items.rbegin(); (value || catching) && it != items.rend(); ++it)
    {
        const CKisRect* other = *it;
        if (!other || other->m_wGroup == 0)
            continue;
        if (value && IsCatching(*other))
            return other->m_wGroup;
        if (catching && other->IsDrivenValue() && !HasCatching(items, other->m_wGroup))
            return other->m_wGroup;
    }
    return GetUnusedGroup(items);
}
