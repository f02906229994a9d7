#pragma once

#include "FakeModel.h"

#include "nam/container.h"

#include <memory>
#include <vector>

namespace nam_test
{
/** A container of three fakes with gains 1, 2 and 3 serving sizes below 0.25, below 0.5 and the rest. */
struct ThreeSizes
{
    ThreeSizes()
    {
        std::vector<nam::container::Submodel> submodels;
        const double limits[] = { 0.25, 0.5, 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            auto fake = std::make_unique<FakeModel> (1, 1, 48000.0, 0, static_cast<float> (i + 1));
            fakes[i] = fake.get();
            submodels.push_back ({ limits[i], std::move (fake) });
        }
        container = std::make_unique<nam::container::ContainerModel> (std::move (submodels), 48000.0);
    }

    std::unique_ptr<nam::container::ContainerModel> container;
    FakeModel* fakes[3] {};
};
} // namespace nam_test
