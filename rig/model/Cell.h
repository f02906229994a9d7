#pragma once

namespace rig
{
/** A grid position: path 0 or 1, lane 0 (main) or 1 (parallel), slot 0 to 7. */
struct Cell
{
    int path = -1;
    int lane = -1;
    int slot = -1;

    bool isValid() const { return path >= 0 && path < 2 && lane >= 0 && lane < 2 && slot >= 0 && slot < 8; }
    bool operator== (const Cell&) const = default;
};
} // namespace rig
