// Sound output: wave files played through the desktop's sound service and the message beeps
// as its sound events (libcanberra; the beeps take the freedesktop event names). It also
// stands in for the system's multimedia library "WINMM.DLL", which the program loads at run
// time for its sndPlaySoundA: loading that name gives a module whose sndPlaySoundA is the one
// below.
//
// Without an audio device (no sound card and no sound server) nothing sounds and the sound log
// hears it once; the calls then answer FALSE. Tests install a hook that hears every sound and
// beep instead of the desktop.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

// sndPlaySound flags.
constexpr UINT SND_SYNC = 0x0000;      // returns when the sound has ended
constexpr UINT SND_ASYNC = 0x0001;     // returns at once
constexpr UINT SND_NODEFAULT = 0x0002; // a file that cannot be played gives no sound at all
constexpr UINT SND_MEMORY = 0x0004;    // a sound in memory: not supported here (FALSE)
constexpr UINT SND_LOOP = 0x0008;      // not supported here (FALSE)
constexpr UINT SND_NOSTOP = 0x0010;    // FALSE instead of stopping a sound that plays

// Plays the wave file at `sound` (a path in the system's form), stopping the one that plays;
// null stops the sound that plays. A file that is missing or cannot be played gives the
// default beep unless SND_NODEFAULT is given. TRUE when the sound started (or, for null, TRUE).
BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
inline BOOL sndPlaySound(LPCSTR sound, UINT flags)
{
    return sndPlaySoundA(sound, flags);
}

namespace korvo::ui
{
// The freedesktop sound event of a MessageBeep type: MB_ICONHAND "dialog-error",
// MB_ICONQUESTION "dialog-question", MB_ICONEXCLAMATION "dialog-warning", MB_ICONASTERISK
// "dialog-information", anything else (MB_OK, 0xFFFFFFFF) "bell".
const char* BeepSoundEvent(UINT type);

// Sounds the beep of a MessageBeep type (MessageBeep comes here unless its own hook is
// installed). FALSE when nothing could be sounded.
BOOL PlayBeep(UINT type);

// What the hook hears: a beep (with its MessageBeep type) or a file (its path as the caller
// gave it, with the flags), in the order they were asked for.
struct SoundRequest
{
    bool beep = false;
    UINT beepType = 0;
    CString path;
    UINT flags = 0;
};
using SoundHook = std::function<void(const SoundRequest& request)>;
// Installs the hook that hears every sound instead of the desktop; returns the one it
// replaces (empty: the desktop's sound service).
SoundHook SetSoundHook(SoundHook hook);

// Where the sound output's few lines go (the program installs its log); until then, and
// after an empty sink is installed, they go to standard error.
using SoundLogSink = std::function<void(const CString& line)>;
SoundLogSink SetSoundLogSink(SoundLogSink sink);

// Whether this machine has an audio device: a sound card of the kernel or a sound server's
// socket. Tests install their own answer (empty: the machine's); returns the one replaced.
using AudioDeviceProbe = std::function<bool()>;
AudioDeviceProbe SetAudioDeviceProbe(AudioDeviceProbe probe);
bool HasAudioDevice();

// Lets go of the desktop's sound service and forgets what the log has been told, as at start.
void ResetSoundOutput();
} // namespace korvo::ui
