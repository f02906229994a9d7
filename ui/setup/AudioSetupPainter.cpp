/*
 * Paints the setup screen from the rectangles handed in and from the current state of the session,
 * its settings, the meters and the road. paint fills the background and then goes through the
 * cards, leaving out those outside the region being redrawn; the larger cards have methods of
 * their own. Texts, readings and verdicts are asked for anew in each paint and not stored, so a
 * change shows only once its area is repainted. The areas must have been set by the layout before.
 */
#include "ui/setup/AudioSetupPainter.h"

#include "app/meters/Meters.h"
#include "app/road/AudioRoad.h"
#include "services/audio/session/AudioSession.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/setup/AudioSetupVerdicts.h"
#include "ui/widgets/MeterBar.h"
#include "ui/text/Translation.h"

#include <RigAssets.h>

#include <cmath>

namespace ui
{
using audioSetup::separator;
using namespace audioSetup::drawing;

// ImageCache hands back the decoded emblem while it still holds it, so a new painter need not
// decode the picture again.
AudioSetupPainter::AudioSetupPainter (const services::AudioSession& s, const tv::Meters& m, const tv::AudioRoad& r)
    : session (s), setupSettings (s.setupSettings()), meters (m), road (r),
      emblem (juce::ImageCache::getFromMemory (RigAssets::emblem_png, RigAssets::emblem_pngSize))
{
}

void AudioSetupPainter::paint (juce::Graphics& g, const AudioSetupAreas& areas) const
{
    // A moving meter may repaint only its own small area; this test then spares the texts and
    // measurements of the other cards.
    const auto shows = [&g] (juce::Rectangle<int> area) { return g.clipRegionIntersects (area); };
    g.fillAll (background);
    if (shows (areas.headerArea))
        paintHeader (g, areas);
    if (shows (areas.deviceCard))
        paintDeviceCard (g, areas);
    if (shows (areas.ioCard))
        paintChannelsCard (g, areas);

    if (shows (areas.rateCard))
    {
        cardWithHeader (g, areas.rateCard, 3, tr ("Taxa e buffer"), audioSetup::rateCardSubtitle (session));
        label (g, areas.rateLabelArea, tr ("TAXA") + separator + tr ("48k: NAM sem conversao"));
        label (g, areas.bufferLabelArea, tr ("BUFFER") + separator + tr ("menor = mais rapido"));
    }

    if (shows (areas.signalLossCard))
    {
        cardWithHeader (g, areas.signalLossCard, 4, tr ("Se o sinal cair ou o app parar"), {});
        // The hint follows the let-ring setting, so switching it has to repaint
        // signalLossHintArea.
        drawLine (g,
                  tr (setupSettings.getLetRing() ? "Delays e reverbs terminam naturalmente, como um pedal com trails."
                                           : "Silencio imediato, sem cauda dos efeitos."),
                  areas.signalLossHintArea, 12.0f, false, dim, juce::Justification::centredLeft);
    }

    if (shows (areas.liveCard))
        paintLiveCard (g, areas);
    if (shows (areas.languageCard))
        cardWithHeader (g, areas.languageCard, 6, tr ("Idioma"), tr ("O app inteiro muda na hora"));

    // Tested by the text's own area, not by a card, as the footer has no face to paint here.
    if (shows (areas.footerTextArea))
        drawTwoLines (g, audioSetup::footerText (session, road.isOutputCut()), areas.footerTextArea,
                      juce::Justification::centredLeft);
}

void AudioSetupPainter::paintHeader (juce::Graphics& g, const AudioSetupAreas& areas) const
{
    const auto emblemColumn = areas.headerArea.withWidth (juce::jmin (32, areas.headerArea.getWidth()));
    if (emblem.isValid())
    {
        // drawImage uses the context's current opacity, so it is set to full first.
        g.setOpacity (1.0f);
        g.drawImage (emblem, emblemColumn.withSizeKeepingCentre (30, 32).toFloat(), juce::RectanglePlacement::centred);
    }

    // The texts end 16 px before the mute badge and start 48 px into the header, past the emblem's
    // 32 px column. When the badge lies too far left, the column shrinks to zero width rather than
    // a negative one.
    const int limit = areas.muteBadgeArea.getX() - 16;
    const int left = juce::jmin (areas.headerArea.getX() + 48, limit);
    const juce::Rectangle<int> column (left, areas.headerArea.getY(), juce::jmax (0, limit - left), areas.headerArea.getHeight());
    const int titleHeight = juce::jmin (28, column.getHeight());
    drawLine (g, tr ("Configuracoes do Audio"), column.withHeight (titleHeight), 24.0f, true, text,
              juce::Justification::bottomLeft);
    drawLine (g,
              tr ("Funciona com qualquer interface que tenha entrada de instrumento (Hi-Z) e duas saidas. Referencia: "
                  "Focusrite Scarlett Solo."),
              column.withTrimmedTop (titleHeight + 2), 13.0f, false, dim, juce::Justification::topLeft);
}

void AudioSetupPainter::paintDeviceCard (juce::Graphics& g, const AudioSetupAreas& areas) const
{
    // Built by hand instead of with cardWithHeader because the number sits at the card's middle
    // height: 13 is half of the 26 px circle.
    fillCard (g, areas.deviceCard);
    numberCircle (g, { areas.deviceCard.getX() + 18, areas.deviceCard.getCentreY() - 13, 26, 26 }, 1);

    const auto [title, detail, state] = audioSetup::deviceState (session);
    g.setColour (state);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withPosition (
        (float) areas.deviceTextArea.getX(), (float) areas.deviceTextArea.getCentreY() - 5.0f));
    // The 24 px hold the 10 px state dot and a 14 px gap; a narrower area gives an empty column.
    const auto column = areas.deviceTextArea.withTrimmedLeft (juce::jmin (24, areas.deviceTextArea.getWidth()));
    const int half = column.getHeight() / 2;
    drawLine (g, title, column.withHeight (half), 15.0f, true, text, juce::Justification::bottomLeft);
    drawLine (g, detail, column.withTrimmedTop (half + 2), 12.0f, false, dim, juce::Justification::topLeft);
    drawLine (g, tr ("Usar"), areas.deviceStatusArea, 12.0f, false, dim, juce::Justification::centredRight);
}

