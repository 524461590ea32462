// The files of the installation disk besides the programs: what the shipped script copies, and the
// two halves of the manual that its print choice sends to the printer (odd pages, then even pages
// for the back of the sheets).
#include <string>

#include "demo/sample_dir.h"
#include "utilities/trajconv/sample_trajectory.h"

namespace demo {
namespace {

std::string DosLines(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

// One printed manual page: a running head, a body and the page number, ended by a form feed.
std::string ManualPage(int page) {
  std::string out = "TIRAX Users' Manual                                              page " +
                    std::to_string(page) + "\r\n\r\n";
  static const char* kChapters[] = {
      "Title page",   "Getting started",     "Entering a load",       "Drag functions",
      "Range tables", "Trajectory graphics", "DOPEVIEW and TRAJCONV", "Index"};
  out += std::string("  ") + kChapters[(page - 1) % 8] + "\r\n\r\n";
  for (int line = 1; line <= 20; ++line)
    out += "  Text of page " + std::to_string(page) + ", line " + std::to_string(line) + ".\r\n";
  out += "\f";
  return out;
}

std::string ManualHalf(int firstPage) {
  std::string out;
  for (int page = firstPage; page <= 16; page += 2) out += ManualPage(page);
  return out;
}

}  // namespace

void WriteInstallDisk(SampleDir& dir) {
  WriteTiraxExe(dir);
  dir.Write("TXREADME.BAT",
            DosLines({"@ECHO OFF", "ECHO TIRAX Small Arms Exterior Ballistics v2.40", "ECHO.",
                      "ECHO Type TIRAX to start the program.",
                      "ECHO DOPEVIEW pages the range tables TIRAX writes,",
                      "ECHO TRAJCONV converts trajectory files between CGA and EGA."}));
  dir.Write(
      "AMMO.DAT",
      DosLines({"\".308 WIN 168 GR HPBT\",.462,2680,168", "\".223 REM 55 GR SP\",.235,3240,55",
                "\".270 WIN 130 GR SP\",.416,3060,130", "\".30-06 SPRG 150 GR\",.409,2910,150"}));
  dir.Write("M.NDX", DosLines({"4", "1", "2", "3", "4"}));
  dir.Write("D.NDX", DosLines({"4", "4", "3", "2", "1"}));
  using trajconv::TrajectoryForm;
  dir.Write("CGA_SAV1.CT1",
            trajconv::FormatTrajectory(trajconv::SampleTrajectory(
                TrajectoryForm::kCga, {".308 WIN 168 GR HPBT", 500, 42.5f, "SAMPLE"})));
  dir.Write("EGA_SAV1.ET1",
            trajconv::FormatTrajectory(trajconv::SampleTrajectory(
                TrajectoryForm::kEga, {".308 WIN 168 GR HPBT", 500, 42.5f, "SAMPLE"})));
  dir.Write("TIRAXODD.DOC", ManualHalf(1));
  dir.Write("TIRAXEVN.DOC", ManualHalf(2));
}

}  // namespace demo
