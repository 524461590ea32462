/*
 * Checks how a command is split into program and parameters, and which error number a DOS start
 * failure is shown with. Both tests run a table of cases through functions that start nothing, so
 * no machine or dialog is needed.
 */
#include "install/fileops/run_programs.h"

#include <gtest/gtest.h>

namespace fileops {
namespace {

TEST(ProgramCallFor, WhatIsHandedToDos) {
  // Longer than the 79 characters of a path, and twice over longer than the 126 of the parameters,
  // so one string serves both cuts.
  const std::string long100(100, 'p');
  const struct {
    const char* what;
    std::string command;
    bool shell;
    ProgramCall call;
  } cases[] = {
      {"the shipped print command",
       "copy tiraxodd.doc prn > nul",
       true,
       {"C:\\COMMAND.COM", "/C copy tiraxodd.doc prn > nul"}},
      {"leading blanks go; the interpreter gets the whole command",
       "  dir /w",
       true,
       {"C:\\COMMAND.COM", "/C dir /w"}},
      {"a program and its parameters", "   SETUP.EXE /Q", false, {"SETUP.EXE", "/Q"}},
      {"no blank: no parameters", "SETUP.EXE", false, {"SETUP.EXE", ""}},
      {"parameters are what follows the first blank", "A.EXE  X Y ", false, {"A.EXE", " X Y "}},
      {"a program path keeps 79 characters", long100, false, {long100.substr(0, 79), ""}},
      {"parameters keep 126 characters",
       "A " + long100 + long100,
       false,
       {"A", (long100 + long100).substr(0, 126)}},
      {"an empty command", "", false, {"", ""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgramCallFor(c.command, c.shell, "C:\\"), c.call) << c.what;
  EXPECT_EQ(ProgramCallFor("x", true, "D:\\").program, "D:\\COMMAND.COM");
}

TEST(StartErrorFor, DosErrorsToTheNumbersShown) {
  // Plain numbers rather than the named constants, so that a changed constant fails here; 5 and 11
  // stand for codes passed through as they are.
  const struct { int dos, shown; } cases[] = {{2, 220}, {3, 220}, {8, 224}, {5, 5}, {11, 11}};
  for (const auto& c : cases) EXPECT_EQ(StartErrorFor(c.dos), c.shown) << c.dos;
}

}  // namespace
}  // namespace fileops
