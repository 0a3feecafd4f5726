// Display masks. A mask is cut into tokens (quoted text and ordinary characters as literals,
// mask characters as places) and the text is built from the right end of the mask toward its
// left, because the digits of a number are placed from the right.
#include "korvo/util/DisplayMask.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Token
{
    bool literal;
    char ch;          // the mask character of a place
    std::string text; // the text of a literal
};

std::vector<Token> Tokenise(const char* mask, const char* specials)
{
    std::vector<Token> tokens;
    const char* p = mask;
    while (*p)
    {
        if (*p == '"')
        {
            std::string text;
            ++p;
            if (*p == '"') // a doubled quote right after the opening one: one quote
            {
                tokens.push_back({true, 0, "\""});
                ++p;
                continue;
            }
            while (*p)
            {
                if (*p == '"')
                {
                    if (p[1] == '"')
                    {
                        text += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                text += *p++;
            }
            tokens.push_back({true, 0, text});
            continue;
        }
        if (std::strchr(specials, *p))
            tokens.push_back({false, *p, std::string()});
        else
            tokens.push_back({true, 0, std::string(1, *p)});
        ++p;
    }
    return tokens;
}

bool IsPlace(const Token& t, const char* places)
{
    return !t.literal && std::strchr(places, t.ch);
}

// Text built from the right: every piece goes in front of what is there.
class RightToLeft
{
public:
    void Put(const std::string& piece) { m_reversed.append(piece.rbegin(), piece.rend()); }
    void Put(char c) { m_reversed += c; }
    std::string Text() const { return std::string(m_reversed.rbegin(), m_reversed.rend()); }

private:
    std::string m_reversed;
};

// The digit places of an integer part (the long mask, the float mask's integer part):
// digits from the right, leftovers and the minus sign at the leftmost place.
struct IntegerPlaces
{
    const std::string& digits;
    std::size_t left; // digits not yet placed
    int firstPlace;   // token index of the leftmost digit place
    int firstZero;    // token index of the first '0' place, -1 when none
    bool negative;
    bool signPlaced;
    bool noSign; // hexadecimal: never a sign

    void Digit(RightToLeft& out, int index, char place)
    {
        if (place == '*')
        {
            if (left > 0)
                --left;
        }
        else if (left > 0)
        {
            out.Put(digits[--left]);
        }
        else if (place == '0')
        {
            out.Put('0');
        }
        if (index == firstPlace)
        {
            out.Put(digits.substr(0, left));
            left = 0;
            if (negative && !signPlaced && !noSign)
                out.Put('-');
        }
    }

    void Sign(RightToLeft& out, char place) const
    {
        if (place == '+')
            out.Put(negative ? '-' : '+');
        else
            out.Put(negative ? '-' : signPlaced ? ' ' : '-');
    }

    // A blank stays while digits are left, left of the first place, or right of a leading
    // '0' place that is not the mask's first character.
    void Blank(RightToLeft& out, int index) const
    {
        if (left > 0 || index < firstPlace || (firstZero > 0 && index > firstZero))
            out.Put(' ');
    }
};

const char* EngineeringPrefix(int exponent)
{
    switch (exponent)
    {
    case -24:
        return "y";
    case -21:
        return "z";
    case -18:
        return "a";
    case -15:
        return "f";
    case -12:
        return "p";
    case -9:
        return "n";
    case -6:
        return "u";
    case -3:
        return "m";
    case -2:
        return "c";
    case -1:
        return "d";
    case 0:
        return "";
    case 1:
        return "da";
    case 2:
        return "h";
    case 3:
        return "k";
    case 6:
        return "M";
    case 9:
        return "G";
    case 12:
        return "T";
    case 15:
        return "P";
    case 18:
        return "E";
    case 21:
        return "Z";
    case 24:
        return "Y";
    default:
        return nullptr;
    }
}

// The exponent e of 10^e <= v < 10^(e+1), for a finite v > 0 (from the smallest subnormal on).
int DecimalExponent(double v)
{
    int e = static_cast<int>(std::floor(std::log10(v)));
    const long double power = std::pow(10.0L, e);
    if (static_cast<long double>(v) < power)
        --e;
    else if (static_cast<long double>(v) >= power * 10)
        ++e;
    return e;
}

// The exponent made a multiple of the mask's integer places (one more without any).
int GroupExponent(int e, int integerPlaces)
{
    const int n = integerPlaces;
    if (n == 0)
        return e + 1;
    if (e % n == 0)
        return e;
    return e > 0 ? e - e % n : e - (e % n + n);
}

// v / 10^exponent, in two steps where 10^exponent alone is no normal double, so that neither
// the power nor the quotient underflows or overflows on the way.
double DivideByPowerOfTen(double v, int exponent)
{
    constexpr int kStep = 300;
    if (exponent > kStep)
        return v / 1e300 / std::pow(10.0, exponent - kStep);
    if (exponent < -kStep)
        return v / 1e-300 / std::pow(10.0, exponent + kStep);
    return v / std::pow(10.0, exponent);
}

std::string PrintFixed(double v, int decimals)
{
    std::string text(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, v)), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.*f", decimals, v);
    return text;
}

// More integer digits than the exponent form allows: at most n, none without integer places.
bool HasTooManyIntegerDigits(const std::string& mantissa, int integerPlaces)
{
    const std::size_t point = mantissa.find_first_of(".,");
    const std::string integer = mantissa.substr(0, point);
    if (integerPlaces == 0)
        return integer != "0";
    return integer.size() > static_cast<std::size_t>(integerPlaces);
}
} // namespace

