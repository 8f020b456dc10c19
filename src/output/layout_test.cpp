#include "output/layout.h"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(LayoutTest, Placeholder) { EXPECT_EQ(edit_fixed(0.5, 6, 4), " .5000"); }

}  // namespace
}  // namespace tavrin
