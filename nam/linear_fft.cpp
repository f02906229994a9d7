#include "nam/linear.h"
#include "nam/partitioned_convolution.h"

namespace nam
{
void Linear::_configure_fft_state()
{
    const int* row = linear_dispatch_row (receptive_field);
    std::vector<PartitionedConvolution::Lane> lanes;
    for (int lane = 0; lane < lane_count(); ++lane)
        lanes.push_back ({ lane_input (lane), lane_response (lane), lane_output (lane) });

    // The spectra of the responses built before go first: a long response's are tens of megabytes, and the two
    // sets side by side were the peak of its load.
    fft_state.reset();
    auto state = std::make_unique<PartitionedConvolution>();
    state->configure (impulse_responses, lanes, num_input_channels, num_output_channels, row[2], row[3]);
    fft_state = std::move (state);
}

void Linear::_process_fft (float** input, float** output, int num_frames)
{
    _update_buffers_ (input, num_frames);
    fft_state->process (input, output, num_frames);
    for (int o = 0; o < num_output_channels; ++o)
    {
        const float offset = bias[static_cast<size_t> (o)];
        if (offset != 0.0f)
            for (int t = 0; t < num_frames; ++t)
                output[o][t] += offset;
    }
    _advance_input_buffer_ (num_frames);
}
} // namespace nam
