// The typed password's buffer: cut to whole characters, wiped with a store the compiler keeps.
#include "korvo/events/TypedPassword.h"

#include <cstring>
#include <string.h>

namespace
{
// The bytes of the first `maxCharacters` UTF-8 characters of the text (a stray continuation
// byte counts as a character of its own, so a damaged text is cut too, never overrun).
std::size_t PrefixOfCharacters(std::string_view text, int maxCharacters)
{
    std::size_t at = 0;
    for (int count = 0; at < text.size() && count < maxCharacters; ++count)
    {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (at + length > text.size())
            length = text.size() - at;
        at += length;
    }
    return at;
}
} // namespace

CTypedPassword::CTypedPassword(std::string_view text)
{
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    const std::size_t length = PrefixOfCharacters(text, kMaxCharacters);
    std::memcpy(m_text, text.data(), length);
    m_length = static_cast<int>(length);
}

CTypedPassword::~CTypedPassword()
{
    Wipe();
}

CTypedPassword::CTypedPassword(CTypedPassword&& other) noexcept
{
    *this = std::move(other);
}

CTypedPassword& CTypedPassword::operator=(CTypedPassword&& other) noexcept
{
    if (this != &other)
    {
        std::memcpy(m_text, other.m_text, sizeof m_text);
        m_length = other.m_length;
        other.Wipe();
    }
    return *this;
}

bool CTypedPassword::SameAs(const CTypedPassword& other) const
{
    unsigned char difference = static_cast<unsigned char>(m_length != other.m_length);
    for (int i = 0; i < kCapacity; ++i)
        difference |= static_cast<unsigned char>(m_text[i] ^ other.m_text[i]);
    return difference == 0;
}

void CTypedPassword::Wipe()
{
    explicit_bzero(m_text, sizeof m_text);
    m_length = 0;
}
