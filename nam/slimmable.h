#pragma once

#include <vector>

namespace nam
{
/**
    A model that can run at a reduced size to save processing. The size is a fraction from 0 to 1 (1 is full
    size) that the model maps to one of a few fixed configurations. It is a second base class beside `DSP`, so
    an owner finds it with a dynamic cast.
*/
class SlimmableModel
{
public:
    virtual ~SlimmableModel() = default;

    /** Chooses the configuration for `size` and makes it the one `process` runs. May be called from another
        thread than the audio thread while the model is processing. */
    virtual void SetSlimmableSize (double size) = 0;
    /** The sizes, ascending, at which the chosen configuration changes; empty when there is only one. */
    virtual std::vector<double> GetSlimmableSizeBreakpoints() const = 0;
};
} // namespace nam
