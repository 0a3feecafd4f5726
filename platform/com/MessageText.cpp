// Message tables of the platform: the system's and the network message module's. Where a
// platform error code means what an errno value means, the C library's text is used.
#include "platform/com/MessageText.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Turns error codes into text by searching constant tables, and offers the result both as a
// FormatMessageA call and as a plain string lookup. Both ways in end in Lookup, so they give the
// same words; FormatMessageA alone adds the line break, handles the caller's buffer or a new
// block, and reports failure through the last error. Network codes sit in a table of their own,
// which FormatMessageA consults only when it is given the handle of the module registered here.
// That handle is just the address of a static variable, and nothing is loaded from disk for it.
struct ErrorText
{
    DWORD code;
    int errnoValue;   // the C library's text, when not 0
    // Must be set when errnoValue is 0, because Lookup then copies it into a std::string without
    // testing for null.
    const char* text; // else this text
};

// Platform error codes (WinError.h).
constexpr ErrorText kSystemTexts[] = {
    {0, 0, "The operation completed successfully."},
    {1, 0, "The function is not valid for this object."},
    {2, ENOENT, nullptr},
    {3, 0, "The path cannot be found."},
    {4, EMFILE, nullptr},
    {5, EACCES, nullptr},
    {6, 0, "The handle is not valid."},
    {8, ENOMEM, nullptr},
    {13, 0, "The data are not valid."},
    {14, ENOMEM, nullptr},
    {15, 0, "Paths with a drive letter or a network root cannot be used here."},
    {17, EXDEV, nullptr},
    {18, 0, "There are no more files."},
    {19, EROFS, nullptr},
    {29, EIO, nullptr},
    {30, EIO, nullptr},
    {31, 0, "The operation failed."},
    {32, 0, "The file is in use by another program."},
    {33, 0, "A part of the file is locked by another program."},
    {50, EOPNOTSUPP, nullptr},
    {53, 0, "The network path cannot be found."},
    {67, 0, "The network name cannot be found."},
    {80, EEXIST, nullptr},
    {87, EINVAL, nullptr},
    {111, 0, "The file name is too long."},
    {112, ENOSPC, nullptr},
    {122, 0, "The data area passed is too small."},
    {123, 0, "The file name, folder name or volume label is not valid."},
    {126, 0, "The module cannot be found."},
    {127, 0, "The entry point cannot be found in the module."},
    {145, ENOTEMPTY, nullptr},
    {161, 0, "The path is not valid."},
    {170, EBUSY, nullptr},
    {183, EEXIST, nullptr},
    {193, ENOEXEC, nullptr},
    {206, ENAMETOOLONG, nullptr},
    {223, EFBIG, nullptr},
    {234, 0, "More data is available."},
    {259, 0, "There are no more items."},
    {267, 0, "The folder name is not valid."},
    {288, 0, "The caller does not own the mutex."},
    {298, 0, "Too many releases of the semaphore."},
    {317, 0, "No text is known for this message number."},
    {998, EFAULT, nullptr},
    {1009, 0, "The registry file is damaged."},
    {1010, 0, "The registry key is not valid."},
    {1011, 0, "The registry key cannot be opened."},
    {1012, 0, "The registry key cannot be read."},
    {1013, 0, "The registry key cannot be written."},
    {1014, 0, "The registry was recovered."},
    {1015, 0, "The registry is damaged."},
    {1016, 0, "A registry input or output operation failed."},
    {1018, 0, "The registry key has been deleted."},
    {1113, 0, "The text holds a character that has no mapping."},
    {1332, 0, "No mapping between account names and security IDs was done."},
    {1444, 0, "The thread identifier is not valid."},
    {1722, 0, "The server cannot be reached: calls to another computer are not served."},
    {1816, EDQUOT, nullptr},
    {1921, ELOOP, nullptr},
};

// Result codes of the component layer (their platform error codes come from the table above).
constexpr ErrorText kResultTexts[] = {
    {0x80004001u, 0, "Not implemented."},
    {0x80004002u, 0, "The interface is not supported."},
    {0x80004003u, 0, "The pointer is not valid."},
    {0x80004004u, 0, "The operation was aborted."},
    {0x80004005u, 0, "Unspecified error."},
    {0x8000FFFFu, 0, "Unexpected failure."},
    {0x80040003u, 0, "The object does not support advise connections."},
    {0x80040004u, 0, "There is no advise connection of that number."},
    {0x80040064u, 0, "The data format is not valid."},
    {0x80040069u, 0, "The storage medium is not valid."},
    {0x80040110u, 0, "The class does not support aggregation."},
    {0x80040111u, 0, "The class object cannot make an object of the class asked for."},
    {0x80040154u, 0, "The class is not registered."},
    {0x80040200u, 0, "There is no connection of that cookie."},
    {0x80040201u, 0, "No more connections can be made."},
    {0x800401F0u, 0, "The component library has not been initialised."},
    {0x800401F3u, 0, "The class text is not valid."},
    {0x800401F8u, 0, "The component's library cannot be found."},
    {0x800401F9u, 0, "The component's library is not a valid component server."},
    {0x800401FBu, 0, "The class object is not registered."},
    {0x800401FDu, 0, "The object is not connected to its server."},
    {0x80080005u, 0, "The server program could not be started or did not register its class."},
    {0x80010007u, 0, "The server ended while the call was made."},
    {0x8001000Fu, 0, "The data of the call are not valid."},
    {0x80010105u, 0, "The server failed to carry out the call."},
    {0x80010106u, 0, "The thread is already initialised with another concurrency model."},
    {0x80010108u, 0, "The object has disconnected from its clients."},
    {0x8001010Eu, 0, "The interface was made for another thread."},
    {0x8001011Fu, 0, "The call was not answered in time."},
    {0x80020005u, 0, "The value types do not match."},
    {0x80020008u, 0, "The value type is not valid."},
    {0x8002000Au, 0, "The value is out of range."},
    {0x80030001u, 0, "The function cannot be carried out on this stream."},
    {0x80030070u, 0, "The storage is full."},
};

