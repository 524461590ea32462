// COPY A+B: the sources joined in order into the target, or into the first source without one.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/host_settings.h"
#include "platform/fake/temp_drive.h"
#include "platform/shell/shell.h"

namespace platform {
namespace {

struct JoinCase {
  const char* line;
  const char* file;    // the file the join writes
  const char* joined;  // what it holds afterwards
  const char* printed;
  int status = 0;
};

const JoinCase kJoins[] = {
    {"COPY A.TXT+B.TXT AB.TXT", "AB.TXT", "a\r\nb\r\n",
     "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"},
    {"COPY A.TXT + B.TXT + A.TXT ABA.TXT", "ABA.TXT", "a\r\nb\r\na\r\n",
     "A.TXT\r\nB.TXT\r\nA.TXT\r\n        1 file(s) copied\r\n"},
    {"COPY A.TXT+B.TXT", "A.TXT", "a\r\nb\r\n", "A.TXT\r\nB.TXT\r\n        1 file(s) copied\r\n"},
    // A missing part is said and left out; the rest is joined.
    {"COPY A.TXT+NONE.TXT J.TXT", "J.TXT", "a\r\n",
     "A.TXT\r\nFile not found - NONE.TXT\r\n        1 file(s) copied\r\n", 1},
    {"COPY A.TXT+B.TXT SUB", "SUB/A.TXT", "a\r\nb\r\n",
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

}  // namespace
}  // namespace platform
