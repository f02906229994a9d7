#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace ui
{
/** Where the setup screen's painted parts lie, in its own coordinates: set by its layout, read by its paint and by
    its refresh, which repaints the parts whose picture changed. */
struct AudioSetupAreas
{
    juce::Rectangle<int> headerArea, muteBadgeArea, deviceCard, ioCard, rateCard, signalLossCard, liveCard, languageCard,
        footerArea;
    juce::Rectangle<int> guitarLevelLabelArea, guitarMeterArea, guitarHintArea, outputLevelLabelArea, outputMeterArea,
        outputHintArea, inputLabelArea, outputLabelArea, rateLabelArea, bufferLabelArea, signalLossHintArea,
        sendLabelArea, sendHintArea, measuredLabelArea, checklistLabelArea;
    std::array<juce::Rectangle<int>, 3> verdictAreas;
    juce::Rectangle<int> deviceTextArea, deviceStatusArea, footerTextArea;
};
} // namespace ui
