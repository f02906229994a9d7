/*
 * Drives the input history of nam::Buffer by hand and checks where samples land. A block is
 * written at input_buffer_offset by update, and the test must then call _advance_input_buffer_
 * itself, or the next block overwrites the last. When a block no longer fits, the buffer rewinds,
 * moving the newest receptive field of samples to the front.
 */
#include "nam/buffer.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
// Opens the history protocol to the test.
class ProbeBuffer : public nam::Buffer
{
public:
    ProbeBuffer (int inputs, int receptiveField) : Buffer (inputs, 1, receptiveField, 48000.0) {}

    void update (std::vector<float>& block)
    {
        // Every input channel points at the same block, so all histories must end up equal.
        std::vector<float*> channels (input_buffers.size(), block.data());
        _update_buffers_ (channels.data(), static_cast<int> (block.size()));
    }

    int rewinds = 0;
    // Counts the call and then leaves the work to the base class, so the rewinds that update
    // triggers are counted too.
    void _rewind_buffers_() override
    {
        ++rewinds;
        Buffer::_rewind_buffers_();
    }

    using Buffer::_advance_input_buffer_;
    using Buffer::_set_receptive_field;
    using Buffer::input_buffer_offset;
    using Buffer::input_buffers;
    using Buffer::output_buffers;
};

TEST (BufferedModel, ConstructionAndGrowth)
{
    ProbeBuffer model (1, 4);
    ASSERT_EQ (model.input_buffers.size(), 1u);
    EXPECT_EQ (model.input_buffers[0], std::vector<float> (4, 0.0f)) << "the receptive field, before any block";
    EXPECT_EQ (model.input_buffer_offset, 4);
    ASSERT_EQ (model.output_buffers.size(), 1u);
    EXPECT_TRUE (model.output_buffers[0].empty());

    std::vector<float> block (10);
    std::iota (block.begin(), block.end(), 1.0f);
    model.update (block);
    ASSERT_EQ (model.input_buffers[0].size(), 512u); // 4 + 32 * 10 = 324, rounded up to a power of two
    EXPECT_EQ (model.input_buffers[0][3], 0.0f);
    EXPECT_EQ (model.input_buffers[0][4], 1.0f);
    EXPECT_EQ (model.input_buffers[0][13], 10.0f);
    EXPECT_EQ (model.output_buffers[0], std::vector<float> (10, 0.0f));
    EXPECT_EQ (model.input_buffer_offset, 4) << "only the subclass advances";

    // Without an advance the next block lands on the same place.
    std::vector<float> second (10, -1.0f);
    model.update (second);
    EXPECT_EQ (model.input_buffers[0][4], -1.0f);
}

TEST (BufferedModel, RewindKeepsTheReceptiveField)
{
    ProbeBuffer model (2, 1);
    // A block of 2 needs 2 + 32 * 2 = 66 places, which 70 already covers, so no growth disturbs
    // the offsets below.
    model._set_receptive_field (2, 70);
    for (int block = 0; block < 34; ++block)
    {
        // Sample value v lands at index v + 2, which makes the values kept by a rewind easy to
        // recognise.
        std::vector<float> samples { 2.0f * block, 2.0f * block + 1 };
        model.update (samples);
        EXPECT_EQ (model.input_buffer_offset, 2 + 2 * block);
        model._advance_input_buffer_ (2);
    }
    // The 34th block filled indices 68 and 69, the last two, without a rewind.
    EXPECT_EQ (model.rewinds, 0);

    std::vector<float> next { 68.0f, 69.0f };
    model.update (next); // needs indices 70 and 71: rewinds first
    EXPECT_EQ (model.rewinds, 1);
    for (const auto& history : model.input_buffers)
    {
        EXPECT_EQ (history[0], 66.0f);
        EXPECT_EQ (history[1], 67.0f);
        EXPECT_EQ (history[2], 68.0f);
        EXPECT_EQ (history[3], 69.0f);
    }
    EXPECT_EQ (model.input_buffer_offset, 2);

    // With no receptive field there is nothing to keep, and the offset returns to 0.
    model._set_receptive_field (0, 64);
    model.input_buffer_offset = 40;
    model._rewind_buffers_();
    EXPECT_EQ (model.input_buffer_offset, 0);
}

TEST (BufferedModel, GrowingClearsEveryChannel)
{
    ProbeBuffer model (2, 2);
    model._set_receptive_field (2, 8);
    // 2 + 32 * 4 = 130 exceeds the 8 places set above, so the history grows to 256.
    std::vector<float> block (4, 1.0f);
    model.update (block);
    for (const auto& history : model.input_buffers)
    {
        EXPECT_EQ (history.size(), 256u);
        EXPECT_EQ (history[1], 0.0f);
        EXPECT_EQ (history[2], 1.0f);
    }
}
} // namespace
