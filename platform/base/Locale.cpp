// The numeric locale guard. Only LC_NUMERIC is reset: names, collation and character classes
// of the user's locale stay as the toolkit set them.
#include "platform/base/Locale.h"

#include <clocale>
#include <cstring>

void ResetNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

bool IsNumericLocaleC()
{
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    if (!name || (std::strcmp(name, "C") != 0 && std::strcmp(name, "POSIX") != 0))
        return false;
    // localeconv also reflects a per-thread locale (uselocale), which setlocale does not show.
    const std::lconv* conv = std::localeconv();
    return conv && std::strcmp(conv->decimal_point, ".") == 0 && conv->thousands_sep[0] == '\0';
}
