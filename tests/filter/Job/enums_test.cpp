/*
 * Checks fixed relations between the job enums: aliases sharing a value, the ribbon count, the
 * resolution mode numbers and distinct model numbers.
 */
#include <gtest/gtest.h>

#include "Job/JobEnums.h"

// The values travel as command bytes and PPD numbers; aliases must agree.
TEST(JobEnums, AliasesAndGaps)
{
    EXPECT_EQ(RBN_RW, RBN_YMCK);
    EXPECT_EQ(RBN_MAX, RBN_K3PAPER + 1);
    EXPECT_EQ(DUP_HORIZONTAL, DUP_VERTICAL);
    EXPECT_EQ(DPI_600_600, 0);
    // None of the resolution modes listed takes the value 3.
    for (int mode : {DPI_300_300, DPI_300_600, DPI_300_1200, DPI_600_600}) {
        EXPECT_NE(mode, 3);
    }
    EXPECT_EQ(sizeof(rbn_type), 4u);
}

TEST(JobEnums, ModelNumbersAreDistinct)
{
    const int models[] = {Tavik, Morlen, Brival, Quessa, Zandor, Ulvana, Pelvar};
    for (int i = 0; i < 7; ++i) {
        for (int j = i + 1; j < 7; ++j) {
            EXPECT_NE(models[i], models[j]);
        }
    }
}
