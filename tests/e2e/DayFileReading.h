// A day file read back by the end-to-end tests with the report generator's own reader: the
// good values of the named variables, in the order the reader hands them over.
#pragma once

#include "tests/korvorep/engine/EngineTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korvo::test
{
// `error` says why the reading stopped before the file's end (empty when it read it all).
inline std::map<std::string, std::vector<float>> ReadDayFileGoodValues(const std::filesystem::path& path,
                                                                       const std::vector<std::string>& names,
                                                                       std::string& error)
{
    EngineFixture f;
    std::vector<CRecordingItem*> items;
    LONG top = 200;
    for (const std::string& name : names)
    {
        items.push_back(f.Add(2001, name.c_str(), top));
        top += 30;
    }
    std::string system = path.string();
    std::replace(system.begin(), system.end(), '/', '\\');
    if (!f.Run(system) || !f.host.ended.empty())
        error = "the reading of " + path.string() + " ended with message " +
                (f.host.ended.empty() ? std::string("(none)") : std::to_string(f.host.ended.front()));
    std::map<std::string, std::vector<float>> values;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        std::vector<float>& good = values[names[i]];
        for (const auto& span : items[i]->m_spans)
            if (!span.invalid && !span.stale)
                good.push_back(span.value);
    }
    return values;
}
} // namespace korvo::test
