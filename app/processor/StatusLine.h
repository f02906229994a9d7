#pragma once

#include <juce_events/juce_events.h>

namespace tv
{
/**
    The line of news the views show under the block panel, and the change message every part of the processor
    sends after a change a view shows. The views listen here instead of reaching for the processor. Message
    thread.
*/
class StatusLine
{
public:
    explicit StatusLine (juce::ChangeBroadcaster& changes) : broadcaster (changes) {}

    /** Replaces the text and tells the views. */
    void show (const juce::String& newText)
    {
        statusText = newText;
        ++shown;
        changed();
    }

    /** Counts the texts shown so far, so a view can tell news that came after a moment of its own. */
    int revision() const { return shown; }

    /** Tells the views something changed, leaving the text as it is. */
    void changed() { broadcaster.sendChangeMessage(); }

    const juce::String& text() const { return statusText; }

    void addListener (juce::ChangeListener* listener) { broadcaster.addChangeListener (listener); }
    void removeListener (juce::ChangeListener* listener) { broadcaster.removeChangeListener (listener); }

private:
    juce::ChangeBroadcaster& broadcaster;
    juce::String statusText;
    int shown = 0;
};
} // namespace tv
