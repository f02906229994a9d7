/*
 * Builds effect blocks from catalogue ids and moves their parameters by id. A lookup that fails
 * throws, so a misspelled id ends the test with its name instead of going on with a null type or a
 * negative index. Blocks come back already prepared, ready for their first buffer.
 */
#include "tests/rig/blocks/TailTypes.h"

#include "rig/model/BlockRegistry.h"

#include <stdexcept>

namespace tailtest
{
const rig::BlockType& typeOf (const char* id)
{
    const auto* type = rig::BlockRegistry::find (id);
    if (type == nullptr)
        throw std::runtime_error (std::string ("no catalogue type ") + id);
    return *type;
}

std::unique_ptr<rig::FxBlock> makeBlock (const char* id, double sampleRate, int maxBlock)
{
    auto block = typeOf (id).create();
    auto* fx = dynamic_cast<rig::FxBlock*> (block.get());
    if (fx == nullptr)
        throw std::runtime_error (std::string ("not an effect block: ") + id);
    // Ownership moves only once the cast has succeeded; until then `block` still frees the object
    // if the throw above unwinds.
    block.release();
    std::unique_ptr<rig::FxBlock> result (fx);
    result->prepare (sampleRate, maxBlock);
    return result;
}

void set (rig::Block& block, const char* paramId, float value)
{
    const int index = block.type().paramIndex (paramId);
    if (index < 0)
        throw std::runtime_error (std::string ("no parameter ") + paramId);
    block.setLiveValue (index, value);
}

int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    // The strict comparison keeps the earliest of equal peaks, and an empty range gives `from`.
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}
} // namespace tailtest
