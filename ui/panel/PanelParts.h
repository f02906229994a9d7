#pragma once

namespace juce
{
class PropertiesFile;
} // namespace juce

namespace rig
{
class Rig;
} // namespace rig

namespace tv
{
class BlockPresets;
class Footswitches;
class StatusLine;
} // namespace tv

namespace ui
{
/** The parts of the processor the block panel works with; whoever builds the panel hands them over. */
struct PanelParts
{
    rig::Rig& rig;
    tv::Footswitches& footswitches;
    tv::BlockPresets& blockPresets;
    /** The news the footer shows, and the change message that tells the panel of new news. */
    tv::StatusLine& status;
    /** Where the capture kind chosen per file is kept. */
    juce::PropertiesFile& settings;
};
} // namespace ui
