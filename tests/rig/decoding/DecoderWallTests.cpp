// The decoding process's own limits, each alone, and what the wall around it does: the kill when a load is left,
// a genuine file on a busy core, and a decoder that cannot start.
#include "rig/decoding/ChildDecode.h"
#include "rig/decoding/DecoderWall.h"

#include "nam/stop_question.h"
#include "rig/bounded/ResponseFile.h"
#include "rig/model/ResponseReport.h"
#include "tests/support/CompressedResponseBytes.h"
#include "tests/support/Deadline.h"
#include "tests/support/TempFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using namespace testing_support::compressedBytes;
using Clock = std::chrono::steady_clock;
using rig::bounded::ResponseRefusal;
namespace childDecode = rig::decoding::childDecode;

/** A process's processor time so far, in seconds, from /proc; negative once it is gone. */
double processorSeconds (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    if (stat.isEmpty())
        return -1.0;
    // After the name in parentheses: state, then 10 fields, then user and system time in clock ticks.
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
    return (double) (fields[12].getLargeIntValue() + fields[13].getLargeIntValue()) / (double) ::sysconf (_SC_CLK_TCK);
}

/** A child of this process, forked, under the decoding process's limits, doing `work`; its exit status. */
template <typename Work>
pid_t forkLimited (Work&& work)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Nothing here allocates: the other threads' locks stay where the fork found them.
        if (! childDecode::limitThisProcess (parent))
            ::_exit (3);
        ::_exit (work());
    }
    return pid;
}

