// The object search over the project's pages: the name comparison of the find commands and
// the walk that fills each page's hit lists. The main window shows the hits (MainFrameSearch.cpp).
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CObArray;

// Search flags: bit 0 the case counts, bit 1 the whole name must match.
constexpr int kMatchCase = 1;
constexpr int kMatchWhole = 2;
// Names and search texts take at most this many bytes in a comparison that ignores case and
// looks for a part of the name; longer ones are cut there (never inside a character).
constexpr int kMatchNameBytes = 255;

// Whether `candidate` matches `text` under the flags: 0 a part of it ignoring case, 1 a part
// of it, 2 the whole of it ignoring case, 3 the whole of it.
BOOL MatchName(int flags, const char* candidate, const char* text);

// A search text prepared once for many names.
class CNameMatcher
{
public:
    CNameMatcher(int flags, const char* text);
    BOOL Matches(const char* candidate) const;

private:
    int m_flags;
    CString m_text; // cut and upper-cased for flags 0
    bool m_asciiText = true;
};

// Search kinds: 1 to 4 search the variables joined to dynamic objects (1 and 2 without the
// enable variables, 3 and 4 with them; 1 and 3 one hit per item, 2 and 4 one per object),
// 5 the items' names.
constexpr int kFirstSearchKind = 1;
constexpr int kLastSearchKind = 5;

// Empties the hit lists of the first `pageCount` pages (COnePage) and fills them anew;
// `skipTemplates` leaves template pages out (run mode). The number of pages with a hit.
int SearchPages(CObArray& pages, int pageCount, BOOL skipTemplates, int kind, int flags, const char* text);
