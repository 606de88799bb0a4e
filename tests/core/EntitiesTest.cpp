#include "Entities.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { TEntityManager M; EXPECT_EQ(M.GetValue("x"), 0); }
