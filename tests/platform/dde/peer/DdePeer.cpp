// A second program for the conversation layer's tests: it serves a service and topic from its
// own process, keeps what clients poke, advises it to every link, and answers in a registered
// format whose number differs from the test program's (formats travel by name).
//   korvo_dde_peer <service> <topic>
// An execute "quit" ends it; so does any request for the item "quit". It serves until then.
#include "platform/base/MessageQueue.h"
#include "platform/dde/Ddeml.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{
// Numbers of our own for the registered formats, unlike those of the test program.
constexpr UINT kFormatA = 0xC123;
constexpr UINT kFormatB = 0xC124;

DWORD g_instance = 0;
HSZ g_topic = nullptr;
std::map<std::string, std::string> g_values;

std::string Text(HSZ hsz)
{
    char buffer[256] = {};
    DdeQueryStringA(g_instance, hsz, buffer, sizeof(buffer), CP_WINANSI);
    return buffer;
}

HDDEDATA Render(HSZ item, UINT format)
{
    const std::string name = Text(item);
    std::string value = g_values.count(name) ? g_values[name] : "peer:" + name;
    if (format == kFormatA)
        value = "A:" + value;
    else if (format != 1)
        return nullptr;
    return DdeCreateDataHandle(g_instance, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1), 0, item, format, 0);
}

HDDEDATA Callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    const auto yes = reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(1));
    switch (type)
    {
    case XTYP_CONNECT:
        return hsz1 == g_topic ? yes : nullptr;
    case XTYP_REQUEST:
        if (Text(hsz2) == "quit")
            PostQuitMessage(0);
        return Render(hsz2, format);
    case XTYP_ADVREQ:
        return Render(hsz2, format);
    case XTYP_ADVSTART:
        return format == 1 || format == kFormatA ? yes : nullptr;
    case XTYP_POKE: {
        DWORD size = 0;
        const BYTE* bytes = DdeAccessData(data, &size);
        std::string value(reinterpret_cast<const char*>(bytes), size);
        value = value.c_str();
        if (format == kFormatA)
            value = "poked in A";
        g_values[Text(hsz2)] = value;
        DdeUnaccessData(data);
        DdePostAdvise(g_instance, g_topic, hsz2);
        return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FACK));
    }
    case XTYP_EXECUTE: {
        char command[16] = {};
        DdeGetData(data, reinterpret_cast<BYTE*>(command), sizeof(command) - 1, 0);
        if (std::strcmp(command, "quit") == 0)
            PostQuitMessage(0);
        return reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FACK));
    }
    default:
        return nullptr;
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: korvo_dde_peer <service> <topic>\n");
        return 2;
    }
    DdeSetFormatNames(
        [](UINT format) -> std::string {
            return format == kFormatA ? "Peer Format A" : format == kFormatB ? "Peer Format B" : "";
        },
        [](const char* name) -> UINT {
            return std::strcmp(name, "Peer Format A") == 0   ? kFormatA
                   : std::strcmp(name, "Peer Format B") == 0 ? kFormatB
                                                             : 0;
        });
    if (DdeInitializeA(&g_instance, Callback, APPCMD_FILTERINITS | CBF_SKIP_CONNECT_CONFIRMS, 0) !=
        DMLERR_NO_ERROR)
        return 1;
    const HSZ service = DdeCreateStringHandleA(g_instance, argv[1], CP_WINANSI);
    g_topic = DdeCreateStringHandleA(g_instance, argv[2], CP_WINANSI);
    if (!DdeNameService(g_instance, service, nullptr, DNS_REGISTER))
        return 1;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
    {}
    DdeUninitialize(g_instance);
    return 0;
}
