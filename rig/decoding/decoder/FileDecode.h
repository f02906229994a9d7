#pragma once

#include "rig/decoding/ChildDecode.h"

namespace rig::decoding::childDecode
{
/**
    Decodes the file open on `input` as the request says and writes its samples to `output`: pieces of
    `framesPerPiece` frames (fewer in the last), each piece a channel after the other, each channel's samples as
    native 32-bit floats. Returns the exit status. The decoders are JUCE's readers over the system's libFLAC and
    libvorbis, which nothing of the program's own checks reaches inside: this runs in the decoding process alone.
*/
int decode (const Request& request, int input, int output);
} // namespace rig::decoding::childDecode
