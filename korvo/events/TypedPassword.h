// CTypedPassword: a password as the user typed it, held only while it is checked or hashed.
// It lives in a fixed buffer that is wiped when it goes (and when it moves), is cut to 31
// characters (whole UTF-8 characters: the hash takes its UTF-8 bytes), and has no text form
// that could reach a log or a window.
#pragma once

#include <string_view>

class CTypedPassword
{
public:
    static constexpr int kMaxCharacters = 31;
    // 31 characters of at most 4 bytes each and the terminating zero.
    static constexpr int kCapacity = 4 * kMaxCharacters + 1;

    CTypedPassword() = default;
    // The text cut to 31 characters; a zero byte ends it.
    explicit CTypedPassword(std::string_view text);
    ~CTypedPassword();
    CTypedPassword(CTypedPassword&& other) noexcept;
    CTypedPassword& operator=(CTypedPassword&& other) noexcept;
    CTypedPassword(const CTypedPassword&) = delete;
    CTypedPassword& operator=(const CTypedPassword&) = delete;

    bool IsEmpty() const { return m_length == 0; }
    // Zero-terminated.
    const char* GetText() const { return m_text; }
    std::string_view View() const { return std::string_view(m_text, static_cast<std::size_t>(m_length)); }
    // Whether both hold the same text; compares the whole buffers, whatever their texts.
    bool SameAs(const CTypedPassword& other) const;
    void Wipe();

private:
    char m_text[kCapacity] = {};
    int m_length = 0;
};
