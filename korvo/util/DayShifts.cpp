/*
 * Turns the start and end times in the day file headers of one date into minutes, one slot per
 * shift. A slot keeps kNone when its file cannot be opened, is shorter than the header or lacks
 * the mark, and Choose passes over such slots.
 */
#include "korvo/util/DayShifts.h"

#include "korvo/util/DayFileFormat.h"

#include "platform/base/File.h"

#include <cstring>

int DayShifts::Choose(int shift) const
{
    if (HasBegin(shift))
        return shift;
    for (int i = 0; i < kCount; ++i)
        if (HasBegin(i))
            return i;
    return -1;
}

DayShifts ReadDayShifts(const CString& folder, const CTime& day)
{
    DayShifts shifts;
    CFileStatus status;
    if (folder.IsEmpty() || !CFile::GetStatus(folder, status) || !(status.m_attribute & CFile::directory))
        return shifts;
    const CString date = day.Format("%Y%m%d");
    for (int i = 0; i < DayShifts::kCount; ++i)
    {
        CFile file;
        if (!file.Open(FormatString("%s\\%s.%d", folder.GetString(), date.GetString(), i + 1),
                       CFile::modeRead | CFile::shareDenyNone))
            continue;
        BYTE header[DayFileFormat::kHeaderHeadSize] = {};
        if (file.Read(header, sizeof header) != sizeof header ||
            std::memcmp(header, DayFileFormat::kMark, 3) != 0)
            continue;
        const auto read32 = [&](std::size_t at) {
            // The top byte is widened to DWORD first, since shifting it as an int could reach the
            // sign bit.
            return static_cast<DWORD>(header[at] | header[at + 1] << 8 | header[at + 2] << 16 |
                                      static_cast<DWORD>(header[at + 3]) << 24);
        };
        const DWORD start = read32(DayFileFormat::kShiftStartAt);
        const DWORD end = read32(DayFileFormat::kShiftEndAt);
        shifts.begins[i] = start % 86400u / 60u;
        // A shift from 79200 (22:00) to 108000 (06:00 next day) begins at minute 1320 and lasts
        // 28800 / 60 = 480 minutes.
        shifts.lengths[i] = (end - start) % 86400u / 60u;
    }
    return shifts;
}