// Each limit of the decoding process holds by itself, whatever the program's wait would do: an address space
// asked past its limit is refused, a process that spins is ended by the kernel at its processor time.
TEST (DecoderWall, TheDecodingProcessesLimitsHoldEachAlone)
{
#if defined(TARVOLEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's shadow rules out a limit of the address space; its own limit stands in";
#endif
    const testing_support::Deadline deadline ("the limited children", 120.0);
    {
        SCOPED_TRACE ("a child that maps twice its address limit");
        const pid_t pid = forkLimited ([] {
            void* map = ::mmap (nullptr, (size_t) childDecode::Limits::addressBytes * 2, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            return map == MAP_FAILED ? 0 : 1;
        });
        ASSERT_GT (pid, 0);
        int status = 0;
        ASSERT_EQ (::waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the mapping was granted";
    }
    {
        SCOPED_TRACE ("a child that spins");
        const pid_t pid = forkLimited ([] {
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
            return 1;
        });
        ASSERT_GT (pid, 0);
        // Its processor time, not the clock, is what must end it: however slowly it gets a core, it may not
        // spin two seconds past its limit.
        int status = 0;
        for (;;)
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
                break;
            if (processorSeconds (pid) > childDecode::Limits::cpuSeconds + 2.0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, &status, 0);
                FAIL() << "the child spun past its processor limit";
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        EXPECT_TRUE (WIFSIGNALED (status) && (WTERMSIG (status) == SIGXCPU || WTERMSIG (status) == SIGKILL));
    }
}

/** The decoding process of this process, once it runs, and when the load was told to stop. */
std::atomic<pid_t> decoderSeen { 0 };
std::atomic<Clock::rep> stoppedAt { 0 };

/** A child of this process running the decoding program, or 0. */
pid_t runningDecoder()
{
    for (juce::RangedDirectoryIterator entry (juce::File ("/proc"), false, "*", juce::File::findDirectories); entry != juce::RangedDirectoryIterator(); ++entry)
    {
        const auto stat = entry->getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (stat.contains ("(tarvolen-decode)") && fields[2].getIntValue() == (int) ::getpid())
            return (pid_t) entry->getFile().getFileName().getIntValue();
    }
    return 0;
}

/** Says stop as soon as the decoding process runs, noting which it is and when. */
bool stopOnceTheDecoderRuns()
{
    if (stoppedAt.load() != 0)
        return true;
    if (const auto pid = runningDecoder(); pid != 0)
    {
        decoderSeen = pid;
        stoppedAt = Clock::now().time_since_epoch().count();
        return true;
    }
    return false;
}

// A load left while its decoding process works kills that process at once: its pid is gone soon after the stop,
// and the program does not wait for it to end on its own (which, with its samples no longer read, it never does).
TEST (DecoderWall, ALeftLoadKillsItsDecodingProcess)
{
    testcat::TempFolder temp { "decoder-kill" };
    const auto file = temp.folder.getChildFile ("long.flac");
    const auto content = flacWithPicture (480000, 0); // 10 s of stereo noise: more than the pipe holds
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    decoderSeen = 0;
    stoppedAt = 0;
    std::atomic<int> refusal { -1 };
    std::thread load ([&] { refusal = (int) rig::bounded::readResponse (file, rig::bounded::blockResponseLimits, nam::StopQuestion (&stopOnceTheDecoderRuns)).refusal; });

    // Generous for a loaded machine; a process never killed stays far longer, blocked on its full pipe.
    const auto bound = std::chrono::seconds (5);
    const auto started = Clock::now();
    while (decoderSeen.load() == 0 && Clock::now() - started < std::chrono::seconds (60))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const pid_t pid = decoderSeen.load();
    ASSERT_NE (pid, 0);
    while (::kill (pid, 0) == 0 && Clock::now().time_since_epoch().count() - stoppedAt.load() < std::chrono::duration_cast<Clock::duration> (bound).count())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    const auto gone = std::chrono::duration<double> (Clock::now().time_since_epoch() - Clock::duration (stoppedAt.load()));
    const bool alive = ::kill (pid, 0) == 0;
    if (alive)
        ::kill (pid, SIGKILL); // lets the load's thread end
    load.join();
    EXPECT_FALSE (alive) << "the decoding process " << pid << " still ran " << gone.count() << " s after the stop";
    EXPECT_EQ (refusal.load(), (int) ResponseRefusal::stopped);
    RecordProperty ("stop_to_gone_ms", juce::String (gone.count() * 1000.0, 1).toStdString());
}

/** A limit (a line of /proc/<pid>/limits, "Max cpu time") as its soft and hard values: "2 3". */
std::string limitIn (const juce::String& limits, const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (limits))
        if (line.startsWith (name))
        {
            auto values = juce::StringArray::fromTokens (line.substring (name.length()), " ", "");
            values.removeEmptyStrings();
            values.removeRange (2, values.size());
            return values.joinIntoString (" ").toStdString();
        }
    return {};
}

std::string softAndHard (juce::int64 soft, juce::int64 hard)
{
    return std::to_string (soft) + " " + std::to_string (hard);
}

/** The limits the decoding process puts itself under, as the kernel shows them. */
std::vector<std::pair<juce::String, std::string>> decodersOwnLimits()
{
    std::vector<std::pair<juce::String, std::string>> limits {
        { "Max cpu time", softAndHard (childDecode::Limits::cpuSeconds, childDecode::Limits::cpuSeconds + 1) },
        { "Max core file size", softAndHard (0, 0) },
    };
#if ! defined(TARVOLEN_ADDRESS_SANITIZER)
    limits.emplace_back ("Max address space", softAndHard (childDecode::Limits::addressBytes, childDecode::Limits::addressBytes));
#endif
    return limits;
}

/** The decoding process's limits as the kernel showed them last, once they were all in place (or after 30 s). */
juce::String decodersLimits;

/** Once the decoding process runs, notes its limits and says stop. It awaits them with the samples unread, so that
    the process, whose output is more than the pipe holds, cannot end meanwhile. */
bool noteTheDecodersLimits()
{
    const auto pid = runningDecoder();
    if (pid == 0)
        return false;
    const auto inPlace = [] {
        for (const auto& [name, value] : decodersOwnLimits())
            if (limitIn (decodersLimits, name) != value)
                return false;
        return true;
    };
    const auto path = "/proc/" + juce::String (pid) + "/limits";
    for (const auto started = Clock::now(); Clock::now() - started < std::chrono::seconds (30);)
    {
        decodersLimits = juce::File (path).loadFileAsString();
        if (inPlace())
            break;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return true;
}

// The decoding program puts itself under its limits: read from the kernel's account of the running process, not
// from a child of the test's that calls the same code.
TEST (DecoderWall, TheDecodingProcessRunsUnderItsLimits)
{
    testcat::TempFolder temp { "decoder-limits" };
    const auto file = temp.folder.getChildFile ("long.flac");
    const auto content = flacWithPicture (480000, 0);
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    decodersLimits = {};
    const testing_support::Deadline deadline ("the decoding process's limits", 120.0);
    EXPECT_EQ (rig::bounded::readResponse (file, rig::bounded::blockResponseLimits, nam::StopQuestion (&noteTheDecodersLimits)).refusal,
               ResponseRefusal::stopped);
    ASSERT_TRUE (decodersLimits.isNotEmpty());
    for (const auto& [name, value] : decodersOwnLimits())
        EXPECT_EQ (limitIn (decodersLimits, name), value) << decodersLimits;
}

/** A number from the environment, or `fallback`. */
int environmentNumber (const char* name, int fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr && std::atoi (text) >= 0 && *text != 0 ? std::atoi (text) : fallback;
}

/** A genuine response of `seconds` at 384 kHz in stereo Vorbis: libvorbis encodes at 192 kHz at most, and a decoder
    decodes the frames whatever rate the identification gives, as they cost it. */
Bytes vorbisAt384k (double seconds)
{
    const int frames = (int) (seconds * 384000.0);
    juce::AudioBuffer<float> tone (2, frames);
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            tone.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f) * std::exp (-4.0f * (float) i / (float) frames));
    Bytes file;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::OggVorbisAudioFormat().createWriterFor (new juce::MemoryOutputStream (file, false), 192000.0, 2, 16, {}, 10));
        writer->writeFromAudioSampleBuffer (tone, 0, frames);
    }
    return withVorbisRate (std::move (file), 384000);
}

