// Number texts, the character test and the string duplicator.
#include "engine/evalcore/TextUtils.h"

#include <climits>
#include <cstdio>
#include <cstring>

// Turns numbers into short text and back, tests characters and duplicates strings. Float output
// goes through snprintf and then RemoveZeros in a local buffer before it is appended, so the
// caller's string receives only the finished text. The readers parse into a local first and store
// on success. No state is kept between calls.
char* NewChar(const char* text)
{
    if (!text)
        text = "";
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void RemoveZeros(char* text)
{
    if (!text)
        return;
    std::size_t length = std::strlen(text);

    if (text[0] == '0')
    {
        std::size_t skip = 0;
        // Stops at the zero before the point: "000.5" skips two and becomes "0.5".
        while (text[skip] == '0' && text[skip + 1] != '.' && length - (skip + 1) > 1)
            ++skip;
        if (skip > 0)
        {
            std::memmove(text, text + skip, length - skip + 1);
            length -= skip;
        }
    }

    if (!std::strchr(text, '.'))
        return;
    char* exponent = std::strpbrk(text, "eE");
    std::size_t end = exponent ? static_cast<std::size_t>(exponent - text) : length;
    // Only the part before the exponent holds the fraction; the "." may sit after it.
    if (!std::memchr(text, '.', end))
        return;
    // "2.500e+03" has end 5 and cut 3, so the exponent moves left to give "2.5e+03"; "3.00" loses
    // its point too.
    std::size_t cut = end;
    while (cut > 0 && text[cut - 1] == '0')
        --cut;
    if (cut > 0 && text[cut - 1] == '.')
        --cut;
    if (cut != end)
        std::memmove(text + cut, text + end, length - end + 1);
}

void AppendToCString(float value, CString& out)
{
    char buffer[64];
    // Three significant digits, padded to width four: 5 is appended with three spaces before it.
    std::snprintf(buffer, sizeof buffer, "%4.3g", static_cast<double>(value));
    RemoveZeros(buffer);
    out += buffer;
}

void AppendToCString(LONG value, CString& out)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    out += buffer;
}

int GetFromString(const char* text, float& value)
{
    float read;
    if (!text || std::sscanf(text, "%f", &read) != 1)
        return 0;
    value = read;
    return 1;
}

int GetFromString(const char* text, LONG& value)
{
    // Wider than LONG, so that 3000000000 arrives intact and can be limited to 2147483647.
    long long read;
    if (!text || std::sscanf(text, "%lld", &read) != 1)
        return 0;
    // A number beyond the 32-bit range gives the nearest end of it.
    value = read > INT_MAX ? INT_MAX : read < INT_MIN ? INT_MIN : static_cast<LONG>(read);
    return 1;
}

int IsAlphaNum(char ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ? 1 : 0;
}
