#pragma once

#include "nam/model.h"

#include <cstdint>
#include <vector>

namespace nam
{
/**
    Base of the models that look back over past input (Linear, ConvNet): a per-channel input history with room
    for at least 32 blocks, so old samples are moved to the front only once every 32 blocks or more.
    A subclass's process runs _update_buffers_, computes from the history, then _advance_input_buffer_.
*/
class Buffer : public DSP
{
public:
    Buffer (int num_input_channels, int num_output_channels, int receptive_field, double expected_sample_rate);
    ~Buffer() override;

protected:
    /** Forgets all history: every input buffer becomes input_buffer_size zeros, the offset receptive_field. */
    void _set_receptive_field (int receptive_field, std::int64_t input_buffer_size);
    /** Copies one block into the history (growing it when the block does not fit) and clears the outputs. */
    virtual void _update_buffers_ (float** input, int num_frames);
    /** Moves the last receptive_field samples before the offset to the front of the history. */
    virtual void _rewind_buffers_();
    void _advance_input_buffer_ (int num_frames) { input_buffer_offset += num_frames; }

    int receptive_field = 0;
    std::int64_t input_buffer_offset = 0;
    std::vector<std::vector<float>> input_buffers;
    std::vector<std::vector<float>> output_buffers;
};
} // namespace nam
