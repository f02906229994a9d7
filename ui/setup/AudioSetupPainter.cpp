#include "ui/setup/AudioSetupScreen.h"

#include "app/meters/Meters.h"
#include "app/road/AudioRoad.h"
#include "rig/services/AudioSession.h"
#include "ui/setup/AudioSetupDrawing.h"
#include "ui/setup/AudioSetupTexts.h"
#include "ui/setup/AudioSetupVerdicts.h"
#include "ui/widgets/MeterBar.h"
#include "ui/text/Translation.h"

namespace ui
{
namespace
{
using audioSetup::separator;

using namespace audioSetup::drawing;

/** One line of text in `area`, cut with an ellipsis when too wide. */
void drawLine (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, float height, bool bold,
               juce::Colour colour, juce::Justification justification)
{
    g.setFont (font (height, bold));
    g.setColour (colour);
    g.drawText (s, area.toFloat(), justification, true);
}

/** A long explanation in at most two lines, never squeezed. */
void drawTwoLines (juce::Graphics& g, const juce::String& s, juce::Rectangle<int> area, juce::Justification justification)
{
    g.setFont (font (12.0f, false));
    g.setColour (dim);
    g.drawFittedText (s, area, justification, 2, 1.0f);
}

void fillCard (juce::Graphics& g, juce::Rectangle<int> card)
{
    g.setColour (panel);
    g.fillRoundedRectangle (card.toFloat(), 14.0f);
    g.setColour (line);
    const auto edge = card.toFloat();
    g.drawRoundedRectangle (edge.getX() + 0.5f, edge.getY() + 0.5f, juce::jmax (0.0f, edge.getWidth() - 1.0f),
                            juce::jmax (0.0f, edge.getHeight() - 1.0f), 14.0f, 1.0f);
}

void numberCircle (juce::Graphics& g, juce::Rectangle<int> circle, int number)
{
    g.setColour (line);
    g.fillEllipse (circle.toFloat());
    drawLine (g, juce::String (number), circle, 12.0f, true, text, juce::Justification::centred);
}

/** The level word's line, right-aligned in the hint area's right part; the hint itself on the left. */
void valueAndHint (juce::Graphics& g, juce::Rectangle<int> area, int valueWidth, const juce::String& value,
                   juce::Colour colour, const juce::String& hint)
{
    const auto valueArea = area.removeFromRight (valueWidth);
    drawLine (g, value, valueArea, 12.0f, true, colour, juce::Justification::centredRight);
    drawLine (g, hint, area, 12.0f, false, dim, juce::Justification::centredLeft);
}
} // namespace

void AudioSetupScreen::paintCardHeader (juce::Graphics& g, juce::Rectangle<int> card, int number,
                                        const juce::String& title, const juce::String& subtitle) const
{
    fillCard (g, card);
    auto row = card.reduced (16, 14);
    const auto circle = row.removeFromLeft (26).withHeight (juce::jmin (26, row.getHeight()));
    numberCircle (g, circle, number);
    row.removeFromLeft (10);
    row.setHeight (circle.getHeight());

    const int titleWidth = juce::jmin (row.getWidth(), (int) std::ceil (font (15.0f, true).getStringWidthFloat (title)) + 12);
    drawLine (g, title, row.removeFromLeft (titleWidth), 15.0f, true, text, juce::Justification::centredLeft);
    if (subtitle.isNotEmpty())
        drawLine (g, subtitle, row, 12.0f, false, dim, juce::Justification::centredRight);
}

void AudioSetupScreen::paintLabel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& s) const
{
    drawLine (g, s, area, 11.0f, true, dim, juce::Justification::centredLeft);
}

void AudioSetupScreen::paint (juce::Graphics& g)
{
    // The refresh repaints small parts 15 times a second: what lies outside them is not drawn at all.
    const auto shows = [&g] (juce::Rectangle<int> area) { return g.clipRegionIntersects (area); };
    g.fillAll (background);
    if (shows (headerArea))
        paintHeader (g);
    if (shows (deviceCard))
        paintDeviceCard (g);
    if (shows (ioCard))
        paintChannelsCard (g);

    if (shows (rateCard))
    {
        paintCardHeader (g, rateCard, 3, tr ("Taxa e buffer"), audioSetup::rateCardSubtitle (session));
        paintLabel (g, rateLabelArea, tr ("TAXA") + separator + tr ("48k: NAM sem conversao"));
        paintLabel (g, bufferLabelArea, tr ("BUFFER") + separator + tr ("menor = mais rapido"));
    }

    if (shows (signalLossCard))
    {
        paintCardHeader (g, signalLossCard, 4, tr ("Se o sinal cair ou o app parar"), {});
        drawLine (g,
                  tr (session.getLetRing() ? "Delays e reverbs terminam naturalmente, como um pedal com trails."
                                           : "Silencio imediato, sem cauda dos efeitos."),
                  signalLossHintArea, 12.0f, false, dim, juce::Justification::centredLeft);
    }

    if (shows (liveCard))
        paintLiveCard (g);
    if (shows (languageCard))
        paintCardHeader (g, languageCard, 6, tr ("Idioma"), tr ("O app inteiro muda na hora"));

    if (shows (footerTextArea))
        drawTwoLines (g,
                      tr ("Ao abrir o app (ou se a interface desconectar) a saida comeca muda. Vindo da tela principal o som "
                          "continua; o botao Saida muda no topo (amarelo = ligado) silencia a saida a qualquer momento."),
                      footerTextArea, juce::Justification::centredLeft);
}

