#include "platform/KeyedArchive.h"

#include <bit>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'D', 'V', 'K', 'A'};
constexpr std::uint8_t kVersion = 1;
constexpr int kMaxDepth = 16;

void putU32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void putU64(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void putBlob(Bytes& out, const void* data, std::size_t length) {
  putU32(out, static_cast<std::uint32_t>(length));
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + length);
}

// Reads with bounds checks; any overrun marks the reader failed.
struct Reader {
  const Bytes& bytes;
  std::size_t at = 0;
  bool failed = false;

  bool need(std::size_t count) {
    if (failed || bytes.size() - at < count) failed = true;
    return !failed;
  }
  std::uint8_t u8() { return need(1) ? bytes[at++] : 0; }
  std::uint64_t uint(int width) {
    if (!need(static_cast<std::size_t>(width))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    at += static_cast<std::size_t>(width);
    return value;
  }
  template <typename Blob>
  Blob blob() {
    auto length = static_cast<std::size_t>(uint(4));
    if (!need(length)) return {};
    Blob out(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + length));
    at += length;
    return out;
  }
};

}  // namespace

bool KeyedArchive::Entry::operator==(const Entry& other) const {
  if (keyed != other.keyed || key != other.key || type != other.type) return false;
  if (type == Type::Double) {  // bit for bit, so NaN equals itself
    return std::bit_cast<std::uint64_t>(std::get<double>(value)) ==
           std::bit_cast<std::uint64_t>(std::get<double>(other.value));
  }
  return value == other.value;
}

bool KeyedArchive::operator==(const KeyedArchive& other) const { return _entries == other._entries; }

void KeyedArchive::append(Entry entry) { _entries.push_back(std::move(entry)); }

void KeyedArchive::encodeText(const std::string& key, const OptionalText& text) {
  if (text) append({true, key, Type::Text, *text});
  else append({true, key, Type::Null, std::monostate{}});
}
void KeyedArchive::encodeBool(const std::string& key, bool value) { append({true, key, Type::Bool, value}); }
void KeyedArchive::encodeInt32(const std::string& key, std::int32_t value) {
  append({true, key, Type::Int32, static_cast<std::int64_t>(value)});
}
void KeyedArchive::encodeInt64(const std::string& key, std::int64_t value) { append({true, key, Type::Int64, value}); }
void KeyedArchive::encodeDouble(const std::string& key, double value) { append({true, key, Type::Double, value}); }
void KeyedArchive::encodeObject(const std::string& key, const KeyedArchive& object) {
  append({true, key, Type::Object, std::vector<KeyedArchive>{object}});
}
void KeyedArchive::encodeList(const std::string& key, const std::vector<KeyedArchive>& objects) {
  append({true, key, Type::List, objects});
}
void KeyedArchive::encodeBytes(const OptionalBytes& bytes) {
  if (bytes) append({false, {}, Type::Data, *bytes});
  else append({false, {}, Type::Null, std::monostate{}});
}

const KeyedArchive::Entry* KeyedArchive::find(const std::string& key) const {
  for (const Entry& entry : _entries) {
    if (entry.keyed && entry.key == key) return &entry;
  }
  return nullptr;
}

bool KeyedArchive::containsValueForKey(const std::string& key) const { return find(key) != nullptr; }

OptionalText KeyedArchive::decodeText(const std::string& key) const {
  const Entry* entry = find(key);
  if (entry == nullptr || entry->type != Type::Text) return std::nullopt;
  return std::get<std::string>(entry->value);
}
bool KeyedArchive::decodeBool(const std::string& key) const {
  const Entry* entry = find(key);
  return entry != nullptr && entry->type == Type::Bool && std::get<bool>(entry->value);
}
std::int32_t KeyedArchive::decodeInt32(const std::string& key) const {
  return static_cast<std::int32_t>(decodeInt64(key));
}
std::int64_t KeyedArchive::decodeInt64(const std::string& key) const {
  const Entry* entry = find(key);
  if (entry == nullptr || (entry->type != Type::Int32 && entry->type != Type::Int64)) return 0;
  return std::get<std::int64_t>(entry->value);
}
double KeyedArchive::decodeDouble(const std::string& key, double fallback) const {
  const Entry* entry = find(key);
  if (entry == nullptr || entry->type != Type::Double) return fallback;
  return std::get<double>(entry->value);
}
std::optional<KeyedArchive> KeyedArchive::decodeObject(const std::string& key) const {
  const Entry* entry = find(key);
  if (entry == nullptr || entry->type != Type::Object) return std::nullopt;
  return std::get<std::vector<KeyedArchive>>(entry->value).front();
}
std::vector<KeyedArchive> KeyedArchive::decodeList(const std::string& key) const {
  const Entry* entry = find(key);
  if (entry == nullptr || entry->type != Type::List) return {};
  return std::get<std::vector<KeyedArchive>>(entry->value);
}
OptionalBytes KeyedArchive::decodeBytes() const {
  while (_unkeyedCursor < _entries.size()) {
    const Entry& entry = _entries[_unkeyedCursor++];
    if (entry.keyed) continue;
    if (entry.type == Type::Data) return std::get<Bytes>(entry.value);
    return std::nullopt;
  }
  return std::nullopt;
}

