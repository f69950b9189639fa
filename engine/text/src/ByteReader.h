#pragma once

// Big-endian reads from a byte span. Reading or seeking past the end turns
// Ok() false and yields zeros, so parsers check once after a group of reads
// instead of before each one, and can never read outside the span.

#include <cstddef>
#include <cstdint>
#include <span>

namespace engine::text {

class TByteReader {
public:
  explicit TByteReader(std::span<const std::uint8_t> data) noexcept : fData(data) {}

  bool Ok() const noexcept { return fOk; }
  std::size_t Pos() const noexcept { return fPos; }
  std::size_t Size() const noexcept { return fData.size(); }
  std::size_t Left() const noexcept { return fData.size() - fPos; }
  // False (and not Ok) when pos lies beyond the end; the end itself is allowed.
  bool Seek(std::uint64_t pos) noexcept {
    if (pos > fData.size()) return Fail();
    fPos = std::size_t(pos);
    return true;
  }
  bool Skip(std::uint64_t n) noexcept { return Seek(std::uint64_t(fPos) + n); }

  std::uint8_t U8() noexcept { return Has(1) ? fData[fPos++] : 0; }
  std::int8_t I8() noexcept { return std::int8_t(U8()); }
  std::uint16_t U16() noexcept {
    if (!Has(2)) return 0;
    const std::uint16_t v = std::uint16_t(fData[fPos] << 8 | fData[fPos + 1]);
    fPos += 2;
    return v;
  }
  std::int16_t I16() noexcept { return std::int16_t(U16()); }
  std::uint32_t U32() noexcept {
    const std::uint32_t hi = U16();
    return hi << 16 | U16();
  }
  std::int32_t I32() noexcept { return std::int32_t(U32()); }
  std::int64_t I64() noexcept {
    const std::uint64_t hi = U32();
    return std::int64_t(hi << 32 | U32());
  }
  // 16.16 fixed point.
  double Fixed() noexcept { return I32() / 65536.0; }
  // 2.14 fixed point.
  double F2Dot14() noexcept { return I16() / 16384.0; }
  // n bytes at the cursor (empty and not Ok when fewer are left).
  std::span<const std::uint8_t> Bytes(std::size_t n) noexcept {
    if (!Has(n)) return {};
    const auto s = fData.subspan(fPos, n);
    fPos += n;
    return s;
  }

private:
  bool Has(std::size_t n) noexcept {
    if (Left() >= n) return true;
    Fail();
    fPos = fData.size();
    return false;
  }
  bool Fail() noexcept {
    fOk = false;
    return false;
  }

  std::span<const std::uint8_t> fData;
  std::size_t fPos = 0;
  bool fOk = true;
};

}  // namespace engine::text
