// A stand-in for an event's program: it writes the arguments it was given (its own name
// first), each ended by a NUL byte, into the file that KORVO_ARGV_RECORD names. The file takes
// its name only when it is complete, so a reader never sees half of it.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* target = std::getenv("KORVO_ARGV_RECORD");
    if (!target || !*target)
        return 2;
    const std::string partial = std::string(target) + ".part";
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        return 3;
    for (int i = 0; i < argc; ++i)
        std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, file);
    if (std::fclose(file) != 0)
        return 4;
    return std::rename(partial.c_str(), target) == 0 ? 0 : 5;
}
