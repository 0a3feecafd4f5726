// A data server program for the tests: it answers the hand-shake of the program's data-server
// client (topic "valdex"), keeps an image per block (bytes 1, 2, 3, ... until written), sends
// it as advise data once the start command came and after every write, and writes one line per
// exchange into a file, so that the test sees the bytes that arrived.
//   korvo_dde_dataserver <service> <file>
#include "platform/base/MessageQueue.h"
#include "platform/dde/Ddeml.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Numbers of our own for the block formats.
constexpr UINT kInit = 0xC210;
constexpr UINT kWrite = 0xC211;

DWORD g_instance = 0;
HSZ g_topic = nullptr;
std::FILE* g_file = nullptr;
std::map<std::string, std::vector<BYTE>> g_images;
// Until this is set, XTYP_ADVREQ is answered with nothing, so links made earlier stay without
// data.
bool g_started = false;

std::string Text(HSZ hsz)
{
    char buffer[256] = {};
    DdeQueryStringA(g_instance, hsz, buffer, sizeof(buffer), CP_WINANSI);
    return buffer;
}

std::string Hex(const std::vector<BYTE>& bytes)
{
    std::string text;
    char digits[3];
    for (BYTE b : bytes)
    {
        std::snprintf(digits, sizeof(digits), "%02x", b);
        text += digits;
    }
    return text;
}

// Flushed after each line because the test reads the file while this program is still running.
void Note(const std::string& line)
{
    std::fprintf(g_file, "%s\n", line.c_str());
    std::fflush(g_file);
}

// Only items with a link lead to an XTYP_ADVREQ, in which Callback then supplies the image.
void PostAll()
{
    for (const auto& [item, image] : g_images)
        DdePostAdvise(g_instance, g_topic, DdeCreateStringHandleA(g_instance, item.c_str(), CP_WINANSI));
}

// The exchanges build on each other: the init poke creates the image, a link is accepted only for
// a block that has one, and the start command releases the data. Writes then change the image and
// send it again.
HDDEDATA Callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR, ULONG_PTR)
{
    // One value serves every positive answer: connects and link starts only need something other
    // than null, and pokes need DDE_FACK.
    const auto ack = reinterpret_cast<HDDEDATA>(static_cast<std::uintptr_t>(DDE_FACK));
    const std::string item = Text(hsz2);
    std::vector<BYTE> bytes;
    if (data)
    {
        DWORD size = 0;
        const BYTE* at = DdeAccessData(data, &size);
        bytes.assign(at, at + size);
        DdeUnaccessData(data);
    }
    switch (type)
    {
    case XTYP_CONNECT:
        return hsz1 == g_topic ? ack : nullptr;
    case XTYP_POKE:
        if (item == "ComputerName" && format == 1)
        {
            // Drops the last byte, the text's closing zero, and copes with an empty poke, where
            // size() - 1 would wrap around.
            Note("name " +
                 std::string(bytes.begin(), bytes.end()).substr(0, bytes.empty() ? 0 : bytes.size() - 1));
            return ack;
        }
        if (item == "StartTransfer" && format == 1)
        {
            Note("start " + Hex(bytes));
            // Set before posting, since the XTYP_ADVREQ calls that follow check it.
            g_started = true;
            PostAll();
            return ack;
        }
        if (format == kInit && bytes.size() == 18)
        {
            Note("init " + item + " " + Hex(bytes));
            // Bytes 12 and 13 hold the image size, low byte first: 04 00 gives four bytes, which
            // are filled with 1, 2, 3, 4. A second init for the same block starts its image
            // afresh.
            std::vector<BYTE> image(bytes[12] | bytes[13] << 8);
            for (std::size_t i = 0; i < image.size(); ++i)
                image[i] = static_cast<BYTE>(i + 1);
            g_images[item] = image;
            return ack;
        }
        if (format == kWrite && g_images.count(item))
        {
            // Noted before the length check, so a write of the wrong size still shows in the file
            // although it leaves the image unchanged.
            Note("write " + item + " " + Hex(bytes));
            std::vector<BYTE>& image = g_images[item];
            // A write holds the new bytes, a mask of the same length and 10 more bytes that are
            // only noted: 2 * 4 + 10 = 18 for a block of four.
            if (bytes.size() != 2 * image.size() + 10)
                return nullptr;
            // Only bits set in the mask are taken over. With image 01 02 03 04, data 01 77 03 04
            // and mask 00 ff 00 00, the second byte becomes 0x77 and the others stay.
            for (std::size_t i = 0; i < image.size(); ++i)
                image[i] = static_cast<BYTE>((image[i] & ~bytes[image.size() + i]) |
                                             (bytes[i] & bytes[image.size() + i]));
            DdePostAdvise(g_instance, g_topic, hsz2);
            return ack;
        }
        return nullptr;
    case XTYP_ADVSTART:
        // Noted before the decision, so a refused link appears in the file as well.
        Note("advise " + item);
        return format == kInit && g_images.count(item) ? ack : nullptr;
    case XTYP_ADVREQ: {
        if (!g_started || !g_images.count(item))
            return nullptr;
        // Four leading bytes precede the image, so a block of four bytes is sent as eight.
        std::vector<BYTE> answer = {1, 0, 0, 0};
        answer.insert(answer.end(), g_images[item].begin(), g_images[item].end());
        return DdeCreateDataHandle(g_instance, answer.data(), static_cast<DWORD>(answer.size()), 0, hsz2,
                                   format, 0);
    }
    case XTYP_REQUEST:
        if (item == "HowDoYouDo")
        {
            Note("probe");
            // The length of 3 includes the zero byte after "ok".
            return DdeCreateDataHandle(g_instance, reinterpret_cast<const BYTE*>("ok"), 3, 0, hsz2, format,
                                       0);
        }
        return nullptr;
    default:
        return nullptr;
    }
}
} // namespace

int main(int argc, char** argv)
{
    // Append mode keeps lines that are already in the file. Exit code 2 means wrong arguments or a
    // file that did not open, and 1 means that DDE could not be set up.
    if (argc != 3 || !(g_file = std::fopen(argv[2], "a")))
        return 2;
    // The two numbers mean something only inside this program, so formats are matched by name: the
    // first function turns a number into its name, the second a name into its number, with 0 for
    // an unknown name.
    DdeSetFormatNames(
        [](UINT format) -> std::string {
            return format == kInit ? "NKorvo_DDE_init" : format == kWrite ? "NKorvo_DDE_wr" : "";
        },
        [](const char* name) -> UINT {
            return std::strcmp(name, "NKorvo_DDE_init") == 0 ? kInit
                   : std::strcmp(name, "NKorvo_DDE_wr") == 0 ? kWrite
                                                             : 0;
        });
    if (DdeInitializeA(&g_instance, Callback, APPCMD_FILTERINITS | CBF_SKIP_CONNECT_CONFIRMS, 0) !=
        DMLERR_NO_ERROR)
        return 1;
    // Needed before the service name is registered, because a connect is accepted only if its
    // topic equals this handle.
    g_topic = DdeCreateStringHandleA(g_instance, "valdex", CP_WINANSI);
    if (!DdeNameService(g_instance, DdeCreateStringHandleA(g_instance, argv[1], CP_WINANSI), nullptr,
                        DNS_REGISTER))
        return 1;
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
    {}
    DdeUninitialize(g_instance);
    return 0;
}
