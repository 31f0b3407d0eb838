// The random generator's sequence from its state at program start, before any seeding or drawing.
#include <gtest/gtest.h>

#include "synthesis.h"

TEST(RandomGeneratorStart, SequenceFromTheInitialState)
{
    for (int expected : {21468, 31629, 9904})
        EXPECT_EQ(randnum(), expected);
}
