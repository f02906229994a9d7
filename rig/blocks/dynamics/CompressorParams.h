#pragma once

#include "rig/model/ParamSpec.h"

#include <vector>

namespace rig
{
/** Where each compressor finds its parameters in its list; the compressor tests check them against it. */
namespace compParam
{
    namespace squeeze { enum : int { volume, blend, comp, attack }; }
    namespace fet { enum : int { input, output, attack, release, ratio, dry }; }
    namespace opto { enum : int { peak, gain, mode, mix }; }
} // namespace compParam

std::vector<ParamSpec> squeezeCompParams();
std::vector<ParamSpec> fetCompParams();
std::vector<ParamSpec> optoCompParams();
} // namespace rig
