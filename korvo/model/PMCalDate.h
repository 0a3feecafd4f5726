// The base of schedule nodes and date rules (CPMCalendarBase), the date rules (CPMCalDate and
// its kinds) with their text form and the times they stand for, and the window of begin
// offset, end and repetition (CPMCalOffsetRepeat) with the check whether a second lies in it.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CArchive;
class CStdioFile;
class CPMName;
class CPMNameArray;
class CPMCalendarItem;
class CPMCalOffsetRepeat;
class CPMCalTimeContext;
struct LocalMoment;

// Where a node puts the rows of its items (the schedule list).
class PMCalendarRowSink
{
public:
    virtual ~PMCalendarRowSink() = default;
    // At the end for position -1.
    virtual void InsertItemRow(CPMCalendarItem* item, int position = -1) = 0;
};

// The virtual operations are declared in the order the node classes share.
class CPMCalendarBase
{
public:
    CPMCalendarBase() = default;
    CPMCalendarBase(const CPMCalendarBase&) = delete;
    CPMCalendarBase& operator=(const CPMCalendarBase&) = delete;

    // Writes the value due at the context's time to the variable (items, sets, lists).
    virtual void Execute(const CPMCalTimeContext& context);
    // The same decisions as Execute, appending one description line per value instead.
    virtual void Describe(const CPMCalTimeContext& context, CString& text);
    virtual ~CPMCalendarBase() = default;
    // The root of the tree the node hangs in; null for a node not placed.
    virtual CPMCalendarBase* GetRoot();
    // A deep copy under a new parent, sharing the variable entries; null for what cannot be
    // copied.
    virtual CPMCalendarBase* Clone(CPMCalendarBase* newParent) const;
    virtual BOOL IsItem() const;
    virtual BOOL Reserved6() const;
    virtual BOOL Reserved7() const;
    // 0 an item (or a rule), 1 an item set, 2 a list of one variable.
    virtual int GetNodeKind() const;
    // The node's item lines of the text form; FALSE when the file could not be written.
    virtual BOOL WriteText(CStdioFile& file);
    // The same lines with tabs between the fields, each ended by a line feed.
    virtual void AppendText(CString& text);
    // Reads one item line (items only).
    virtual BOOL ReadText(const CString& line, CPMNameArray& names, CString& error);
    virtual void FillList(PMCalendarRowSink& list);
    // The node leaves this node's array (it is not deleted); a set or list left with one
    // member gives it its place and goes, one left empty goes.
    virtual void RemoveChild(CPMCalendarBase* node);
    // The new node takes the old one's place; the old one is not deleted.
    virtual void ReplaceChild(CPMCalendarBase* old, CPMCalendarBase* replacement);
    // Moves a member by `places` (-1, +1) among its siblings; at an edge a set or list moves
    // itself among its own siblings instead.
    virtual void MoveChild(CPMCalendarBase* node, int places);
    // Whether the node (an item or an item set) has this window.
    virtual BOOL HasSameWindow(const CPMCalOffsetRepeat& window) const;
    // Appends every item of the node whose hardness shares a bit with the mask, in order.
    virtual void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask);
    // The item that came due last at or before the context's time, with that moment; null
    // when none.
    virtual CPMCalendarItem* GetDueItem(const CPMCalTimeContext& context, LONGLONG& time);

    CPMCalendarBase* m_pParent = nullptr; // the owning node
    CPMName* m_pName = nullptr;           // the variable's entry of the root's name table
};

class CPMCalDate : public CPMCalendarBase
{
public:
    // Flag values of SetFlags.
    static constexpr int kMayBeUnset = 1;
    static constexpr int kUnsetKind = 3;
    static constexpr int kZeroAllowed = 4;
    static constexpr int kWeekdayAllowed = 8;
    static constexpr int kFlag16 = 16;
    static constexpr int kAllFlags = 31;
    // Week-day indexes besides 0 (Monday) to 6 (Sunday).
    static constexpr LONG kNextWorkingDay = -1;
    static constexpr LONG kSecondSpecialDay = -2;
    static constexpr LONG kLastDayOfMonth = -3;

    // How a rule stands at a reference time.
    enum class Resolution
    {
        unset,
        resolved,
        // The rule names a time outside the calendar (a year past 9999, ...): never reached.
        outside
    };

    // The rule starts cleared under the given flags.
    explicit CPMCalDate(int flags = 0);

    // Each option becomes set exactly when the value holds all its bits, for the options whose
    // bits the mask holds all of.
    void SetFlags(int value, int mask);
    virtual BOOL IsZeroAllowed() const;
    virtual BOOL IsUnsetAllowed() const;
    virtual BOOL IsUnsetKind() const;
    virtual BOOL IsWeekdayAllowed() const;
    virtual BOOL IsFlag16() const;
    // Copies the six fields, the week-day index and flag, then normalises.
    virtual void CopyFrom(const CPMCalDate& other);
    // Whether the kind of rule accepts the numbers of a text (count of numbers read, 4 with a
    // day word; -1 for a field not given).
    virtual BOOL Validate(int count, LONG year, LONG month, LONG day, LONG hour, LONG minute,
                          LONG second) const;
    // Eight 32-bit values: year, month, day, hour, minute, second, week-day flag, week-day
    // index; a read rule is normalised.
    virtual void Serialize(CArchive& ar);

