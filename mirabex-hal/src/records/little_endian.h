// Little-endian field reads from the byte records Windows fills in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace mirabex::hal::records {

// Reads a T at `offset`; the caller guarantees the record is long enough.
template <class T>
    requires std::is_integral_v<T> || std::is_floating_point_v<T>
T load_le(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
    using Bits = std::conditional_t<sizeof(T) == 8, std::uint64_t,
                                    std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                                       std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(static_cast<Bits>(bytes[offset + i]) << (8 * i));
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

template <class T>
void store_le(std::span<std::uint8_t> bytes, std::size_t offset, T value) noexcept {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace mirabex::hal::records