void AudioSetupPainter::paintChannelsCard (juce::Graphics& g, const AudioSetupAreas& areas) const
{
    cardWithHeader (g, areas.ioCard, 2, tr ("Canais"), {});
    label (g, areas.inputLabelArea, tr ("ENTRADA DA GUITARRA"));
    label (g, areas.guitarLevelLabelArea, tr ("NIVEL DA GUITARRA") + separator + tr ("toque um acorde forte"));
    // One set of readings feeds both the bar and the word below it, so the two cannot disagree
    // within a paint.
    const auto readings = audioSetup::meterReadings (session, meters);
    paintMeterBar (g, areas.guitarMeterArea.toFloat(), readings.guitar, -100.0f, false);

    const auto guitar = audioSetup::guitarValue (readings);
    valueAndHint (g, areas.guitarHintArea, 170, guitar.word, guitar.colour,
                  tr ("Ajuste o GAIN da interface: picos entre -18 e -12"));

    label (g, areas.outputLabelArea, tr ("SAIDAS"));
    label (g, areas.outputLevelLabelArea,
                road.isOutputCut() ? tr ("NIVEL DE SAIDA") + separator + tr ("calculado, ainda sem som na saida")
                                           : tr ("NIVEL DE SAIDA"));
    paintOutputMeters (g, areas);
}

void AudioSetupPainter::paintOutputMeters (juce::Graphics& g, const AudioSetupAreas& areas) const
{
    const bool mono = setupSettings.getMono();
    const auto readings = audioSetup::meterReadings (session, meters);
    const float left = readings.left, right = readings.right;

    const int captionWidth = juce::jmin (48, areas.outputMeterArea.getWidth());
    // Draws one caption and its bar. The bar is centred in the row and takes at most barHeight,
    // less when the row is lower.
    const auto meterRow = [&] (juce::Rectangle<int> row, const juce::String& caption, float level, float barHeight) {
        drawLine (g, caption, row.withWidth (captionWidth), 11.0f, true, dim, juce::Justification::centredLeft);
        const auto bar = row.withTrimmedLeft (captionWidth).toFloat();
        paintMeterBar (g, bar.withSizeKeepingCentre (bar.getWidth(), juce::jmin (barHeight, bar.getHeight())), level,
                       -100.0f, false);
    };
    if (mono)
    {
        // Mono shows one bar with the higher of the two readings: -20 on the left and -12 on the
        // right give -12.
        meterRow (areas.outputMeterArea, "MONO", juce::jmax (left, right), 14.0f);
    }
    else
    {
        auto rows = areas.outputMeterArea;
        // removeFromTop cuts the upper half off the rows, and R takes what remains: 25 px give 12
        // for L and 13 for R.
        meterRow (rows.removeFromTop (rows.getHeight() / 2), "L", left, 10.0f);
        meterRow (rows, "R", right, 10.0f);
    }

    const auto output = audioSetup::outputValue (readings, mono);
    valueAndHint (g, areas.outputHintArea, 220, output.word, output.colour,
                  tr (mono ? "Mono: o mesmo sinal nas saidas 1 e 2" : "Picos entre -12 e -6 no preset atual"));
}

