/*
 * Keeps one interface language for the whole process, read on first use from the settings or,
 * failing that, from the environment's locale variables. `setLanguage` replaces the value, then
 * stores it, then runs the callbacks, so a callback already reads the new language. The value and
 * the registry are function-local statics used without a lock, which is why everything stays on
 * one thread.
 */
#include "ui/text/Language.h"

#include "services/settings/AppSettings.h"

#include <cstdlib>
#include <map>

namespace ui
{
namespace
{
Language& current()
{
    // `initialLanguage` runs on the first call only; a later edit of the stored setting is not
    // picked up here.
    static Language language = initialLanguage();
    return language;
}

std::map<int, std::function<void()>>& listeners()
{
    // Ordered by key, and keys only grow, so walking the map gives registration order.
    static std::map<int, std::function<void()>> registry;
    return registry;
}

const char* settingValue (Language language)
{
    switch (language)
    {
        case Language::english: return "en";
        case Language::spanish: return "es";
        case Language::portuguese: break;
    }
    return "pt";
}
} // namespace

juce::String languageName (Language language)
{
    switch (language)
    {
        case Language::english: return "English (US)";
        // The literal is split before the last "a" because a hex escape would take that letter in
        // as one more digit.
        case Language::spanish: return juce::String::fromUTF8 ("Espa\xc3\xb1ol (Espa\xc3\xb1""a)");
        case Language::portuguese: break;
    }
    return juce::String::fromUTF8 ("Portugu\xc3\xaas (Brasil)");
}

Language currentLanguage()
{
    return current();
}

void setLanguage (Language language)
{
    if (language == current())
        return;
    current() = language;
    services::appSettings().setValue (services::settingKeys::language, settingValue (language));

    // A listener may rebuild the views that own other listeners, so the calls run over a copy.
    const auto callbacks = listeners();
    // A listener added during this round first runs at the next change.
    for (const auto& [key, callback] : callbacks)
        if (callback)
            callback();
}

int addLanguageListener (std::function<void()> callback)
{
    static int nextKey = 1;
    const int key = nextKey++;
    listeners()[key] = std::move (callback);
    return key;
}

void removeLanguageListener (int key)
{
    listeners().erase (key);
}

Language initialLanguage()
{
    const auto stored = services::appSettings().getValue (services::settingKeys::language);
    // Any other stored text matches no language and falls through to the system's.
    for (auto language : { Language::portuguese, Language::english, Language::spanish })
        if (stored == settingValue (language))
            return language;
    return systemLanguage();
}

Language systemLanguage()
{
    // The first non-empty variable decides alone: LC_ALL "fr_FR" gives Portuguese even when LANG
    // is "en_US".
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv (variable); value != nullptr && *value != 0)
            return languageOfLocale (value);
    return Language::portuguese;
}

Language languageOfLocale (const juce::String& locale)
{
    const auto code = locale.toLowerCase();
    if (code.startsWith ("en"))
        return Language::english;
    if (code.startsWith ("es"))
        return Language::spanish;
    return Language::portuguese;
}
} // namespace ui
