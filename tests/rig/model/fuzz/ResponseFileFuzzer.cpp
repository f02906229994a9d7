// Feeds arbitrary bytes to the response reader as a file: any input must end in a response within a response's
// limits, or in a refusal, never in a crash, a hang or an allocation beyond what a response can cost (the run's
// -rss_limit_mb and -timeout are tight). A file starting as FLAC or Ogg is named so, to reach their readers. Built
// once for every format, and once each for FLAC and Ogg (TARVOLEN_FUZZ_FORMAT), seeded with that format's files
// alone, so that the run spends its time past their headers.
#include "rig/bounded/ResponseFile.h"
#include "tests/support/CompressedResponseBytes.h"
#include "tests/support/FuzzCorpus.h"
#include "tests/support/ResponseFileBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace bytes = testing_support::responseBytes;
namespace compressed = testing_support::compressedBytes;

const rig::bounded::ResponseLimits limits { 10.0, 384000.0 };

std::vector<bytes::Bytes> seeds()
{
#if defined(TARVOLEN_FUZZ_FORMAT)
    if (std::string (TARVOLEN_FUZZ_FORMAT) == ".flac")
        return { compressed::writtenBy (juce::FlacAudioFormat(), 2, 2000), compressed::writtenBy (juce::FlacAudioFormat(), 1, 2000),
                 compressed::flacDeclaring (48000, 0), compressed::flacWithoutFrames(),
                 bytes::joined ({ compressed::id3Tag (100), compressed::writtenBy (juce::FlacAudioFormat(), 1, 2000) }) };
    // With the setups that crash a decoder or take gigabytes of it: the wall must hold them, however changed.
    return { compressed::writtenBy (juce::OggVorbisAudioFormat(), 2, 2000), compressed::writtenBy (juce::OggVorbisAudioFormat(), 1, 2000),
             compressed::chainedOgg (3), compressed::oggOfOrderedCodebooks (1, 20, true), compressed::oggOfOrderedCodebooks (256, 23, false),
             compressed::oggOpusStart() };
#endif
    const auto wav = [] (const bytes::Bytes& format, const bytes::Bytes& samples) {
        return bytes::riff (bytes::joined ({ bytes::chunk ("fmt ", format), bytes::chunk ("LIST", bytes::Bytes ("adtllabl\4\0\0\0\1\0\0\0", 16)),
                                             bytes::chunk ("data", samples) }));
    };
    const auto aiff = [] (bool aifc, const bytes::Bytes& format, const bytes::Bytes& samples) {
        return bytes::form (aifc, bytes::joined ({ bytes::chunk ("COMM", format, true), bytes::chunk ("MARK", bytes::Bytes ("\0\0", 2), true),
                                                   bytes::chunk ("SSND", bytes::soundData (samples), true) }));
    };
    const auto stereo16 = bytes::ramp16 (2, false);
    return {
        wav (bytes::waveFormat (1, 2, 48000, 16), stereo16),
        wav (bytes::waveFormat (1, 1, 44100, 8), bytes::filled (64, 0x90)),
        wav (bytes::waveFormat (3, 1, 96000, 32), bytes::filled (64, 0x3E)),
        wav (bytes::waveFormat (3, 2, 48000, 64), bytes::filled (128, 0x3F)),
        wav (bytes::extensibleFormat (2, 48000, 24, 1), bytes::filled (96, 0x12)),
        bytes::rf64 (bytes::joined ({ bytes::chunk ("ds64", bytes::ds64 (stereo16.getSize())), bytes::chunk ("fmt ", bytes::waveFormat (1, 2, 48000, 16)),
                                      bytes::chunk ("data", stereo16, false, 0xFFFFFFFFu) })),
        aiff (false, bytes::aiffFormat (1, 64, 16, 48000.0), bytes::ramp16 (1, true)),
        aiff (false, bytes::aiffFormat (2, 32, 24, 44100.0), bytes::filled (192, 0x21)),
        aiff (true, bytes::aiffFormat (2, 32, 16, 48000.0, "sowt"), stereo16),
        aiff (true, bytes::aiffFormat (1, 16, 32, 48000.0, "fl32"), bytes::filled (64, 0x3E)),
        aiff (true, bytes::aiffFormat (1, 8, 64, 88200.0, "fl64"), bytes::filled (64, 0x3F)),
        bytes::aiffOf24000Bits(),
        bytes::rf64WithTwoSizes(),
        bytes::rf64WithUnknownDataSize(),
        compressed::writtenBy (juce::FlacAudioFormat(), 2, 2000),
        compressed::writtenBy (juce::OggVorbisAudioFormat(), 2, 2000),
    };
}

const char* extensionFor ([[maybe_unused]] const std::uint8_t* data, [[maybe_unused]] std::size_t size)
{
#if defined(TARVOLEN_FUZZ_FORMAT)
    return TARVOLEN_FUZZ_FORMAT;
#endif
    if (size >= 4 && std::memcmp (data, "fLaC", 4) == 0)
        return ".flac";
    if (size >= 4 && std::memcmp (data, "OggS", 4) == 0)
        return ".ogg";
    return ".wav";
}
} // namespace

// A FLAC or Ogg header may declare the longest response a block takes (10 s of stereo at 384 kHz, 31 MB), which is
// then allocated; AddressSanitizer's quarantine would keep 256 MB of such freed buffers resident, and the run's
// memory limit would take them for the reader's.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    // An empty corpus starts from a few well-formed files of every container, so the run reaches past the headers.
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-')
            testing_support::seedEmptyCorpus ((*argv)[i], seeds());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto path = "/tmp/tarvolen-response-fuzz-" + std::to_string (getpid()) + extensionFor (data, size);
    {
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
    }
    const auto response = rig::bounded::readResponse (juce::File (path), limits);
    std::filesystem::remove (path);
    if (response.refusal != rig::bounded::ResponseRefusal::none)
        return 0;

    // What the block takes: two channels of at most 10 s at a rate up to 384 kHz, every sample a number.
    const auto& samples = response.samples;
    if (samples.getNumChannels() != 2 || samples.getNumSamples() < 1 || ! (response.sampleRate > 0.0)
        || response.sampleRate > limits.maxRate || samples.getNumSamples() > limits.maxSeconds * response.sampleRate)
        std::abort();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            if (! std::isfinite (samples.getSample (ch, i)))
                std::abort();
    return 0;
}
