// The schedule tree: the name table and item records, filing items by variable and window,
// and the schedule stream.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/PMaker.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// The smallest stored name entry: two empty strings and the flag.
constexpr ULONGLONG kMinNameBytes = 1 + 1 + 4;
// The smallest stored item: an empty name, seven numbers, two empty lists, four rules.
constexpr ULONGLONG kMinItemBytes = 1 + 4 * 4 + 8 + 4 + 2 + 2 + 4 * 32;

// Puts the replacement in the old node's place, so the order is kept. The old node must be in the
// list, since the search result is used unchecked, and it is not deleted: the caller still has to
// give it an owner.
void ReplaceNode(std::vector<CPMCalendarBase*>& nodes, CPMCalendarBase* old, CPMCalendarBase* replacement)
{
    *std::find(nodes.begin(), nodes.end(), old) = replacement;
}

LONG ReadNonNegativeCount(CArchive& ar)
{
    LONG count;
    ar >> count;
    // Callers cast the count to an unsigned 64-bit number, where a negative one would turn into a
    // huge size.
    if (count < 0)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    return count;
}
} // namespace

// ---- name table

void CPMName::Bind(CPMaker* variable)
{
    m_pVariable = variable;
    // Unbinding keeps the comment and the whole-number flag from the last variable, so the entry
    // can still be stored and described without it.
    if (!variable)
        return;
    m_strComment = variable->GetText(kTextComment);
    m_bWholeNumber = variable->IsLng() ? 1 : 0;
}

CPMNameArray::~CPMNameArray()
{
    DeleteAll();
}

CPMName* CPMNameArray::AddName(const char* name)
{
    if (CPMName* existing = Find(name))
        return existing;
    return Add(new CPMName(name));
}

// Takes ownership in either case. The passed entry may be deleted here, so the caller must go on
// with the returned pointer.
CPMName* CPMNameArray::Add(CPMName* entry)
{
    const std::string key(entry->m_strName.View());
    auto found = m_map.find(key);
    if (found != m_map.end())
    {
        delete entry;
        return found->second;
    }
    m_entries.push_back(entry);
    // The key is a copy of the name. RemoveAt looks the key up by the entry's present name, so the
    // name must not change while the entry is in the table.
    m_map.emplace(key, entry);
    return entry;
}

CPMName* CPMNameArray::Find(const char* name) const
{
    auto found = m_map.find(name);
    return found == m_map.end() ? nullptr : found->second;
}

// The index is not checked, and later entries move down by one. Nodes hold plain pointers to
// entries, so no node may still refer to this one.
void CPMNameArray::RemoveAt(int index)
{
    CPMName* entry = m_entries[static_cast<std::size_t>(index)];
    // The map goes first because its key is read from the entry, which is deleted last.
    m_map.erase(entry->m_strName.Str());
    m_entries.erase(m_entries.begin() + index);
    delete entry;
}

void CPMNameArray::DeleteAll()
{
    for (CPMName* entry : m_entries)
        delete entry;
    m_entries.clear();
    m_map.clear();
}

void CPMNameArray::Serialize(CArchive& ar, LONG)
{
    if (ar.IsStoring())
    {
        ar << static_cast<LONG>(m_entries.size());
        for (const CPMName* entry : m_entries)
            ar << entry->m_strName << entry->m_strComment << entry->m_bWholeNumber;
        return;
    }
    const LONG count = ReadNonNegativeCount(ar);
    // Multiplied in 64 bits, as the largest count times 6 bytes would not fit into 32.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinNameBytes);
    for (LONG i = 0; i < count; ++i)
    {
        // The unique_ptr frees a half-read entry when a read throws. Entries added before that
        // stay in the table.
        auto entry = std::make_unique<CPMName>();
        ar >> entry->m_strName;
        RequireStoredText(ar, entry->m_strName);
        ar >> entry->m_strComment;
        RequireStoredText(ar, entry->m_strComment);
        ar >> entry->m_bWholeNumber;
        Add(entry.release());
    }
}

// ---- item

