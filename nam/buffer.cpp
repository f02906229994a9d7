#include "nam/buffer.h"

#include "nam/stop_question.h"
#include "nam/zeroed_asking.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace nam
{
namespace
{
// Only the receptive field: the history for blocks is sized when the model is sized for them, or grows with the
// first block. Thirty-two receptive fields of a two-million-tap capture were 256 MB, held only until its reset.
std::int64_t checked_history_length (int receptive_field)
{
    if (receptive_field < 0)
        throw std::invalid_argument ("Receptive field must not be negative");
    return receptive_field;
}
} // namespace

Buffer::Buffer (int numInputs, int numOutputs, int receptiveField, double expectedSampleRate)
    : DSP (numInputs, numOutputs, expectedSampleRate)
{
    _set_receptive_field (receptiveField, checked_history_length (receptiveField));
}

Buffer::~Buffer()
{
    output_buffers.clear();
    input_buffers.clear();
}

void Buffer::_set_receptive_field (int receptiveField, std::int64_t inputBufferSize)
{
    receptive_field = receptiveField;
    input_buffers.resize (static_cast<size_t> (num_input_channels));
    // A fresh vector rather than a resize, so a shrinking history gives its memory back. It is zeroed in pieces,
    // asking between them: a long capture's history is hundreds of megabytes, seconds of work on a busy machine.
    const auto size = static_cast<size_t> (std::max<std::int64_t> (0, inputBufferSize));
    for (auto& buffer : input_buffers)
    {
        std::vector<float> fresh;
        assignZeroedAsking (fresh, size, StopQuestion::inForce());
        fresh.swap (buffer);
    }
    output_buffers.resize (static_cast<size_t> (num_output_channels));
    input_buffer_offset = receptiveField;
}

void Buffer::_update_buffers_ (float** input, int num_frames)
{
    const std::int64_t minimum = receptive_field + 32 * static_cast<std::int64_t> (num_frames);
    for (auto& buffer : input_buffers)
    {
        if (static_cast<std::int64_t> (buffer.size()) >= minimum)
            continue;
        std::int64_t length = 2;
        while (length < minimum)
            length *= 2;
        buffer.assign (static_cast<size_t> (length), 0.0f);
    }

    if (input_buffer_offset + num_frames > static_cast<std::int64_t> (input_buffers[0].size()))
        _rewind_buffers_();

    for (size_t c = 0; c < input_buffers.size(); ++c)
        std::copy (input[c], input[c] + num_frames, input_buffers[c].begin() + input_buffer_offset);

    for (auto& buffer : output_buffers)
        buffer.assign (static_cast<size_t> (std::max (0, num_frames)), 0.0f);
}

void Buffer::_rewind_buffers_()
{
    if (num_input_channels >= 1 && receptive_field > 0)
        for (auto& buffer : input_buffers)
            std::copy (buffer.begin() + (input_buffer_offset - receptive_field), buffer.begin() + input_buffer_offset,
                       buffer.begin());
    input_buffer_offset = receptive_field;
}
} // namespace nam
