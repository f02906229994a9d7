#pragma once

#include <functional>

namespace services
{
class AudioSession;
} // namespace services

namespace tv
{
/**
    What the standalone application lends the editor and its views: its audio session and the holder's audio
    and MIDI settings dialog. Both stay empty where the processor runs without the application, as in the
    tests that build a processor and its views alone. Message thread.
*/
struct EditorHost
{
    services::AudioSession* audioSession = nullptr;
    std::function<void()> showAudioSettings;
};
} // namespace tv