void AudioSetupScreen::paintHeader (juce::Graphics& g) const
{
    const auto emblemColumn = headerArea.withWidth (juce::jmin (32, headerArea.getWidth()));
    if (emblem.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (emblem, emblemColumn.withSizeKeepingCentre (30, 32).toFloat(), juce::RectanglePlacement::centred);
    }

    const int limit = muteBadge.getX() - 16;
    const int left = juce::jmin (headerArea.getX() + 48, limit);
    const juce::Rectangle<int> column (left, headerArea.getY(), juce::jmax (0, limit - left), headerArea.getHeight());
    const int titleHeight = juce::jmin (28, column.getHeight());
    drawLine (g, tr ("Configuracoes do Audio"), column.withHeight (titleHeight), 24.0f, true, text,
              juce::Justification::bottomLeft);
    drawLine (g,
              tr ("Funciona com qualquer interface que tenha entrada de instrumento (Hi-Z) e duas saidas. Referencia: "
                  "Focusrite Scarlett Solo."),
              column.withTrimmedTop (titleHeight + 2), 13.0f, false, dim, juce::Justification::topLeft);
}

void AudioSetupScreen::paintDeviceCard (juce::Graphics& g) const
{
    fillCard (g, deviceCard);
    numberCircle (g, { deviceCard.getX() + 18, deviceCard.getCentreY() - 13, 26, 26 }, 1);

    const auto [title, detail, state] = audioSetup::deviceState (session);
    g.setColour (state);
    g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withPosition (
        (float) deviceTextArea.getX(), (float) deviceTextArea.getCentreY() - 5.0f));
    const auto column = deviceTextArea.withTrimmedLeft (juce::jmin (24, deviceTextArea.getWidth()));
    const int half = column.getHeight() / 2;
    drawLine (g, title, column.withHeight (half), 15.0f, true, text, juce::Justification::bottomLeft);
    drawLine (g, detail, column.withTrimmedTop (half + 2), 12.0f, false, dim, juce::Justification::topLeft);
    drawLine (g, tr ("Usar"), deviceStatusArea, 12.0f, false, dim, juce::Justification::centredRight);
}

void AudioSetupScreen::paintChannelsCard (juce::Graphics& g) const
{
    paintCardHeader (g, ioCard, 2, tr ("Canais"), {});
    paintLabel (g, inputLabelArea, tr ("ENTRADA DA GUITARRA"));
    paintLabel (g, guitarLevelLabelArea, tr ("NIVEL DA GUITARRA") + separator + tr ("toque um acorde forte"));
    paintMeterBar (g, guitarMeterArea.toFloat(), meters.level (tv::Meters::rawInputMeter), -100.0f, false);

    const float guitarHold = meters.hold (tv::Meters::rawInputMeter);
    const auto guitar = audioSetup::guitarLevel (guitarHold);
    valueAndHint (g, guitarHintArea, 170, audioSetup::guitarValueLine (guitarHold, guitar.word),
                  guitar.colour, tr ("Ajuste o GAIN da interface: picos entre -18 e -12"));

    paintLabel (g, outputLabelArea, tr ("SAIDAS"));
    paintLabel (g, outputLevelLabelArea,
                road.isOutputCut() ? tr ("NIVEL DE SAIDA") + separator + tr ("calculado, ainda sem som na saida")
                                           : tr ("NIVEL DE SAIDA"));
    paintOutputMeters (g);
}

