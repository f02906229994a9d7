#pragma once

#include "rig/blocks/delay/TlDelay.h"
#include "rig/dsp/Lcg.h"

namespace rig
{
/**
    "dly_tape": the framework's tape mode (gliding head, head bump, bias shelf and saturation) with
    random wow, flutter and crinkle, a low-end cut and a two-speed transport. Positions 4 to 9: age,
    bias, crinkle, wow, lowend, tapespeed.
*/
class TapeDelay : public SimpleDelay
{
public:
    using SimpleDelay::SimpleDelay;

protected:
    bool isTape() const override { return true; }
    void machinePrepare() override;
    float highPassHz() const override;
    double timeScale() const override;
    void prepareBlock (int numSamples) override;
    double modulation (int channel) override;
    bool hooksRestOnSilence() const override { return false; }

private:
    // A smooth random curve: raised-cosine steps between successive random values.
    struct RandomCurve
    {
        double phase = 0.0;
        double previous = 0.0, next = 0.0;
        Lcg noise { 12345u };

        float advance (double step) noexcept;
    };

    bool fastSelected() const;

    RandomCurve wowCurve, crinkleCurve;
    double flutterPhase = 0.0;
    double wowValue = 0.0, flutterValue = 0.0, crinkleValue = 0.0;
    double wowMs = 0.0, crinkleMs = 0.0;
};
} // namespace rig
