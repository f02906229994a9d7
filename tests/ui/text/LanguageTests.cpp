/*
 * Checks how the interface language is picked at start-up, stored and announced. A locale name
 * yields a language, the environment variables supply the locale name, and a recognised stored
 * setting goes before both. A change of language writes the setting and then reaches the listeners
 * in the order they were registered. The tests work on state shared by the process, namely the
 * environment, the application settings and the current language, so the rows set or clear the
 * values they depend on before asking.
 */
#include "services/settings/AppSettings.h"
#include "ui/text/Language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace
{
using ui::Language;

TEST (Language, LocaleNamesChooseByTheirLanguageCode)
{
    // The language code is matched without regard to case, so "EN" is English. A code with no
    // interface language of its own, such as "fr" or the plain "C" locale, gives Portuguese.
    const struct { const char* locale; Language expected; } cases[] = {
        { "es_ES.UTF-8", Language::spanish }, { "en_GB.UTF-8", Language::english }, { "EN", Language::english },
        { "pt_BR.UTF-8", Language::portuguese }, { "fr_FR.UTF-8", Language::portuguese }, { "C", Language::portuguese },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.locale);
        EXPECT_EQ (ui::languageOfLocale (c.locale), c.expected);
    }
}

TEST (Language, SystemLanguageReadsLcAllThenLcMessagesThenLang)
{
    // A null pointer means the variable is unset. The second row shows that an empty LC_ALL counts
    // as unset too, so LC_MESSAGES decides.
    const struct { const char* all; const char* messages; const char* lang; Language expected; } cases[] = {
        { "es_ES.UTF-8", "en_US.UTF-8", "pt_BR.UTF-8", Language::spanish },
        { "", "en_US.UTF-8", "es_ES.UTF-8", Language::english },
        { nullptr, nullptr, "es_MX.UTF-8", Language::spanish },
        { nullptr, nullptr, nullptr, Language::portuguese },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (&c - cases);
        // Each row settles all three variables, removing those it has no value for. Otherwise a
        // value from the previous row or from the machine running the tests could decide the
        // result.
        const std::pair<const char*, const char*> variables[] = { { "LC_ALL", c.all }, { "LC_MESSAGES", c.messages }, { "LANG", c.lang } };
        for (const auto& [name, value] : variables)
            value != nullptr ? setenv (name, value, 1) : unsetenv (name);
        EXPECT_EQ (ui::systemLanguage(), c.expected);
    }
}

TEST (Language, StartUpChoiceTakesTheExactStoredValueElseTheSystemsLanguage)
{
    auto& settings = services::appSettings();
    // stored: nullptr means no "language" setting at all.
    const struct { const char* stored; const char* lcAll; const char* lang; Language expected; } cases[] = {
        { "en", nullptr, "es_ES.UTF-8", Language::english },
        { "es", nullptr, "en_US.UTF-8", Language::spanish },
        { "pt", "es_ES.UTF-8", nullptr, Language::portuguese },
        { "xx", nullptr, "es_ES.UTF-8", Language::spanish },
        { "EN", "es_ES.UTF-8", nullptr, Language::spanish },
        { "", nullptr, "en_GB.UTF-8", Language::english },
        { nullptr, "fr_FR.UTF-8", nullptr, Language::portuguese },
        { nullptr, "es_ES.UTF-8", "en_US.UTF-8", Language::spanish },
        { nullptr, nullptr, "C", Language::portuguese },
    };
    // Stored values must match exactly, unlike locale names: "EN" is not accepted as "en", so that
    // row falls through to LC_ALL and gives Spanish. "xx" and the empty value fall through in the
    // same way.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (&c - cases);
        c.lcAll != nullptr ? setenv ("LC_ALL", c.lcAll, 1) : unsetenv ("LC_ALL");
        c.lang != nullptr ? setenv ("LANG", c.lang, 1) : unsetenv ("LANG");
        // LC_MESSAGES is read between the two variables set above, so a value left in it would win
        // over LANG in the rows that have no LC_ALL.
        unsetenv ("LC_MESSAGES");
        if (c.stored != nullptr)
            settings.setValue (services::settingKeys::language, c.stored);
        else
            settings.removeValue (services::settingKeys::language);

        EXPECT_EQ (ui::initialLanguage(), c.expected);
        // The choice made from the system is not stored; only a change of language writes.
        EXPECT_EQ (settings.containsKey (services::settingKeys::language), c.stored != nullptr);
        // A stored value that was not recognised is left as it was: "xx" is still there after
        // Spanish has been chosen.
        if (c.stored != nullptr)
        {
            EXPECT_EQ (settings.getValue (services::settingKeys::language), c.stored);
        }
    }
}

