// The schedules of process variables: the table of scheduled variables, the schedule item, the
// set of items sharing a window, the list of one variable's nodes and the root that files every
// item by variable and window; the schedule stream (SerializePMCalendars) and the schedule
// file's header. Evaluation, text forms and editing come with the scheduling calendar.
#pragma once

#include "korvo/model/PMCalDate.h"

#include "platform/base/String.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CArchive;
class CPMaker;

// One scheduled variable: its name, comment and whole-number flag, and the variable while it
// is bound.
class CPMName
{
public:
    CPMName() = default;
    explicit CPMName(const char* name) : m_strName(name) {}

    CString m_strName;
    CString m_strComment;
    LONG m_bWholeNumber = 0;
    CPMaker* m_pVariable = nullptr; // not stored
};

// The owning table of entries, in order, with a map from name (exact, case-sensitive).
class CPMNameArray
{
public:
    CPMNameArray() = default;
    ~CPMNameArray();
    CPMNameArray(const CPMNameArray&) = delete;
    CPMNameArray& operator=(const CPMNameArray&) = delete;

    // The entry of that name, created empty when missing.
    CPMName* AddName(const char* name);
    // Enters a new entry, or deletes it and returns the existing one of its name.
    CPMName* Add(CPMName* entry);
    CPMName* Find(const char* name) const;
    int GetSize() const { return static_cast<int>(m_entries.size()); }
    CPMName* GetAt(int index) const { return m_entries[static_cast<std::size_t>(index)]; }
    void DeleteAll();

    // A 32-bit count, then per entry name, comment (strings) and whole-number flag (32-bit).
    // Read entries are unbound; an entry whose name the table already has is dropped.
    void Serialize(CArchive& ar, LONG version);

private:
    std::vector<CPMName*> m_entries;
    std::unordered_map<std::string, CPMName*> m_map;
};

class CPMCalendarItem : public CPMCalDatePeriod
{
public:
    // Types and hardness values.
    static constexpr LONG kPeriodic = 0;
    static constexpr LONG kOnce = 1;
    static constexpr LONG kHardnessNone = 1;   // the operator may change nothing in run mode
    static constexpr LONG kHardnessValues = 2; // only the values
    static constexpr LONG kHardnessAll = 4;    // everything

    CPMCalendarItem();

    // The defaults: enable and start off, the begin rule cleared; with all, also type 0,
    // hardness 4, no variable entry, the window cleared, one valid value 0.0, current value
    // 0.0 valid, current index -1, value count 1, repetition count -1.
    void Init(BOOL all);
    // The begin rule's flags follow the type: once items may be 0, types 3 and 4 unset.
    void SetBeginFlagsFromType();

    BOOL IsItem() const override;
    BOOL IsZeroAllowed() const override;
    BOOL IsUnsetAllowed() const override;
    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;
    BOOL HasSameWindow(const CPMCalOffsetRepeat& window) const override;
    // Copies a begin rule and re-indexes the owning set.
    void CopyBeginFrom(const CPMCalDate& rule);

    // The item record: enable, type, hardness, begin length, current value validity (4 bytes
    // each), current value (8), repetition count (4), the values (count, doubles), their
    // validity (count, bytes), the begin rule and the window's offset, end and repetition
    // rules (eight 32-bit values each), and from stream version 1 the start flag. A read item
    // has the current index -1 and as many values as its list; value and validity lists of
    // different lengths are CArchiveException(generic).
    void Serialize(CArchive& ar, LONG version);

    CPMCalOffsetRepeat m_window;
    LONG m_bEnable = 0;
    LONG m_bStart = 0;
    LONG m_nType = kPeriodic;
    LONG m_nHardness = kHardnessAll;
    LONG m_bValueValid = 1;
    double m_dValue = 0.0;
    std::vector<double> m_values;
    std::vector<BYTE> m_valid; // 1 valid, 0 invalid, one per value
    LONG m_nIndex = -1;
    LONG m_nValueCount = 1;
    LONG m_nRepeatCount = -1; // -1 unlimited
};

