// What the end-to-end tests that run installations side by side on loopback addresses share: a
// port nobody listens on at both addresses, the output of a set-up command, and a fresh network
// key that both installations prove.
#pragma once

#include <arpa/inet.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace korvo::test
{
// A port free on both IPv4 loopback addresses and other than `other`; -1 when none is found.
inline int FreePortOnBoth(const char* first, const char* second, int other)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, first, &address.sin_addr);
        socklen_t length = sizeof(address);
        bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        if (free)
        {
            const int beside = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in peer = address;
            ::inet_pton(AF_INET, second, &peer.sin_addr);
            free = ::bind(beside, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0;
            ::close(beside);
        }
        ::close(probe);
        if (free && ntohs(address.sin_port) != other)
            return ntohs(address.sin_port);
    }
    return -1;
}

// A shell command's output with its errors, and a line naming it when it failed.
inline std::string Shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        const int status = ::pclose(pipe);
        if (status != 0)
            output += "\n(" + command + ": status " + std::to_string(status) + ")";
    }
    return output;
}

// A fresh network key (64 hexadecimal digits) that only its owner may read.
inline void WriteNetworkKey(const std::filesystem::path& file)
{
    {
        std::ofstream out(file);
        std::ifstream random("/dev/urandom", std::ios::binary);
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 32; ++i)
        {
            const auto byte = static_cast<unsigned char>(random.get());
            out << digits[byte >> 4] << digits[byte & 15];
        }
        out << '\n';
    }
    std::filesystem::permissions(file,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
} // namespace korvo::test
