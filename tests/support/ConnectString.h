// An ODBC connection string split into its entries, as the tests and benchmarks that reach a
// PostgreSQL server read the one the environment names.
#pragma once

#include <cctype>
#include <cstddef>
#include <map>
#include <string>

namespace korvo::test
{
// The entries of an ODBC connection string (the driver's braces taken off).
inline std::map<std::string, std::string> ParseConnectString(const std::string& text)
{
    std::map<std::string, std::string> entries;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = text.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos)
        {
            std::string key = entry.substr(0, equals);
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = entry.substr(equals + 1);
            if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
                value = value.substr(1, value.size() - 2);
            entries[key] = value;
        }
        start = end + 1;
    }
    return entries;
}
} // namespace korvo::test
