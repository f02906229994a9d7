// The stage view's preset list: the current preset large, the next two above it, the previous two below.
#include "ui/stage/GigViewOverlay.h"

#include "app/BrevoxProcessor.h"
#include "ui/look/Colours.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/Translation.h"

namespace ui
{
juce::String GigViewOverlay::presetListKey() const
{
    const int cur = processor.presets.getCurrentPresetIndex();
    const int count = processor.presets.getPresetList().size();
    juce::StringArray key { juce::String (cur), juce::String (count), processor.rig.name };
    // The rows show the two presets on either side of the current one, or the first two without one.
    for (const int index : { cur - 2, cur - 1, cur + 1, cur + 2, 0, 1 })
        if (index >= 0 && index < count)
            key.add (processor.presets.presetDisplayName (index));
    return key.joinIntoString ("|");
}

void GigViewOverlay::paintPresetList (juce::Graphics& g)
{
    const int cur = processor.presets.getCurrentPresetIndex();
    const int count = processor.presets.getPresetList().size();

    const auto paintRow = [&] (juce::Rectangle<int> row, int index, bool near) {
        const auto area = row.toFloat();
        if (index < 0)
        {
            // Only the near row under the first preset marks the start of the list.
            if (index == -1 && near && cur >= 0)
            {
                g.setColour (colours::listStart);
                g.setFont (labelFont (12.0f));
                g.drawText (juce::String::fromUTF8 ("\xe2\x80\x94 ") + upper (tr ("inicio da lista")) + juce::String::fromUTF8 (" \xe2\x80\x94"),
                            area, juce::Justification::centred, true);
            }
            return;
        }
        const float size = near ? 32.0f : 22.0f;
        const juce::Colour codeColour (near ? colours::neighbourCode : colours::distantCode);
        const bool exists = index < count;
        const auto name = exists ? trAuto (processor.presets.presetDisplayName (index)) : tr ("vazio");
        const auto code = tv::PresetLibrary::presetCode (index);
        const juce::Font codeFont ("TV Mono", 0.66f * size, juce::Font::bold);
        const juce::Font nameFont (size, exists ? juce::Font::bold : juce::Font::italic);

        const float cw = codeFont.getStringWidthFloat (code);
        const float nw = juce::jmin (nameFont.getStringWidthFloat (name), area.getWidth() - cw - 40.0f);
        const float x0 = area.getX() + (area.getWidth() - (cw + 16.0f + nw)) / 2.0f;
        g.setColour (codeColour);
        g.setFont (codeFont);
        g.drawText (code, area.withX (x0).withWidth (cw), juce::Justification::centredLeft, false);
        g.setColour (exists ? (near ? colours::neighbourName : colours::distantName) : codeColour);
        g.setFont (nameFont);
        g.drawText (name, area.withX (x0 + cw + 16.0f).withWidth (juce::jmax (nw, 0.0f)), juce::Justification::centredLeft, true);
    };

    // Without a current preset the upper rows show the first two presets.
    paintRow (nextPreset2Area, cur >= 0 ? cur + 2 : 1, false);
    paintRow (nextPresetArea, cur >= 0 ? cur + 1 : 0, true);
    paintRow (previousPresetArea, cur >= 0 ? cur - 1 : -2, true);
    paintRow (previousPreset2Area, cur >= 0 ? cur - 2 : -2, false);

    const auto b = currentPresetArea.toFloat();
    const auto centre = b.getCentre();
    g.setGradientFill ({ colours::accent.withAlpha ((juce::uint8) 0x17), centre, juce::Colours::transparentBlack, centre.translated (0.45f * b.getWidth(), 0.0f), true });
    g.fillRect (juce::Rectangle<float> (b.getX(), b.getY() - 80.0f, b.getWidth(), juce::jmax (b.getHeight() + 160.0f, 0.0f)));
    for (const float lineY : { b.getY() - 14.0f, b.getBottom() + 14.0f })
    {
        juce::ColourGradient hairline (juce::Colours::transparentWhite, centre.x - 330.0f, lineY, juce::Colours::transparentWhite, centre.x + 330.0f, lineY, false);
        hairline.addColour (0.5, colours::presetHairline);
        g.setGradientFill (hairline);
        g.fillRect (juce::Rectangle<float> (centre.x - 330.0f, lineY, 660.0f, 1.0f));
    }

    // The rename field lies over the current row while the preset is renamed.
    if (renameIndex == presetRename)
        return;

    const auto code = tv::PresetLibrary::presetCode (cur);
    const auto name = trAuto (processor.rig.name);
    const juce::Font codeFont ("TV Mono", 44.0f, juce::Font::bold);
    float size = 96.0f;
    while (juce::Font ("TV Title", size, juce::Font::plain).getStringWidthFloat (name) > b.getWidth() - 260.0f && size > 40.0f)
        size -= 4.0f;
    const juce::Font nameFont ("TV Title", size, juce::Font::plain);

    const float kw = codeFont.getStringWidthFloat (code) + 44.0f;
    const float nameWidth = nameFont.getStringWidthFloat (name);
    const float x0 = b.getX() + (b.getWidth() - (kw + 28.0f + nameWidth)) / 2.0f;
    const juce::Rectangle<float> codeBox (x0, b.getY() + (b.getHeight() - 84.0f) / 2.0f, kw, 84.0f);
    skin::inset (g, codeBox, 18.0f);
    g.setColour (colours::amberText);
    g.setFont (codeFont);
    g.drawText (code, codeBox, juce::Justification::centred, false);
    g.setColour (juce::Colours::white);
    g.setFont (nameFont);
    g.drawText (name, juce::Rectangle<float> (x0 + kw + 28.0f, b.getY(), nameWidth, b.getHeight()), juce::Justification::centredLeft, false);
}
} // namespace ui
