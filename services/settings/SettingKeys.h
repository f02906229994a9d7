#pragma once

namespace services
{
/** Every key the application keeps in its settings file; JUCE stores each value as text. */
namespace settingKeys
{
inline constexpr const char* audioConfirmed = "audio.confirmed";    // text, signature of the confirmed interface
inline constexpr const char* audioOut = "audio.out";                // text, output device name
inline constexpr const char* audioIn = "audio.in";                  // text, input device name
inline constexpr const char* audioRate = "audio.rate";              // number, Hz (48000)
inline constexpr const char* audioBuffer = "audio.buffer";          // integer, samples (128)
/** The rate and buffer size a player who never chose them gets: the captures' own rate, played without conversion,
    and the setup screen's middle size (about 3 ms at 48 kHz). */
inline constexpr double defaultAudioRate = 48000.0;
inline constexpr int defaultAudioBuffer = 128;
inline constexpr const char* audioInputChannel = "audio.inCh";      // integer (0)
inline constexpr const char* audioOutputPair = "audio.outPair";     // integer (0)
inline constexpr const char* signalLoss = "signalLoss";             // "ring" (default) or "cut"
inline constexpr const char* monoOutput = "monoOutput";             // boolean (false)
inline constexpr const char* setupAnswerPrefix = "pa.";             // followed by "line" or "directMonitor"; boolean (false)
inline constexpr const char* midiMap = "midiMap";                   // JSON array on one line (empty)
inline constexpr const char* midiPcSelectsPreset = "midiPcSelectsPreset"; // boolean (true)
inline constexpr const char* footMode = "footMode";                 // integer 0..2 (0)
inline constexpr const char* tunerReference = "tunerReference";     // number, Hz (440)
inline constexpr const char* tunerMute = "tunerMute";               // boolean (true)
inline constexpr const char* namKinds = "namKinds";                 // JSON object on one line (empty)
inline constexpr const char* namFolder = "namFolder";               // path (empty: "Capturas" of the user folder)
inline constexpr const char* irFolder = "irFolder";                 // path (empty: "IRs" of the user folder)
inline constexpr const char* language = "language";                 // "pt", "en" or "es" (absent: the system's)
} // namespace settingKeys
} // namespace services
