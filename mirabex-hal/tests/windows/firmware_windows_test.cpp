/*
 * Reads the system's SMBIOS table through the real Windows source, requires it to be non-empty,
 * then derives the machine identity from that same source object.
 */
#include <gtest/gtest.h>

#include "mirabex/hal/identity.h"
#include "mirabex/hal/native.h"

namespace mirabex::hal {
namespace {

TEST(WindowsFirmwareTable, ReadsTheTableWineProvides) {
    WindowsFirmwareTableSource source;
    auto table = source.read_smbios_table();
    ASSERT_TRUE(table.ok()) << hal_error_display(table.error());
    EXPECT_FALSE(table->empty());
    auto identity = read_machine_identity(source);
    ASSERT_TRUE(identity.ok()) << hal_error_display(identity.error());
}

}  // namespace
}  // namespace mirabex::hal