namespace {

void serializeObject(const KeyedArchive& archive, Bytes& out) {
  putU32(out, static_cast<std::uint32_t>(archive.entries().size()));
  for (const auto& entry : archive.entries()) {
    out.push_back(static_cast<std::uint8_t>(entry.type));
    out.push_back(entry.keyed ? 1 : 0);
    if (entry.keyed) putBlob(out, entry.key.data(), entry.key.size());
    using Type = KeyedArchive::Type;
    switch (entry.type) {
      case Type::Null: break;
      case Type::Bool: out.push_back(std::get<bool>(entry.value) ? 1 : 0); break;
      case Type::Int32: putU32(out, static_cast<std::uint32_t>(std::get<std::int64_t>(entry.value))); break;
      case Type::Int64: putU64(out, static_cast<std::uint64_t>(std::get<std::int64_t>(entry.value))); break;
      case Type::Double: putU64(out, std::bit_cast<std::uint64_t>(std::get<double>(entry.value))); break;
      case Type::Text: {
        const auto& text = std::get<std::string>(entry.value);
        putBlob(out, text.data(), text.size());
        break;
      }
      case Type::Data: {
        const auto& bytes = std::get<Bytes>(entry.value);
        putBlob(out, bytes.data(), bytes.size());
        break;
      }
      case Type::Object: serializeObject(std::get<std::vector<KeyedArchive>>(entry.value).front(), out); break;
      case Type::List: {
        const auto& list = std::get<std::vector<KeyedArchive>>(entry.value);
        putU32(out, static_cast<std::uint32_t>(list.size()));
        for (const auto& item : list) serializeObject(item, out);
        break;
      }
    }
  }
}

}  // namespace

Bytes KeyedArchive::serialize() const {
  Bytes out(std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion);
  serializeObject(*this, out);
  return out;
}

namespace {

bool parseObject(Reader& in, KeyedArchive& into, int depth);

bool parseEntry(Reader& in, KeyedArchive::Entry& entry, int depth) {
  using Type = KeyedArchive::Type;
  std::uint8_t type = in.u8();
  if (type > static_cast<std::uint8_t>(Type::List)) return false;
  entry.type = static_cast<Type>(type);
  entry.keyed = in.u8() != 0;
  if (entry.keyed) entry.key = in.blob<std::string>();
  switch (entry.type) {
    case Type::Null: entry.value = std::monostate{}; break;
    case Type::Bool: entry.value = in.u8() != 0; break;
    case Type::Int32: entry.value = static_cast<std::int64_t>(static_cast<std::int32_t>(in.uint(4))); break;
    case Type::Int64: entry.value = static_cast<std::int64_t>(in.uint(8)); break;
    case Type::Double: entry.value = std::bit_cast<double>(in.uint(8)); break;
    case Type::Text: entry.value = in.blob<std::string>(); break;
    case Type::Data: entry.value = in.blob<Bytes>(); break;
    case Type::Object: {
      std::vector<KeyedArchive> one(1);
      if (!parseObject(in, one.front(), depth + 1)) return false;
      entry.value = std::move(one);
      break;
    }
    case Type::List: {
      auto count = static_cast<std::size_t>(in.uint(4));
      std::vector<KeyedArchive> list;
      // Each object takes at least 4 bytes: a count larger than the rest is damage.
      if (!in.need(count * 4)) return false;
      list.resize(count);
      for (auto& item : list) {
        if (!parseObject(in, item, depth + 1)) return false;
      }
      entry.value = std::move(list);
      break;
    }
  }
  return !in.failed;
}

}  // namespace

class KeyedArchiveBuilder {
 public:
  static void add(KeyedArchive& archive, KeyedArchive::Entry entry) { archive.append(std::move(entry)); }
};

namespace {

bool parseObject(Reader& in, KeyedArchive& into, int depth) {
  if (depth > kMaxDepth) return false;
  auto count = static_cast<std::size_t>(in.uint(4));
  if (!in.need(count * 2)) return false;  // each entry takes at least two bytes
  for (std::size_t i = 0; i < count; ++i) {
    KeyedArchive::Entry entry;
    if (!parseEntry(in, entry, depth)) return false;
    KeyedArchiveBuilder::add(into, std::move(entry));
  }
  return !in.failed;
}

}  // namespace

std::optional<KeyedArchive> KeyedArchive::parse(const Bytes& bytes) {
  if (bytes.size() < 5 || std::memcmp(bytes.data(), kMagic, 4) != 0 || bytes[4] != kVersion) return std::nullopt;
  Reader in{bytes, 5};
  KeyedArchive root;
  if (!parseObject(in, root, 0) || in.at != bytes.size()) return std::nullopt;
  return root;
}
