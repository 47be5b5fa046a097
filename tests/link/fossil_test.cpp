#include "link/fossil.h"

#include <gtest/gtest.h>

#include "door/door_context.h"
#include "support/door_test.h"

namespace vorn::test {
namespace {

class FossilTest : public DoorTest {
 protected:
  void OpenLine() {
    SetComPort(0);
    InitFossil();
  }
};

TEST_F(FossilTest, WithoutAPortEveryOperationIsInert) {
  EXPECT_EQ(Fossil().fossil_port, kNoPort);
  InitFossil();
  SendChar('x');
  SendString("abc");
  SetDtr(false);
  PurgeOutput();
  DrainOutput();
  EXPECT_EQ(LineStatus(), 0);
  EXPECT_FALSE(CharWaiting());
  EXPECT_FALSE(CarrierPresent());
  EXPECT_EQ(ReceiveChar(), 0);
  EXPECT_EQ(fake.line.opens, 0);
  EXPECT_TRUE(fake.line.from_door.empty());
  EXPECT_EQ(fake.line.purges, 0);
}

TEST_F(FossilTest, SendsOnlyWithCarrierAndOutsideLocalMode) {
  OpenLine();
  EXPECT_EQ(fake.line.opened_port, 0);
  SendChar('a');
  SendString("bc");
  EXPECT_EQ(fake.line.from_door, "abc");

  door.local_mode = true;
  SendChar('x');
  SendString("yz");
  EXPECT_EQ(fake.line.from_door, "abc");

  door.local_mode = false;
  fake.line.carrier = false;
  SendChar('x');
  SendString("yz");
  EXPECT_EQ(fake.line.from_door, "abc");
}

TEST_F(FossilTest, StatusBitsAndReceive) {
  OpenLine();
  EXPECT_TRUE(CarrierPresent());
  EXPECT_FALSE(CharWaiting());
  fake.line.Send("Q");
  EXPECT_TRUE(CharWaiting());
  EXPECT_EQ(LineStatus() & (kStatusCarrier | kStatusDataReady), kStatusCarrier | kStatusDataReady);
  EXPECT_EQ(ReceiveChar(), 'Q');
  EXPECT_FALSE(CharWaiting());
}

TEST_F(FossilTest, LineThatCannotBeOpenedEndsTheProgramWithCodeZero) {
  fake.line.refuse_open = true;
  SetComPort(1);
  auto ending = EndingOf([] { InitFossil(); });
  ASSERT_TRUE(ending.has_value());
  EXPECT_EQ(ending->exit_code, 0);
  EXPECT_EQ(ending->error_number, 0);
}

TEST_F(FossilTest, ReinitialisingReusesTheOpenLine) {
  OpenLine();
  DeinitFossil();
  InitFossil();
  EXPECT_EQ(fake.line.opens, 1);
  SendChar('k');
  EXPECT_EQ(fake.line.from_door, "k");
}

TEST_F(FossilTest, PurgeSendsABreakOnlyWhenTheModemAsksForIt) {
  OpenLine();
  PurgeOutput();
  EXPECT_EQ(fake.line.purges, 1);
  EXPECT_TRUE(fake.line.breaks.empty());
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);

  door.modem_config.set_send_break(true);
  PurgeOutput();
  EXPECT_EQ(fake.line.purges, 2);
  EXPECT_EQ(fake.line.breaks, (std::vector<bool>{true, false}));
  EXPECT_EQ(fake.clock.total_waited_ms, 500u);
}

TEST_F(FossilTest, LoweringDtrHangsUp) {
  OpenLine();
  SetDtr(false);
  EXPECT_FALSE(fake.line.dtr);
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(FossilTest, DrainReturnsAtOnceWithoutCarrier) {
  OpenLine();
  fake.line.carrier = false;
  DrainOutput();  // must not wait
  EXPECT_EQ(fake.clock.total_waited_ms, 0u);
}

}  // namespace
}  // namespace vorn::test
