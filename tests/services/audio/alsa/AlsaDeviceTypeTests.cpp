// PipeWire's ALSA PCMs while PipeWire is not there: opening one starts and tears down a PipeWire client inside the
// plug-in, on the message thread, and that teardown has hung a start for good; the type neither lists nor makes them
// until PipeWire's socket answers.
#include "services/audio/alsa/AlsaDeviceType.h"

#include "tests/support/EnvironmentVariable.h"
#include "tests/support/ListeningSocket.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
using testcat::EnvironmentVariable;

TEST (AlsaDeviceType, ListsAndMakesPipeWiresPcmsOnlyWhilePipeWireAnswers)
{
    // A socket's path holds at most 107 bytes: the folder's name is kept short.
    std::string folder = std::string (::testing::TempDir()) + "tarvolen-pw-XXXXXX";
    ASSERT_NE (::mkdtemp (folder.data()), nullptr);
    const juce::ScopeGuard removed { [&folder] { juce::File (folder).deleteRecursively(); } };
    const EnvironmentVariable pipeWireRuntime ("PIPEWIRE_RUNTIME_DIR", folder);
    const EnvironmentVariable userRuntime ("XDG_RUNTIME_DIR", folder);
    const EnvironmentVariable remote ("PIPEWIRE_REMOTE", nullptr);

    const auto pcms = services::AlsaDeviceType::listPcms();
    ASSERT_TRUE (pcms.pipeWireIds.contains ("default")) << "ALSA's \"default\" is PipeWire's where pipewire-alsa is installed";
    const auto output = pcms.outputNames[pcms.outputIds.indexOf ("default")];
    const auto input = pcms.inputNames[pcms.inputIds.indexOf ("default")];

    services::AlsaDeviceType type { std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()) };
    type.scanForDevices();
    for (const bool inputs : { true, false })
        for (const auto& name : type.getDeviceNames (inputs))
            EXPECT_FALSE (pcms.pipeWireIds.contains ((inputs ? pcms.inputIds : pcms.outputIds)[(inputs ? pcms.inputNames : pcms.outputNames).indexOf (name)]))
                << name << " listed with PipeWire gone";
    // Each side alone: a capture alone is a device JUCE makes without opening a playback.
    EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (type.createDevice ({}, input)), nullptr);
    EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (type.createDevice (output, {})), nullptr);

    const testcat::ListeningSocket server (folder + "/pipewire-0");
    ASSERT_TRUE (server.listening);
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (false).contains (output));
    EXPECT_TRUE (type.getDeviceNames (true).contains (input));
    EXPECT_EQ (type.getDeviceNames (false)[type.getDefaultDeviceIndex (false)], output);
}
} // namespace
