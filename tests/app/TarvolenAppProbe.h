#pragma once

#include "app/TarvolenApp.h"

namespace tv
{
/** Reaches the application's settings store, its audio session, its window and the holder inside it. */
struct TarvolenAppProbe
{
    TarvolenApp& app;

    juce::ApplicationProperties& appProperties() const { return app.appProperties; }
    /** Null before `initialise` and after `shutdown`. */
    services::AudioSession* session() const { return app.session.get(); }
    /** Null before `initialise` and after `shutdown`. */
    juce::StandaloneFilterWindow* mainWindow() const { return app.mainWindow.get(); }
    /** Null before `initialise` and after `shutdown`. */
    juce::StandalonePluginHolder* holder() const { return app.holder(); }
};
} // namespace tv
