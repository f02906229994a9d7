#include "tests/rig/model/TestCatalogue.h"

#include "rig/model/BlockRegistry.h"

namespace testcat
{
rig::ParamSpec param (const char* id, float min, float max, float def, const char* unit)
{
    rig::ParamSpec spec;
    spec.id = id;
    spec.name = id;
    spec.min = min;
    spec.max = max;
    spec.def = def;
    spec.unit = unit;
    return spec;
}

namespace
{
    rig::BlockType plainType (const char* id, std::vector<rig::ParamSpec> params)
    {
        rig::BlockType type;
        type.id = id;
        type.name = id;
        type.params = std::move (params);
        const juce::String typeId (id);
        type.factory = [typeId] { return std::make_unique<PassThroughBlock> (*rig::BlockRegistry::find (typeId)); };
        return type;
    }
} // namespace
} // namespace testcat

// The rig model's tests run on this small catalogue instead of the product's.
const std::vector<rig::BlockType>& rig::BlockRegistry::all()
{
    static const std::vector<rig::BlockType> entries = [] {
        using testcat::param;
        std::vector<rig::BlockType> list;
        list.push_back (testcat::plainType ("test_plain",
                                            { param ("level", -60, 12, -3, "dB"), param ("mix", 0, 100, 50, "%"),
                                              param ("time", 1, 2000, 400, "ms"), param ("tone", 0, 10, 5, "knob"),
                                              param ("freq", 20, 20000, 1000, "Hz") }));
        return list;
    }();
    return entries;
}
