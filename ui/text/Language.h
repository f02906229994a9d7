#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ui
{
/** The interface languages; their values in the settings file are "pt", "en" and "es". */
enum class Language : int
{
    portuguese = 0,
    english = 1,
    spanish = 2
};

/** The language's name as every list of languages shows it, in the language itself and never translated:
    "Português (Brasil)", "English (US)", "Español (España)". */
juce::String languageName (Language language);

/** The current interface language, chosen on first use by `initialLanguage`. Message thread. */
Language currentLanguage();

/** Makes `language` current, stores it under "language" in the application settings and calls every
    language listener in registration order. Nothing happens when it is already current. Message thread. */
void setLanguage (Language language);

/** Registers a callback for language changes; returns the key that removes it. Message thread. */
int addLanguageListener (std::function<void()> callback);

/** Removes the callback registered under `key`; nothing when there is none. Message thread. */
void removeLanguageListener (int key);

/** The start-up choice: the "language" setting when it is "pt", "en" or "es", else the system's language.
    Writes nothing. */
Language initialLanguage();

/** The system's interface language, from the first of LC_ALL, LC_MESSAGES and LANG that is set. */
Language systemLanguage();

/** English for a locale or language code beginning with "en", Spanish for "es", else Portuguese. */
Language languageOfLocale (const juce::String& locale);
} // namespace ui
