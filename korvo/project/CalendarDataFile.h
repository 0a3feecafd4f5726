// The scheduling-calendar data file (.KTD): the schedules of process variables, pages and
// recipes, stored beside the project under the project's name. The schedule set stores itself
// behind the file's header with an inner version of its own.
#pragma once

#include "platform/base/String.h"

class CArchive;

// The schedule set as the file sees it. Loading goes into a pending set that is adopted only
// when the whole file was read.
class ScheduleStore
{
public:
    virtual ~ScheduleStore() = default;
    // Stores every part of the set (selection 7).
    virtual void Store(CArchive& ar) = 0;
    // Loads into the pending set (selection 6; the loader follows what the file holds).
    virtual void Load(CArchive& ar) = 0;
    virtual void Adopt() = 0;
    virtual void Discard() = 0;
};

class CCalendarDataFile
{
public:
    static constexpr char kMagic[] = "KTD";
    static constexpr int kVersion = 100;
    static constexpr UINT kStoreAll = 7;
    static constexpr UINT kLoadAll = 6;

    // Writes the set to `path` through a safe-save file (others may read). Nothing is written
    // without a path (a project never saved or opened): TRUE. A failure is logged and leaves
    // the old file: FALSE.
    static BOOL Save(const CString& path, ScheduleStore& schedules);
    // Reads the file at `path` into the set. A missing file leaves the set as it is (TRUE); a
    // damaged, foreign or newer one, or one that cannot be opened, is logged and leaves it as
    // well (FALSE). The project opens either way.
    static BOOL Load(const CString& path, ScheduleStore& schedules);
};
