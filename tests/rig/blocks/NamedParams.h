#pragma once

#include "rig/model/BlockRegistry.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace blocktest
{
/** One named index a block reads, and the parameter id it must find there in its type's list. */
struct NamedParam
{
    const char* typeId;
    int index;
    const char* paramId;
};

/** Checks every named index against the catalogue's list, so a reordered list cannot swap two controls. */
inline void expectNamedParams (std::initializer_list<NamedParam> table)
{
    for (const auto& named : table)
    {
        SCOPED_TRACE (std::string (named.typeId) + " " + named.paramId);
        const auto* type = rig::BlockRegistry::find (named.typeId);
        ASSERT_NE (type, nullptr);
        ASSERT_GE (named.index, 0);
        ASSERT_LT (named.index, (int) type->params.size());
        EXPECT_EQ (type->params[(size_t) named.index].id, juce::String (named.paramId));
    }
}
} // namespace blocktest
