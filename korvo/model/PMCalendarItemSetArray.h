// The schedules of process variables: the table of scheduled variables, the schedule item, the
// set of items sharing a window, the list of one variable's nodes and the root that files every
// item by variable and window; evaluation at a second, the text form of items, the checks of a
// run start, the rights check of a working copy, the schedule stream (SerializePMCalendars)
// and the schedule file's header. The sources: PMCalendarItemSetArray.cpp (entries, stored
// form, filing), PMCalendarItem.cpp (values, copies, rights), PMCalendarTree.cpp (removing,
// moving, copying trees), PMCalendarEvaluation.cpp (due values, binding, run start),
// PMCalendarText.cpp (text form), PMCalendarChanges.cpp (the rights check of a working copy).
#pragma once

#include "korvo/model/PMCalDate.h"

#include "platform/base/String.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class CArchive;
class CPMaker;
class CPMCalendarItemSetArray;
class ConfigurationErrorList;

// One scheduled variable: its name, comment and whole-number flag, and the variable while it
// is bound.
class CPMName
{
public:
    CPMName() = default;
    explicit CPMName(const char* name) : m_strName(name) {}

    // Stores the variable (none unbinds); a variable also gives its comment and whether it
    // holds whole numbers.
    void Bind(CPMaker* variable);

    CString m_strName;
    CString m_strComment;
    LONG m_bWholeNumber = 0;
    CPMaker* m_pVariable = nullptr; // not stored
};

// The owning table of entries, in order, with a map from name (exact, case-sensitive). A
// working copy of the schedules shares its root's table, so both trees refer to one entry per
// variable.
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
    // Deletes the entry at the index.
    void RemoveAt(int index);
    void DeleteAll();

    // A 32-bit count, then per entry name, comment (strings) and whole-number flag (32-bit).
    // Read entries are unbound; an entry whose name the table already has is dropped.
    void Serialize(CArchive& ar, LONG version);

    // The roots whose nodes refer to the table's entries.
    std::vector<const CPMCalendarItemSetArray*> m_roots;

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

    // Writes the value due at the context's time to the bound variable.
    void Execute(const CPMCalTimeContext& context) override;
    void Describe(const CPMCalTimeContext& context, CString& text) override;
    CPMCalendarBase* GetRoot() override;
    CPMCalendarBase* Clone(CPMCalendarBase* newParent) const override;
    BOOL IsItem() const override;
    BOOL WriteText(CStdioFile& file) override;
    void AppendText(CString& text) override;
    // Reads an item line of the text form (trimmed) into this item, with the text form's
    // version of the file being read: enable, variable, begin offset, end (version 1 on),
    // repetition, type, hardness (version 1 on), start (version 2 on), begin, repeat count,
    // values. The variable's entry is found or made in the table and bound when the project
    // has the variable. FALSE with the reason in `error`; the caller discards the item then.
    BOOL ReadText(const CString& line, CPMNameArray& names, CString& error) override;
    void FillList(PMCalendarRowSink& list) override;
    BOOL HasSameWindow(const CPMCalOffsetRepeat& window) const override;
    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;
    CPMCalendarItem* GetDueItem(const CPMCalTimeContext& context, LONGLONG& time) override;
    BOOL IsZeroAllowed() const override;
    BOOL IsUnsetAllowed() const override;
    // The item's begin rule: copied, then the owning set re-indexed.
    void CopyFrom(const CPMCalDate& rule) override;
    using CPMCalDate::Serialize;
    // Whether the current user may change the item (values, window, type, enable, ...): an
    // item without entry always; outside run mode full rights only; in run mode the right to
    // schedule variables, for a bound variable its write access and its operator-scheduling
    // option, and hardness 4.
    virtual BOOL CanEditAtRunTime() const;
    // The same for its values only: without the scheduling option, hardness 4 or 2.
    virtual BOOL CanEditValuesAtRunTime() const;
    virtual BOOL AllowsValueList() const;
    virtual BOOL AllowsRepeatCount() const;

    // The defaults: enable and start off, the begin rule cleared; with all, also type 0,
    // hardness 4, no variable entry, the window cleared, one valid value 0.0, current value
    // 0.0 valid, current index -1, value count 1, repetition count -1.
    void Init(BOOL all);
    // Everything the user sets on an item, from another one: enable, start, type, hardness,
    // the begin rule, the repetition count, the values and the window. The variable entry,
    // the place in a tree and the identity of the item stay its own.
    void CopySettingsFrom(const CPMCalendarItem& source);
    // The begin rule's flags follow the type: once items may be 0, types 3 and 4 unset.
    void SetBeginFlagsFromType();
    void CopyBeginFrom(const CPMCalDate& rule) { CopyFrom(rule); }

    // The value list from '/'-separated numbers (an empty part is an invalid value); FALSE,
    // with the list as far as read, for a part that is not a finite number. The current index
    // is -1 afterwards and the current value the first one.
    BOOL SetValuesFromText(const CString& text);
    // The values joined with '/', an invalid value as nothing.
    CString GetValuesText() const;
    // The source's value list (type 0), or only its first value; FALSE when the source has
    // none, or when only its first of several was taken.
    BOOL CopyValues(const CPMCalendarItem& source);
    // For an enabled item: the variable, the context's date and time and the current value,
    // separated by tabs, and the line end of descriptions.
    void AppendDescription(const CPMCalTimeContext& context, CString& text) const;
    // The current value into the bound variable: invalid, a whole number cut toward zero, or a
    // single-precision float.
    void WriteValue() const;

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
    // Which item of the working copy is which of the program's schedules: a number of its own
    // for a new item, the same number for a copy (not stored).
    DWORD m_nSerial = 0;

