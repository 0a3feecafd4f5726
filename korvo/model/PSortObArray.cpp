// The sorted variable index: comparators, sorting and the searches under the index's mutex.
#include "korvo/model/PSortObArray.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/ValueTexts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// The orders by name and by comment compare first the texts without case, which the keys of
// the collation give. The comment-and-name order compares the names after the comments.
struct KeyedOrder
{
    int text;
    bool thenName;
    bool descending;
};

bool KeyedOrderOf(PMakerComparator comparator, KeyedOrder& order)
{
    if (comparator == ComparePMakerName)
        order = {kPMakerName, false, false};
    else if (comparator == ComparePMakerName_Desc)
        order = {kPMakerName, false, true};
    else if (comparator == ComparePMakerComment)
        order = {kTextComment, false, false};
    else if (comparator == ComparePMakerComment_Desc)
        order = {kTextComment, false, true};
    else if (comparator == ComparePMakerCommentAndName)
        order = {kTextComment, true, false};
    else
        return false;
    return true;
}

// A sort of many variables by their keys: each text is folded and transformed once, and the
// comparisons read the keys, which lie together, instead of the variables, which do not.
// Texts whose keys are equal (texts equal without case) go to the comparator itself. The
// result is the comparator's own order; where two elements compare equal, whose places among
// each other only the comparator's own sort gives, the caller sorts with the comparator.
class CKeyedSort
{
public:
    CKeyedSort(const CCollation& collation, PMakerComparator comparator, const KeyedOrder& order)
        : m_collation(collation), m_comparator(comparator), m_order(order)
    {}

    bool Sort(CObject** elements, int count)
    {
        m_records.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            // The keys of the first texts tell how much room all of them take, so that the
            // store grows once instead of doubling (a locale's keys are long).
            if (i == kSampledKeys)
                m_keys.reserve(m_keys.size() / kSampledKeys * static_cast<std::size_t>(count) * 5 / 4);
            Record& record = m_records[static_cast<std::size_t>(i)];
            record.element = elements[i];
            record.text = Element(elements[i]).GetText(m_order.text);
            record.key = m_keys.size();
            record.keyLength = m_collation.AppendSortKeyNoCase(m_keys, record.text);
            record.index = i;
        }
        if (m_order.thenName)
            m_nameKeys.assign(static_cast<std::size_t>(count), NameKey{});
        std::sort(m_records.begin(), m_records.end(),
                  [this](const Record& a, const Record& b) { return Less(a, b); });
        if (!SettleInComparatorOrder())
            return false;
        for (int i = 0; i < count; ++i)
            elements[i] = m_records[static_cast<std::size_t>(i)].element;
        return true;
    }

private:
    static constexpr int kSampledKeys = 64;

    struct Record
    {
        CObject* element;
        const char* text;
        std::size_t key;
        std::size_t keyLength;
        int index; // in the unsorted elements
    };
    struct NameKey
    {
        std::size_t key = 0;
        std::size_t length = 0;
        bool made = false;
    };

    std::string_view Key(const Record& record) const
    {
        return {m_keys.data() + record.key, record.keyLength};
    }

    // The names' keys are made when a comparison first needs them, in a store of their own
    // (the views of both are taken after both are made).
    void MakeNameKey(const Record& record)
    {
        NameKey& name = m_nameKeys[static_cast<std::size_t>(record.index)];
        if (!name.made)
        {
            name.key = m_nameKeyBytes.size();
            name.length =
                m_collation.AppendSortKeyNoCase(m_nameKeyBytes, Element(record.element).GetNameText());
            name.made = true;
        }
    }

    std::string_view NameKeyOf(const Record& record) const
    {
        const NameKey& name = m_nameKeys[static_cast<std::size_t>(record.index)];
        return {m_nameKeyBytes.data() + name.key, name.length};
    }

    // Comments equal byte for byte leave the order to the names.
    bool OrderedByNames(const Record& a, const Record& b)
    {
        if (!m_order.thenName || std::strcmp(a.text, b.text) != 0)
            return false;
        MakeNameKey(a);
        MakeNameKey(b);
        return true;
    }

    // The order of the keys (ascending), or 0 when they leave it to the comparator.
    int KeyOrder(const Record& a, const Record& b)
    {
        const int order = Key(a).compare(Key(b));
        if (order != 0)
            return order;
        return OrderedByNames(a, b) ? NameKeyOf(a).compare(NameKeyOf(b)) : 0;
    }

    bool Less(const Record& a, const Record& b)
    {
        const int order = KeyOrder(a, b);
        if (order != 0)
            return m_order.descending ? order > 0 : order < 0;
        return m_comparator(m_collation, Element(a.element), Element(b.element)) < 0;
    }

    // The comparator's order of two elements, from the collation's own comparison of the texts
    // without case (given by the keys) and, where that finds them equal, of the names after
    // equal comments, or else from the comparator.
    int ComparatorOrder(const Record& a, const Record& b)
    {
        int order = m_collation.CompareNoCaseOfKeys(Key(a), Key(b));
        if (order == 0 && OrderedByNames(a, b))
            order = m_collation.CompareNoCaseOfKeys(NameKeyOf(a), NameKeyOf(b));
        if (order != 0)
            return m_order.descending ? -order : order;
        return m_comparator(m_collation, Element(a.element), Element(b.element));
    }

    // Moves each element back past those the comparator puts after it, which puts right a
    // pair that the locale's keys order otherwise than its comparison (an insertion sort of an
    // order that is right but for such pairs: one comparison per element). The result is the
    // comparator's one order of elements that are all different; false when two compare
    // equal, whose places among each other only the comparator's own sort gives.
    bool SettleInComparatorOrder()
    {
        for (std::size_t i = 1; i < m_records.size(); ++i)
        {
            for (std::size_t j = i; j > 0; --j)
            {
                const int order = ComparatorOrder(m_records[j - 1], m_records[j]);
                if (order < 0)
                    break;
                if (order == 0)
                    return false;
                std::swap(m_records[j - 1], m_records[j]);
            }
        }
        return true;
    }

    const CCollation& m_collation;
    PMakerComparator m_comparator;
    KeyedOrder m_order;
    std::vector<Record> m_records;
    std::vector<NameKey> m_nameKeys;
    std::string m_keys;
    std::string m_nameKeyBytes;
};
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
    KeyedOrder order{};
    if (KeyedOrderOf(comparator, order) && CKeyedSort(collation, comparator, order).Sort(first, GetSize()))
        return;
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

std::vector<CString> CPSortObArray::GetNames()
{
    std::vector<CString> names;
    CSingleLock lock(&m_mutex, TRUE);
    names.reserve(static_cast<std::size_t>(GetSize()));
    for (int i = 0; i < GetSize(); ++i)
        names.emplace_back(GetVariable(i)->GetNameText());
    return names;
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
