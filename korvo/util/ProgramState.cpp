// The registry of the program's process-wide state.
#include "korvo/util/ProgramState.h"

#include <mutex>
#include <vector>

namespace
{
struct Part
{
    const char* layer;
    void (*reset)();
};

// A static inside the function exists by the first call, so a part registered from another
// library's static object finds the mutex already built.
std::mutex& PartsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Built on first use: parts register from static objects of every library.
std::vector<Part>& Parts()
{
    static std::vector<Part> parts;
    return parts;
}
} // namespace

CProgramStatePart::CProgramStatePart(const char* layer, void (*reset)())
{
    std::lock_guard lock(PartsMutex());
    // Only the pointer is kept, so the layer text has to outlive the registry, as a string literal
    // does.
    Parts().push_back(Part{layer, reset});
}

void ResetProgramState()
{
    // The resets run on a copy with the mutex released: a reset that asked for the part count
    // would otherwise lock it twice.
    std::vector<Part> parts;
    {
        std::lock_guard lock(PartsMutex());
        parts = Parts();
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        it->reset();
}

int GetProgramStatePartCount()
{
    std::lock_guard lock(PartsMutex());
    return static_cast<int>(Parts().size());
}

const char* GetProgramStatePartLayer(int index)
{
    std::lock_guard lock(PartsMutex());
    return index >= 0 && index < static_cast<int>(Parts().size()) ? Parts()[index].layer : nullptr;
}
