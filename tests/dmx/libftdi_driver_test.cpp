/*
 * Checks the FTDI adapter on a machine with no device attached, and the wording of the hint shown
 * when access is denied.
 */
#include <gtest/gtest.h>

#include "platform/adapters/libftdi_driver.h"

namespace tarvolin {
namespace {

// This machine has no FTDI hardware: the adapter must report "nothing there" cleanly.
TEST(LibftdiDriver, WithoutHardwareListsNothingAndOpensNothing) {
    auto driver = makeLibftdiDriver();
    // Starts with a stale entry so the check below shows that enumerate empties the list instead
    // of adding to it.
    std::vector<FtdiDeviceInfo> found{{"stale", "stale"}};
    EXPECT_EQ(driver->enumerate(found), kFtdiOk);
    EXPECT_TRUE(found.empty());
    std::unique_ptr<FtdiDevice> device;
    EXPECT_EQ(driver->open(0, device), kFtdiDeviceNotFound);
    EXPECT_EQ(device, nullptr);
    // A negative index gets the same answer as an index past the end.
    EXPECT_EQ(driver->open(-1, device), kFtdiDeviceNotFound);
    EXPECT_TRUE(driver->lastFailureHint().empty());
}

TEST(LibftdiDriver, PermissionHintNamesTheDeviceAndTheFix) {
    const std::string hint = FtdiPermissionHint("/dev/bus/usb/001/004");
    EXPECT_NE(hint.find("no permission"), std::string::npos);
    EXPECT_NE(hint.find("/dev/bus/usb/001/004"), std::string::npos);
    EXPECT_NE(hint.find("60-tarvolin-ftdi.rules"), std::string::npos);
    EXPECT_NE(hint.find("docs/usb-dmx.md"), std::string::npos);
}

}  // namespace
}  // namespace tarvolin