    // Forgets the rule: nothing given, the second -1 (may be unset), 0 (zero allowed) or 1.
    void Clear();
    // Recomputes the length and the unset state and carries seconds, minutes and hours over;
    // FALSE when the fields had to be changed.
    BOOL Normalize();
    // Year, month, length, week-day flag (as a truth value) and week-day index equal.
    BOOL IsSame(const CPMCalDate& other) const;

    // Reads a rule typed by the user: up to six numbers, right to left second, minute, hour,
    // day, month, year, anything else separating them; or a day word and three numbers. On
    // success the rule is stored and the text rewritten in its canonical form; otherwise the
    // system beeps and the rule and the text stay as they were.
    BOOL Parse(CString& text);
    // The canonical text: [year D month D] [day | day word] hour T minute T second, from the
    // first field given on, with the locale's date and time separators; "" when unset.
    void Format(CString& text) const;
    // The time the rule stands for at the reference time; FALSE when the rule is unset (or
    // names no time of the calendar).
    BOOL ResolveStart(const CPMCalTimeContext& context, LONGLONG& time) const;
    // The same as a local wall-clock moment.
    Resolution Resolve(const CPMCalTimeContext& context, LocalMoment& moment) const;

    LONG m_nYear = -1; // each -1 when not given
    LONG m_nMonth = -1;
    LONG m_nDay = -1;
    LONG m_nHour = -1;
    LONG m_nMinute = -1;
    LONG m_nSecond = -1;
    LONG m_nWeekdayIndex = 0; // 0-6 Monday to Sunday, -1 next working day, -2, -3 month's last
    LONG m_nWeekdayFlag = 0;  // written with a day name
    LONG m_bUnset = 0;
    DWORD m_nLength = 0; // seconds of day, hour, minute and second

private:
    BOOL m_bZeroAllowed = FALSE;
    BOOL m_bMayBeUnset = FALSE;
    BOOL m_bUnsetKind = FALSE;
    BOOL m_bWeekdayAllowed = FALSE;
    BOOL m_bFlag16 = FALSE;
};

// A period: at most four numbers (days and time of day).
class CPMCalDatePeriod : public CPMCalDate
{
public:
    explicit CPMCalDatePeriod(int flags = 0) : CPMCalDate(flags) {}
    BOOL Validate(int count, LONG year, LONG month, LONG day, LONG hour, LONG minute,
                  LONG second) const override;
};

// The window's begin offset: zero allowed, may be unset, day names allowed. A full date must
// be a real one: day up to 31, month up to 12, year 1970 to 2036.
class CPMCalDateOffset : public CPMCalDate
{
public:
    static constexpr int kFlags = 29;
    CPMCalDateOffset() : CPMCalDate(kFlags) {}
    BOOL Validate(int count, LONG year, LONG month, LONG day, LONG hour, LONG minute,
                  LONG second) const override;
};

class CPMCalDateEnd : public CPMCalDateOffset
{};

// The window's repetition: zero allowed, may be unset; up to four numbers (days and time) or
// six (years, months, days and time), never five.
class CPMCalDateRepeat : public CPMCalDatePeriod
{
public:
    static constexpr int kFlags = 5;
    CPMCalDateRepeat() : CPMCalDatePeriod(kFlags) {}
    BOOL Validate(int count, LONG year, LONG month, LONG day, LONG hour, LONG minute,
                  LONG second) const override;
};

// The window of an item or item set: begin offset, end, repetition.
class CPMCalOffsetRepeat
{
public:
    CPMCalOffsetRepeat() = default;
    virtual ~CPMCalOffsetRepeat() = default;
    CPMCalOffsetRepeat(const CPMCalOffsetRepeat&) = delete;
    CPMCalOffsetRepeat& operator=(const CPMCalOffsetRepeat&) = delete;

    // Whether the context's time lies in the window, and the seconds since the start of the
    // window's current occurrence. The end itself is outside; an occurrence still ahead is
    // not open.
    virtual BOOL Check(const CPMCalTimeContext& context, LONGLONG& elapsed) const;

    // Begin, repetition and end each the same rule.
    BOOL IsSame(const CPMCalOffsetRepeat& other) const;
    void CopyFrom(const CPMCalOffsetRepeat& other);
    void Clear();

    CPMCalDateOffset m_begin;
    CPMCalDateEnd m_end;
    CPMCalDateRepeat m_repeat;
};

// The sound of a rule text that cannot be read (the system's exclamation beep unless a test
// listens).
using RuleBeep = void (*)();
void SetRuleBeep(RuleBeep beep);
RuleBeep GetRuleBeep();
