#pragma once

#include "rig/model/ParamSpec.h"

#include <functional>
#include <memory>
#include <vector>

namespace rig
{
class Block;

/** The browser's twelve block categories; the values are stored and must not change. */
enum class Category : int
{
    amplifiers = 0,
    namAmplifiers = 1,
    compressor = 2,
    delay = 3,
    equalisation = 4,
    cabinets = 5,
    impulseResponse = 6,
    modulation = 7,
    overdrive = 8,
    pitch = 9,
    reverb = 10,
    utilities = 11
};

/** The title of a category; an empty text for a value outside the twelve. */
juce::String categoryName (Category category);

/** The id of the type whose blocks play a neural capture loaded from a file. */
inline constexpr const char* captureTypeId = "nam";
/** The id of the type whose blocks play an impulse response loaded from a file, the cabinet. */
inline constexpr const char* responseTypeId = "ir";

/** One catalogue entry. Entries live for the whole program and are never changed after the catalogue is built. */
struct BlockType
{
    static constexpr int maxParams = 24;

    juce::String id;
    juce::String name;
    Category category = Category::utilities;
    std::vector<ParamSpec> params;
    bool tail = false;
    bool selfBypass = false;
    juce::String fileWildcard;
    juce::String description;
    /** Builds a block of this type, handed the entry itself so the block starts from its defaults. */
    std::function<std::unique_ptr<Block> (const BlockType&)> factory;

    /** A fresh block of this type; nullptr when the entry has no factory. */
    std::unique_ptr<Block> create() const;

    /** Index of the parameter with this id, or -1. */
    int paramIndex (const juce::String& paramId) const;

    /** Whether blocks of this type read `file`, by its name: one of `fileWildcard`'s. */
    bool readsFile (const juce::File& file) const;

    /** Whether blocks of this type play a neural capture. */
    bool isCapture() const { return id == captureTypeId; }
};
} // namespace rig
