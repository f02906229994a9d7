#pragma once

#include "ui/setup/MuteBadge.h"

namespace ui
{
/** Reads whether the setup screen's badge shows the output as cut. */
struct MuteBadgeProbe
{
    const MuteBadge& badge;

    bool isCut() const { return badge.cut; }
};
} // namespace ui
