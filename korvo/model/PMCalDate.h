// The base of schedule nodes and date rules (CPMCalendarBase), the date rules (CPMCalDate and
// its kinds) and the window of begin offset, end and repetition (CPMCalOffsetRepeat): fields,
// flags, normalisation, comparison and stored form. Parsing, formatting and the due-time
// arithmetic come with the scheduling calendar.
#pragma once

#include "platform/base/Types.h"

#include <vector>

class CArchive;
class CPMName;
class CPMCalendarItem;
class CPMCalOffsetRepeat;

class CPMCalendarBase
{
public:
    CPMCalendarBase() = default;
    virtual ~CPMCalendarBase() = default;
    CPMCalendarBase(const CPMCalendarBase&) = delete;
    CPMCalendarBase& operator=(const CPMCalendarBase&) = delete;

    virtual BOOL IsItem() const;
    // 0 an item (or a rule), 1 an item set, 2 a list of one variable.
    virtual int GetNodeKind() const;
    // Appends every item of the node whose hardness shares a bit with the mask, in order.
    virtual void CollectByHardness(std::vector<CPMCalendarItem*>& items, int mask);
    // Whether the node (an item or an item set) has this window.
    virtual BOOL HasSameWindow(const CPMCalOffsetRepeat& window) const;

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

    // The rule starts cleared under the given flags.
    explicit CPMCalDate(int flags = 0);

    // Each option becomes set exactly when the value holds all its bits, for the options whose
    // bits the mask holds all of.
    void SetFlags(int value, int mask);
    virtual BOOL IsZeroAllowed() const;
    virtual BOOL IsUnsetAllowed() const;
    BOOL IsUnsetKind() const { return m_bUnsetKind; }
    BOOL IsWeekdayAllowed() const { return m_bWeekdayAllowed; }

    // Forgets the rule: nothing given, the second -1 (may be unset), 0 (zero allowed) or 1.
    void Clear();
    // Recomputes the length and the unset state and carries seconds, minutes and hours over;
    // FALSE when the fields had to be changed.
    BOOL Normalize();
    // Year, month, length, week-day flag (as a truth value) and week-day index equal.
    BOOL IsSame(const CPMCalDate& other) const;
    // Copies the six fields, the week-day index and flag, then normalises.
    virtual void CopyFrom(const CPMCalDate& other);

    // Eight 32-bit values: year, month, day, hour, minute, second, week-day flag, week-day
    // index; a read rule is normalised.
    void Serialize(CArchive& ar);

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

class CPMCalDatePeriod : public CPMCalDate
{
public:
    explicit CPMCalDatePeriod(int flags = 0) : CPMCalDate(flags) {}
};

// The window's begin offset and end: zero allowed, may be unset, day names allowed.
class CPMCalDateOffset : public CPMCalDate
{
public:
    static constexpr int kFlags = 29;
    CPMCalDateOffset() : CPMCalDate(kFlags) {}
};

class CPMCalDateEnd : public CPMCalDateOffset
{};

// The window's repetition: zero allowed, may be unset.
class CPMCalDateRepeat : public CPMCalDatePeriod
{
public:
    static constexpr int kFlags = 5;
    CPMCalDateRepeat() : CPMCalDatePeriod(kFlags) {}
};

// The window of an item or item set: begin offset, end, repetition.
class CPMCalOffsetRepeat
{
public:
    CPMCalOffsetRepeat() = default;
    virtual ~CPMCalOffsetRepeat() = default;
    CPMCalOffsetRepeat(const CPMCalOffsetRepeat&) = delete;
    CPMCalOffsetRepeat& operator=(const CPMCalOffsetRepeat&) = delete;

    // Begin, repetition and end each the same rule.
    BOOL IsSame(const CPMCalOffsetRepeat& other) const;
    void CopyFrom(const CPMCalOffsetRepeat& other);
    void Clear();

    CPMCalDateOffset m_begin;
    CPMCalDateEnd m_end;
    CPMCalDateRepeat m_repeat;
};
