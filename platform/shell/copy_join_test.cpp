// COPY A+B: the sources joined in order into the target, or into the first source without one;
// a join is text, ended by one Ctrl-Z, unless /B says otherwise.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>

#include <string>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"
#include "platform/shell/shell.h"

namespace platform::shell {
namespace {

struct JoinCase {
  const char* line;
  const char* file;    // the file the join writes
  const char* joined;  // what it holds afterwards
  const char* printed;
  int status = 0;
};

const JoinCase kJoins[] = {
    {"COPY A.TXT+B.TXT AB.TXT", "AB.TXT", "a\r\nb\r\n\x1a",
     "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"},
    {"COPY A.TXT + B.TXT + A.TXT ABA.TXT", "ABA.TXT", "a\r\nb\r\na\r\n\x1a",
     "A.TXT\r\nB.TXT\r\nA.TXT\r\n        1 file(s) copied\r\n"},
    {"COPY A.TXT+B.TXT", "A.TXT", "a\r\nb\r\n\x1a",
     "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"},
    // A missing part is said and left out; the rest is joined.
    {"COPY A.TXT+NONE.TXT J.TXT", "J.TXT", "a\r\n\x1a",
     "A.TXT\r\nFile not found - NONE.TXT\r\n        1 file(s) copied\r\n", 1},
    {"COPY A.TXT+B.TXT SUB", "SUB/A.TXT", "a\r\nb\r\n\x1a",
     "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"},
};

TEST(CopyJoin, JoinsTheSourcesInOrder) {
  for (const JoinCase& k : kJoins) {
    SCOPED_TRACE(k.line);
    fake::TempDir c("copy-join");
    c.Write("A.TXT", "a\r\n");
    c.Write("B.TXT", "b\r\n");
    c.Write("SUB/KEEP", "");
    Environment env;
    env.Set("DOS_DRIVE_C", c.path());
    DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
    std::string printed;
    const auto sink = [&printed](std::string_view t) { printed += t; };
    ExecContext context{dos, env, nullptr, sink, sink};
    EXPECT_EQ(RunCommandLine(context, k.line), k.status);
    EXPECT_EQ(c.Read(k.file), k.joined);
    EXPECT_EQ(c.Read("B.TXT"), "b\r\n");
    EXPECT_EQ(printed, k.printed);
  }
}

// /A (text: a source up to its first Ctrl-Z, a target ended by one) and /B (bytes as they are),
// before or after a name: a switch counts for the name before it and the names after it. A plain
// copy is binary, a join or a pattern gathered into one file text.
const struct ModeCase {
  const char* line;
  const char* file;
  std::string_view content;
} kModes[] = {
    {"COPY Z.TXT C.TXT", "C.TXT", "zz\x1azz"},
    {"COPY /A Z.TXT C.TXT", "C.TXT", "zz\x1a"},
    {"COPY Z.TXT /A C.TXT", "C.TXT", "zz\x1a"},
    {"COPY Z.TXT C.TXT /A", "C.TXT", "zz\x1azz\x1a"},
    {"COPY Z.TXT/A C.TXT/B", "C.TXT", "zz"},
    {"COPY /A Z.TXT SUB", "SUB/Z.TXT", "zz\x1a"},
    {"COPY Z.TXT+A.TXT J.TXT", "J.TXT", "zza\r\n\x1a"},
    {"COPY /B Z.TXT+A.TXT J.TXT", "J.TXT", "zz\x1azza\r\n"},
    {"COPY Z.TXT /B + A.TXT J.TXT", "J.TXT", "zz\x1azza\r\n"},
    {"COPY Z.TXT+A.TXT /B J.TXT", "J.TXT", "zza\r\n"},
    {"COPY Z.TXT+A.TXT J.TXT /B", "J.TXT", "zza\r\n"},
    {"COPY Z.TXT + A.TXT /A J.TXT /B", "J.TXT", "zza\r\n"},
    // Named as the target too, the first source is appended to.
    {"COPY A.TXT+B.TXT A.TXT", "A.TXT", "a\r\nb\r\n\x1a"},
    {"COPY /B A.TXT+B.TXT a.txt", "A.TXT", "a\r\nb\r\n"},
    {"COPY *.TXT ALL.DAT", "ALL.DAT", "a\r\nb\r\nzz\x1a"},
    {"COPY /B *.TXT ALL.DAT", "ALL.DAT", "a\r\nb\r\nzz\x1azz"},
};

TEST(CopyModes, AsciiAndBinaryAsDos) {
  for (const ModeCase& k : kModes) {
    SCOPED_TRACE(k.line);
    fake::TempDir c("copy-modes");
    c.Write("A.TXT", "a\r\n");
    c.Write("B.TXT", "b\r\n");
    c.Write("Z.TXT", "zz\x1azz");
    c.Write("SUB/KEEP", "");
    Environment env;
    env.Set("DOS_DRIVE_C", c.path());
    DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
    std::string printed;
    const auto sink = [&printed](std::string_view t) { printed += t; };
    ExecContext context{dos, env, nullptr, sink, sink};
    EXPECT_EQ(RunCommandLine(context, k.line), 0) << printed;
    EXPECT_EQ(c.Read(k.file), k.content);
    EXPECT_EQ(c.Read("Z.TXT"), "zz\x1azz");
  }
}

// COPY /B FILE +,, gives the file the date and time of now and leaves its bytes alone.
TEST(CopyModes, PlusCommaCommaDatesAFileNow) {
  fake::TempDir c("copy-touch");
  const std::string bytes("\x1a\x00old", 5);
  c.Write("OLD.DAT", bytes);
  utimbuf old{315532800 + 86400, 315532800 + 86400};  // 2 January 1980
  ASSERT_EQ(utime(c.At("OLD.DAT").c_str(), &old), 0);
  Environment env;
  env.Set("DOS_DRIVE_C", c.path());
  DosFs dos = DosFs::FromHost(HostSettingsOrThrow(env, c.path()), env);
  std::string printed;
  const auto sink = [&printed](std::string_view t) { printed += t; };
  ExecContext context{dos, env, nullptr, sink, sink};
  const time_t before = time(nullptr);
  EXPECT_EQ(RunCommandLine(context, "COPY /B OLD.DAT +,,"), 0);
  EXPECT_EQ(c.Read("OLD.DAT"), bytes);
  struct stat st {};
  ASSERT_EQ(stat(c.At("OLD.DAT").c_str(), &st), 0);
  EXPECT_GE(st.st_mtime, before - 2);
  EXPECT_EQ(printed, "OLD.DAT\r\n        1 file(s) copied\r\n");
}

}  // namespace
}  // namespace platform::shell
