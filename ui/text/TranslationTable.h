#pragma once

#include <span>

namespace ui
{
/** One row of the translation table: the key, which is the Portuguese text written without accents, and the
    text in each interface language. All of them UTF-8, none null. */
struct TranslationRow
{
    const char* key;
    const char* portuguese;
    const char* english;
    const char* spanish;
};

/** The interface's texts: 604 rows with unique keys. */
std::span<const TranslationRow> translationTable();

/** Rows for texts the program shows beyond those of `translationTable`; no key repeats one of its keys. */
std::span<const TranslationRow> laterTranslations();
} // namespace ui
