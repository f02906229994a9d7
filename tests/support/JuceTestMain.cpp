#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The main thread becomes JUCE's message thread, so tests can post and run messages.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