void AudioSetupScreen::paintOutputMeters (juce::Graphics& g) const
{
    const bool mono = session.getMono();
    const float left = meters.level (tv::Meters::outputLeftMeter);
    const float right = meters.level (tv::Meters::outputRightMeter);
    const float holdLeft = meters.hold (tv::Meters::outputLeftMeter);
    const float holdRight = meters.hold (tv::Meters::outputRightMeter);

    const int captionWidth = juce::jmin (48, outputMeterArea.getWidth());
    const auto meterRow = [&] (juce::Rectangle<int> row, const juce::String& caption, float level, float barHeight) {
        drawLine (g, caption, row.withWidth (captionWidth), 11.0f, true, dim, juce::Justification::centredLeft);
        const auto bar = row.withTrimmedLeft (captionWidth).toFloat();
        paintMeterBar (g, bar.withSizeKeepingCentre (bar.getWidth(), juce::jmin (barHeight, bar.getHeight())), level,
                       -100.0f, false);
    };
    if (mono)
    {
        meterRow (outputMeterArea, "MONO", juce::jmax (left, right), 14.0f);
    }
    else
    {
        auto rows = outputMeterArea;
        meterRow (rows.removeFromTop (rows.getHeight() / 2), "L", left, 10.0f);
        meterRow (rows, "R", right, 10.0f);
    }

    const float louder = juce::jmax (holdLeft, holdRight);
    const auto verdict = audioSetup::outputLevel (louder);
    valueAndHint (g, outputHintArea, 220, audioSetup::outputValueLine (mono, holdLeft, holdRight, verdict.word), verdict.colour,
                  tr (mono ? "Mono: o mesmo sinal nas saidas 1 e 2" : "Picos entre -12 e -6 no preset atual"));
}

void AudioSetupScreen::paintLiveCard (juce::Graphics& g) const
{
    const auto verdicts = measure();
    int good = 0, problems = 0;
    for (const auto& v : verdicts)
    {
        good += v.level == 0 ? 1 : 0;
        problems += v.level >= 2 ? 1 : 0;
    }

    paintCardHeader (g, liveCard, 5, tr ("Pronto para o P.A. (ao vivo)?"), {});

    const auto badgeText = juce::String (good) + " " + tr ("de 3 OK") + separator + tr ("medido agora");
    const int badgeWidth = (int) std::ceil (font (12.0f, true).getStringWidthFloat (badgeText)) + 22;
    const auto inner = liveCard.reduced (16, 0);
    auto badge = juce::Rectangle<int> (badgeWidth, 22).withY (liveCard.getY() + 16);
    badge = badgeWidth > inner.getWidth() ? badge.withX (inner.getCentreX() - badgeWidth / 2)
                                          : badge.withRightX (inner.getRight());
    g.setColour (good == 3 ? audioSetup::kGreen : problems == 0 ? audioSetup::kYellow : audioSetup::kRed);
    g.fillRoundedRectangle (badge.toFloat(), 11.0f);
    drawLine (g, badgeText, badge, 12.0f, true, juce::Colours::black, juce::Justification::centred);

    paintLabel (g, sendLabelArea, tr ("ENVIO PARA A MESA"));
    g.setFont (font (12.0f, false));
    g.setColour (dim);
    g.drawFittedText (tr ("Mono soma esquerda e direita sem perder delays e reverbs. Use se a mesa reservar so um canal "
                          "para a guitarra."),
                      sendHintArea, juce::Justification::topLeft, 2, 1.0f);
    paintLabel (g, measuredLabelArea, tr ("MEDIDO PELO APP, AO VIVO"));

    for (size_t i = 0; i < verdicts.size(); ++i)
    {
        const auto& v = verdicts[i];
        const auto area = verdictAreas[i];
        g.setColour (well);
        g.fillRoundedRectangle (area.toFloat(), 10.0f);
        auto row = area.reduced (12, 8);

        const auto word = v.level == 0 ? juce::String ("OK") : tr (v.level == 1 ? "ATENCAO" : "PROBLEMA");
        const int tagWidth = (int) std::ceil (font (11.0f, true).getStringWidthFloat (word)) + 16;
        const auto tag = juce::Rectangle<int> (row.getX(), row.getCentreY() - 10, tagWidth, 20);
        g.setColour (audioSetup::levelColour (v.level));
        g.fillRoundedRectangle (tag.toFloat(), 6.0f);
        drawLine (g, word, tag, 11.0f, true, juce::Colours::black, juce::Justification::centred);

        const int half = row.getHeight() / 2;
        row.removeFromLeft (78);
        row.removeFromLeft (12);
        drawLine (g, v.title, row.withHeight (half), 14.0f, true, text, juce::Justification::bottomLeft);
        drawLine (g, v.detail, row.withTrimmedTop (half + 2), 12.0f, false, dim, juce::Justification::topLeft);
    }

    paintLabel (g, checklistLabelArea, tr ("CONFIRME VOCE MESMO") + separator + tr ("o app nao consegue ver"));
}
} // namespace ui
