#pragma once

#include "app/processor/StatusText.h"
#include "services/settings/MidiMap.h"

#include <juce_events/juce_events.h>

#include <optional>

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

    /** Replaces the news and tells the views. */
    void show (const StatusText& news) { replace (news, std::nullopt); }
    /** Shows a failure and gives it back, for an operation that returns what went wrong. */
    StatusText showFailure (const StatusText& failure)
    {
        show (failure);
        return failure;
    }

    /** Shows that MIDI learn made `binding`: the text says only that, and the binding is kept beside it for a
        view to say what it does and listens to in the player's language. */
    void showLearned (const services::MidiBinding& binding) { replace (StatusText::of ("MIDI aprendido:"), binding); }

    /** The binding the text reports as learned; none when the text says anything else. */
    const std::optional<services::MidiBinding>& learned() const { return learnedBinding; }

    /** Counts the texts shown so far, so a view can tell news that came after a moment of its own. */
    int revision() const { return shown; }

    /** Tells the views something changed, leaving the text as it is. */
    void changed() { broadcaster.sendChangeMessage(); }

    /** The news as data, for a view to say in the player's language. */
    const StatusText& news() const { return shownNews; }
    /** The news in Portuguese, as the source texts say it. */
    juce::String text() const { return shownNews.portuguese(); }

    void addListener (juce::ChangeListener* listener) { broadcaster.addChangeListener (listener); }
    void removeListener (juce::ChangeListener* listener) { broadcaster.removeChangeListener (listener); }

private:
    void replace (const StatusText& news, const std::optional<services::MidiBinding>& learned)
    {
        shownNews = news;
        learnedBinding = learned;
        ++shown;
        changed();
    }

    juce::ChangeBroadcaster& broadcaster;
    StatusText shownNews;
    std::optional<services::MidiBinding> learnedBinding;
    int shown = 0;
};
} // namespace tv