void FormatLongByMask(CString& out, const char* mask, LONG value, BOOL asTime, BOOL prepareOnly)
{
    out.Empty();
    if (!mask || !*mask)
        return;
    if (asTime && !prepareOnly)
    {
        out = CLocaleTime(static_cast<LONGLONG>(value)).Format(mask);
        return;
    }
    const std::vector<Token> tokens = Tokenise(mask, "#0*xX+- ");
    const int count = static_cast<int>(tokens.size());
    int firstPlace = -1;
    int firstZero = -1;
    char hex = 0;
    bool signs = false;
    for (int i = 0; i < count; ++i)
    {
        const Token& t = tokens[i];
        if (IsPlace(t, "#0*xX") && firstPlace < 0)
            firstPlace = i;
        if (IsPlace(t, "0") && firstZero < 0)
            firstZero = i;
        if (IsPlace(t, "xX"))
            hex = t.ch;
        if (IsPlace(t, "+-"))
            signs = true;
    }
    if (prepareOnly)
    {
        if (firstPlace < 0)
            out = ConvertDatePicture(mask, '"');
        return;
    }
    if (firstPlace < 0)
    {
        out = mask;
        return;
    }

    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, hex == 'x' ? "%llx" : hex == 'X' ? "%llX" : "%lld", magnitude);
    const std::string digits(buffer);
    IntegerPlaces places{digits, digits.size(), firstPlace, firstZero, value < 0, signs && !hex, hex != 0};
    RightToLeft text;
    for (int i = count - 1; i >= 0; --i)
    {
        const Token& t = tokens[i];
        if (t.literal)
            text.Put(t.text);
        else if (t.ch == '+' || t.ch == '-')
            places.Sign(text, t.ch);
        else if (t.ch == ' ')
            places.Blank(text, i);
        else
            places.Digit(text, i, t.ch);
    }
    out = text.Text();
}