/** The processor time of this process's ended children so far, in seconds. */
double childProcessorSeconds()
{
    rusage children {};
    ::getrusage (RUSAGE_CHILDREN, &children);
    return (double) children.ru_utime.tv_sec + (double) children.ru_stime.tv_sec
           + 1.0e-6 * (double) (children.ru_utime.tv_usec + children.ru_stime.tv_usec);
}

/** Pins the calling thread to `cpu`; what it starts (threads, processes) stays there too. */
void pinTo (int cpu)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (cpu, &set);
    ASSERT_EQ (::pthread_setaffinity_np (::pthread_self(), sizeof (set), &set), 0);
}

// Genuine files load on one core that busy loops share with the two load threads: the decoding process's
// processor time judges the file, not the clock that counts its wait for the core. In the suite: 2 files of 2.5 s
// at 384 kHz (0.075 s of processor each, optimised) beside as many loops as make each decode wait about 3 s, where
// 1.5 s from the start of the load was once the wall and 20 s from the decoding process's start is now;
// scripts/decode-busy-core.sh runs sixteen files of 10 s beside three loops, as a preset of them loads on a program
// pinned to one core.
TEST (DecoderWall, GenuineFilesLoadOnOneBusyCore)
{
    const int files = environmentNumber ("TARVOLEN_BUSY_DECODE_FILES", 2);
    const double seconds = environmentNumber ("TARVOLEN_BUSY_DECODE_TENTHS", 25) / 10.0;
    testcat::TempFolder temp { "decoder-busy" };
    const auto content = vorbisAt384k (seconds);
    std::vector<juce::File> responses;
    for (int i = 0; i < files; ++i)
    {
        responses.push_back (temp.folder.getChildFile ("busy-" + juce::String (i) + ".ogg"));
        ASSERT_TRUE (responses.back().replaceWithData (content.getData(), content.getSize()));
    }
    const testing_support::Deadline deadline ("genuine files on a busy core", 600.0);
    // One decode alone first: what a file costs the decoding process in this build on this machine. The loops
    // then make each decode wait about 3 s, twice the old wall, whatever the flavour.
    const auto alone = childProcessorSeconds();
    ASSERT_EQ (rig::bounded::readResponse (responses.front(), rig::bounded::blockResponseLimits).refusal, ResponseRefusal::none);
    const auto perFile = std::max (childProcessorSeconds() - alone, 0.005);
    const int loops = environmentNumber ("TARVOLEN_BUSY_DECODE_LOOPS", std::clamp ((int) (3.0 / perFile) - 2, 3, 200));
    const auto before = childProcessorSeconds();
    const int cpu = ::sched_getcpu();
    std::atomic<bool> busy { true };
    std::vector<std::thread> hogs;
    for (int i = 0; i < loops; ++i)
        hogs.emplace_back ([&] {
            pinTo (cpu);
            while (busy.load (std::memory_order_relaxed)) {}
        });
    std::atomic<int> next { 0 };
    std::vector<ResponseRefusal> refusals ((size_t) files, ResponseRefusal::none);
    const auto started = Clock::now();
    std::vector<std::thread> loaders;
    for (int t = 0; t < 2; ++t)
        loaders.emplace_back ([&] {
            pinTo (cpu);
            for (int i; (i = next++) < files;)
                refusals[(size_t) i] = rig::bounded::readResponse (responses[(size_t) i], rig::bounded::blockResponseLimits).refusal;
        });
    for (auto& loader : loaders)
        loader.join();
    const auto took = std::chrono::duration<double> (Clock::now() - started).count();
    busy = false;
    for (auto& hog : hogs)
        hog.join();
    int loaded = 0;
    for (int i = 0; i < files; ++i)
    {
        SCOPED_TRACE (responses[(size_t) i].getFileName());
        EXPECT_EQ (refusals[(size_t) i], ResponseRefusal::none);
        loaded += refusals[(size_t) i] == ResponseRefusal::none ? 1 : 0;
    }
    const auto decoding = childProcessorSeconds() - before;
    std::printf ("%d of %d files of %.1f s at 384 kHz loaded in %.1f s on one core beside %d busy loops "
                 "(the decoding processes of this test process: %.2f s of processor time)\n",
                 loaded, files, seconds, took, loops, decoding);
}
/** The decoding process of this process once seen, and when it was stopped with SIGSTOP. */
std::atomic<pid_t> stalledDecoder { 0 };
std::atomic<Clock::rep> stalledAt { 0 };

