#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Location.h"

namespace {

bool somethingListensOnGpsdPort() {
  int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(2947);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool listening = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return listening;
}

std::shared_ptr<LocationSource> fixedSource() {
  return std::make_shared<FixedLocationSource>(Position{1, 2, 3, 4, 5, 6, 7});
}

}  // namespace

TEST(MakeLocationSource, TestFactoryElseGpsdElseNone) {
  setLocationSourceFactory(fixedSource);
  auto fixed = makeLocationSource();
  ASSERT_TRUE(fixed && fixed->latest());
  EXPECT_EQ(fixed->latest()->latitude, 1);
  setLocationSourceFactory(nullptr);

  if (somethingListensOnGpsdPort()) GTEST_SKIP() << "a gpsd runs on this machine";
  EXPECT_EQ(makeLocationSource(), nullptr);
}