CPMCalendarItem::CPMCalendarItem()
{
    // One counter for the whole program, incremented before use, so the first item gets 1. Being
    // atomic, it gives items created on different threads different numbers.
    static std::atomic<DWORD> serials{0};
    m_nSerial = ++serials;
    Init(TRUE);
}

void CPMCalendarItem::Init(BOOL all)
{
    m_bEnable = 0;
    m_bStart = 0;
    if (all)
    {
        m_nType = kPeriodic;
        m_nHardness = kHardnessAll;
        m_pName = nullptr;
        m_window.Clear();
        m_values.assign(1, 0.0);
        m_valid.assign(1, 1);
        m_dValue = 0.0;
        m_bValueValid = 1;
        m_nIndex = -1;
        m_nValueCount = 1;
        m_nRepeatCount = -1;
    }
    // Runs in both modes: without `all` the item keeps its type, and the flags are derived from
    // that.
    SetBeginFlagsFromType();
    Clear();
}

// Has to be called again whenever m_nType changes, as nothing else ties the flags to the type.
void CPMCalendarItem::SetBeginFlagsFromType()
{
    int flags = 0;
    // Zero is a real moment for a once item: Execute compares the length with the elapsed seconds,
    // and 0 is the first second of the window. For a periodic item the length is a period.
    if (m_nType == kOnce)
        flags = kZeroAllowed;
    else if (m_nType == 3 || m_nType == 4)
        flags = kUnsetKind;
    SetFlags(flags, kAllFlags);
}

BOOL CPMCalendarItem::IsItem() const
{
    return TRUE;
}

BOOL CPMCalendarItem::IsZeroAllowed() const
{
    return m_nType == kOnce;
}

BOOL CPMCalendarItem::IsUnsetAllowed() const
{
    return m_nType == 3 || m_nType == 4;
}

void CPMCalendarItem::CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask)
{
    // Hardness values are single bits, so a mask can join them: 6 takes items of hardness 2 and 4
    // and leaves out those of hardness 1.
    if ((m_nHardness & mask) != 0)
        items.push_back(this);
}

BOOL CPMCalendarItem::HasSameWindow(const CPMCalOffsetRepeat& window) const
{
    return m_window.IsSame(window);
}

void CPMCalendarItem::CopyFrom(const CPMCalDate& rule)
{
    CPMCalDate::CopyFrom(rule);
    // The set keeps its once items under their length, which the new rule may have changed;
    // without re-indexing, the item would stay under its old key. Writing m_nLength directly
    // bypasses this.
    if (m_pParent && m_pParent->GetNodeKind() == 1)
        static_cast<CPMCalendarItemSet*>(m_pParent)->Reindex();
}

void CPMCalendarItem::CopySettingsFrom(const CPMCalendarItem& source)
{
    // Copying an item onto itself would otherwise still reset its current index below.
    if (&source == this)
        return;
    m_bEnable = source.m_bEnable;
    m_bStart = source.m_bStart;
    m_nType = source.m_nType;
    m_nHardness = source.m_nHardness;
    // The begin rule's flags follow the type before the rule itself is taken.
    SetBeginFlagsFromType();
    // The type is already the new one here, so the re-indexing that this call may start puts the
    // item into the right index of its set.
    CopyFrom(source);
    m_nRepeatCount = source.m_nRepeatCount;
    m_values = source.m_values;
    m_valid = source.m_valid;
    m_nValueCount = source.m_nValueCount;
    m_dValue = source.m_dValue;
    m_bValueValid = source.m_bValueValid;
    m_nIndex = -1;
    // This changes the item's own window; its place in the tree, which AddItem chose by comparing
    // windows, stays the same.
    m_window.CopyFrom(source.m_window);
}

