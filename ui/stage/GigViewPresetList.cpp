#include "ui/stage/GigViewPresetList.h"

#include "app/presets/PresetLibrary.h"
#include "rig/model/Rig.h"
#include "ui/look/Colours.h"
#include "ui/look/Icons.h"
#include "ui/look/RigLookAndFeel.h"
#include "ui/look/Skin.h"
#include "ui/text/BlockName.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
/** The loading mark's width beside a waiting preset's name. */
constexpr float loadingMarkSize = 40.0f;
} // namespace

void drawChevron (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool up)
{
    const auto c = box.getCentre();
    const float s = 0.42f * juce::jmin (box.getWidth(), box.getHeight());
    const float d = up ? 0.45f * s : -0.45f * s;
    juce::Path chevron;
    chevron.startNewSubPath (c.x - s, c.y + d);
    chevron.lineTo (c.x, c.y - d);
    chevron.lineTo (c.x + s, c.y + d);
    g.setColour (colour);
    g.strokePath (chevron, { 2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

GigViewPresetList::GigViewPresetList (tv::PresetLibrary& p, const rig::Rig& r) : presets (p), rig (r)
{
}

void GigViewPresetList::layout (juce::Rectangle<int> content)
{
    const int rowX = content.getX() + 110, rowWidth = juce::jmax (content.getWidth() - 220, 0);
    const int y0 = content.getY() + (content.getHeight() - 120) / 2;
    rows[nextPreset2] = { rowX, y0 - 130, rowWidth, 34 };
    rows[nextPreset] = { rowX, y0 - 70, rowWidth, 44 };
    rows[currentPreset] = { rowX, y0, rowWidth, 120 };
    rows[previousPreset] = { rowX, y0 + 146, rowWidth, 44 };
    rows[previousPreset2] = { rowX, y0 + 216, rowWidth, 34 };
}

bool GigViewPresetList::click (juce::Point<int> p)
{
    // The rows stand around the preset shown: one waiting for its files is where a click steps from.
    const int c = presets.getShownPresetIndex();
    // How far each row is from the current preset, and the lowest current index at which that row shows one.
    const struct { Row row; int step; int lowest; } steps[] = {
        { nextPreset2, 2, -2 }, { nextPreset, 1, -1 }, { previousPreset, -1, 1 }, { previousPreset2, -2, 2 },
    };
    for (const auto& s : steps)
        if (rowArea (s.row).contains (p))
        {
            if (c >= s.lowest && c + s.step < presets.getPresetList().size())
                presets.selectPresetIndex (c + s.step);
            return false;
        }
    return rowArea (currentPreset).contains (p);
}

juce::String GigViewPresetList::key() const
{
    const int cur = presets.getShownPresetIndex();
    const int count = presets.getPresetList().size();
    juce::StringArray key { juce::String (cur), juce::String (count), rig.getName(), presets.waitingPresetName(),
                            presets.isPresetListCut() ? "cut" : "" };
    // The rows show the two presets on either side of the current one, or the first two without one.
    for (const int index : { cur - 2, cur - 1, cur + 1, cur + 2, 0, 1 })
        if (index >= 0 && index < count)
            key.add (presets.presetDisplayName (index));
    return key.joinIntoString ("|");
}

void GigViewPresetList::paint (juce::Graphics& g, bool currentHidden) const
{
    const int cur = presets.getShownPresetIndex();
    const int count = presets.getPresetList().size();

    const bool cut = presets.isPresetListCut();
    const auto paintRow = [&] (juce::Rectangle<int> row, int index, bool near) {
        const auto area = row.toFloat();
        const auto marker = [&] (const char* text) {
            g.setColour (colours::listStart);
            g.setFont (labelFont (12.0f));
            g.drawText (juce::String::fromUTF8 ("\xe2\x80\x94 ") + upper (tr (text)) + juce::String::fromUTF8 (" \xe2\x80\x94"),
                        area, juce::Justification::centred, true);
        };
        if (index < 0)
        {
            // Only the near row under the first preset marks the start of the list.
            if (index == -1 && near && cur >= 0)
                marker ("inicio da lista");
            return;
        }
        // Past the last preset of a cut list, the rows say that presets were left out instead of showing empty places.
        if (cut && index >= count)
        {
            if (index == count)
                marker ("lista cortada");
            return;
        }
        const float size = near ? 32.0f : 22.0f;
        const juce::Colour codeColour (near ? colours::neighbourCode : colours::distantCode);
        const bool exists = index < count;
        const auto name = exists ? trAuto (presets.presetDisplayName (index)) : tr ("vazio");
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
    paintRow (rows[nextPreset2], cur >= 0 ? cur + 2 : 1, false);
    paintRow (rows[nextPreset], cur >= 0 ? cur + 1 : 0, true);
    paintRow (rows[previousPreset], cur >= 0 ? cur - 1 : -2, true);
    paintRow (rows[previousPreset2], cur >= 0 ? cur - 2 : -2, false);

    const auto b = rows[currentPreset].toFloat();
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

    if (currentHidden)
        return;

    // A preset asked for shows, with the loading mark, from the request until its files are in, while the one
    // before it plays on: as in the editor's header, so that a second step is pressed knowing where it goes from.
    const auto waiting = presets.waitingPresetName();
    const auto code = tv::PresetLibrary::presetCode (cur);
    const auto name = trAuto (waiting.isNotEmpty() ? waiting : rig.getName());
    const float markWidth = waiting.isNotEmpty() ? loadingMarkSize + 24.0f : 0.0f;
    const juce::Font codeFont ("TV Mono", 44.0f, juce::Font::bold);
    float size = 96.0f;
    while (juce::Font ("TV Title", size, juce::Font::plain).getStringWidthFloat (name) > b.getWidth() - 260.0f - markWidth && size > 40.0f)
        size -= 4.0f;
    const juce::Font nameFont ("TV Title", size, juce::Font::plain);

    const float kw = codeFont.getStringWidthFloat (code) + 44.0f;
    const float nameWidth = nameFont.getStringWidthFloat (name);
    const float x0 = b.getX() + (b.getWidth() - (kw + 28.0f + markWidth + nameWidth)) / 2.0f;
    const juce::Rectangle<float> codeBox (x0, b.getY() + (b.getHeight() - 84.0f) / 2.0f, kw, 84.0f);
    skin::inset (g, codeBox, 18.0f);
    g.setColour (colours::amberText);
    g.setFont (codeFont);
    g.drawText (code, codeBox, juce::Justification::centred, false);
    const float nameX = x0 + kw + 28.0f + markWidth;
    g.setColour (waiting.isNotEmpty() ? colours::amberText : colours::litName);
    g.setFont (nameFont);
    g.drawText (name, juce::Rectangle<float> (nameX, b.getY(), nameWidth, b.getHeight()), juce::Justification::centredLeft, false);
    if (waiting.isEmpty())
        return;
    drawLoadingMark (g, juce::Rectangle<float> (loadingMarkSize, loadingMarkSize).withCentre ({ nameX - 12.0f - 0.5f * loadingMarkSize, b.getCentreY() }),
                     colours::amberText, 5.0f);
    g.setColour (colours::dim);
    g.setFont (labelFont (14.0f));
    g.drawText (upper (loadingName()), juce::Rectangle<float> (nameX, b.getBottom() - 4.0f, juce::jmax (nameWidth, 200.0f), 20.0f),
                juce::Justification::topLeft, false);
}
} // namespace ui
