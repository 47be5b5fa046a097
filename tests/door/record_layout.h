// Layout checks for the host records: each test names a record's fields
// with their offsets as the file formats give them (written out here again,
// independently of the record headers), and the checks below compare the
// accessors against raw bytes at those offsets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace vorn::test {

enum class Kind { U8, Bool, U16, I16, I32, Str };

template <class R>
struct Field {
  std::string name;
  std::size_t off;
  Kind kind;
  std::size_t max = 0;  // strings: the most characters
  std::function<std::int64_t(const R&)> get;
  std::function<void(R&, std::int64_t)> set;
  std::function<std::string(const R&)> get_str;
  std::function<void(R&, const std::string&)> set_str;

  std::size_t width() const {
    switch (kind) {
      case Kind::U8:
      case Kind::Bool: return 1;
      case Kind::U16:
      case Kind::I16: return 2;
      case Kind::I32: return 4;
      case Kind::Str: return max + 1;
    }
    return 0;
  }
};

#define LAYOUT_NUM(R, K, name, off)                                                   \
  ::vorn::test::Field<R> {                                                            \
    #name, off, ::vorn::test::Kind::K, 0,                                             \
        [](const R& r) { return static_cast<std::int64_t>(r.name()); },               \
        [](R& r, std::int64_t v) { r.set_##name(static_cast<decltype(r.name())>(v)); }, \
        nullptr, nullptr                                                              \
  }
#define LAYOUT_STR(R, name, off, max)                                      \
  ::vorn::test::Field<R> {                                                 \
    #name, off, ::vorn::test::Kind::Str, max, nullptr, nullptr,            \
        [](const R& r) { return r.name(); },                               \
        [](R& r, const std::string& v) { r.set_##name(v); }                \
  }

inline std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

// A distinctive value for field i, in the field's range; signed fields get
// negative values so that sign handling shows.
template <class R>
std::int64_t SampleValue(const Field<R>& f, std::size_t i) {
  switch (f.kind) {
    case Kind::U8: return 0x80 + static_cast<std::int64_t>(i % 0x7F);
    case Kind::Bool: return 1;
    case Kind::U16: return 0x8000 + 0x101 * static_cast<std::int64_t>(i % 0x7F) + 3;
    case Kind::I16: return -1000 - static_cast<std::int64_t>(i);
    case Kind::I32: return -123456789 + 100003 * static_cast<std::int64_t>(i);
    case Kind::Str: return 0;
  }
  return 0;
}

// A CP437 text of a length that differs between fields, never over max.
template <class R>
std::string SampleText(const Field<R>& f, std::size_t i) {
  std::string s = "#" + std::to_string(i) + "\x82\xDB" + f.name;
  while (s.size() < f.max) s += static_cast<char>('A' + (s.size() + i) % 26);
  const std::size_t len = f.max <= 3 ? f.max : 3 + (i * 7) % (f.max - 2);
  return s.substr(0, len);
}

template <class R>
void PutRaw(std::vector<std::uint8_t>& raw, const Field<R>& f, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  for (std::size_t k = 0; k < f.width(); ++k) raw[f.off + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

template <class R>
void PutRawStr(std::vector<std::uint8_t>& raw, const Field<R>& f, const std::string& s) {
  raw[f.off] = static_cast<std::uint8_t>(s.size());
  for (std::size_t k = 0; k < s.size(); ++k) raw[f.off + 1 + k] = static_cast<std::uint8_t>(s[k]);
}

template <class R>
R FromRaw(const std::vector<std::uint8_t>& raw) {
  R r;
  EXPECT_EQ(raw.size(), r.bytes.size());
  std::copy(raw.begin(), raw.end(), r.bytes.begin());
  return r;
}

template <class R>
std::vector<std::uint8_t> ToRaw(const R& r) {
  return std::vector<std::uint8_t>(r.bytes.begin(), r.bytes.end());
}

// Every field, its bytes written at its offset into one raw record over a
// random background, reads back through its accessor.
template <class R>
void ExpectFieldsReadByOffset(const std::vector<Field<R>>& fields, unsigned seed) {
  std::vector<std::uint8_t> raw = RandomBytes(R::kSize, seed);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    if (f.kind == Kind::Str) PutRawStr(raw, f, SampleText(f, i));
    else if (f.kind == Kind::Bool) raw[f.off] = static_cast<std::uint8_t>(i % 2 ? 0x5A : 0x00);
    else PutRaw(raw, f, SampleValue(f, i));
  }
  const R r = FromRaw<R>(raw);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    if (f.kind == Kind::Str) EXPECT_EQ(f.get_str(r), SampleText(f, i)) << f.name;
    else if (f.kind == Kind::Bool) EXPECT_EQ(f.get(r), i % 2 ? 1 : 0) << f.name;
    else EXPECT_EQ(f.get(r), SampleValue(f, i)) << f.name;
  }
}

// Setting each field through its accessor changes exactly its own bytes, to
// their little-endian (or length-byte and characters) form.
template <class R>
void ExpectFieldsWriteByOffset(const std::vector<Field<R>>& fields, unsigned seed) {
  const std::vector<std::uint8_t> base = RandomBytes(R::kSize, seed);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    R r = FromRaw<R>(base);
    std::vector<std::uint8_t> expect = base;
    if (f.kind == Kind::Str) {
      const std::string text = SampleText(f, i);
      f.set_str(r, text);
      PutRawStr(expect, f, text);
      EXPECT_EQ(ToRaw(r), expect) << f.name;
      // A longer text is cut to the field's width; the next byte is kept.
      r = FromRaw<R>(base);
      expect = base;
      const std::string long_text(f.max + 10, '\xB1');
      f.set_str(r, long_text);
      PutRawStr(expect, f, long_text.substr(0, f.max));
      EXPECT_EQ(ToRaw(r), expect) << f.name << " (cut)";
    } else if (f.kind == Kind::Bool) {
      f.set(r, 1);
      expect[f.off] = 1;
      EXPECT_EQ(ToRaw(r), expect) << f.name;
      f.set(r, 0);
      expect[f.off] = 0;
      EXPECT_EQ(ToRaw(r), expect) << f.name;
    } else {
      const std::int64_t v = SampleValue(f, i);
      f.set(r, v);
      PutRaw(expect, f, v);
      EXPECT_EQ(ToRaw(r), expect) << f.name;
    }
  }
}

// The bytes that no field names.
template <class R>
std::vector<bool> KeptMask(const std::vector<Field<R>>& fields) {
  std::vector<bool> kept(R::kSize, true);
  for (const auto& f : fields) {
    for (std::size_t k = 0; k < f.width(); ++k) {
      EXPECT_TRUE(kept[f.off + k]) << f.name << " overlaps another field at " << f.off + k;
      kept[f.off + k] = false;
    }
  }
  return kept;
}

// Random bytes everywhere: a record read and left alone is identical; one
// whose named fields are all changed keeps every unnamed byte.
template <class R>
void ExpectKeptRangesSurvive(const std::vector<Field<R>>& fields, unsigned seed) {
  const std::vector<std::uint8_t> raw = RandomBytes(R::kSize, seed);
  R r = FromRaw<R>(raw);
  EXPECT_EQ(ToRaw(r), raw);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& f = fields[i];
    if (f.kind == Kind::Str) f.set_str(r, SampleText(f, i + 1));
    else f.set(r, f.kind == Kind::Bool ? 1 : SampleValue(f, i + 1));
  }
  const std::vector<bool> kept = KeptMask(fields);
  const std::vector<std::uint8_t> out = ToRaw(r);
  std::size_t changed = 0;
  for (std::size_t k = 0; k < R::kSize; ++k) {
    if (kept[k]) EXPECT_EQ(out[k], raw[k]) << "kept byte " << k;
    else if (out[k] != raw[k]) ++changed;
  }
  EXPECT_GT(changed, 0u);
}