// Network codes (the network message module).
constexpr ErrorText kNetworkTexts[] = {
    {2102, 0, "The network workstation service is not available."},
    {2106, 0, "This operation can only be performed on a server."},
    {2114, 0, "The server service is not started."},
    {2138, 0, "The network is not started."},
    {2221, 0, "The user name cannot be found."},
    {2250, 0, "This network connection does not exist."},
    {2310, 0, "The shared resource does not exist."},
};

// Scans from the top and stops at the first row with the code, so rows need no particular order.
// On a miss `out` is left alone, which lets SystemText try several tables with the same string.
template <std::size_t N> bool Lookup(const ErrorText (&table)[N], DWORD code, std::string& out)
{
    for (const ErrorText& e : table)
    {
        if (e.code != code)
            continue;
        if (e.errnoValue == 0)
        {
            out = e.text;
            return true;
        }
        char buffer[256];
        // Relies on the GNU form of strerror_r, which returns the text's address and may leave
        // `buffer` unused, so the return value is what gets copied. The C library's texts lack a
        // full stop; adding one makes them match the other rows. Code 2, for example, goes through
        // ENOENT and becomes "No such file or directory."
        out = ::strerror_r(e.errnoValue, buffer, sizeof buffer);
        out += ".";
        return true;
    }
    return false;
}

// Tries the code as it stands before unwrapping it. 0x80070005 is in neither table, but its upper
// half is 0x8007, so the lower half, 5, is looked up and gives the text for EACCES. A code such as
// 0x80004005 is found directly in the result table and never reaches the unwrapping.
bool SystemText(DWORD code, std::string& out)
{
    if (Lookup(kSystemTexts, code, out) || Lookup(kResultTexts, code, out))
        return true;
    // A platform error code wrapped as a result code.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        return Lookup(kSystemTexts, code & 0xFFFFu, out);
    return false;
}

// The network message module: a data file with no code, whose table this layer holds.
class NetworkMessages final : public ModuleProvider
{
public:
    // The name and flags are ignored: each load yields the same handle, which FormatMessageA can
    // then recognise by comparing addresses.
    HMODULE Load(const char*, DWORD) override { return Handle(); }
    static HMODULE Handle() { return reinterpret_cast<HMODULE>(&s_token); }

private:
    // Only its address matters. Being a static object, it is unique and non-null for as long as
    // the program runs; its value is never read.
    static int s_token;
};
int NetworkMessages::s_token = 0;

// Registered when the layer loads: every program that links it has the module.
const bool g_networkModule = [] {
    // The surrounding variable exists only so that its initialiser runs this call during static
    // initialisation; no function has to be called first to make the module available.
    RegisterModuleProvider("NETMSG.DLL", std::make_shared<NetworkMessages>());
    return true;
}();
} // namespace

// Unlike FormatMessageA this leaves the last error alone and searches one side only: a network
// lookup that misses does not fall back to the system's texts.
bool LookUpMessageText(DWORD code, bool network, std::string& text)
{
    return network ? Lookup(kNetworkTexts, code, text) : SystemText(code, text);
}

HLOCAL LocalAlloc(UINT flags, std::size_t bytes)
{
    // A request for zero bytes still takes one, so a null result can only mean that memory ran
    // out.
    void* block =
        (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
    if (!block)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

HLOCAL LocalFree(HLOCAL block)
{
    // The block must come from LocalAlloc, which uses the same C heap. Null is accepted, since
    // free ignores it.
    std::free(block);
    return nullptr;
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*)
{
    // The buffer is required even with FORMAT_MESSAGE_ALLOCATE_BUFFER, because it is then the
    // place where the new block's address is stored. At least one source flag must be given as
    // well.
    if (!buffer || (flags & FORMAT_MESSAGE_FROM_STRING) ||
        !(flags & (FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    bool found = false;
    // Another module's handle, or null, is no error here: the search simply moves on to the
    // system's table if that flag is set too.
    if ((flags & FORMAT_MESSAGE_FROM_HMODULE) && source == NetworkMessages::Handle())
        found = Lookup(kNetworkTexts, messageId, text);
    // The module takes precedence, and the system's table is asked only after a miss. With both
    // flags and the network handle, 2221 is answered by the first lookup, while 5 falls through to
    // this one.
    if (!found && (flags & FORMAT_MESSAGE_FROM_SYSTEM))
        found = SystemText(messageId, text);
    if (!found)
    {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    text += "\r\n";
    const auto length = static_cast<DWORD>(text.size());
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
    {
        // `size` plays no part in this branch. The extra byte holds the terminating zero, and the
        // caller owns the block and frees it with LocalFree. If allocation fails, LocalAlloc has
        // already set the last error and the caller's pointer stays unwritten.
        auto* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, length + 1));
        if (!block)
            return 0;
        std::memcpy(block, text.c_str(), length + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return length;
    }
    // Equality fails too, because the terminating zero needs a place. "Not implemented." has 16
    // characters, 18 with the line break, so a size of 18 is refused and 19 is enough. Nothing is
    // written on refusal; the text is never cut short.
    if (size <= length)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), length + 1);
    return length;
}
