// CString: the system's text value. It carries any bytes (text is UTF-8), converts to a
// C string implicitly as the system's code expects, and formats with the printf forms of
// a platform whose long is 32 bits wide.
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>
#include <string>
#include <string_view>

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* text);
    CString(const char* text, int length);
    CString(char ch, int repeat = 1);
    CString(const std::string& text) : m_text(text) {}
    CString(std::string&& text) noexcept : m_text(std::move(text)) {}
    explicit CString(std::string_view text) : m_text(text) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(m_text.size()); }
    BOOL IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    char GetAt(int index) const { return m_text[static_cast<std::size_t>(index)]; }
    char operator[](int index) const { return m_text[static_cast<std::size_t>(index)]; }
    void SetAt(int index, char ch) { m_text[static_cast<std::size_t>(index)] = ch; }

    operator const char*() const { return m_text.c_str(); }
    const char* GetString() const { return m_text.c_str(); }
    const std::string& Str() const { return m_text; }
    std::string_view View() const { return m_text; }

    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    int Compare(const char* text) const;
    int CompareNoCase(const char* text) const;
    int Collate(const char* text) const;
    int CollateNoCase(const char* text) const;

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;

    // Case changes map ASCII and every other Unicode letter of UTF-8 text.
    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    int Replace(char oldCh, char newCh);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    void TrimRight();
    void TrimRight(char ch);
    void TrimRight(const char* charSet);
    void TrimLeft();
    void TrimLeft(char ch);
    void TrimLeft(const char* charSet);
    void Trim()
    {
        TrimRight();
        TrimLeft();
    }

    int Find(char ch, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    // printf forms with the platform's widths: "l" means 32 bits, "I64" and "ll" 64 bits,
    // "%p" prints the pointer in upper-case hex digits without a prefix.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    // Formatting from a string resource: the format text comes from the current module.
    void Format(UINT formatId, ...);

    // Loads a string of the current resource module; empty and FALSE when it does not exist.
    BOOL LoadString(UINT id);

    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    char* LockBuffer() { return m_text.data(); }
    void UnlockBuffer() {}
    void FreeExtra() { m_text.shrink_to_fit(); }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }
    friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
    friend bool operator<(const char* a, const CString& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CString& a, const CString& b) { return a.m_text > b.m_text; }
    friend bool operator>(const CString& a, const char* b) { return a.Compare(b) > 0; }
    friend bool operator>(const char* a, const CString& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CString& a, const CString& b) { return a.m_text <= b.m_text; }
    friend bool operator<=(const CString& a, const char* b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const char* a, const CString& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return a.m_text >= b.m_text; }
    friend bool operator>=(const CString& a, const char* b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const char* a, const CString& b) { return b.Compare(a) <= 0; }

private:
    std::string m_text;
};

// Where string resources come from: the user-interface layer installs the loader of the
// current resource module. Without one, every string is missing.
using StringLoader = BOOL (*)(UINT id, CString& out);
void SetStringLoader(StringLoader loader);
StringLoader GetStringLoader();

// Installs a loader for a scope and puts back the one that was there.
class CScopedStringLoader
{
public:
    explicit CScopedStringLoader(StringLoader loader) : m_previous(GetStringLoader()) { SetStringLoader(loader); }
    ~CScopedStringLoader() { SetStringLoader(m_previous); }
    CScopedStringLoader(const CScopedStringLoader&) = delete;
    CScopedStringLoader& operator=(const CScopedStringLoader&) = delete;

private:
    StringLoader m_previous;
};

// One-argument and two-argument substitution of "%1"/"%2" in a resource string.
void AfxFormatString1(CString& out, UINT formatId, const char* arg1);
void AfxFormatString2(CString& out, UINT formatId, const char* arg1, const char* arg2);
void AfxFormatStrings(CString& out, const char* format, const char* const* args, int count);

// Formats like CString::Format and returns the text.
CString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Piece `index` (from 0) of a text whose pieces are separated by `separator`; empty when the
// text has fewer pieces.
CString ExtractPiece(const CString& text, int index, char separator);

// UTF-8 and UTF-16 text.
bool IsValidUtf8(std::string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
CString Utf16ToUtf8(std::u16string_view text);
// The length in bytes of the longest prefix of at most maxBytes bytes that does not split a
// character, so that text cut for a fixed field stays valid.
int Utf8PrefixLength(std::string_view text, int maxBytes);
