// The roots of the places the tests read. Interned, so that a macro standing for a place can be
// used wherever a string literal was.
#include "tests/support/TestPaths.h"

#include <mutex>
#include <set>
#include <string>

namespace korvo::test
{
namespace
{
const char* Place(const char* root, const char* relative)
{
    static std::mutex guard;
    static std::set<std::string> places;
    std::string path = root;
    if (*relative != '\0')
        path += std::string("/") + relative;
    const std::lock_guard<std::mutex> lock(guard);
    return places.insert(std::move(path)).first->c_str();
}
} // namespace

const char* SourcePath(const char* relative)
{
    return Place(KORVO_TREE_SOURCE_DIR, relative);
}

const char* BuildPath(const char* relative)
{
    return Place(KORVO_TREE_BUILD_DIR, relative);
}
} // namespace korvo::test
