// The resource id headers of the language libraries as the tests of the libraries read them:
// every "#define NAME value" of a header and of the headers of the language library it
// includes, with the kinds of resource each id names (by its prefix: IDS_/IDP_/ID_ a string,
// IDD_ a dialog, IDB_ a bitmap, IDR_ a menu, IDC_ a control of some dialog, CUR_ a cursor; or
// by its "resources:" comment).
#pragma once

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace korvo::test
{
struct IdDefinition
{
    std::string name;
    bool isText = false;
    long number = 0;
    std::string text;
    // The kinds of resource it names: from its prefix, or from its "resources:" comment.
    std::vector<std::string> kinds;
    std::string header; // the file that defines it
    int line = 0;
};

inline std::vector<std::string> KindsByPrefix(const std::string& name)
{
    const std::pair<const char*, const char*> rules[] = {
        {"IDS_", "STRING"}, {"IDP_", "STRING"}, {"ID_", "STRING"},   {"IDD_", "DIALOG"},
        {"IDB_", "BITMAP"}, {"IDR_", "MENU"},   {"IDC_", "CONTROL"}, {"CUR_", "CURSOR"},
    };
    for (const auto& [prefix, kind] : rules)
    {
        if (name.rfind(prefix, 0) == 0)
            return {kind};
    }
    return {};
}

// Every "#define NAME value" of a header and of the headers of the language library it
// includes (each subsystem keeps its ids in a header of its own); values are numbers (perhaps
// in parentheses) or texts. A strict header must say of every id what it names.
inline std::vector<IdDefinition> ReadIds(const std::string& header, bool strict = true)
{
    std::vector<IdDefinition> ids;
    const std::string text = ReadText(std::string(KORVO_SOURCE_DIR) + "/" + header);
    EXPECT_FALSE(text.empty()) << header;
    std::istringstream in(text);
    const std::regex define(R"(^#define\s+(\w+)\s+(\S+)\s*(//\s*resources:\s*(.*))?$)");
    const std::regex include(R"re(^#include\s+"(lang/[^"]+)"\s*$)re");
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        std::smatch match;
        if (std::regex_match(line, match, include))
        {
            for (IdDefinition& included : ReadIds(match[1], strict))
                ids.push_back(std::move(included));
            continue;
        }
        if (!std::regex_match(line, match, define))
            continue;
        IdDefinition id;
        id.name = match[1];
        id.header = header;
        id.line = number;
        const std::string value = match[2];
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        {
            id.isText = true;
            id.text = value.substr(1, value.size() - 2);
        }
        else
        {
            const std::string plain = value.size() >= 2 && value.front() == '(' && value.back() == ')'
                                          ? value.substr(1, value.size() - 2)
                                          : value;
            char* end = nullptr;
            id.number = std::strtol(plain.c_str(), &end, 0);
            if (*end != '\0')
                ADD_FAILURE() << header << ":" << number << ": value of " << id.name << " is no plain number";
        }
        if (match[4].matched)
        {
            std::istringstream kinds(match[4]);
            for (std::string kind; kinds >> kind;)
            {
                if (kind != "none")
                    id.kinds.push_back(kind);
            }
        }
        else
        {
            id.kinds = KindsByPrefix(id.name);
            if (id.kinds.empty() && strict)
                ADD_FAILURE() << header << ":" << number << ": " << id.name
                              << " has no rule of what it names";
        }
        ids.push_back(id);
    }
    return ids;
}

} // namespace korvo::test
