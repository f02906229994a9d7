#pragma once

namespace blocktest
{
/** A control of a block, by its parameter id, and the value a test gives it. */
struct Setting
{
    const char* id;
    float value;
};
} // namespace blocktest
