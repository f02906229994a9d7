#include "platform/PointerPoll.h"
#include "tests/rig/model/MessageLoop.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A text editor keeps a listener to every mouse event of the desktop for its whole life, which has JUCE ask the
// display for the pointer ten times a second; a new one starts that again.
TEST (PointerPoll, JucesPointerPollStopsWhileTextEditorsComeAndGo)
{
    platform::PointerPoll poll;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        auto editor = std::make_unique<juce::TextEditor>();
        EXPECT_TRUE (testcat::pumpUntil ([] { return ! platform::PointerPoll::isJucesPollRunning(); }, 10000));
    }
}
