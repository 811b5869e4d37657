// A keyed object archive: an ordered list of values, each with a key or unkeyed,
// each with its type. Keyed values are read back by key, unkeyed ones in the
// order written. The byte form round-trips exactly (doubles bit for bit).
//
// Byte form (little endian): "DVKA", version byte 1, then the root object.
//   object := u32 count, count × entry
//   entry  := u8 type, u8 keyed, [u32 length, key bytes], payload
//   payload by type: none | u8 | 4 bytes | 8 bytes | 8-byte IEEE double |
//                    u32 length + UTF-8 | u32 length + bytes | object | u32 n + n × object
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Bytes.h"

class KeyedArchive {
 public:
  enum class Type : std::uint8_t { Null = 0, Bool, Int32, Int64, Double, Text, Data, Object, List };

  // Encoding, in the order the values should stand.
  void encodeText(const std::string& key, const OptionalText& text);
  void encodeBool(const std::string& key, bool value);
  void encodeInt32(const std::string& key, std::int32_t value);
  void encodeInt64(const std::string& key, std::int64_t value);
  void encodeDouble(const std::string& key, double value);
  void encodeObject(const std::string& key, const KeyedArchive& object);
  void encodeList(const std::string& key, const std::vector<KeyedArchive>& objects);
  void encodeBytes(const OptionalBytes& bytes);  // unkeyed

  // Decoding. A missing key reads as none, false, 0 or an empty list; a key of
  // another type reads the same way.
  bool containsValueForKey(const std::string& key) const;
  OptionalText decodeText(const std::string& key) const;
  bool decodeBool(const std::string& key) const;
  std::int32_t decodeInt32(const std::string& key) const;
  std::int64_t decodeInt64(const std::string& key) const;
  double decodeDouble(const std::string& key, double fallback = 0.0) const;
  std::optional<KeyedArchive> decodeObject(const std::string& key) const;
  std::vector<KeyedArchive> decodeList(const std::string& key) const;
  // The next unkeyed byte buffer, in the order written; none after the last.
  OptionalBytes decodeBytes() const;

  Bytes serialize() const;
  // None when the bytes are not a well-formed archive.
  static std::optional<KeyedArchive> parse(const Bytes& bytes);

  struct Entry;
  const std::vector<Entry>& entries() const { return _entries; }
  bool operator==(const KeyedArchive& other) const;

 private:
  friend class KeyedArchiveBuilder;
  const Entry* find(const std::string& key) const;
  void append(Entry entry);

  std::vector<Entry> _entries;
  mutable std::size_t _unkeyedCursor = 0;
};

struct KeyedArchive::Entry {
  bool keyed = false;
  std::string key;
  Type type = Type::Null;
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, std::vector<KeyedArchive>> value;
  bool operator==(const Entry& other) const;
};