/** Stops the decoding process (SIGSTOP) as soon as it runs; never says stop. */
bool stallTheDecoder()
{
    if (stalledDecoder.load() != 0)
        return false;
    if (const auto pid = runningDecoder(); pid != 0)
    {
        stalledDecoder = pid;
        stalledAt = Clock::now().time_since_epoch().count();
        ::kill (pid, SIGSTOP);
    }
    return false;
}

// A decoding process that stops getting on (stopped here; on a hung mount, asleep) is ended within about two
// seconds and its file told as one the decoder stopped on, not as damaged: it held its load slot for the whole
// wall once, and the good files of a preset waited behind it.
TEST (DecoderWall, AStoppedDecoderIsLetGoSoon)
{
    testcat::TempFolder temp { "decoder-stopped" };
    const auto file = temp.folder.getChildFile ("long.flac");
    const auto content = flacWithPicture (480000, 0);
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    stalledDecoder = 0;
    stalledAt = 0;
    const testing_support::Deadline deadline ("a stopped decoding process", 120.0);
    const auto refusal = rig::bounded::readResponse (file, rig::bounded::blockResponseLimits, nam::StopQuestion (&stallTheDecoder)).refusal;
    const auto held = std::chrono::duration<double> (Clock::now().time_since_epoch() - Clock::duration (stalledAt.load())).count();
    ASSERT_NE (stalledDecoder.load(), 0);
    EXPECT_EQ (refusal, ResponseRefusal::decoderStalled);
    EXPECT_LT (held, childDecode::Limits::stallSeconds + 1.0) << "the load waited on the stopped decoder";
    EXPECT_NE (::kill (stalledDecoder.load(), 0), 0) << "the stopped decoder was left running";
    std::printf ("a stopped decoding process was let go %.2f s after its stop\n", held);
}