void CPMCalendarItem::Serialize(CArchive& ar, LONG version)
{
    if (ar.IsStoring())
    {
        // The order and width of these fields are the stream format, and the reading branch below
        // takes them in the same order.
        ar << m_bEnable << m_nType << m_nHardness << m_nLength << m_bValueValid << m_dValue << m_nRepeatCount;
        ar.WriteCount(static_cast<DWORD>(m_values.size()));
        for (double value : m_values)
            ar << value;
        ar.WriteCount(static_cast<DWORD>(m_valid.size()));
        if (!m_valid.empty())
            ar.Write(m_valid.data(), static_cast<UINT>(m_valid.size()));
        CPMCalDate::Serialize(ar);
        m_window.m_begin.Serialize(ar);
        m_window.m_end.Serialize(ar);
        m_window.m_repeat.Serialize(ar);
        ar << m_bStart;
        return;
    }

    DWORD storedLength; // recomputed from the rule
    ar >> m_bEnable >> m_nType >> m_nHardness >> storedLength >> m_bValueValid >> m_dValue >> m_nRepeatCount;
    const DWORD count = ar.ReadCount();
    // Checked before the vector is sized, so that a damaged count is measured against the archive
    // and not simply allocated: 1000 values ask for 8000 bytes.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * sizeof(double));
    std::vector<double> values(count);
    for (double& value : values)
        ar >> value;
    const DWORD validCount = ar.ReadCount();
    // The evaluation pairs values and validity by index, so lists of different lengths are refused
    // before the bytes are read.
    if (validCount != count)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    std::vector<BYTE> valid(validCount);
    if (validCount > 0)
        ar.ReadExact(valid.data(), validCount);
    // Both lists are replaced together once they have been read completely. The plain fields above
    // are already overwritten by then, so an item whose reading failed is a mixture and has to be
    // discarded.
    m_values = std::move(values);
    m_valid = std::move(valid);
    m_nIndex = -1;
    m_nValueCount = static_cast<LONG>(count);
    // The flags are derived from the type just read, before the begin rule itself is loaded.
    SetBeginFlagsFromType();
    CPMCalDate::Serialize(ar);
    m_window.m_begin.Serialize(ar);
    m_window.m_end.Serialize(ar);
    m_window.m_repeat.Serialize(ar);
    // A stream of version 0 has no start flag; the item keeps the one it had, which is 0 for a
    // newly built item.
    if (version >= 1)
        ar >> m_bStart;
}

// ---- item set

CPMCalendarItemSet::CPMCalendarItemSet(CPMName* name, const CPMCalOffsetRepeat& window)
{
    m_pName = name;
    m_window.CopyFrom(window);
}

// Deletes through m_items, the owning list; the once map and the periodic list point to the same
// items and must not delete them again.
CPMCalendarItemSet::~CPMCalendarItemSet()
{
    for (CPMCalendarItem* item : m_items)
        delete item;
}

// The kind number decides the casts in the filing code: 1 is cast to a set, 2 to the list of one
// variable, and anything else is taken for a lone item.
int CPMCalendarItemSet::GetNodeKind() const
{
    return 1;
}

void CPMCalendarItemSet::CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask)
{
    for (CPMCalendarItem* item : m_items)
        item->CollectByHardness(items, mask);
}

BOOL CPMCalendarItemSet::HasSameWindow(const CPMCalOffsetRepeat& window) const
{
    return m_window.IsSame(window);
}

CPMCalendarItem* CPMCalendarItemSet::AddItem(CPMCalendarItem* item)
{
    m_items.push_back(item);
    // Two once items of the same length both stay in m_items, but the map holds the later one.
    // Items of other types, such as 3 and 4, enter neither index.
    if (item->m_nType == CPMCalendarItem::kOnce)
        m_once[item->m_nLength] = item;
    else if (item->m_nType == CPMCalendarItem::kPeriodic)
        m_periodic.push_back(item);
    item->m_pParent = this;
    return item;
}

// Goes through the items in the user's order, so of several once items with the same length the
// last one wins, as it does in AddItem.
void CPMCalendarItemSet::Reindex()
{
    m_once.clear();
    m_periodic.clear();
    for (CPMCalendarItem* item : m_items)
    {
        if (item->m_nType == CPMCalendarItem::kOnce)
            m_once[item->m_nLength] = item;
        else if (item->m_nType == CPMCalendarItem::kPeriodic)
            m_periodic.push_back(item);
    }
}

