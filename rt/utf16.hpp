// UTF-8 to UTF-16, a bounded chunk at a time, for consoles that take UTF-16.
// Pure and platform-independent, so that the native tests check the same code
// that the Windows build runs.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace rt {

struct utf16_chunk
{
    std::size_t bytes_read;    // a whole number of UTF-8 sequences
    std::size_t units_written; // never half of a surrogate pair

    friend bool operator==(const utf16_chunk&, const utf16_chunk&) = default;
};

namespace detail {

constexpr char32_t replacement_character = 0xFFFD;

constexpr bool is_continuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

struct decoded
{
    char32_t character;
    std::size_t length;
};

// Decodes the sequence at the start of `utf8`, which is not empty. A
// malformed sequence becomes one U+FFFD for its maximal subpart: the longest
// start of a well-formed sequence that it has, or else its first byte. So the
// byte that breaks a sequence off is read again as the start of the next one.
constexpr decoded decode_one(std::string_view utf8)
{
    const auto byte = [&](std::size_t at) {
        return static_cast<unsigned char>(utf8[at]);
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }

    std::size_t length = 0;
    char32_t character = 0;
    // The second byte's range is narrower than a continuation's where the
    // lead alone would allow overlongs, surrogates or values past U+10FFFF.
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0Fu;
        if (lead == 0xE0) {
            second_min = 0xA0;
        } else if (lead == 0xED) {
            second_max = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07u;
        if (lead == 0xF0) {
            second_min = 0x90;
        } else if (lead == 0xF4) {
            second_max = 0x8F;
        }
    } else {
        return {replacement_character, 1};
    }

    for (std::size_t at = 1; at < length; ++at) {
        const bool in_range =
            at < utf8.size() && (at == 1 ? byte(at) >= second_min && byte(at) <= second_max
                                         : is_continuation(byte(at)));
        if (!in_range) {
            return {replacement_character, at};
        }
        character = (character << 6) | (byte(at) & 0x3Fu);
    }
    return {character, length};
}

} // namespace detail

// Converts as many whole characters from the start of `utf8` as fit in `out`,
// and says how much it read and wrote; what it did not read is for the next
// call. Ill-formed UTF-8 becomes U+FFFD, never an error. `out` needs room for
// at least two code units, or a character outside the BMP never fits.
template <class CodeUnit>
requires(sizeof(CodeUnit) == 2) constexpr utf16_chunk
    utf8_to_utf16(std::string_view utf8, std::span<CodeUnit> out) noexcept
{
    utf16_chunk chunk{0, 0};
    while (chunk.bytes_read < utf8.size()) {
        const detail::decoded next = detail::decode_one(utf8.substr(chunk.bytes_read));
        const std::size_t units = next.character > 0xFFFF ? 2 : 1;
        if (out.size() - chunk.units_written < units) {
            break;
        }
        if (units == 1) {
            out[chunk.units_written] = static_cast<CodeUnit>(next.character);
        } else {
            const char32_t offset = next.character - 0x10000;
            out[chunk.units_written] = static_cast<CodeUnit>(0xD800 + (offset >> 10));
            out[chunk.units_written + 1] = static_cast<CodeUnit>(0xDC00 + (offset & 0x3FF));
        }
        chunk.units_written += units;
        chunk.bytes_read += next.length;
    }
    return chunk;
}

} // namespace rt
