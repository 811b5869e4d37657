// The GoLink adapter's byte frames, in both directions. Every frame starts with a
// 3-byte header: frame type, address, number of bytes that follow.
#pragma once

#include <cstdint>

// The accessory protocol string under which the adapter offers its channel.
inline constexpr char kGoLinkProtocolString[] = "com.drivanta.golink.obd";

struct golink_frame_header_t {
  std::uint8_t fid;
  std::uint8_t address;
  std::uint8_t length;
};

// Requests: the header and up to 8 data bytes; only 3 + length bytes are sent.
struct golink_request_frame_t {
  golink_frame_header_t header;
  std::uint8_t data[8];
};
static_assert(sizeof(golink_frame_header_t) == 3 && sizeof(golink_request_frame_t) == 11);

inline constexpr std::size_t kGoLinkHeaderLength = 3;
inline constexpr std::size_t kGoLinkMaxPayload = 6;  // data bytes after service and PID

enum GoLinkFrameType : std::uint8_t {
  kGoLinkFrameData = 0,
  kGoLinkFrameError = 1,
  kGoLinkFrameSystem = 7,  // replies to system requests; every request is sent with it
};

inline constexpr std::uint8_t kGoLinkFunctionalAddress = 0xDF;  // OBD-II requests
inline constexpr std::uint8_t kGoLinkSystemAddress = 0x00;      // the bus-type request

// Error frame: byte 3 status, bytes 4-6 the request's header, 7 its service, 8 its PID.
enum GoLinkErrorStatus : std::uint8_t {
  kGoLinkErrorSleep = 0,
  kGoLinkErrorOverrun = 1,
  kGoLinkErrorNoResponse = 2,
};
inline constexpr std::size_t kGoLinkErrorFrameLength = 6;

// System frame: byte 3 request type, byte 4 the answer.
inline constexpr std::uint8_t kGoLinkSystemBusType = 1;
inline constexpr std::size_t kGoLinkSystemFrameLength = 2;
inline constexpr int kGoLinkBusTypeCount = 10;