private:
    friend class CPMCalendarItemSet;
    // The periodic part of an evaluation at `elapsed` seconds into the window: whether a value
    // is due now (the current index and value are set to it).
    bool TakePeriodicStep(LONGLONG elapsed);
    // When the item came due last within an occurrence `elapsed` seconds old; none when not.
    bool DueMoment(LONGLONG elapsed, LONGLONG& moment) const;
};

// Items of one variable that share one window.
class CPMCalendarItemSet : public CPMCalendarBase
{
public:
    CPMCalendarItemSet(CPMName* name, const CPMCalOffsetRepeat& window);
    ~CPMCalendarItemSet() override;
    CPMCalendarItemSet(const CPMCalendarItemSet&) = delete;
    CPMCalendarItemSet& operator=(const CPMCalendarItemSet&) = delete;

    void Execute(const CPMCalTimeContext& context) override;
    void Describe(const CPMCalTimeContext& context, CString& text) override;
    CPMCalendarBase* GetRoot() override;
    CPMCalendarBase* Clone(CPMCalendarBase* newParent) const override;
    int GetNodeKind() const override;
    BOOL WriteText(CStdioFile& file) override;
    void AppendText(CString& text) override;
    void FillList(PMCalendarRowSink& list) override;
    void RemoveChild(CPMCalendarBase* node) override;
    void ReplaceChild(CPMCalendarBase* old, CPMCalendarBase* replacement) override;
    void MoveChild(CPMCalendarBase* node, int places) override;
    BOOL HasSameWindow(const CPMCalOffsetRepeat& window) const override;
    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;
    CPMCalendarItem* GetDueItem(const CPMCalTimeContext& context, LONGLONG& time) override;

    // Appends the item (the set owns it); a once item is entered in the once map under its
    // begin length, replacing the item there; a periodic item joins the periodic list.
    CPMCalendarItem* AddItem(CPMCalendarItem* item);
    // Empties and rebuilds the once map and the periodic list from the items.
    void Reindex();

