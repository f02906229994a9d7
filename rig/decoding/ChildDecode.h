#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace rig::decoding::childDecode
{
/** What the program asks the decoding process to decode, all of it found by the program's own header walk first:
    the decoder must find the same, or it reads another file than the one checked. */
struct Request
{
    bool flac = true; // else Ogg Vorbis
    juce::int64 streamStart = 0;
    /** The file's length when the program opened it: a file that is shorter now was cut while it loads. */
    juce::int64 fileBytes = 0;
    int channels = 0;
    juce::int64 sampleRate = 0;
    juce::int64 frames = 0;
    /** The program's process: the decoder ends with it. */
    juce::int64 parent = 0;

    /** The request as the decoding process's arguments, after its name. */
    std::vector<std::string> arguments() const;
    /** Reads arguments that `arguments` wrote; nothing for any other. */
    static std::optional<Request> parse (int count, const char* const* arguments);
};

/** How the decoding process ends: its exit status. Any other status, or a signal, is a decoder that failed. */
enum Exit
{
    decoded = 0,
    unreadable = 10, // the decoder finds no stream, or another than the request's
    cutShort = 11,   // the file ended before what its header declares
    orphaned = 12,   // the program was gone before the decoding began
    startsLate = 13, // an Ogg stream whose first sample's position is not 0: the decoder finds it shorter
    /** What a shell or the dynamic loader returns when a program cannot run (a library missing): never the
        decoder's own. */
    notRunnable = 127
};

/** The memory and processor time a decoding process may use: a decoder that runs away is stopped by the kernel
    at these, whatever it does. A real response's decode takes a few megabytes beyond the libraries' own mappings
    and at most about 0.4 s of processor (10 s of Vorbis at 384 kHz); a setup that asks for gigabytes fails within
    a second. The processor time judges the file: the program's own wait, from the moment the process starts,
    allows `wallSeconds`, ten times as long, so that a genuine file loads whatever else keeps the machine's cores
    busy, and only a process that waits for something else than a core (which a decoder of a regular file never
    does) meets it. A process that neither uses a core, nor writes, nor waits for a core for `stallSeconds` (stopped,
    or asleep on a mount that hangs) is ended then: it would only hold its load until the wall. */
struct Limits
{
    static constexpr juce::int64 addressBytes = 128ll << 20;
    static constexpr int cpuSeconds = 2;
    static constexpr double wallSeconds = 10.0 * cpuSeconds;
    static constexpr double stallSeconds = 2.0;
};

/** Puts the decoding process under `Limits` and ties its life to the program's; first thing in its `main`. False
    when the program is already gone. */
bool limitThisProcess (juce::int64 parent);

/** The frames of one piece of the samples the decoding process writes, a channel after the other. */
constexpr int framesPerPiece = 4096;
} // namespace rig::decoding::childDecode