// A decoding process that gets on, however slowly, has the whole wall: one that a busy machine gives a core for a
// few milliseconds in every 400 for 8 s still loads its file, where a wall of 5 s would have refused it. Its stops
// are shorter than a stall.
TEST (DecoderWall, ADecoderThatGetsOnSlowlyHasTheWholeWall)
{
    testcat::TempFolder temp { "decoder-slow" };
    const auto file = temp.folder.getChildFile ("slow.ogg");
    const auto content = vorbisAt384k (5.0); // about 0.15 s of processor, optimised: far more than the throttle gives
    ASSERT_TRUE (file.replaceWithData (content.getData(), content.getSize()));
    const testing_support::Deadline deadline ("a slow decoding process", 120.0);
    std::atomic<bool> loaded { false };
    std::atomic<int> refusal { -1 };
    std::thread load ([&] {
        refusal = (int) rig::bounded::readResponse (file, rig::bounded::blockResponseLimits).refusal;
        loaded = true;
    });
    pid_t pid = 0;
    while (pid == 0 && ! loaded.load())
        pid = runningDecoder();
    const auto started = Clock::now();
    constexpr auto throttled = std::chrono::seconds (8);
    while (pid != 0 && ! loaded.load() && Clock::now() - started < throttled)
    {
        ::kill (pid, SIGSTOP);
        std::this_thread::sleep_for (std::chrono::milliseconds (400));
        ::kill (pid, SIGCONT);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    const bool loadedWhileThrottled = loaded.load();
    const auto throttledFor = std::chrono::duration<double> (Clock::now() - started).count();
    if (pid != 0)
        ::kill (pid, SIGCONT);
    load.join();
    ASSERT_NE (pid, 0);
    EXPECT_FALSE (loadedWhileThrottled) << "the load ended " << throttledFor << " s into the throttle, as "
                                        << refusal.load() << " (0: loaded, " << (int) ResponseRefusal::decoderFailed
                                        << ": the decoder's time ran out)";
    EXPECT_EQ (refusal.load(), (int) ResponseRefusal::none);
}

/** What the response probe, copied alone into `folder`, prints for `file` (with `timed`, and the read's time). */
juce::String probeFrom (const juce::File& folder, const juce::File& file, bool timed = false)
{
    const auto probe = folder.getChildFile ("probe");
    EXPECT_TRUE (juce::File (TARVOLEN_RESPONSE_PROBE).copyFileTo (probe));
    ::chmod (probe.getFullPathName().toRawUTF8(), 0755);
    juce::ChildProcess process;
    juce::StringArray arguments { probe.getFullPathName(), file.getFullPathName() };
    if (timed)
        arguments.add ("timed");
    EXPECT_TRUE (process.start (arguments));
    const auto said = process.readAllProcessOutput().trim();
    process.waitForProcessToFinish (60000);
    return said;
}

// A program installed without its decoding program, with one that cannot run, or with a folder in its place, says
// so and where it looked, for every FLAC and Ogg file alike: never that the file is damaged. With the decoding
// program beside it, the same file loads.
TEST (DecoderWall, ADecoderThatCannotStartIsToldAsThatAndWhereItWasLooked)
{
    testcat::TempFolder temp { "decoder-missing" };
    const auto response = temp.folder.getChildFile ("genuine.flac");
    const auto content = flacWithPicture (4800, 0);
    ASSERT_TRUE (response.replaceWithData (content.getData(), content.getSize()));
    struct Case
    {
        const char* name;
        void (*place) (const juce::File& decoder);
        bool loads;
    };
    const Case cases[] = {
        { "no decoding program", [] (const juce::File&) {}, false },
        { "a decoding program that is not executable", [] (const juce::File& decoder) {
             juce::File (TARVOLEN_DECODER).copyFileTo (decoder);
             ::chmod (decoder.getFullPathName().toRawUTF8(), 0644);
         }, false },
        { "a folder in its place", [] (const juce::File& decoder) { decoder.createDirectory(); }, false },
        { "the decoding program", [] (const juce::File& decoder) {
             juce::File (TARVOLEN_DECODER).copyFileTo (decoder);
             ::chmod (decoder.getFullPathName().toRawUTF8(), 0755);
         }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = temp.folder.getChildFile (juce::File::createLegalFileName (c.name));
        ASSERT_TRUE (folder.createDirectory());
        const auto decoder = folder.getChildFile ("tarvolen-decode");
        c.place (decoder);
        const auto said = probeFrom (folder, response);
        if (c.loads)
        {
            EXPECT_EQ (said, "loaded");
            continue;
        }
        EXPECT_EQ (said, "O decodificador de FLAC/Ogg nao foi encontrado junto ao programa (" + decoder.getFullPathName()
                             + "): reinstale o Tarvolen.");
        EXPECT_FALSE (said.contains (response.getFileName()));
    }
}
// A decoding program that only sleeps, as one reading from a mount that hangs does, is let go as one that stopped
// within about two seconds, and the file is not called damaged.
TEST (DecoderWall, ADecoderAsleepIsLetGoSoonAndNotCalledADamagedFile)
{
    testcat::TempFolder temp { "decoder-asleep" };
    const auto response = temp.folder.getChildFile ("genuine.flac");
    const auto content = flacWithPicture (4800, 0);
    ASSERT_TRUE (response.replaceWithData (content.getData(), content.getSize()));
    const auto decoder = temp.folder.getChildFile ("tarvolen-decode");
    ASSERT_TRUE (decoder.replaceWithText ("#!/bin/sh\nexec /bin/sleep 60\n", false, false, "\n"));
    ::chmod (decoder.getFullPathName().toRawUTF8(), 0755);
    const testing_support::Deadline deadline ("a sleeping decoding process", 120.0);
    const auto said = juce::StringArray::fromLines (probeFrom (temp.folder, response, true));
    ASSERT_EQ (said.size(), 2) << said.joinIntoString ("\n");
    EXPECT_EQ (said[0], "O decodificador parou ao ler este IR: genuine.flac");
    EXPECT_LT (said[1].getDoubleValue(), childDecode::Limits::stallSeconds + 1.0) << "seconds the load waited";
    std::printf ("a sleeping decoding process was let go %s s after the load began\n", said[1].toRawUTF8());
}
} // namespace