    CPMCalOffsetRepeat m_window;
    std::map<DWORD, CPMCalendarItem*> m_once; // not owning
    std::vector<CPMCalendarItem*> m_items;    // owning, in the user's order
    std::vector<CPMCalendarItem*> m_periodic; // not owning

private:
    template <class Action>
    void Evaluate(const CPMCalTimeContext& context, bool needsVariable, Action action);
};

// The sets and lone items of one variable whose windows differ.
class CPMCalendarItemPMaker : public CPMCalendarBase
{
public:
    explicit CPMCalendarItemPMaker(CPMName* name);
    ~CPMCalendarItemPMaker() override;
    CPMCalendarItemPMaker(const CPMCalendarItemPMaker&) = delete;
    CPMCalendarItemPMaker& operator=(const CPMCalendarItemPMaker&) = delete;

    void Execute(const CPMCalTimeContext& context) override;
    void Describe(const CPMCalTimeContext& context, CString& text) override;
    CPMCalendarBase* GetRoot() override;
    CPMCalendarBase* Clone(CPMCalendarBase* newParent) const override;
    int GetNodeKind() const override;
    BOOL WriteText(CStdioFile& file) override;
    void AppendText(CString& text) override;
    void FillList(PMCalendarRowSink& list) override;
    void RemoveChild(CPMCalendarBase* node) override;
    void ReplaceChild(CPMCalendarBase* old, CPMCalendarBase* replacement) override;
    void MoveChild(CPMCalendarBase* node, int places) override;
    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;
    CPMCalendarItem* GetDueItem(const CPMCalTimeContext& context, LONGLONG& time) override;

    // Into the child with the same window (a lone item becomes a set of two), else a new child.
    CPMCalendarItem* AddItem(CPMCalendarItem* item);

    std::vector<CPMCalendarBase*> m_children; // owning
};

// One change of a working copy that the current user may not make.
struct ScheduleChangeRefusal
{
    enum Kind
    {
        added,
        removed,
        changed,       // window, type, begin, enable, start, repeat count, hardness
        valuesChanged, // the value list only
    };
    CString variable;
    Kind kind;
};

class CPMCalendarItemSetArray : public CPMCalendarBase
{
public:
    // The stream version this program writes.
    static constexpr LONG kStreamVersion = 1;
    static constexpr int kAllHardness = 7;
    // Error lines of each check before one line sums up the rest.
    static constexpr int kReportedLines = 5;

    CPMCalendarItemSetArray();
    // A working copy that shares the name table of `names` (which must outlive it).
    explicit CPMCalendarItemSetArray(CPMCalendarItemSetArray& names);
    // Deletes the top-level nodes and, when the table is its own, the entries.
    ~CPMCalendarItemSetArray() override;
    CPMCalendarItemSetArray(const CPMCalendarItemSetArray&) = delete;
    CPMCalendarItemSetArray& operator=(const CPMCalendarItemSetArray&) = delete;

