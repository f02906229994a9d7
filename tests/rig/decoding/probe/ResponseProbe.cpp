// Reads one response file as a block does and prints what the player would read, in Portuguese: the tests copy this
// program where no decoding program stands beside it, as an installation that lost it would be.
#include "rig/model/ResponseReport.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const juce::File file (juce::String::fromUTF8 (argv[1]));
    const auto response = rig::bounded::readResponse (file, rig::bounded::blockResponseLimits);
    const auto report = rig::responseRefusalReport (response.refusal, file);
    std::printf ("%s\n", report.isEmpty() ? "loaded" : report.said ([] (const juce::String& key) { return key; }).toRawUTF8());
    return 0;
}
