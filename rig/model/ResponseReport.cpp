/*
 * Turns the reason a response file was refused into the message shown to the player, through one
 * switch that maps each refusal to its text and drops to a general "unreadable" text when a case
 * breaks out.
 */
#include "rig/model/ResponseReport.h"

#include "rig/decoding/DecoderWall.h"
#include "rig/model/LoadTexts.h"

namespace rig
{
// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when a refusal is added; until it gets a case, such a value ends in the general text below.
Report responseRefusalReport (bounded::ResponseRefusal refusal, const juce::File& file)
{
    switch (refusal)
    {
        // An empty report stands for success, so a caller can pass the refusal on without testing
        // for none first.
        case bounded::ResponseRefusal::none: return {};
        case bounded::ResponseRefusal::cutShort: return Report::of (loadTexts::impulseCutShort, file.getFileName());
        case bounded::ResponseRefusal::channels: return Report::of (loadTexts::impulseChannels);
        case bounded::ResponseRefusal::rate: return Report::of (loadTexts::impulseRate);
        case bounded::ResponseRefusal::tooLong: return Report::of (loadTexts::impulseTooLong);
        case bounded::ResponseRefusal::encoding: return Report::of (loadTexts::impulseEncoding);
        case bounded::ResponseRefusal::unknownLength: return Report::of (loadTexts::impulseUnknownLength);
        case bounded::ResponseRefusal::silent: return Report::of (loadTexts::impulseSilent);
        case bounded::ResponseRefusal::chained: return Report::of (loadTexts::impulseChainedOgg);
        case bounded::ResponseRefusal::startsLate: return Report::of (loadTexts::impulseOggStartsLate);
        case bounded::ResponseRefusal::opus: return Report::of (loadTexts::impulseOpus);
        case bounded::ResponseRefusal::excessiveSetup: return Report::of (loadTexts::impulseExcessiveSetup, file.getFileName());
        case bounded::ResponseRefusal::decoderFailed: return Report::of (loadTexts::impulseDecoderFailed, file.getFileName());
        case bounded::ResponseRefusal::decoderStalled: return Report::of (loadTexts::impulseDecoderStalled, file.getFileName());
        // The path filled in here is that of the decoder program, not of the response file,
        // because the program is what could not be found.
        case bounded::ResponseRefusal::decoderMissing:
            return Report::filled (loadTexts::impulseDecoderMissing,
                                   { Report::asItIs (decoding::DecoderWall::program().getFullPathName()) });
        case bounded::ResponseRefusal::notAFile: return Report::of (loadTexts::notARegularFile, file.getFullPathName());
        case bounded::ResponseRefusal::notAudio: return Report::of (loadTexts::impulseNotAudio);
        case bounded::ResponseRefusal::damaged: return Report::of (loadTexts::impulseDamaged);
        case bounded::ResponseRefusal::cannotOpen: return Report::of (loadTexts::impulseCannotOpen);
        case bounded::ResponseRefusal::badChecksum: return Report::of (loadTexts::impulseBadChecksum);
        case bounded::ResponseRefusal::moreThanDeclared: return Report::of (loadTexts::impulseMoreThanDeclared);
        // A stopped read shares the general text with an unreadable file, so the message does not
        // tell the two apart.
        case bounded::ResponseRefusal::unreadable:
        case bounded::ResponseRefusal::stopped: break;
    }
    return Report::of (loadTexts::impulseUnreadable);
}
} // namespace rig
