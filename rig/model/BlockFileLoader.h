#pragma once

#include "rig/model/Rig.h"

namespace rig
{
/**
    Loads a file into a block of the rig's grid on a background thread (the rig's `startThread`); the message
    thread then rebuilds the rig and reports the error text (empty on success) through its `onStatus`. Loads of
    one block run one after the other and only the newest request's result counts; when it fails after an
    older request got in, the text names the file that plays now. A thread that cannot start is reported at
    once; a block outside the grid is ignored. Message thread.
*/
void startBlockFileLoad (Rig& rig, Block* block, const juce::File& file);
} // namespace rig
