// dtc-dbgen OUTPUT.db SOURCE...: the trouble-code description database from its text sources.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/dtc-dbgen/TroubleCodeDatabaseWriter.h"
#include "tools/dtc-dbgen/TroubleCodeSource.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dtc-dbgen OUTPUT.db SOURCE...\n");
    return 2;
  }
  TroubleCodeSource source;
  try {
    // Sources are read in the order given, since a list must be defined before a later file uses
    // it. The first mistake ends the run before the output is touched.
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      // Tests the file stream, not content: an empty file sets the fail bit on content alone and
      // passes as a source without rows.
      if (!in) {
        std::fprintf(stderr, "dtc-dbgen: cannot read %s\n", argv[i]);
        return 1;
      }
      source.read(argv[i], content.str());
    }
  } catch (const std::exception& error) {  // TroubleCodeSourceError, or a number too big to read
    std::fprintf(stderr, "dtc-dbgen: %s\n", error.what());
    return 1;
  }
  std::string error = writeTroubleCodeDatabase(argv[1], source.rows());
  if (!error.empty()) {
    std::fprintf(stderr, "dtc-dbgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // A letter without rows still prints 0, because operator[] creates the missing count.
  std::map<char, int> generic;
  int others = 0;
  for (const auto& row : source.rows()) {
    if (row.manufacturer == "Generic") ++generic[row.code[0]];
    else ++others;
  }
  std::printf("dtc-dbgen: %zu rows; generic P %d, C %d, B %d, U %d; manufacturer rows %d\n", source.rows().size(),
              generic['P'], generic['C'], generic['B'], generic['U'], others);
  return 0;
}