    CPMCalendarBase* GetRoot() override;
    // The item lines of every node, the day words with the language library's names (the name
    // set in force is restored afterwards).
    BOOL WriteText(CStdioFile& file) override;
    void AppendText(CString& text) override;
    void RemoveChild(CPMCalendarBase* node) override;
    void ReplaceChild(CPMCalendarBase* old, CPMCalendarBase* replacement) override;
    void MoveChild(CPMCalendarBase* node, int places) override;
    void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask) override;

    // Storing: stream version 1, the name table, the number of items whose hardness shares a
    // bit with the mask, then each item's variable name and record, in tree order. Loading (the
    // mask is not used): the entries join the name table, and every item read is filed.
    virtual void SerializeItems(CArchive& ar, int hardnessMask);
    // Clones of the other root's nodes take the place of this root's; entries that no node
    // refers to any more leave the table.
    virtual void CopyFrom(const CPMCalendarItemSetArray& other);

    // Files an item (its variable entry set) under its variable: a new top-level node, or into
    // that variable's node, which becomes a set or a list as the windows require.
    CPMCalendarItem* AddItem(CPMCalendarItem* item);
    // Deletes every node and every entry (but those another tree sharing the table still
    // uses); the time of the last evaluation becomes 0.
    void DeleteAll();

    // Binds every entry to the project's variable of its name (unbind: to none). With report,
    // an entry that a node refers to and whose variable is missing is one line in `errors`
    // (string 1484), beyond five one line with the count (1486). Returns the lines added.
    int BindVariables(BOOL unbind, BOOL report, ConfigurationErrorList* errors);
    // One line per bound variable with items of hardness 4 that does not allow operator
    // schedules (1485), beyond five one line with the count (1487). Returns the lines added.
    int CheckOperatorSchedules(BOOL report, ConfigurationErrorList* errors);
    // Run start: every variable gets the value of the item that came due last before `time`.
    void ApplyAtStart(LONGLONG time);
    // Evaluates one second: Execute on every top-level node.
    void ExecuteAll(const CPMCalTimeContext& context);

    // Whether the current user may make every change the working copy holds against these
    // schedules (adding, removing or changing the window, type, begin or enable flag of an
    // item needs CanEditAtRunTime, changing its values CanEditValuesAtRunTime). Each refused
    // change passes the main frame's rights check (a program-log line) and is listed.
    BOOL PermitChanges(const CPMCalendarItemSetArray& working,
                       std::vector<ScheduleChangeRefusal>* refused) const;
    // Takes the working copy over when every change is permitted; otherwise changes nothing.
    BOOL ApplyWorkingCopy(const CPMCalendarItemSetArray& working,
                          std::vector<ScheduleChangeRefusal>* refused);

    CPMNameArray& Names() { return *m_pNames; }
    const CPMNameArray& Names() const { return *m_pNames; }
    int GetNodeCount() const { return static_cast<int>(m_nodes.size()); }
    CPMCalendarBase* GetNode(int index) const { return m_nodes[static_cast<std::size_t>(index)]; }

    LONGLONG m_tLastEvaluation = 0;        // calendar seconds, 0 none
    CPMNameArray m_names;                  // the root's own table (unused by a working copy)
    std::vector<CPMCalendarBase*> m_nodes; // top-level nodes, one per variable

private:
    // Removes the entries that no node of the table's roots refers to, last to first.
    void DropUnusedNames();

    CPMNameArray* m_pNames;
};

// The line end of description lines ("\n" unless set; the test run's box takes "\r\n").
const CString& GetPMCalendarLineEnd();
void SetPMCalendarLineEnd(const char* lineEnd);
// The version of the text form being read (0 until a header says otherwise).
int GetPMCalendarTextVersion();
void SetPMCalendarTextVersion(int version);
// The hardness word; FALSE and "???" for a value that is not 1, 2 or 4.
BOOL HardnessText(LONG hardness, CString& text);
// The type word; "???" for a type that has none.
CString ScheduleTypeText(LONG type);
// A value as the text forms write it: "%lg", with more digits only where six would not read
// back as the same number.
CString ScheduleValueText(double value);
// The program-wide state of the schedule model back to a fresh start (not the tree itself).
void ResetPMCalendarSettings();

// The program's schedules.
CPMCalendarItemSetArray& GetPMCalendars();

// Stores (mask 7 for all) or loads the program's schedules as the stream after the schedule
// file's header. (The project's schedule file tells the scheduling dialog around it.)
void SerializePMCalendars(CArchive& ar, int hardnessMask);

// The schedule file's header: "KTD", the version in three digits, a zero byte. Reading
// refuses other letters with CArchiveException(badIndex) and a version above 100 with
// CMyDocException(newerVersion); a lower version counts as 100.
constexpr int kScheduleFileVersion = 100;
void WriteScheduleFileHeader(CArchive& ar);
void ReadScheduleFileHeader(CArchive& ar, const char* fileName);
