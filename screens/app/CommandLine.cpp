#include "screens/app/CommandLine.h"

#include <cstdlib>
#include <cstring>

namespace {
std::optional<double> parseScale(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(value >= 0.5 && value <= 8)) return std::nullopt;
  return value;
}
}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
  CommandLine line;
  line.qtArguments.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (!std::strcmp(argument, "--help") || !std::strcmp(argument, "-h")) {
      line.help = true;
    } else if (!std::strcmp(argument, "--version")) {
      line.version = true;
    } else if (!std::strcmp(argument, "--fullscreen")) {
      line.fullscreen = true;
    } else if (!std::strcmp(argument, "--touch")) {
      line.touch = true;
    } else if (!std::strcmp(argument, "--verbose")) {
      line.verbose = true;
    } else if (!std::strcmp(argument, "--scale") || !std::strncmp(argument, "--scale=", 8)) {
      const char* value = argument[7] == '=' ? argument + 8 : (i + 1 < argc ? argv[++i] : nullptr);
      line.scale = value ? parseScale(value) : std::nullopt;
      if (!line.scale) line.error = "--scale takes a number between 0.5 and 8";
    } else if (!std::strcmp(argument, "--server") || !std::strncmp(argument, "--server=", 9)) {
      const char* value = argument[8] == '=' ? argument + 9 : (i + 1 < argc ? argv[++i] : nullptr);
      if (value && *value) line.server = value;
      else line.error = "--server takes the https URL of a server";
    } else {
      line.qtArguments.push_back(argv[i]);
    }
  }
  line.qtArguments.push_back(nullptr);
  return line;
}

std::string usageText(const char* program) {
  return std::string("Usage: ") + program +
         " [--scale S] [--fullscreen] [--touch] [--server URL] [--verbose] [Qt options]\n"
         "Drivanta: live values and trouble codes from your car's OBD-II adapter.\n\n"
         "  --scale S      draw the window S times larger, fractions too (default: the\n"
         "                 display's scale, from its DPI and QT_SCALE_FACTOR)\n"
         "  --fullscreen   fill the screen (touch panels, also without a window manager)\n"
         "  --touch        touch mode for this run: an on-screen keyboard comes up for\n"
         "                 text fields (the setting \"Touch Mode\" keeps it on)\n"
         "  --server URL   talk to this https server for this run only (the settings\n"
         "                 keep the built-in one)\n"
         "  --verbose      every diagnostic line on standard error (without it: warnings\n"
         "                 and errors only, unless \"Logging Enabled\" sends them all to\n"
         "                 the log file)\n"
         "  --help         show this text\n"
         "  --version      show the version\n\n"
         "Qt's own options work too, for example -platform offscreen or -style fusion.\n";
}
