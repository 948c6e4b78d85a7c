/*
 * Tests the Linux Device accelerometer through a headless director. The fixture adds an
 * acceleration listener that records each delivered sample and disables the accelerometer on
 * teardown. Samples are dropped while the accelerometer is disabled. After it is enabled, they
 * reach the listener with their timestamp, and their x and y axes are rotated to match the
 * interface orientation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/headless_director.h"
#include "tessel/core/acceleration.h"
#include "tessel/core/director.h"
#include "tessel/core/event_dispatcher.h"
#include "tessel/core/event_listener_acceleration.h"
#include "tessel/platform/linux/device.h"

namespace tessel {
namespace {

struct Sample {
    double x, y, z, timestamp;
};

class AccelerometerTest : public test::HeadlessDirectorTest {
protected:
    void SetUp() override {
        HeadlessDirectorTest::SetUp();
        // The listener has fixed priority 1 and copies each acceleration into received, so the
        // tests read back exactly what was dispatched.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(
            EventListenerAcceleration::create([this](Acceleration* a, Event*) {
                received.push_back({a->x, a->y, a->z, a->timestamp});
            }),
            1);
    }
    void TearDown() override {
        // Disabled after each test so the next one starts with samples dropped.
        Device::setAccelerometerEnabled(false);
        HeadlessDirectorTest::TearDown();
    }
    std::vector<Sample> received;
};

TEST_F(AccelerometerTest, SamplesArriveOnlyWhileEnabled) {
    // Delivered before enabling, so it must never reach the listener.
    Device::deliverAccelerationSample(0.1, 0.2, 0.3, 1.0);
    EXPECT_TRUE(received.empty());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerEnabled(false);
    Device::setAccelerometerEnabled(true);
    const std::string logged = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    // find returns npos, which is larger than the size, when the text is absent, so this checks
    // that the warning was logged.
    EXPECT_LE(logged.find("no accelerometer"), logged.size());
    // The first and last matches are at the same place only if the warning appears once across
    // both enables.
    EXPECT_EQ(logged.find("no accelerometer"), logged.rfind("no accelerometer")) << "logged once: " << logged;

    Device::deliverAccelerationSample(0.1, 0.2, 0.3, 1.5);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].x, 0.1);
    EXPECT_DOUBLE_EQ(received[0].y, 0.2);
    EXPECT_DOUBLE_EQ(received[0].z, 0.3);
    EXPECT_DOUBLE_EQ(received[0].timestamp, 1.5);

    Device::setAccelerometerInterval(0.1f);
    EXPECT_FLOAT_EQ(Device::getAccelerometerInterval(), 0.1f);
    // Sets the interval back to 0.02 after the check.
    Device::setAccelerometerInterval(0.02f);
}

TEST_F(AccelerometerTest, AxesFollowTheInterfaceOrientation) {
    Device::setAccelerometerEnabled(true);
    struct Case {
        Device::Orientation orientation;
        double x, y;
    } cases[] = {
        {Device::Orientation::PORTRAIT, 0.1, 0.2},
        {Device::Orientation::LANDSCAPE_RIGHT, -0.2, 0.1},
        {Device::Orientation::LANDSCAPE_LEFT, 0.2, -0.1},
        {Device::Orientation::UPSIDE_DOWN, -0.2, -0.1},
        {static_cast<Device::Orientation>(7), 0.1, 0.2},
    };
    for (const Case& c : cases) {
        received.clear();
        Device::deliverAccelerationSample(0.1, 0.2, 0.3, 2.0, c.orientation);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_DOUBLE_EQ(received[0].x, c.x) << static_cast<int>(c.orientation);
        EXPECT_DOUBLE_EQ(received[0].y, c.y) << static_cast<int>(c.orientation);
        EXPECT_DOUBLE_EQ(received[0].z, 0.3);
    }
}

}  // namespace
}  // namespace tessel
