/*
 * Issues interrupts against a bare Video, with no machine around it, and checks the registers that
 * come back. A table gives the expected answers of each adapter to the two detection functions,
 * 1Ah and 12h with BL = 10h. The other tests write and read cells through the BIOS and make sure
 * that interrupts other than 10h pass the registers through.
 */
#include "platform/bios/int10.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Registers not given are 0, and out starts fresh on each call, so no answer can be left over from
// the one before.
Registers Call(Video& video, uint16_t ax, uint16_t bx = 0) {
  Registers in, out;
  in.ax = ax;
  in.bx = bx;
  Intr(0x10, in, out, video);
  return out;
}

struct AdapterCase {
  Adapter adapter;
  uint8_t mode;
  // Where this is false activeDisplay is not looked at, and the registers must come back
  // untouched.
  bool combination;       // 1Ah answered
  uint8_t activeDisplay;  // BL of 1Ah
  bool egaInformation;    // 12h/10h answered
};

TEST(Int10Test, EachAdapterAnswersAsItsBios) {
  const AdapterCase cases[] = {
      {Adapter::kVga, 3, true, 0x08, true},  {Adapter::kVgaMono, 7, true, 0x07, true},
      {Adapter::kEga, 3, true, 0x04, true},  {Adapter::kEga, 7, true, 0x05, true},
      {Adapter::kEgaOld, 3, false, 0, true}, {Adapter::kMcga, 3, true, 0x0C, false},
      {Adapter::kPga, 3, true, 0x06, false}, {Adapter::kCga, 3, false, 0, false},
      {Adapter::kMda, 7, false, 0, false},
  };
  for (const auto& c : cases) {
    Video video;
    video.adapter = c.adapter;
    video.mode = c.mode;
    SCOPED_TRACE(static_cast<int>(c.adapter));
    // 1234h in BX is a marker: an adapter without the function has to return it unchanged.
    Registers dcc = Call(video, 0x1A00, 0x1234);
    if (c.combination) {
      EXPECT_EQ(dcc.al(), 0x1A);
      EXPECT_EQ(dcc.bl(), c.activeDisplay);
    } else {
      EXPECT_EQ(dcc.ax, 0x1A00);
      EXPECT_EQ(dcc.bx, 0x1234);
    }
    Registers ega = Call(video, 0x1200, 0x0010);
    // A changed BL is itself the answer here, as detection code reads it.
    EXPECT_EQ(ega.bl() != 0x10, c.egaInformation);
    if (c.egaInformation) {
      EXPECT_EQ(ega.bh(), c.mode == 7 ? 1 : 0);
    }
    Registers mode = Call(video, 0x0F00);
    EXPECT_EQ(mode.al(), c.mode);
    EXPECT_EQ(mode.ah(), 80);
  }
}

TEST(Int10Test, CursorAndCells) {
  Video video;
  Registers in, out;
  in.ax = 0x0200;
  in.dx = Registers::Pair(4, 10);
  Intr(0x10, in, out, video);
  in.ax = Registers::Pair(0x09, 'X');
  in.bx = 0x001E;
  // Three cells from column 10 fill columns 10 to 12, so column 13 must still be blank.
  in.cx = 3;
  Intr(0x10, in, out, video);
  EXPECT_EQ(video.CharAt(4, 12), 'X');
  EXPECT_EQ(video.AttrAt(4, 12), 0x1E);
  EXPECT_EQ(video.CharAt(4, 13), ' ');
  in = {};
  in.ax = 0x0300;
  Intr(0x10, in, out, video);
  EXPECT_EQ(out.dh(), 4);
  EXPECT_EQ(out.dl(), 10);
  // Function 09h left the cursor on column 10, so this reads the first X.
  in.ax = 0x0800;
  Intr(0x10, in, out, video);
  EXPECT_EQ(out.al(), 'X');
  EXPECT_EQ(out.ah(), 0x1E);
  in.ax = 0x0100;
  // CH = 20h sets bit 5 of the cursor's start line, which hides it.
  in.cx = 0x2000;
  Intr(0x10, in, out, video);
  EXPECT_TRUE(video.CursorHidden());
}

TEST(Int10Test, OtherInterruptsChangeNothing) {
  Video video;
  Registers in, out;
  // On interrupt 10h these registers would ask for the display combination; on 21h they mean
  // nothing to Intr.
  in.ax = 0x1A00;
  in.bx = 0x5555;
  Intr(0x21, in, out, video);
  EXPECT_EQ(out.ax, 0x1A00);
  EXPECT_EQ(out.bx, 0x5555);
}

}  // namespace
}  // namespace platform
