// Sound output over libcanberra, and the "WINMM.DLL" module that serves sndPlaySoundA.
#include "platform/ui/Sound.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/base/WinError.h"
#include "platform/ui/MessageBox.h"

#include <canberra.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace korvo::ui
{
namespace
{
// The desktop's sound service knows sounds by number: the beeps share one, files another, so
// that a new file stops the one that plays (as the multimedia library does) without cutting
// a beep short.
constexpr uint32_t kBeepSound = 1;
constexpr uint32_t kFileSound = 2;

std::mutex g_mutex;
SoundHook g_hook;
SoundLogSink g_logSink;
AudioDeviceProbe g_probe;
ca_context* g_context = nullptr;
// The log has heard that nothing can sound (no device, or the service failed); it is told
// once, and nothing is tried again until the output is reset.
bool g_unavailable = false;

void Log(const CString& line)
{
    SoundLogSink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_logSink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line.GetString());
}

bool ExistsAsFile(const std::string& path)
{
    struct stat status
    {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool MachineHasAudioDevice()
{
    // A sound server (PulseAudio, PipeWire's PulseAudio service) takes the sounds of the session.
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server)
        return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    {
        struct stat status
        {};
        if (::stat((std::string(runtime) + "/pulse/native").c_str(), &status) == 0)
            return true;
    }
    // Else a playback device of the kernel's sound cards ("pcmC<card>D<device>p").
    DIR* folder = ::opendir("/dev/snd");
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p')
        {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// The service's context, made on first use; null (told once) when nothing can sound. The
// caller holds the mutex; the line to log comes back in `note`.
ca_context* Context(CString& note)
{
    if (g_context)
        return g_context;
    if (g_unavailable)
        return nullptr;
    const bool device = g_probe ? g_probe() : MachineHasAudioDevice();
    if (!device)
    {
        g_unavailable = true;
        note = "No audio device: event sounds and beeps are not heard";
        return nullptr;
    }
    ca_context* context = nullptr;
    int error = ca_context_create(&context);
    if (error == CA_SUCCESS)
        error = ca_context_open(context);
    if (error != CA_SUCCESS)
    {
        if (context)
            ca_context_destroy(context);
        g_unavailable = true;
        note.Format("The desktop's sound service cannot be used (%s): event sounds and beeps are not heard",
                    ca_strerror(error));
        return nullptr;
    }
    g_context = context;
    return g_context;
}

// A sound the service refused although the device is there: told once, as the device's
// absence is.
void NoteFailure(int error, CString& note)
{
    if (g_unavailable)
        return;
    g_unavailable = true;
    note.Format("The desktop's sound service fails (%s): event sounds and beeps are not heard",
                ca_strerror(error));
}

// Waits for the end of a sound played with SND_SYNC.
struct SoundEnd
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int error = CA_SUCCESS;
};

void OnSoundEnd(ca_context*, uint32_t, int error, void* data)
{
    auto* end = static_cast<SoundEnd*>(data);
    std::lock_guard lock(end->mutex);
    end->done = true;
    end->error = error;
    end->ended.notify_all();
}

BOOL PlayFile(const std::string& hostPath, UINT flags)
{
    CString note;
    BOOL played = FALSE;
    auto end = std::make_shared<SoundEnd>();
    {
        std::lock_guard lock(g_mutex);
        if (ca_context* context = Context(note))
        {
            int playing = 0;
            if ((flags & SND_NOSTOP) && ca_context_playing(context, kFileSound, &playing) == CA_SUCCESS &&
                playing)
                return FALSE;
            ca_context_cancel(context, kFileSound);
            ca_proplist* properties = nullptr;
            int error = ca_proplist_create(&properties);
            if (error == CA_SUCCESS)
                error = ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, hostPath.c_str());
            if (error == CA_SUCCESS)
                error = ca_context_play_full(context, kFileSound, properties,
                                             (flags & SND_ASYNC) ? nullptr : &OnSoundEnd,
                                             (flags & SND_ASYNC) ? nullptr : end.get());
            if (properties)
                ca_proplist_destroy(properties);
            if (error == CA_SUCCESS)
                played = TRUE;
            else
                NoteFailure(error, note);
        }
    }
    if (!note.IsEmpty())
        Log(note);
    if (played && !(flags & SND_ASYNC))
    {
        std::unique_lock lock(end->mutex);
        end->ended.wait(lock, [&] { return end->done; });
    }
    return played;
}

// The stand-in of the multimedia library: one module, which offers sndPlaySoundA.
class MultimediaModule final : public ModuleProvider
{
public:
    HMODULE Load(const char*, DWORD) override { return reinterpret_cast<HMODULE>(&m_tag); }
    FARPROC GetProcAddress(HMODULE, const char* procName) override
    {
        if (procName && std::string_view(procName) == "sndPlaySoundA")
            return reinterpret_cast<FARPROC>(&::sndPlaySoundA);
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    CString GetFileName(HMODULE) override { return "WINMM.DLL"; }

private:
    int m_tag = 0;
};

// The module name is served while this library is loaded.
struct MultimediaModuleInstaller
{
    MultimediaModuleInstaller() { RegisterModuleProvider(kName, std::make_shared<MultimediaModule>()); }
    ~MultimediaModuleInstaller()
    {
        UnregisterModuleProvider(kName);
        std::lock_guard lock(g_mutex);
        if (g_context)
            ca_context_destroy(g_context);
        g_context = nullptr;
    }
    static constexpr const char* kName = "WINMM.DLL";
};
const MultimediaModuleInstaller g_multimedia;
} // namespace

const char* BeepSoundEvent(UINT type)
{
    if (type == 0xFFFFFFFFu)
        return "bell";
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND:
        return "dialog-error";
    case MB_ICONQUESTION:
        return "dialog-question";
    case MB_ICONEXCLAMATION:
        return "dialog-warning";
    case MB_ICONASTERISK:
        return "dialog-information";
    default:
        return "bell";
    }
}

BOOL PlayBeep(UINT type)
{
    SoundHook hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
    }
    if (hook)
    {
        SoundRequest request;
        request.beep = true;
        request.beepType = type;
        hook(request);
        return TRUE;
    }
    CString note;
    BOOL played = FALSE;
    {
        std::lock_guard lock(g_mutex);
        if (ca_context* context = Context(note))
        {
            const int error =
                ca_context_play(context, kBeepSound, CA_PROP_EVENT_ID, BeepSoundEvent(type), nullptr);
            if (error == CA_SUCCESS)
                played = TRUE;
            else
                NoteFailure(error, note);
        }
    }
    if (!note.IsEmpty())
        Log(note);
    return played;
}

