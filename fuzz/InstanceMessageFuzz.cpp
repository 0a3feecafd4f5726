// The message a second start of the program sends the running one over the instance channel:
// the input is the message text, read as the running program reads it. A message read is
// formatted again and reads back to the same request.
#include "fuzz/FuzzSupport.h"

#include "korvo/app/InstanceRequest.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    InstanceRequest request;
    CString reason;
    if (!ParseInstanceRequest(CString(text.c_str(), static_cast<int>(text.size())), request, reason))
    {
        if (reason.IsEmpty())
            korvo::fuzz::Broken("a refused message gives no reason");
        return 0;
    }
    InstanceRequest again;
    if (!ParseInstanceRequest(FormatInstanceRequest(request), again, reason))
        korvo::fuzz::Broken("a request formatted again does not read back");
    if (again.verb != request.verb || again.argument != request.argument)
        korvo::fuzz::Broken("a request formatted again reads back to another request");
    return 0;
}
