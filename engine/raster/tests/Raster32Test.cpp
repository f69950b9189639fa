#include <gtest/gtest.h>

#include <engine/raster/Raster32.h>

namespace engine::raster {
TEST(Raster32Test, Placeholder) { EXPECT_EQ(MulBytes(255, 255), 255); }
}  // namespace engine::raster