// ---- list of one variable

CPMCalendarItemPMaker::CPMCalendarItemPMaker(CPMName* name)
{
    m_pName = name;
}

CPMCalendarItemPMaker::~CPMCalendarItemPMaker()
{
    for (CPMCalendarBase* child : m_children)
        delete child;
}

int CPMCalendarItemPMaker::GetNodeKind() const
{
    return 2;
}

void CPMCalendarItemPMaker::CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask)
{
    for (CPMCalendarBase* child : m_children)
        child->CollectByHardness(items, mask);
}

CPMCalendarItem* CPMCalendarItemPMaker::AddItem(CPMCalendarItem* item)
{
    // Lone items and sets both answer HasSameWindow, so one search finds either form.
    auto found = std::find_if(m_children.begin(), m_children.end(), [item](const CPMCalendarBase* child) {
        return child->HasSameWindow(item->m_window);
    });
    if (found == m_children.end())
    {
        m_children.push_back(item);
        item->m_pParent = this;
        return item;
    }
    if ((*found)->GetNodeKind() == 1)
        return static_cast<CPMCalendarItemSet*>(*found)->AddItem(item);
    auto* lone = static_cast<CPMCalendarItem*>(*found);
    // The new set takes over the lone item's slot in m_children, so that item is not owned twice.
    // It is added first, which keeps it ahead of the new one and makes the set its parent.
    auto* set = new CPMCalendarItemSet(m_pName, lone->m_window);
    set->m_pParent = this;
    *found = set;
    set->AddItem(lone);
    return set->AddItem(item);
}

// ---- root

CPMCalendarItemSetArray::CPMCalendarItemSetArray() : m_pNames(&m_names)
{
    m_names.m_roots.push_back(this);
}

CPMCalendarItemSetArray::CPMCalendarItemSetArray(CPMCalendarItemSetArray& names) : m_pNames(&names.Names())
{
    // Registering with the shared table lets DeleteAll see that another tree still uses the
    // entries.
    m_pNames->m_roots.push_back(this);
}

CPMCalendarItemSetArray::~CPMCalendarItemSetArray()
{
    // The nodes go while their entries still exist. A root's own table is a member and is
    // destroyed after this body; a shared one belongs to the other root and must still be alive
    // for the erase below.
    for (CPMCalendarBase* node : m_nodes)
        delete node;
    std::erase(m_pNames->m_roots, this);
}

void CPMCalendarItemSetArray::CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask)
{
    for (CPMCalendarBase* node : m_nodes)
        node->CollectByHardness(items, mask);
}

CPMCalendarItem* CPMCalendarItemSetArray::AddItem(CPMCalendarItem* item)
{
    // Provisional: when the item ends up in a set or a list, that node's AddItem replaces the
    // parent.
    item->m_pParent = this;
    // Variables are matched by entry pointer, not by name, which works because the table holds one
    // entry per name. Items without an entry are filed together under null.
    auto found = std::find_if(m_nodes.begin(), m_nodes.end(),
                              [item](const CPMCalendarBase* node) { return node->m_pName == item->m_pName; });
    if (found == m_nodes.end())
    {
        m_nodes.push_back(item);
        return item;
    }
    CPMCalendarBase* node = *found;
    if (node->GetNodeKind() == 2)
        return static_cast<CPMCalendarItemPMaker*>(node)->AddItem(item);
    // A top-level node grows in stages. A first item with window A stands alone, a second with
    // window A turns it into a set, and a third with window B puts a list above it that holds the
    // set and the new item.
    if (node->HasSameWindow(item->m_window))
    {
        if (node->GetNodeKind() == 1)
            return static_cast<CPMCalendarItemSet*>(node)->AddItem(item);
        auto* lone = static_cast<CPMCalendarItem*>(node);
        auto* set = new CPMCalendarItemSet(item->m_pName, lone->m_window);
        set->m_pParent = this;
        ReplaceNode(m_nodes, node, set);
        set->AddItem(lone);
        return set->AddItem(item);
    }
    auto* list = new CPMCalendarItemPMaker(item->m_pName);
    list->m_pParent = this;
    ReplaceNode(m_nodes, node, list);
    // A set moves into the list as a whole, since the list's AddItem takes single items. A lone
    // item can go through AddItem, which just appends it to the still empty list.
    if (node->GetNodeKind() == 1)
    {
        node->m_pParent = list;
        list->m_children.push_back(node);
    }
    else
    {
        list->AddItem(static_cast<CPMCalendarItem*>(node));
    }
    return list->AddItem(item);
}