TEST (Language, ChangesAreStoredAndTellEveryListenerInOrder)
{
    // It has to differ from the current language, or setting it would change nothing, and from
    // Portuguese, so that the later switch to Portuguese is a change as well.
    const auto other = ui::currentLanguage() == Language::english ? Language::spanish : Language::english;
    std::vector<int> calls;
    int removedKey = 0;
    const int first = ui::addLanguageListener ([&] { calls.push_back (1); });
    // A listener may remove another while the listeners are being called; the call in progress still reaches it.
    const int second = ui::addLanguageListener ([&] {
        calls.push_back (2);
        // The key is captured by reference because listener 3 gets it only after this listener is
        // registered. On the second change the same key is passed again, when it is already gone.
        ui::removeLanguageListener (removedKey);
    });
    removedKey = ui::addLanguageListener ([&] { calls.push_back (3); });
    // A listener may also register another; the new one hears the next change.
    int addedKey = 0;
    const int adding = ui::addLanguageListener ([&] {
        calls.push_back (4);
        // The check makes this listener register number 5 once, although it is called on both
        // changes.
        if (addedKey == 0)
            addedKey = ui::addLanguageListener ([&] { calls.push_back (5); });
    });

    // With the setting removed first, the next lines can show that choosing the language already
    // in use neither calls a listener nor writes a value.
    services::appSettings().removeValue (services::settingKeys::language);
    ui::setLanguage (ui::currentLanguage());
    EXPECT_TRUE (calls.empty());
    EXPECT_FALSE (services::appSettings().containsKey (services::settingKeys::language));

    ui::setLanguage (other);
    // Number 3 is heard although number 2 has just removed it, and number 5 is not heard although
    // number 4 has just added it: the change goes to the listeners registered when it began.
    EXPECT_EQ (calls, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (ui::currentLanguage(), other);
    EXPECT_EQ (services::appSettings().getValue (services::settingKeys::language), other == Language::english ? "en" : "es");
    // The file on disk holds it too: a fresh reader of the same file sees the value.
    juce::PropertiesFile reread (services::appSettings().getFile(), services::settingsOptions ("Tarvolen"));
    EXPECT_EQ (reread.getValue (services::settingKeys::language), services::appSettings().getValue (services::settingKeys::language));

    calls.clear();
    ui::setLanguage (Language::portuguese);
    // The additions and removals made during the previous change now count, so 3 is missing and 5
    // comes last.
    EXPECT_EQ (calls, (std::vector<int> { 1, 2, 4, 5 }));
    EXPECT_EQ (services::appSettings().getValue (services::settingKeys::language), "pt");

    // The listeners capture local variables by reference, so they must be removed before this test
    // returns. A later change of language would otherwise call into variables that no longer
    // exist.
    ui::removeLanguageListener (first);
    ui::removeLanguageListener (second);
    ui::removeLanguageListener (adding);
    ui::removeLanguageListener (addedKey);
    ui::removeLanguageListener (second); // a key that is gone is ignored
    calls.clear();
    ui::setLanguage (other);
    EXPECT_TRUE (calls.empty());
}
} // namespace
