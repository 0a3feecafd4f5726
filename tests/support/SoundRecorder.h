// Hears every sound and beep of the program while it lives, in order, instead of the desktop:
// "beep <type>" for a beep, the file's path for a sound, "stop" for a stop.
#pragma once

#include "platform/ui/Sound.h"

#include <string>
#include <vector>

namespace korvo::test
{
class SoundRecorder
{
public:
    SoundRecorder()
        : m_previous(korvo::ui::SetSoundHook([this](const korvo::ui::SoundRequest& request) {
              if (request.beep)
                  heard.push_back("beep " + std::to_string(request.beepType));
              else
                  heard.push_back(request.path.IsEmpty() ? std::string("stop") : request.path.Str());
          }))
    {}
    ~SoundRecorder() { korvo::ui::SetSoundHook(m_previous); }
    SoundRecorder(const SoundRecorder&) = delete;
    SoundRecorder& operator=(const SoundRecorder&) = delete;

    // What was heard since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(heard);
        return taken;
    }

    std::vector<std::string> heard;

private:
    korvo::ui::SoundHook m_previous;
};
} // namespace korvo::test
