/*
 * Builds the sentences about taking over an earlier data folder, from templates with numbered
 * places and a list of the reports that fill them.
 */
#include "services/files/UserRootNotes.h"

namespace services::userRootNotes
{
namespace
{
rig::Report pathOf (const juce::File& folder)
{
    return rig::Report::asItIs (folder.getFullPathName());
}
} // namespace

// `percent` comes from `BackgroundCopy::takeNote` in steps of ten: a progress of 0.37 arrives as
// 30.
rig::Report copying (const juce::File& earlier, int percent)
{
    return rig::Report::filled (
        "Copiando a pasta %1 para a nova pasta de dados: %2%. Seus arquivos continuam nela ate a copia terminar.",
        { pathOf (earlier), rig::Report::asItIs (juce::String (percent)) });
}

rig::Report copied (const juce::File& earlier)
{
    return rig::Report::filled ("Pasta %1 copiada. A proxima abertura usa a copia.", { pathOf (earlier) });
}

// `cause` goes in as a report of its own, not flattened to text first.
rig::Report copyFailed (const juce::File& earlier, const rig::Report& cause)
{
    return rig::Report::filled ("Nao foi possivel copiar a pasta %1: %2. Seus arquivos continuam nela.",
                                { pathOf (earlier), cause });
}

// For a copy already whole from an earlier run that could not be brought up to date or put in
// place.
rig::Report catchUpFailed (const juce::File& earlier, const juce::File& root, const rig::Report& cause)
{
    return rig::Report::filled ("Nao foi possivel concluir a copia da pasta %1 para %2. %3",
                                { pathOf (earlier), pathOf (root), cause });
}
} // namespace services::userRootNotes