SoundHook SetSoundHook(SoundHook hook)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_hook, hook);
    return hook;
}

SoundLogSink SetSoundLogSink(SoundLogSink sink)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_logSink, sink);
    return sink;
}

AudioDeviceProbe SetAudioDeviceProbe(AudioDeviceProbe probe)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_probe, probe);
    return probe;
}

bool HasAudioDevice()
{
    AudioDeviceProbe probe;
    {
        std::lock_guard lock(g_mutex);
        probe = g_probe;
    }
    return probe ? probe() : MachineHasAudioDevice();
}

void ResetSoundOutput()
{
    std::lock_guard lock(g_mutex);
    if (g_context)
        ca_context_destroy(g_context);
    g_context = nullptr;
    g_unavailable = false;
}
} // namespace korvo::ui

BOOL sndPlaySoundA(LPCSTR sound, UINT flags)
{
    using namespace korvo::ui;
    SoundHook hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
    }
    if (flags & (SND_MEMORY | SND_LOOP))
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (hook)
    {
        SoundRequest request;
        request.path = sound ? sound : "";
        request.flags = flags;
        hook(request);
        return TRUE;
    }
    if (!sound)
    {
        std::lock_guard lock(g_mutex);
        if (g_context)
            ca_context_cancel(g_context, kFileSound);
        return TRUE;
    }
    const std::optional<std::string> host = WinToPosix(sound);
    if (!host || !ExistsAsFile(*host))
    {
        // The multimedia library's answer to a file it cannot find: the default sound, unless
        // the caller wants none.
        if (!(flags & SND_NODEFAULT))
            PlayBeep(0);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return PlayFile(*host, flags);
}
