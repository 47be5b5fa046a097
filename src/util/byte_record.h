// A host record as the bytes of its exact size, with typed little-endian
// accessors at fixed offsets. Bytes no accessor names are never parsed, so
// they are carried through untouched when the record is written back.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

template <std::size_t N>
struct ByteRecord {
  static constexpr std::size_t kSize = N;
  std::array<std::uint8_t, N> bytes{};

  std::uint8_t U8(std::size_t off) const { return bytes[off]; }
  void SetU8(std::size_t off, std::uint8_t v) { bytes[off] = v; }
  bool Bool(std::size_t off) const { return bytes[off] != 0; }
  void SetBool(std::size_t off, bool v) { bytes[off] = v ? 1 : 0; }
  std::uint16_t U16(std::size_t off) const {
    return static_cast<std::uint16_t>(bytes[off] | (bytes[off + 1] << 8));
  }
  void SetU16(std::size_t off, std::uint16_t v) {
    bytes[off] = static_cast<std::uint8_t>(v);
    bytes[off + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::int16_t I16(std::size_t off) const { return static_cast<std::int16_t>(U16(off)); }
  void SetI16(std::size_t off, std::int16_t v) { SetU16(off, static_cast<std::uint16_t>(v)); }
  std::uint32_t U32(std::size_t off) const {
    return static_cast<std::uint32_t>(bytes[off]) | (static_cast<std::uint32_t>(bytes[off + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[off + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[off + 3]) << 24);
  }
  void SetU32(std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::int32_t I32(std::size_t off) const { return static_cast<std::int32_t>(U32(off)); }
  void SetI32(std::size_t off, std::int32_t v) { SetU32(off, static_cast<std::uint32_t>(v)); }

  // A short string of at most `max` characters at `off` (length byte first).
  // A length byte above `max` is read as `max`.
  std::string Str(std::size_t off, std::size_t max) const {
    const std::size_t len = std::min<std::size_t>(bytes[off], max);
    return std::string(reinterpret_cast<const char*>(&bytes[off + 1]), len);
  }
  // Writes the length (cut to `max`) and the characters; the bytes after the
  // text keep what they held. Allocates nothing (a signal handler uses it).
  void SetStr(std::size_t off, std::size_t max, std::string_view s) {
    const std::size_t len = std::min(s.size(), max);
    bytes[off] = static_cast<std::uint8_t>(len);
    std::copy_n(reinterpret_cast<const std::uint8_t*>(s.data()), len, &bytes[off + 1]);
  }

  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
  static constexpr std::size_t size() { return N; }
  bool operator==(const ByteRecord&) const = default;
};

// Accessor declarations for named fields: `name()` reads, `set_name(v)` writes.
#define VORN_FIELD_U8(name, off) \
  std::uint8_t name() const { return U8(off); } \
  void set_##name(std::uint8_t v) { SetU8(off, v); }
#define VORN_FIELD_BOOL(name, off) \
  bool name() const { return Bool(off); } \
  void set_##name(bool v) { SetBool(off, v); }
#define VORN_FIELD_U16(name, off) \
  std::uint16_t name() const { return U16(off); } \
  void set_##name(std::uint16_t v) { SetU16(off, v); }
#define VORN_FIELD_I16(name, off) \
  std::int16_t name() const { return I16(off); } \
  void set_##name(std::int16_t v) { SetI16(off, v); }
#define VORN_FIELD_I32(name, off) \
  std::int32_t name() const { return I32(off); } \
  void set_##name(std::int32_t v) { SetI32(off, v); }
#define VORN_FIELD_STR(name, off, max) \
  std::string name() const { return Str(off, max); } \
  void set_##name(std::string_view v) { SetStr(off, max, v); }

}  // namespace vorn
