// The schedules' text file.
#include "korvo/events/detail/PMCalendarTextFile.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/util/ProgramLog.h"
#include "lang/ids/Events.h"

#include "platform/base/Exception.h"
#include "platform/base/StdioFile.h"
#include "platform/ui/MessageBox.h"

#include <iterator>
#include <memory>

namespace
{
// Writes the program's schedules as text and reads such text into a working copy. The written file
// has a header word with a three-digit version, a caption line that starts with '*', and then the
// items. The reader takes the header on the first line only, skips blank lines and '*' lines, and
// keeps each parsed item in a temporary list until the whole file is read. The items then join the
// working copy together, or not at all if one is refused. Write errors go to the program log, read
// errors to a message box.
constexpr UINT kCaptionIds[] = {
    IDS_SCHEDULE_COLUMN_ENABLE,       IDS_SCHEDULE_COLUMN_NAME,       IDS_SCHEDULE_COLUMN_BEGIN_OFFSET,
    IDS_SCHEDULE_COLUMN_END,          IDS_SCHEDULE_COLUMN_REPETITION, IDS_SCHEDULE_COLUMN_TYPE,
    IDS_SCHEDULE_COLUMN_HARDNESS,     IDS_SCHEDULE_COLUMN_START,      IDS_SCHEDULE_COLUMN_TIME_PERIOD,
    IDS_SCHEDULE_COLUMN_REPEAT_COUNT, IDS_SCHEDULE_COLUMN_VALUE};
constexpr UINT kLineNumberId = IDS_SCHEDULE_TEXT_LINE_NUMBER;
constexpr char kHeaderWord[] = "TXT-KTD";

void LogLine(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

// The version digits after the header word: no number gives the version this program
// writes, and the number is kept within 0 to 999.
int ReadVersionDigits(const CString& digits)
{
    // Reads like a plain number scan: blanks, one sign, then digits up to the first other
    // character. "012" gives 12, "-5" gives 0, and "abc" or an empty text gives
    // kPMCalendarTextVersion.
    const char* text = digits.GetString();
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return kPMCalendarTextVersion;
    // The caller passes at most three characters, so this sum stays far below the limit of an int.
    int value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + (*text++ - '0');
    if (negative)
        return 0;
    return value > 999 ? 999 : value;
}
} // namespace

BOOL WritePMCalendarTextFile(CStdioFile& file)
{
    try
    {
        file.WriteString(FormatString("%s%03d\n", kHeaderWord, kPMCalendarTextVersion));
        CString captions = "*";
        for (std::size_t i = 0; i < std::size(kCaptionIds); ++i)
        {
            CString caption;
            caption.LoadString(kCaptionIds[i]);
            if (i > 0)
                captions += ';';
            captions += caption;
        }
        file.WriteString(captions + "\n");
        return GetPMCalendars().WriteText(file);
    }
    catch (const CFileException& e)
    {
        LogLine(e.GetErrorText());
        return FALSE;
    }
}

PMCalendarTextReadResult ReadPMCalendarTextFile(CStdioFile& file, CPMCalendarItemSetArray& working)
{
    PMCalendarTextReadResult result;
    // Starts each file at version 0, so a file without a header line is not read with the version
    // left over from an earlier one.
    SetPMCalendarTextVersion(0);
    std::vector<std::unique_ptr<CPMCalendarItem>> read;
    int number = 0;
    try
    {
        char buffer[kPMCalendarTextLineLength + 1];
        while (file.ReadString(buffer, sizeof buffer))
        {
            // Counts blank and '*' lines too, so the number in an error message is the line's
            // place in the file.
            ++number;
            CString line(buffer);
            line.Trim();
            if (line.IsEmpty() || line[0] == '*')
                continue;
            // Seven characters are the length of kHeaderWord, and the upper case lets a header in
            // small letters pass. The version digits follow directly, at positions 7 to 9.
            CString word = line.Left(7);
            word.MakeUpper();
            if (number == 1 && word == kHeaderWord)
            {
                SetPMCalendarTextVersion(ReadVersionDigits(line.Mid(7, 3)));
                continue;
            }
            auto item = std::make_unique<CPMCalendarItem>();
            CString error;
            if (item->ReadText(line, working.Names(), error))
            {
                read.push_back(std::move(item));
                continue;
            }
            CString where;
            where.Format(kLineNumberId, number);
            result.errors += error + where;
        }
    }
    catch (const CFileException& e)
    {
        // What was read before stays; the reason is shown with the lines.
        result.errors += e.GetErrorText() + "\n";
    }

    // One check of rights for the whole file: an import adds all its items or none.
    const CMainFrameState& state = GetMainFrameState();
    for (const auto& item : read)
    {
        if (!state.PermitChange(item->CanEditAtRunTime(), "add a schedule item"))
            result.refused.push_back(
                {item->m_pName ? item->m_pName->m_strName : CString(), ScheduleChangeRefusal::added});
    }
    if (result.refused.empty())
    {
        // Each release hands the item over to the working copy and leaves an empty pointer in the
        // list, whose size therefore still gives the count below. When the file is refused, the
        // list frees the items itself.
        for (auto& item : read)
            working.AddItem(item.release());
        result.added = static_cast<int>(read.size());
    }
    // Lines that failed to parse do not hold back the good ones: those have already been added
    // when the message appears.
    if (!result.errors.IsEmpty())
        AfxMessageBox(result.errors, MB_OK | MB_ICONEXCLAMATION);
    return result;
}