void AudioSetupPainter::paintLiveCard (juce::Graphics& g, const AudioSetupAreas& areas) const
{
    // Measured once, so the badge's count and the rows below it describe the same moment.
    const auto verdicts = audioSetup::measure (session, meters);
    int good = 0, problems = 0;
    for (const auto& v : verdicts)
    {
        // Level 0 counts as good and 2 or more as a problem; level 1 counts as neither. Levels 0,
        // 1, 0 give 2 good and no problem, hence a yellow badge; 0, 2, 0 give a red one.
        good += v.level == 0 ? 1 : 0;
        problems += v.level >= 2 ? 1 : 0;
    }

    cardWithHeader (g, areas.liveCard, 5, tr ("Pronto para o P.A. (ao vivo)?"), {});

    // The total of 3 is part of the translated text and stands again in the colour test below, so
    // both must change along with the number of verdicts.
    const auto badgeText = juce::String (good) + " " + tr ("de 3 OK") + separator + tr ("medido agora");
    const int badgeWidth = (int) std::ceil (font (12.0f, true).getStringWidthFloat (badgeText)) + 22;
    const auto inner = areas.liveCard.reduced (16, 0);
    auto badge = juce::Rectangle<int> (badgeWidth, 22).withY (areas.liveCard.getY() + 16);
    // The badge normally ends at the card's inner right edge. One too wide for that is centred and
    // overhangs equally: 240 px in 200 stick out 20 on each side.
    badge = badgeWidth > inner.getWidth() ? badge.withX (inner.getCentreX() - badgeWidth / 2)
                                          : badge.withRightX (inner.getRight());
    g.setColour (good == 3 ? audioSetup::kGreen : problems == 0 ? audioSetup::kYellow : audioSetup::kRed);
    g.fillRoundedRectangle (badge.toFloat(), 11.0f);
    drawLine (g, badgeText, badge, 12.0f, true, colours::onVerdict, juce::Justification::centred);

    label (g, areas.sendLabelArea, tr ("ENVIO PARA A MESA"));
    g.setFont (font (12.0f, false));
    g.setColour (dim);
    g.drawFittedText (tr ("Mono soma esquerda e direita sem perder delays e reverbs. Use se a mesa reservar so um canal "
                          "para a guitarra."),
                      areas.sendHintArea, juce::Justification::topLeft, 2, 1.0f);
    label (g, areas.measuredLabelArea, tr ("MEDIDO PELO APP, AO VIVO"));

    // verdictAreas has three entries and is indexed without a check, so measure must not give more
    // than three verdicts.
    for (size_t i = 0; i < verdicts.size(); ++i)
    {
        const auto& v = verdicts[i];
        const auto area = areas.verdictAreas[i];
        g.setColour (well);
        g.fillRoundedRectangle (area.toFloat(), 10.0f);
        auto row = area.reduced (12, 8);

        const auto word = v.level == 0 ? juce::String ("OK") : tr (v.level == 1 ? "ATENCAO" : "PROBLEMA");
        // The tag is as wide as its word, which changes with the language, plus 8 px on either
        // side.
        const int tagWidth = (int) std::ceil (font (11.0f, true).getStringWidthFloat (word)) + 16;
        const auto tag = juce::Rectangle<int> (row.getX(), row.getCentreY() - 10, tagWidth, 20);
        g.setColour (audioSetup::levelColour (v.level));
        g.fillRoundedRectangle (tag.toFloat(), 6.0f);
        drawLine (g, word, tag, 11.0f, true, colours::onVerdict, juce::Justification::centred);

        const int half = row.getHeight() / 2;
        // A fixed 78 px column and a 12 px gap, whatever the tag's own width, so that the titles
        // of all rows start at the same x. A translated word whose tag is wider than 90 px would
        // reach into the title.
        row.removeFromLeft (78);
        row.removeFromLeft (12);
        drawLine (g, v.title, row.withHeight (half), 14.0f, true, text, juce::Justification::bottomLeft);
        drawLine (g, v.detail, row.withTrimmedTop (half + 2), 12.0f, false, dim, juce::Justification::topLeft);
    }

    // Only the caption is painted here; checklistLabelArea holds no row of the list itself.
    label (g, areas.checklistLabelArea, tr ("CONFIRME VOCE MESMO") + separator + tr ("o app nao consegue ver"));
}
} // namespace ui
