#pragma once

#include "nam/wavenet_plain_layer.h"

namespace nam::wavenet::detail
{
/** The fused pass for a width that has one in AVX-512 (8 and 16), or null, also when the engine is built for
    another processor family. Its results are those of the portable pass. Call only where
    processorHasWideVectors() holds: the passes are built of those instructions alone. */
PlainLayerKernel widePlainLayerKernel (int channels);

/** Whether this processor runs AVX-512 (the foundation and the 128/256-bit forms). */
bool processorHasWideVectors();
} // namespace nam::wavenet::detail
