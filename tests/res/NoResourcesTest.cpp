/*
 * Without linked resources, the module's table is empty and finds nothing.
 */
#include <gtest/gtest.h>

#include "win/resources.h"

TEST(ModuleResources, IsEmptyWhenNoneWereLinked)
{
    EXPECT_TRUE(win::ModuleResources().Entries().empty());
    EXPECT_EQ(win::ModuleResources().Find(5, 102), nullptr);
}
