// The sorted variable index: comparators, sorting and the searches under the index's mutex.
#include "korvo/model/PSortObArray.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/ValueTexts.h"

#include <algorithm>

namespace
{
const CPMakerConf& Element(CObject* object)
{
    return *static_cast<const CPMakerConf*>(object);
}

const CStation* StationOf(const CPMakerConf& variable)
{
    const CDbs* block = variable.GetOwner();
    return block ? block->GetOwner() : nullptr;
}

const char* BlockName(const CPMakerConf& variable)
{
    const CDbs* block = variable.GetOwner();
    return block ? block->GetNameText() : "";
}
} // namespace

int ComparePMakerName(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return collation.Compare(a.GetNameText(), b.GetNameText());
}

int ComparePMakerComment(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return collation.Compare(a.GetText(kTextComment), b.GetText(kTextComment));
}

int ComparePMakerCoordinates(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    const CStation* stationA = StationOf(a);
    const CStation* stationB = StationOf(b);
    if (stationA != stationB)
        return collation.Compare(stationA ? stationA->GetNameText() : "",
                                 stationB ? stationB->GetNameText() : "");
    const SysDescription* server = stationA ? stationA->GetDescription() : nullptr;
    switch (server ? server->GetKind() : -1)
    {
    case SysDescription::kBlockServer: {
        const int blocks = collation.Compare(BlockName(a), BlockName(b));
        if (blocks != 0)
            return blocks;
        if (a.GetOffset() != b.GetOffset())
            return a.GetOffset() < b.GetOffset() ? -1 : 1;
        if (a.GetBit() != b.GetBit())
            return a.GetBit() < b.GetBit() ? -1 : 1;
        return 0;
    }
    case SysDescription::kDdeServer:
    case SysDescription::kOpcServer:
        return collation.Compare(a.GetText(kDDEItemName), b.GetText(kDDEItemName));
    case SysDescription::kProcessMemory:
        return collation.Compare(BlockName(a), BlockName(b));
    case SysDescription::kSystemValues:
        return collation.Compare(GetTypeNameText(a.PMakerType), GetTypeNameText(b.PMakerType));
    default:
        return ComparePMakerName(collation, a, b);
    }
}

int ComparePMakerCoordName(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    const int coordinates = ComparePMakerCoordinates(collation, a, b);
    return coordinates != 0 ? coordinates : ComparePMakerName(collation, a, b);
}

int ComparePMakerCoordComment(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    const int coordinates = ComparePMakerCoordinates(collation, a, b);
    return coordinates != 0 ? coordinates : ComparePMakerComment(collation, a, b);
}

int ComparePMakerName_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return -ComparePMakerName(collation, a, b);
}

int ComparePMakerComment_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return -ComparePMakerComment(collation, a, b);
}

int ComparePMakerCoordName_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return -ComparePMakerCoordName(collation, a, b);
}

int ComparePMakerCoordComment_Desc(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return -ComparePMakerCoordComment(collation, a, b);
}

int ComparePMakerNameNoCase(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return collation.CompareNoCase(a.GetNameText(), b.GetNameText());
}

int ComparePMakerCommentNoCase(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    return collation.CompareNoCase(a.GetText(kTextComment), b.GetText(kTextComment));
}

int ComparePMakerCommentAndName(const CCollation& collation, const CPMakerConf& a, const CPMakerConf& b)
{
    const int comments = ComparePMakerComment(collation, a, b);
    return comments != 0 ? comments : ComparePMakerName(collation, a, b);
}

CPSortObArray::CPSortObArray() : CPSortObArray(GetProcessCollation()) {}

CPSortObArray::CPSortObArray(std::shared_ptr<const CCollation> collation)
    : m_collation(collation ? std::move(collation) : GetProcessCollation())
{}

CPSortObArray::~CPSortObArray() = default;

void CPSortObArray::SortElements(PMakerComparator comparator)
{
    CObject** first = GetData();
    const CCollation& collation = *m_collation;
    std::sort(first, first + GetSize(), [comparator, &collation](CObject* a, CObject* b) {
        return comparator(collation, Element(a), Element(b)) < 0;
    });
}

void CPSortObArray::Sort()
{
    Sort(ComparePMakerName);
}

void CPSortObArray::Sort(PMakerComparator comparator)
{
    if (GetSize() == 0 || !comparator)
        return;
    CSingleLock lock(&m_mutex, TRUE);
    SortElements(comparator);
}

void CPSortObArray::SortWith(PMakerComparator comparator)
{
    if (GetSize() == 0 || !comparator)
        return;
    SortElements(comparator);
}

int CPSortObArray::BinarySearch(PMakerComparator comparator, int& lastProbed) const
{
    const CObject* const* elements = GetData();
    int low = 0;
    int high = GetSize() - 1;
    lastProbed = -1;
    while (low <= high)
    {
        const int middle = low + (high - low) / 2;
        lastProbed = middle;
        const int order = comparator(*m_collation, m_key, Element(const_cast<CObject*>(elements[middle])));
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

int CPSortObArray::FindIndexByName(const char* name)
{
    if (GetSize() == 0)
        return -1;
    CSingleLock lock(&m_mutex, TRUE);
    m_key.SetText(kPMakerName, name ? name : "");
    int lastProbed = -1;
    return BinarySearch(ComparePMakerName, lastProbed);
}

CPMaker* CPSortObArray::FindByName(const char* name)
{
    const int index = FindIndexByName(name);
    return index < 0 ? nullptr : GetVariable(index);
}

int CPSortObArray::FindIndexByCommentAndName(const char* comment, const char* name)
{
    if (GetSize() == 0)
        return -1;
    CSingleLock lock(&m_mutex, TRUE);
    m_key.SetText(kPMakerName, name ? name : "");
    m_key.SetText(kTextComment, comment ? comment : "");
    int lastProbed = -1;
    return BinarySearch(ComparePMakerCommentAndName, lastProbed);
}

int CPSortObArray::FindNearest(PMakerComparator comparator, int textIndex, const char* text)
{
    if (GetSize() == 0)
        return -1;
    if (!text)
        text = "";
    CSingleLock lock(&m_mutex, TRUE);
    m_key.SetText(textIndex, text);
    int lastProbed = -1;
    const int found = BinarySearch(comparator, lastProbed);
    if (found >= 0)
        return found;

    const int count = GetSize();
    int position = lastProbed < count - 1 ? lastProbed + 1 : lastProbed;
    int previousCount = -1;
    int withoutCommonStart = 0;
    int common = 0;
    for (; position >= 0; --position)
    {
        common = CCollation::CommonPrefixNoCase(text, Element(GetAt(position)).GetText(textIndex));
        if (common < previousCount)
            return position + 1;
        if (common == 0 && ++withoutCommonStart == 3)
            return -1;
        previousCount = common;
    }
    return common != 0 ? 0 : -1;
}

int CPSortObArray::FindNearestByName(const char* text)
{
    return FindNearest(ComparePMakerNameNoCase, kPMakerName, text);
}

int CPSortObArray::FindNearestByComment(const char* text)
{
    return FindNearest(ComparePMakerCommentNoCase, kTextComment, text);
}
