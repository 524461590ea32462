/*
 * Feeds scripted keys to a fake machine and checks what the keyboard hands out, code by code or as
 * whole keys. Time is virtual, so waits and delays are measured on the fake clock.
 */
#include "platform/bios/keyboard.h"

#include <gtest/gtest.h>

#include "platform/exit.h"
#include "platform/fake/fake_machine.h"

namespace platform {
namespace {

TEST(Keyboard, ExtendedKeysArriveAsZeroThenScanCode) {
  fake::FakeMachine fm("a<Up><Enter>");
  Keyboard& kb = fm.machine.keyboard;
  EXPECT_EQ(kb.ReadKey(), 'a');
  EXPECT_EQ(kb.ReadKey(), 0);
  EXPECT_TRUE(kb.KeyPressed()) << "the scan code is waiting";
  // 72 is the scan code of Up. Reading it completes the key, so ReadEvent below starts on a new
  // one.
  EXPECT_EQ(kb.ReadKey(), 72);
  EXPECT_EQ(kb.ReadEvent(), key::Char(13));
}

TEST(Keyboard, WaitingTestsConsumeNothingAndTimedWaitsPassVirtualTime) {
  fake::FakeMachine fm;
  Keyboard& kb = fm.machine.keyboard;
  int64_t t0 = fm.backend.MonotonicMs();
  EXPECT_FALSE(kb.WaitForKey(3000));
  EXPECT_EQ(fm.backend.MonotonicMs() - t0, 3000);
  EXPECT_FALSE(kb.KeyPressed());
  fm.Type("z");
  EXPECT_TRUE(kb.WaitForKey(3000));
  EXPECT_TRUE(kb.KeyPressed());
  EXPECT_EQ(kb.ReadKey(), 'z');
  // With no key left a blocking read ends the program by exception, where it would otherwise wait
  // forever.
  EXPECT_THROW(kb.ReadKey(), ProgramExit);
}

TEST(Keyboard, ClockAdvancesWithPauses) {
  fake::FakeMachine fm;
  DateTime before = fm.machine.Now();
  // 61 seconds carry into the minute: 30 becomes 31, with 1 second over.
  fm.machine.Delay(61000);
  DateTime after = fm.machine.Now();
  EXPECT_EQ(before.minute, 30);
  EXPECT_EQ(after.minute, 31);
  EXPECT_EQ(after.second, 1);
  EXPECT_EQ(after.weekday, 0) << "20 Dec 2026 is a Sunday";
  fm.machine.Tone(440, 300);
  EXPECT_EQ(fm.backend.tones, (std::vector<int>{440, 0}));
}

}  // namespace
}  // namespace platform
