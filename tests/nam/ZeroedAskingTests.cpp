#include "nam/zeroed_asking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Tens of megabytes of zeros cost a good part of a second of page faults: a fill asked to stop hears it between pieces,
// and one let run leaves only zeros, whatever the vector held before.
TEST (ZeroedAsking, AFillAskedToStopGivesUpBetweenPiecesAndOneLetRunLeavesOnlyZeros)
{
    const auto count = 3 * nam::kFillPiece + 5;
    struct Case
    {
        int stopAtAsk; // 0: never
        size_t sizeLeft;
    };
    for (const auto& c : { Case { 1, 0 }, Case { 3, 2 * nam::kFillPiece }, Case { 0, count } })
    {
        int asked = 0;
        const nam::StopQuestion stop ([&] { return ++asked == c.stopAtAsk; });
        std::vector<float> values (count + 7, 1.0f);
        if (c.stopAtAsk > 0)
            EXPECT_THROW (nam::assignZeroedAsking (values, count, stop), nam::LoadStopped) << c.stopAtAsk;
        else
            nam::assignZeroedAsking (values, count, stop);
        EXPECT_EQ (values.size(), c.sizeLeft) << c.stopAtAsk;
        EXPECT_TRUE (std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; })) << c.stopAtAsk;
    }
}
