// Texts of result codes, platform and network error codes.
#include "platform/com/MessageText.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/com/opc/OpcErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// What FormatMessageA gives as the server's GetErrorString asks: the network module for
// network codes, then the system's table.
std::string Text(DWORD code)
{
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    HMODULE network = nullptr;
    if (code >= 2100 && code <= 2999)
    {
        network = LoadLibraryEx("netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(flags, network, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                        reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    if (network)
        FreeLibrary(network);
    std::string text = length ? std::string(buffer, length) : "(none)";
    LocalFree(buffer);
    return text;
}
} // namespace

TEST(MessageTextTest, TextsOfEveryKindOfCode)
{
    const struct
    {
        DWORD code;
        const char* text;
    } cases[] = {
        {0x80004005u, "Unspecified error.\r\n"},
        {0x80070006u, "The handle is not valid.\r\n"}, // a platform code as a result code
        {6, "The handle is not valid.\r\n"},
        {0x80010108u, "The object has disconnected from its clients.\r\n"},
        {0x8001011Fu, "The call was not answered in time.\r\n"},
        {0x800706BAu, "The server cannot be reached: calls to another computer are not served.\r\n"},
        {2102, "The network workstation service is not available.\r\n"},
        {2999, "(none)"},                                    // a network code without a text
        {static_cast<DWORD>(OPC_E_UNKNOWNITEMID), "(none)"}, // a server's own codes are its own
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Text(c.code), c.text);
    }
}

TEST(MessageTextTest, BuffersOfTheCaller)
{
    char small[8];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 6, 0, small, sizeof small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char buffer[64];
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 6, 0, buffer, sizeof buffer, nullptr), 26u);
    EXPECT_EQ(std::string(buffer), "The handle is not valid.\r\n");
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 12345, 0, buffer, sizeof buffer, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
    // The program module has no message table.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, nullptr, 6, 0, buffer, sizeof buffer, nullptr), 0u);
}