namespace
{
// ---- floats: the mask parsed, the value laid out by it, the text emitted

// What a float mask asks for: its places before and after the separator, where the exponent
// stands and whether the mantissa and exponent carry a sign place.
struct FloatMask
{
    std::vector<Token> tokens;
    int count = 0;
    int exponentAt = -1;
    int firstDigit = -1;
    int firstExponentPlace = -1;
    bool exponentForm = false;
    int mantissaEnd = 0;
    int separatorAt = -1;
    int integerPlaces = 0;
    int fractionPlaces = 0;
    int firstInteger = -1;
    int firstZero = -1;
    int lastFraction = -1;
    bool mantissaSign = false;
    bool exponentSign = false;

    bool IsDigit(int i) const { return IsPlace(tokens[i], "#0"); }
};

FloatMask ParseFloatMask(const char* mask)
{
    FloatMask m;
    m.tokens = Tokenise(mask, "#0+- .,EeKk_");
    m.count = static_cast<int>(m.tokens.size());
    for (int i = 0; i < m.count; ++i)
    {
        if (m.IsDigit(i) && m.firstDigit < 0)
            m.firstDigit = i;
        if (m.exponentAt < 0 && IsPlace(m.tokens[i], "EeKk"))
            m.exponentAt = i;
    }
    // The exponent form needs a digit place behind the letter; otherwise the letter is text.
    for (int i = m.exponentAt + 1; m.exponentAt >= 0 && i < m.count; ++i)
    {
        if (m.IsDigit(i))
        {
            m.firstExponentPlace = i;
            break;
        }
    }
    m.exponentForm = m.firstExponentPlace >= 0;
    m.mantissaEnd = m.exponentForm ? m.exponentAt : m.count;

    for (int i = 0; i < m.count; ++i)
    {
        const Token& t = m.tokens[i];
        if (i < m.mantissaEnd)
        {
            if (m.separatorAt < 0 && IsPlace(t, ".,"))
                m.separatorAt = i;
            else if (m.IsDigit(i) && m.separatorAt < 0)
            {
                ++m.integerPlaces;
                if (m.firstInteger < 0)
                    m.firstInteger = i;
            }
            else if (m.IsDigit(i))
            {
                ++m.fractionPlaces;
                m.lastFraction = i;
            }
            if (IsPlace(t, "0") && m.firstZero < 0)
                m.firstZero = i;
            if (IsPlace(t, "+-"))
                m.mantissaSign = true;
        }
        else if (i > m.exponentAt && IsPlace(t, "+-"))
        {
            m.exponentSign = true;
        }
    }
    return m;
}

// A finite value's digits as the mask lays them out: the mantissa's integer and decimal digits,
// and the exponent with its letter or engineering prefix.
struct FloatLayout
{
    bool negative = false;
    char letter = 0;
    // Zero has the exponent 0, whatever the integer places.
    int exponent = 0;
    const char* prefix = nullptr;
    bool engineering = false;
    std::string integerDigits;
    std::string decimals;
    std::string exponentDigits;
};

FloatLayout LayOutFloat(const FloatMask& m, double value)
{
    FloatLayout l;
    l.negative = value < 0;
    const double v = std::fabs(value);
    l.letter = m.exponentForm ? m.tokens[m.exponentAt].ch : 0;
    std::string mantissa = PrintFixed(v, m.fractionPlaces);
    if (m.exponentForm && v != 0)
    {
        int decimalExponent = DecimalExponent(v);
        l.exponent = GroupExponent(decimalExponent, m.integerPlaces);
        mantissa = PrintFixed(DivideByPowerOfTen(v, l.exponent), m.fractionPlaces);
        // Rounding may carry into one more integer digit (9.999 is 10.00 with two decimals):
        // the value then belongs to the next power of ten, and to the next group of them.
        if (HasTooManyIntegerDigits(mantissa, m.integerPlaces))
        {
            l.exponent = GroupExponent(decimalExponent + 1, m.integerPlaces);
            mantissa = PrintFixed(DivideByPowerOfTen(v, l.exponent), m.fractionPlaces);
        }
    }
    l.prefix = (l.letter == 'K' || l.letter == 'k') ? EngineeringPrefix(l.exponent) : nullptr;
    l.engineering = l.prefix != nullptr;

    // The point of the printed number, whichever the numeric locale prints.
    const std::size_t point = mantissa.find_first_of(".,");
    l.integerDigits = mantissa.substr(0, point);
    l.decimals = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    l.exponentDigits = std::to_string(l.exponent < 0 ? -l.exponent : l.exponent);
    return l;
}

std::string EmitFloat(const FloatMask& m, const FloatLayout& l)
{
    RightToLeft text;
    int i = m.count - 1;
    if (m.exponentForm)
    {
        IntegerPlaces places{l.exponentDigits,
                             l.exponentDigits.size(),
                             m.firstExponentPlace,
                             -1,
                             l.exponent < 0,
                             m.exponentSign,
                             false};
        for (; i > m.exponentAt; --i)
        {
            const Token& t = m.tokens[i];
            if (t.literal)
                text.Put(t.text);
            else if (m.IsDigit(i))
            {
                if (!l.engineering)
                    places.Digit(text, i, t.ch);
            }
            else if (t.ch == '+' || t.ch == '-')
                places.Sign(text, t.ch);
            else if (t.ch == '_')
            {
                if (!l.engineering)
                    text.Put(' ');
            }
            else
                text.Put(t.ch);
        }
        if (l.letter == 'E' || l.letter == 'e')
            text.Put(l.letter);
        else if (l.engineering)
            text.Put(std::string(l.prefix));
        else
            text.Put(l.letter == 'K' ? 'E' : 'e');
        --i;
    }
    if (m.fractionPlaces > 0)
    {
        std::size_t left = l.decimals.size();
        bool trimming = true; // trailing zeros at '#' places are dropped
        for (; i > m.separatorAt; --i)
        {
            const Token& t = m.tokens[i];
            if (t.literal)
                text.Put(t.text);
            else if (t.ch == '#')
            {
                if (left == 0)
                    continue;
                const char d = l.decimals[--left];
                if (trimming && d == '0')
                    continue;
                text.Put(d);
                trimming = false;
            }
            else if (t.ch == '0')
            {
                text.Put(left > 0 ? l.decimals[--left] : '0');
                trimming = false;
            }
            else if (t.ch == ' ')
            {
                if (!(trimming && i < m.lastFraction))
                    text.Put(' ');
            }
            else if (t.ch == '+' || t.ch == '-')
                text.Put(t.ch == '+' ? (l.negative ? '-' : '+')
                                     : (l.negative       ? '-'
                                        : m.mantissaSign ? ' '
                                                         : '-'));
            else
                text.Put(t.ch);
        }
        text.Put(m.tokens[m.separatorAt].ch);
        if (m.integerPlaces == 0 && l.negative && !m.mantissaSign)
            text.Put('-');
        --i;
    }
    IntegerPlaces places{l.integerDigits, l.integerDigits.size(), m.firstInteger, m.firstZero,
                         l.negative,      m.mantissaSign,         false};
    for (; i >= 0; --i)
    {
        const Token& t = m.tokens[i];
        if (t.literal)
            text.Put(t.text);
        else if (m.IsDigit(i))
            places.Digit(text, i, t.ch);
        else if (t.ch == '+' || t.ch == '-')
            places.Sign(text, t.ch);
        else if (t.ch == ' ')
            places.Blank(text, i);
        else
            text.Put(t.ch);
    }
    return text.Text();
}
} // namespace

void FormatFloatByMask(CString& out, const char* mask, double value)
{
    out.Empty();
    if (!mask || !*mask)
        return;
    const FloatMask m = ParseFloatMask(mask);
    if (m.firstDigit < 0)
    {
        out = mask;
        return;
    }
    // A value that is no number has no digits to lay out.
    if (!std::isfinite(value))
    {
        out = std::isnan(value) ? "NaN" : value < 0 ? "-Inf" : "Inf";
        return;
    }
    out = EmitFloat(m, LayOutFloat(m, value));
}