void CPMCalendarItemSetArray::DeleteAll()
{
    // Nodes go before names because they point to the entries. The list is also emptied before
    // unused names are dropped, so that deleted nodes no longer count as users.
    for (CPMCalendarBase* node : m_nodes)
        delete node;
    m_nodes.clear();
    // Entries that another tree sharing the table still uses stay with it.
    if (Names().m_roots.size() > 1)
        DropUnusedNames();
    else
        Names().DeleteAll();
    m_tLastEvaluation = 0;
}

void CPMCalendarItemSetArray::SerializeItems(CArchive& ar, int hardnessMask)
{
    if (ar.IsStoring())
    {
        std::vector<CPMCalendarItem*> items;
        // Collected first because the number of items precedes them in the stream. The mask does
        // not filter the name table, which is written whole.
        CollectByHardness(items, hardnessMask);
        ar << kStreamVersion;
        Names().Serialize(ar, kStreamVersion);
        ar << static_cast<LONG>(items.size());
        for (CPMCalendarItem* item : items)
        {
            ar << (item->m_pName ? item->m_pName->m_strName : CString());
            item->Serialize(ar, kStreamVersion);
        }
        return;
    }

    LONG version;
    ar >> version;
    // The names come first, so that AddName below finds entries that already carry their comment
    // and whole-number flag. Nothing is cleared on loading: the items read join those already in
    // the tree.
    Names().Serialize(ar, version);
    const LONG count = ReadNonNegativeCount(ar);
    // The smallest item takes 161 bytes, so a count of 100 asks for 16100 bytes before the first
    // item is created.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * kMinItemBytes);
    for (LONG i = 0; i < count; ++i)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        auto item = std::make_unique<CPMCalendarItem>();
        item->m_pName = Names().AddName(name);
        item->Serialize(ar, version);
        // Filed after its record is read, because AddItem sorts by entry, window, type and length.
        // When a later item fails, those filed before it remain in the tree.
        AddItem(item.release());
    }
}

CPMCalendarItemSetArray& GetPMCalendars()
{
    // Built on the first call and kept until the program ends; the language makes this first
    // construction safe between threads.
    static CPMCalendarItemSetArray calendars;
    return calendars;
}

void SerializePMCalendars(CArchive& ar, int hardnessMask)
{
    GetPMCalendars().SerializeItems(ar, hardnessMask);
}

void WriteScheduleFileHeader(CArchive& ar)
{
    char header[8];
    // The number is padded to three digits: version 100 gives "KTD100", six characters and the
    // zero byte, which the eight-byte buffer holds.
    std::snprintf(header, sizeof(header), "KTD%03d", kScheduleFileVersion);
    ar.Write(header, 7); // the digits end with the zero byte
}

void ReadScheduleFileHeader(CArchive& ar, const char* fileName)
{
    char header[7];
    ar.ReadExact(header, sizeof(header));
    // The letters are compared before the digits are parsed, so a foreign file is reported as a
    // wrong format and not as a newer version.
    if (std::memcmp(header, "KTD", 3) != 0)
        AfxThrowArchiveException(CArchiveException::badIndex, fileName);
    // Equal and lower versions pass: 100 is accepted, 101 is refused.
    if (ParseFileVersionDigits(header + 3) > kScheduleFileVersion)
        throw CMyDocException(CMyDocException::newerVersion, fileName);
}
