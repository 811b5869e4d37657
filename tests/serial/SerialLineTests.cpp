// The serial stream pair on a pseudo-terminal the test holds: line settings, the
// exclusive open, bytes both ways, hang-up, the open failures' messages; and the rates.
#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/SerialDevices.h"
#include "platform/SerialPort.h"
#include "platform/SerialStreams.h"
#include "tests/serial/TestTerminal.h"
#include "tests/support/TestSupport.h"

using namespace std::chrono_literals;

namespace {

// Neither open() is checked, so tests that expect a failure use the same helper and then look at
// status() or errorText().
StreamPair openPair(const std::string& path, int rate) {
  StreamPair pair = makeSerialStreamPair(path, rate);
  pair.input->open();
  pair.output->open();
  return pair;
}

// Only the input side is asked. With no error set the text is empty, so a comparison with an
// expected message fails plainly instead of reading an empty optional.
std::string errorText(const StreamPair& pair) {
  auto error = pair.input->error();
  return error ? error->localizedDescription : "";
}

// What is waiting on the master side after a short while.
std::string readMaster(int master) {
  std::string text;
  pollfd ready{master, POLLIN, 0};
  // The 200 ms start afresh on each pass, so reading ends at the first such gap and not 200 ms
  // after the call.
  while (::poll(&ready, 1, 200) > 0) {
    char buffer[64];
    ssize_t n = ::read(master, buffer, sizeof buffer);
    // A hang-up wakes poll as well; without this break the loop would spin on a line that has
    // nothing more to give.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// The open failure a user without rights to the device meets. Root may open anything,
// so as root the open runs in a child that has become "nobody".
std::string permissionFailureFor(const std::string& path) {
  // Mode 0 refuses an ordinary user even on a device they own. The root branch leaves the mode
  // alone and relies on it to keep others out.
  if (::geteuid() != 0) {
    ::chmod(path.c_str(), 0);
    return errorText(openPair(path, kDefaultSerialBaudRate));
  }
  // After the fork the child works on its own copy of memory, so its message has to come back
  // through a pipe.
  int result[2];
  if (::pipe(result) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(result[0]);
    // The order matters: setgroups and setgid need root's rights, which setuid gives up, so it
    // comes last. The supplementary groups are emptied because one of them might open the device.
    std::string text = (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
                           ? errorText(openPair(path, kDefaultSerialBaudRate))
                           : "cannot become nobody";
    // The child leaves through _exit, so the test runner's exit handlers and copied output buffers
    // do not run a second time.
    ssize_t written = ::write(result[1], text.data(), text.size());
    ::_exit(written < 0 ? 1 : 0);
  }
  ::close(result[1]);
  std::string text;
  char buffer[256];
  // The read returns 0 only when no write end is left open, which is why the parent closes its own
  // copy first. Otherwise this loop would wait for ever.
  for (ssize_t n; (n = ::read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(result[0]);
  // The child is reaped after its text has been drained. The status is not examined; a child that
  // failed shows up as a message that does not match.
  int status = 0;
  ::waitpid(child, &status, 0);
  return text;
}

}  // namespace

TEST(SerialLine, OpensRaw8N1WithoutFlowControlAtTheRate) {
  TestTerminal terminal;
  // One terminal serves all three rates. Each pair is destroyed at the end of its pass and has to
  // let go of the line, or the next exclusive open would be refused.
  for (int rate : {kDefaultSerialBaudRate, 9600, 500000}) {
    StreamPair pair = openPair(terminal.path, rate);
    ASSERT_EQ(pair.input->status(), kStreamStatusOpen) << errorText(pair);
    termios line{};
    ASSERT_EQ(::tcgetattr(terminal.master, &line), 0);  // the master reads the line's settings
    // cfgetospeed gives a termios speed code, which need not equal the baud number, so it is
    // translated back before comparing.
    EXPECT_EQ(serialport::rateOfTermiosSpeed(::cfgetospeed(&line)), rate);
    // CSIZE masks a field of several bits, so the whole field is compared. A mere non-zero test
    // would accept CS6 or CS7 too.
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // IXON and IXOFF would give the XON and XOFF bytes a meaning of their own, and ICRNL would
    // turn each CR of a reply into LF.
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    // With ICANON a reply would be held until a line end, and the final ">" has none after it.
    // ECHO would send the adapter's own text back to it.
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u) << "a CR must leave as a CR";
  }
}

TEST(SerialLine, CarriesBytesBothWaysAndReadsNothingWhenNothingWaits) {
  TestTerminal terminal;
  StreamPair pair = openPair(terminal.path, kDefaultSerialBaudRate);
  std::uint8_t buffer[32];
  EXPECT_FALSE(pair.input->hasBytesAvailable());
  EXPECT_LT(pair.input->read(buffer, sizeof buffer), 0) << "non-blocking";
  // A read that finds nothing is not a failure: the negative result must leave the stream open.
  EXPECT_EQ(pair.input->status(), kStreamStatusOpen);

  const std::string command = "AT WS\r";
  EXPECT_EQ(pair.output->write(reinterpret_cast<const std::uint8_t*>(command.data()), command.size()),
            static_cast<ssize_t>(command.size()));
  EXPECT_EQ(readMaster(terminal.master), command);

  const std::string reply = "41 0C 1A F8 \r\r>";
  ASSERT_EQ(::write(terminal.master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  // Bytes written to the master need not be readable on the other side at once, so their arrival
  // is awaited.
  ASSERT_TRUE(pumpUntil([&] { return pair.input->hasBytesAvailable(); }, 2s));
  ssize_t n = pair.input->read(buffer, sizeof buffer);
  // A failed read gives a negative count, which as a size_t would be enormous; clamping it to 0
  // makes the comparison fail cleanly. The 15-byte reply fits the 32-byte buffer, so one read is
  // enough.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(std::max<ssize_t>(n, 0))), reply);
}

TEST(SerialLine, HoldsTheDeviceExclusivelyUntilBothSidesClose) {
  TestTerminal terminal;
  StreamPair first = openPair(terminal.path, kDefaultSerialBaudRate);
  ASSERT_EQ(first.input->status(), kStreamStatusOpen);
  int exclusive = 0;
  // For an ordinary user this open is refused, probe is negative and the flag checks are skipped.
  // The descriptor is kept so that the flag can be read again after the closes.
  int probe = ::open(terminal.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);  // root passes TIOCEXCL
  if (probe >= 0) {
    EXPECT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
  }

  // Root gets past the kernel's flag, yet this open must fail for root too, so the streams need a
  // check beyond TIOCEXCL.
  StreamPair second = openPair(terminal.path, kDefaultSerialBaudRate);
  EXPECT_EQ(second.input->status(), kStreamStatusError);
  EXPECT_EQ(errorText(second), "device busy: " + terminal.path + " is in use by another program");

  first.input->close();
  EXPECT_EQ(openPair(terminal.path, kDefaultSerialBaudRate).input->status(), kStreamStatusError) << "one side still open";
  first.output->close();
  if (probe >= 0) {
    // The flag belongs to the terminal and not to a descriptor, and the probe still keeps the
    // terminal open. A 0 therefore means the last close cleared it explicitly.
    EXPECT_EQ(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the next program may open it";
    ::close(probe);
  }
  EXPECT_EQ(openPair(terminal.path, kDefaultSerialBaudRate).input->status(), kStreamStatusOpen);
}

TEST(SerialLine, AHungUpLineEndsTheStream) {
  TestTerminal terminal;
  StreamPair pair = openPair(terminal.path, kDefaultSerialBaudRate);
  terminal.closeMaster();
  // A caller that reads only when bytes are reported would otherwise never make the read that
  // moves the stream to its end.
  EXPECT_TRUE(pair.input->hasBytesAvailable()) << "the hang-up is there to be read";
  std::uint8_t buffer[8];
  // A hung-up terminal may give 0 or an error; both count as the end, as the status check below
  // requires.
  EXPECT_LE(pair.input->read(buffer, sizeof buffer), 0);
  EXPECT_EQ(pair.input->status(), kStreamStatusAtEnd);
  EXPECT_FALSE(pair.input->hasBytesAvailable());
}

TEST(SerialLine, OpenFailuresSayWhatToDo) {
  TemporaryHome home;
  auto missing = (home.root() / "ttyUSB9").string();
  StreamPair pair = openPair(missing, kDefaultSerialBaudRate);
  EXPECT_EQ(pair.input->status(), kStreamStatusError);
  EXPECT_EQ(pair.output->status(), kStreamStatusError);
  EXPECT_EQ(errorText(pair), "no such device: " + missing + "; is the adapter plugged in?");

  // An ordinary file opens without trouble, so this refusal has to come from a check that the path
  // is a terminal.
  auto plainFile = home.root() / "notes.txt";
  std::ofstream(plainFile) << "text";
  EXPECT_EQ(errorText(openPair(plainFile.string(), kDefaultSerialBaudRate)), "not a serial device: " + plainFile.string());

  // The device's own group is named ("tty" for a pty, "dialout" for a USB line), or
  // "dialout" when it belongs to root's.
  TestTerminal terminal;
  struct stat info {};
  ASSERT_EQ(::stat(terminal.path.c_str(), &info), 0);
  // A group id without an entry gives null and also falls back to "dialout". The name is copied
  // next because a later getgrgid call may overwrite the result.
  const group* owner = info.st_gid == 0 ? nullptr : ::getgrgid(info.st_gid);
  std::string name = owner ? owner->gr_name : "dialout";
  EXPECT_EQ(permissionFailureFor(terminal.path),
            "permission denied: " + terminal.path + "; join the group \"" + name + "\" that may open it (sudo usermod -aG " +
                name + " $USER), then log out and in again");
}

TEST(SerialLine, AutomaticRateGivesUpWhenNothingAnswers) {
  TestTerminal terminal;  // nobody answers on the master side
  auto started = std::chrono::steady_clock::now();
  StreamPair pair = openPair(terminal.path, kSerialBaudRateAuto);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "bounded, well inside the initialisation limit";
  EXPECT_EQ(pair.input->status(), kStreamStatusError);
  EXPECT_EQ(errorText(pair), "no answer from the adapter on " + terminal.path +
                                 " at any rate tried (38400, 9600, 115200, 57600, 230400, 500000 baud); "
                                 "is it an ELM327 adapter, and is it switched on?");
  // Each rate was asked with the harmless identification request.
  std::string asked = readMaster(terminal.master);
  std::size_t probes = 0;
  for (auto at = asked.find("AT I\r"); at != std::string::npos; at = asked.find("AT I\r", at + 1)) ++probes;
  EXPECT_EQ(probes, 6u);
  // Six requests of five bytes make 30; any extra byte would mean something else was sent to the
  // unknown device.
  EXPECT_EQ(asked.size(), probes * 5) << asked;
}

TEST(SerialLine, APromptedReplyIsReadableTextEndingInThePrompt) {
  struct Case {
    std::string reply;
    bool prompted;
  };
  // A reply needs both readable text and a closing ">". "?" passes, since even a refusal shows the
  // rate is right, while a bare prompt or bytes outside ASCII do not. The NUL case gives its
  // length, 5, because a plain literal would stop after "OK".
  const Case cases[] = {
      {"AT I\rELM327 v1.5\r\r>", true}, {"ELM327 v2.1\r\n\r\n>", true}, {"?\r\r>", true},
      {"", false},                      {">", false},                    {"ELM327 v1.5\r\r", false},
      {"\x94\x81\xf5>", false},         {"\r\r>", false},                {std::string("OK\0\r>", 5), false},
  };
  for (const auto& c : cases) EXPECT_EQ(serialport::isPromptedReply(c.reply), c.prompted) << c.reply;
}

TEST(SerialLine, RatesAreTheAdaptersOwnOrAuto) {
  EXPECT_EQ(serialBaudRates(), (std::vector<int>{9600, 38400, 57600, 115200, 230400, 500000}));
  for (int rate : serialBaudRates()) {
    EXPECT_EQ(parseSerialBaudRate(serialBaudRateText(rate)), rate);
    // The result is dereferenced unchecked, so each rate offered must have a termios speed.
    EXPECT_EQ(serialport::rateOfTermiosSpeed(*serialport::termiosSpeed(rate)), rate);
  }
  EXPECT_EQ(parseSerialBaudRate("auto"), kSerialBaudRateAuto);
  EXPECT_EQ(serialBaudRateText(kSerialBaudRateAuto), "auto");
  // "19200" is a real rate but not in the list; "38400 " shows that the whole text must match, and
  // "AUTO" that case counts.
  for (const char* refused : {"", "19200", "38400 ", "0", "-9600", "AUTO", "fast"}) {
    EXPECT_EQ(parseSerialBaudRate(refused), std::nullopt) << refused;
  }
}

TEST(SerialDevices, ByIdNamesAreTheLinksToTheDevice) {
  TemporaryHome home;
  auto dev = home.root() / "dev";
  auto byId = dev / "serial" / "by-id";
  std::filesystem::create_directories(byId);
  std::ofstream(dev / "ttyUSB0") << "";
  std::ofstream(dev / "ttyUSB1") << "";
  // A relative link target is resolved from the link's own directory, so two steps up from
  // serial/by-id lead to dev.
  std::filesystem::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  std::filesystem::create_symlink("../../ttyUSB1", byId / "usb-1a86_USB_Serial-if00-port0");
  std::filesystem::create_symlink("../../ttyUSB0", byId / "usb-FTDI_second_name-if00-port0");

  // The comparison depends on order, while a directory is read in no fixed order. "usb-FTDI_F"
  // sorts before "usb-FTDI_s", and the link to ttyUSB1 must be left out.
  EXPECT_EQ(serialByIdNames(byId, (dev / "ttyUSB0").string()),
            (std::vector<std::string>{(byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string(),
                                      (byId / "usb-FTDI_second_name-if00-port0").string()}));
  EXPECT_TRUE(serialByIdNames(byId, (dev / "ttyACM0").string()).empty());
  // A missing by-id directory gives an empty list, not an exception.
  EXPECT_TRUE(serialByIdNames(home.root() / "none", (dev / "ttyUSB0").string()).empty());
  EXPECT_TRUE(sameSerialDevice((byId / "usb-1a86_USB_Serial-if00-port0").string(), (dev / "ttyUSB1").string()));
  EXPECT_FALSE(sameSerialDevice((dev / "ttyUSB0").string(), (dev / "ttyUSB1").string()));
}

TEST(SerialDevices, TheListingNamesOnlyDevicesThatExist) {
  // No hardware is needed: whatever this machine has (often nothing) is listed.
  for (const auto& device : listSerialDevices()) {
    EXPECT_TRUE(std::filesystem::exists(device.path)) << device.path;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(device.path.rfind("/dev/pts/", 0), std::string::npos) << "pseudo-terminals hold no adapter";
    for (const auto& name : device.byIdNames) EXPECT_TRUE(sameSerialDevice(name, device.path)) << name;
  }
}
