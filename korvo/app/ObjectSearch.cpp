// The object search's name comparison and the walk over the pages' items and objects.
#include "korvo/app/ObjectSearch.h"

#include "korvo/objects/KisRect.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/Array.h"

#include <algorithm>
#include <cstring>

namespace
{
// The length of the text cut to the byte limit, backed off to the start of a character.
std::size_t CutLength(const char* text)
{
    std::size_t length = std::strlen(text);
    if (length <= static_cast<std::size_t>(kMatchNameBytes))
        return length;
    length = kMatchNameBytes;
    // In UTF-8 the bytes after a character's first one have the form 10xxxxxx. If the first byte
    // cut off is such a byte, the cut lies inside a character. With a two-byte character across
    // the limit, length goes back by one to its leading byte, and the whole character is left out.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

bool IsAscii(const char* text, std::size_t length)
{
    // Each byte of a multi-byte UTF-8 character is 0x80 or above, so one such byte decides.
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

char UpperAscii(char c)
{
    // Only a to z change, 'a' (97) to 'A' (65); other bytes pass unchanged, whatever the locale.
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Whether the upper-cased ASCII text occurs in the first `length` bytes of the candidate,
// ignoring the candidate's case.
bool ContainsUpperAscii(const char* candidate, std::size_t length, const CString& upperText)
{
    const std::size_t textLength = static_cast<std::size_t>(upperText.GetLength());
    // An empty text occurs in each name, and the code below needs a first character to look for.
    if (textLength == 0)
        return true;
    if (textLength > length)
        return false;
    const char* text = upperText.GetString();
    // The first character's two cases pass over most starts at once.
    const char first = text[0];
    const char firstLower = (first >= 'A' && first <= 'Z') ? static_cast<char>(first + 32) : first;
    // For the text "MP" in "Pump1" the starts run from 0 to 3. 'P' and 'u' are passed over; at
    // start 2 'm' equals the lower-case first character and 'p' upper-cased equals 'P', which is a
    // hit.
    for (std::size_t start = 0; start + textLength <= length; ++start)
    {
        const char c = candidate[start];
        if (c != first && c != firstLower)
            continue;
        std::size_t i = 1;
        while (i < textLength && UpperAscii(candidate[start + i]) == text[i])
            ++i;
        if (i == textLength)
            return true;
    }
    return false;
}
} // namespace

// The two flags give four ways to compare: none finds the text anywhere regardless of case,
// kMatchCase finds it anywhere in exact case, kMatchWhole wants the whole name regardless of case,
// and both together want exact equality. Other bits are masked off, so that the switch in Matches
// sees only these.
CNameMatcher::CNameMatcher(int flags, const char* text) : m_flags(flags & (kMatchCase | kMatchWhole))
{
    if (!text)
        text = "";
    if (m_flags == 0)
    {
        // Only this mode cuts the text to the byte limit and upper-cases it, once here instead of
        // for each name. Matches treats the names the same way, cut first and then upper-cased.
        const std::size_t length = CutLength(text);
        m_text = CString(text, static_cast<int>(length));
        m_asciiText = IsAscii(text, length);
        m_text.MakeUpper();
    }
    else
    {
        m_text = text;
        m_asciiText = IsAscii(text, std::strlen(text));
    }
}

BOOL CNameMatcher::Matches(const char* candidate) const
{
    // A null name matches nothing, not even an empty text.
    if (!candidate)
        return FALSE;
    switch (m_flags)
    {
    case 0: {
        // One pass gives the length and whether the name is ASCII (then the cut is plain).
        std::size_t length = 0;
        bool ascii = true;
        for (; candidate[length]; ++length)
            ascii = ascii && static_cast<unsigned char>(candidate[length]) < 0x80;
        // Both sides must be ASCII: the text was upper-cased in advance, and only for ASCII names
        // does a byte-by-byte comparison give the same answer as upper-casing a copy. A name past
        // the limit is searched only in its first kMatchNameBytes bytes.
        if (m_asciiText && ascii)
            return ContainsUpperAscii(candidate, std::min<std::size_t>(length, kMatchNameBytes), m_text);
        length = CutLength(candidate);
        CString upper(candidate, static_cast<int>(length));
        upper.MakeUpper();
        return upper.Find(m_text.GetString()) >= 0;
    }
    case kMatchCase:
        // UTF-8 never matches inside a character: a plain byte search is character-aware.
        return std::strstr(candidate, m_text.GetString()) != nullptr;
    case kMatchWhole: {
        // ASCII names compare without copies; other text by the case rules of the whole set.
        const std::size_t length = std::strlen(candidate);
        if (!m_asciiText || !IsAscii(candidate, length))
            return m_text.CompareNoCase(candidate) == 0;
        // Equal lengths are required first, which also keeps the loop within both texts.
        if (length != static_cast<std::size_t>(m_text.GetLength()))
            return FALSE;
        const char* text = m_text.GetString();
        for (std::size_t i = 0; i < length; ++i)
            if (UpperAscii(candidate[i]) != UpperAscii(text[i]))
                return FALSE;
        return TRUE;
    }
    // Reached with both flags set: the name must equal the text byte for byte.
    default:
        return std::strcmp(candidate, m_text.GetString()) == 0;
    }
}

// Prepares the text anew on each call; for many names against one text, a single CNameMatcher as
// in SearchPages saves that work.
BOOL MatchName(int flags, const char* candidate, const char* text)
{
    return CNameMatcher(flags, text).Matches(candidate);
}

int SearchPages(CObArray& pages, int pageCount, BOOL skipTemplates, int kind, int flags, const char* text)
{
    const CNameMatcher matcher(flags, text);
    // Kinds 2 and 4 record each matching object, the others at most one hit per item. Kinds 3 and
    // 4 also compare the enable variable.
    const bool perObject = kind == 2 || kind == 4;
    const bool withEnable = kind == 3 || kind == 4;
    if (pageCount > pages.GetSize())
        pageCount = pages.GetSize();
    int pagesWithHits = 0;
    for (int p = 0; p < pageCount; ++p)
    {
        auto* page = static_cast<COnePage*>(pages.GetAt(p));
        if (!page)
            continue;
        // Old hits are cleared before the template test, so a page skipped now does not keep those
        // of an earlier search. Pages from pageCount on are not touched, so a walk over the hits
        // must stay below that count.
        page->m_hitItems.RemoveAll();
        page->m_hitObjects.RemoveAll();
        if (skipTemplates && page->IsTemplate())
            continue;
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            if (!item)
                continue;
            // This kind compares the item's own name and does not look at its objects; -1 in the
            // object list stands for "no single object".
            if (kind == kLastSearchKind)
            {
                if (matcher.Matches(item->m_strName))
                {
                    // The two lists grow together: the same index in both describes one hit.
                    page->m_hitItems.Add(static_cast<DWORD>(i));
                    page->m_hitObjects.Add(static_cast<DWORD>(-1));
                }
                continue;
            }
            if (kind < kFirstSearchKind || kind > kLastSearchKind)
                continue;
            for (int o = 0; o < item->GetObjectCount(); ++o)
            {
                CKisRect* object = item->GetObject(o);
                if (!object || !object->IsDynamic())
                    continue;
                bool hit = false;
                const int count = object->GetVarCount();
                // An enable variable sits in slot 0. HasEnableVar() serves as the first slot, so a
                // result of 1 starts the comparison behind it and 0 starts at the front. The loop
                // stops at the first match, so an object with several matching variables is one
                // hit.
                for (int slot = withEnable ? 0 : object->HasEnableVar(); slot < count && !hit; ++slot)
                {
                    const char* name = object->GetVarName(slot);
                    hit = name && matcher.Matches(name);
                }
                if (!hit)
                    continue;
                page->m_hitItems.Add(static_cast<DWORD>(i));
                page->m_hitObjects.Add(perObject ? static_cast<DWORD>(o) : static_cast<DWORD>(-1));
                // One matching object is enough for the item; the search goes on with the next
                // item.
                if (!perObject)
                    break;
            }
        }
        // Pages are counted, not hits: three hits on one page add 1.
        if (page->m_hitItems.GetSize() > 0)
            ++pagesWithHits;
    }
    return pagesWithHits;
}
