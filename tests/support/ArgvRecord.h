// What the stand-in program korvo_argv_recorder wrote into its record file: the arguments it was
// started with, each ended by a NUL. The stand-in runs on its own, so the tests wait for the file.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace korvo::test
{
// Whether the file is there within `attempts` tries ten milliseconds apart.
inline bool WaitForFile(const std::filesystem::path& path, int attempts = 500)
{
    for (int attempt = 0; attempt < attempts && !std::filesystem::exists(path); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path);
}

// The recorded arguments; none when there is no record.
inline std::vector<std::string> ReadArgvRecord(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::string current;
    for (char c : bytes)
    {
        if (c == '\0')
        {
            arguments.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    return arguments;
}

// The recorded arguments once the stand-in has written them.
inline std::vector<std::string> WaitForArgvRecord(const std::filesystem::path& path)
{
    WaitForFile(path);
    return ReadArgvRecord(path);
}
} // namespace korvo::test
