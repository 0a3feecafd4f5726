// Building the lines of the event log.
#include "korvo/events/EventLines.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "lang/ids/Events.h"

#include "platform/base/TimeZone.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
// Bumped by a reset: every thread's cached texts are stale from then on.
std::atomic<unsigned> g_textGeneration{1};

// A run of lines within one second formats its date only once per thread. The fields before the
// text are its key, and generation 0 differs from the counter's starting value 1, so a thread's
// first call builds the text.
struct DateTimeCache
{
    unsigned generation = 0;
    LONGLONG time = 0;
    // Sharing ownership keeps the old zone's address in use, so a newly configured zone cannot
    // land on it and compare equal.
    std::shared_ptr<const TimeZone> zone;
    CString dateFormat;
    CString timeFormat;
    std::string text; // "DATE TIME"
};

struct WordCache
{
    unsigned generation = 0;
    CString words[5]; // strings 10241 to 10245
    // Kept apart from the words so that a string that loads as empty is not loaded again for every
    // line.
    bool loaded[5] = {};
};

// Returns a reference into the calling thread's cache. The next call on that thread may overwrite
// it, so append or copy the text at once, as LineStart does.
const std::string& DateTimeText(LONGLONG time)
{
    thread_local DateTimeCache cache;
    const LocaleFormats& formats = GetLocaleFormats();
    std::shared_ptr<const TimeZone> zone = GetConfiguredZone();
    const unsigned generation = g_textGeneration.load(std::memory_order_relaxed);
    // The regional formats can be rebuilt and the zone configured anew: both are part of the key.
    if (cache.generation != generation || cache.time != time || cache.zone != zone ||
        cache.dateFormat != formats.shortDateFormat || cache.timeFormat != formats.formats24[2])
    {
        const CLocaleTime at(time);
        // The text is built before the key changes: if formatting throws, the old text keeps its
        // old key.
        cache.text = at.FormatShortDate().Str() + " " + at.FormatTime(TRUE, TRUE, FALSE, FALSE).Str();
        cache.generation = generation;
        cache.time = time;
        cache.zone = std::move(zone);
        cache.dateFormat = formats.shortDateFormat;
        cache.timeFormat = formats.formats24[2];
    }
    return cache.text;
}

// Loads a word at its first use on each thread. The reference holds until the first call on that
// thread after a reset, which clears all five words; an id outside the range gives an empty text.
const CString& Word(UINT id)
{
    thread_local WordCache cache;
    const unsigned generation = g_textGeneration.load(std::memory_order_relaxed);
    if (cache.generation != generation)
    {
        cache = WordCache();
        cache.generation = generation;
    }
    static const CString none;
    if (id < IDS_EVENT_LINE_RAISED || id > IDS_EVENT_LINE_VALUE_CHANGED)
        return none;
    // With ids 10241 to 10245, 10243 gives slot 2 and the last id slot 4, the end of the array.
    const UINT slot = id - IDS_EVENT_LINE_RAISED;
    if (!cache.loaded[slot])
    {
        cache.words[slot].LoadString(id);
        cache.loaded[slot] = true;
    }
    return cache.words[slot];
}

// The format must take one int and yield at most 15 characters: snprintf returns the length it
// wanted, and append copies that many. The longest "%d", -2147483648, needs 11. A negative return
// appends nothing.
void AppendNumber(std::string& out, const char* format, int value)
{
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, format, value);
    out.append(digits, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The text with every control character (C0 and DEL) replaced by a blank.
void AppendText(std::string& out, const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p)
    {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20;
        // without the cast the letters of UTF-8 texts would turn into blanks.
        const auto c = static_cast<unsigned char>(*p);
        out += (c < 0x20 || c == 0x7F) ? ' ' : *p;
    }
}

std::string LineStart(int lineNumber, LONGLONG time, std::size_t reserve)
{
    std::string line;
    line.reserve(32 + reserve);
    AppendNumber(line, "%4d", lineNumber);
    line += ' ';
    line += DateTimeText(time);
    return line;
}
} // namespace

CString FormatEventLineStart(int lineNumber, LONGLONG time)
{
    return CString(LineStart(lineNumber, time, 0));
}

CString BuildEventLine(int lineNumber, LONGLONG time, UINT typeId, int referencedLine, int eventClass,
                       const char* message)
{
    const CString& type = Word(typeId);
    // The 24 covers the fixed parts: two separators of 3, the reference of 4, two blanks, a class
    // of up to 11 characters and the line feed.
    std::string line = LineStart(lineNumber, time,
                                 24 + static_cast<std::size_t>(type.GetLength()) +
                                     (message ? std::char_traits<char>::length(message) : 0));
    line += " - ";
    if (referencedLine < 0)
        line += "    ";
    else
        AppendNumber(line, "%4d", referencedLine);
    line += ' ';
    line += type.Str();
    line += ' ';
    AppendNumber(line, "%d", eventClass);
    line += " - ";
    AppendText(line, message);
    line += '\n';
    return CString(std::move(line));
}

CString BuildCommentLine(int lineNumber, LONGLONG time, const char* text)
{
    std::string line = LineStart(lineNumber, time, 10 + (text ? std::char_traits<char>::length(text) : 0));
    // Eight characters, the same as the separator, reference and blank of an event line (3 + 4 +
    // 1).
    line += " -      ";
    AppendText(line, text);
    line += '\n';
    return CString(std::move(line));
}

CString BuildValueChangeLine(int lineNumber, LONGLONG time, const char* name, const char* value)
{
    const CString& word = Word(IDS_EVENT_LINE_VALUE_CHANGED);
    std::string line = LineStart(lineNumber, time, 64);
    line += " -      ";
    AppendText(line, name);
    line += ' ';
    line += word.Str();
    line += ' ';
    AppendText(line, value);
    line += '\n';
    return CString(std::move(line));
}

CString BuildExternalWriteLine(int lineNumber, LONGLONG time, const char* name, const char* written,
                               const char* before, const char* channel, const char* peer)
{
    const CString& word = Word(IDS_EVENT_LINE_VALUE_CHANGED);
    std::string line = LineStart(lineNumber, time, 128);
    line += " -      ";
    AppendText(line, name);
    line += ' ';
    line += word.Str();
    line += ' ';
    AppendText(line, written);
    line += " (was ";
    AppendText(line, before);
    line += "; ";
    AppendText(line, channel);
    line += " write by ";
    AppendText(line, peer);
    line += ")\n";
    return CString(std::move(line));
}

void ResetEventLineTexts()
{
    // No other thread's cache is touched here; each one notices the new number at its next use.
    // Relaxed order is enough because no other data is published through the counter.
    g_textGeneration.fetch_add(1, std::memory_order_relaxed);
}
