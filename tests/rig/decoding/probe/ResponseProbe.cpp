// Reads one response file as a block does and prints what the player would read, in Portuguese: the tests copy this
// program where no decoding program stands beside it, as an installation that lost it would be, or beside one of
// their own. With "timed" after the file, a second line gives the seconds the read took.
#include "rig/model/ResponseReport.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    const bool timed = argc == 3 && std::strcmp (argv[2], "timed") == 0;
    if (argc != 2 && ! timed)
        return 2;
    const juce::File file (juce::String::fromUTF8 (argv[1]));
    const auto started = std::chrono::steady_clock::now();
    const auto response = rig::bounded::readResponse (file, rig::bounded::blockResponseLimits);
    const auto took = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    const auto report = rig::responseRefusalReport (response.refusal, file);
    std::printf ("%s\n", report.isEmpty() ? "loaded" : report.said ([] (const juce::String& key) { return key; }).toRawUTF8());
    if (timed)
        std::printf ("%.3f\n", took);
    return 0;
}