// Items of one variable that share one window.
class CPMCalendarItemSet : public CPMCalendarBase
{
public:
    CPMCalendarItemSet(CPMName* name, const CPMCalOffsetRepeat& window);
    ~CPMCalendarItemSet() override;
    CPMCalendarItemSet(const CPMCalendarItemSet&) = delete;
    CPMCalendarItemSet& operator=(const CPMCalendarItemSet&) = delete;

    int GetNodeKind() const override;
    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;
    BOOL HasSameWindow(const CPMCalOffsetRepeat& window) const override;

    // Appends the item (the set owns it); a once item is entered in the once map under its
    // begin length, replacing the item there; a periodic item joins the periodic list.
    CPMCalendarItem* AddItem(CPMCalendarItem* item);
    // Empties and rebuilds the once map and the periodic list from the items.
    void Reindex();

    CPMCalOffsetRepeat m_window;
    std::map<DWORD, CPMCalendarItem*> m_once; // not owning
    std::vector<CPMCalendarItem*> m_items;    // owning, in the user's order
    std::vector<CPMCalendarItem*> m_periodic; // not owning
};

// The sets and lone items of one variable whose windows differ.
class CPMCalendarItemPMaker : public CPMCalendarBase
{
public:
    explicit CPMCalendarItemPMaker(CPMName* name);
    ~CPMCalendarItemPMaker() override;
    CPMCalendarItemPMaker(const CPMCalendarItemPMaker&) = delete;
    CPMCalendarItemPMaker& operator=(const CPMCalendarItemPMaker&) = delete;

    int GetNodeKind() const override;
    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;

    // Into the child with the same window (a lone item becomes a set of two), else a new child.
    CPMCalendarItem* AddItem(CPMCalendarItem* item);

    std::vector<CPMCalendarBase*> m_children; // owning
};

class CPMCalendarItemSetArray : public CPMCalendarBase
{
public:
    // The stream version this program writes.
    static constexpr LONG kStreamVersion = 1;
    static constexpr int kAllHardness = 7;

    CPMCalendarItemSetArray() = default;
    // Deletes the top-level nodes and the name table.
    ~CPMCalendarItemSetArray() override;
    CPMCalendarItemSetArray(const CPMCalendarItemSetArray&) = delete;
    CPMCalendarItemSetArray& operator=(const CPMCalendarItemSetArray&) = delete;

    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;

    // Files an item (its variable entry set) under its variable: a new top-level node, or into
    // that variable's node, which becomes a set or a list as the windows require.
    CPMCalendarItem* AddItem(CPMCalendarItem* item);
    // Deletes every node and every entry; the time of the last evaluation becomes 0.
    void DeleteAll();

    // Storing: stream version 1, the name table, the number of items whose hardness shares a
    // bit with the mask, then each item's variable name and record, in tree order. Loading (the
    // mask is not used): the entries join the name table, and every item read is filed.
    void SerializeItems(CArchive& ar, int hardnessMask);

    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    CPMCalendarBase* GetNode(int index) const { return m_nodes[static_cast<std::size_t>(index)]; }

    LONG m_tLastEvaluation = 0; // calendar seconds, 0 none
    CPMNameArray m_names;
    std::vector<CPMCalendarBase*> m_nodes; // top-level nodes, one per variable
};

// The program's schedules.
CPMCalendarItemSetArray& GetPMCalendars();

// Stores (mask 7 for all) or loads the program's schedules as the stream after the schedule
// file's header. The scheduling dialog, while it exists, is told before a store (to hand over
// what it applied) and after a load (to take the loaded schedules), through the hook.
void SerializePMCalendars(CArchive& ar, int hardnessMask);
using PMCalendarsDialogHook = void (*)(BOOL afterLoad);
void SetPMCalendarsDialogHook(PMCalendarsDialogHook hook);

// The schedule file's header: "KTD", the version in three digits, a zero byte. Reading
// refuses other letters with CArchiveException(badIndex) and a version above 100 with
// CMyDocException(newerVersion); a lower version counts as 100.
constexpr int kScheduleFileVersion = 100;
void WriteScheduleFileHeader(CArchive& ar);
void ReadScheduleFileHeader(CArchive& ar, const char* fileName);