// A length byte above the field's width reads as the full width; the text
// is the characters stored at the field.
template <class R>
void ExpectOverlongLengthCut(const std::vector<Field<R>>& fields, unsigned seed) {
  for (const auto& f : fields) {
    if (f.kind != Kind::Str) continue;
    for (unsigned len : {static_cast<unsigned>(f.max + 1), 255u}) {
      if (len > 255) continue;
      std::vector<std::uint8_t> raw = RandomBytes(R::kSize, seed + len);
      raw[f.off] = static_cast<std::uint8_t>(len);
      const R r = FromRaw<R>(raw);
      const std::string expect(reinterpret_cast<const char*>(&raw[f.off + 1]), f.max);
      EXPECT_EQ(f.get_str(r), expect) << f.name << " length " << len;
    }
  }
}

// Setting a short text changes the length byte and the text's characters
// only; the rest of the field keeps the old characters.
template <class R>
void ExpectSetStrKeepsTail(const std::vector<Field<R>>& fields, unsigned seed) {
  for (const auto& f : fields) {
    if (f.kind != Kind::Str || f.max < 2) continue;
    const std::vector<std::uint8_t> raw = RandomBytes(R::kSize, seed);
    R r = FromRaw<R>(raw);
    f.set_str(r, "Q");
    EXPECT_EQ(r.bytes[f.off], 1) << f.name;
    EXPECT_EQ(r.bytes[f.off + 1], 'Q') << f.name;
    for (std::size_t k = 2; k <= f.max; ++k) EXPECT_EQ(r.bytes[f.off + k], raw[f.off + k]) << f.name;
    f.set_str(r, "");
    EXPECT_EQ(r.bytes[f.off], 0) << f.name;
    EXPECT_EQ(r.bytes[f.off + 1], 'Q') << f.name;
  }
}

template <class R>
void ExpectLayout(const std::vector<Field<R>>& fields, unsigned seed) {
  ExpectFieldsReadByOffset(fields, seed);
  ExpectFieldsWriteByOffset(fields, seed + 1);
  ExpectKeptRangesSurvive(fields, seed + 2);
  ExpectOverlongLengthCut(fields, seed + 3);
  ExpectSetStrKeepsTail(fields, seed + 4);
}

}  // namespace vorn::test
