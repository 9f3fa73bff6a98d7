/*
 * Checks rt::utf8_to_utf16, which converts as many whole characters as fit in the buffer it is
 * given and reports the bytes read and the units written. One table converts with ample room and
 * compares the text, with emphasis on how malformed input turns into U+FFFD. A second table uses
 * small buffers and compares the reported counts call by call, which shows where the input was
 * cut. The two ways are then compared with each other over a range of buffer sizes, and a last
 * check runs the conversion inside the compiler.
 */
#include "rt/utf16.hpp"

#include <array>
#include <cstddef>
#include <gtest/gtest.h>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Found by argument-dependent lookup, so that a failing case shows the chunks.
namespace rt {
std::ostream& operator<<(std::ostream& out, const utf16_chunk& chunk)
{
    return out << "{" << chunk.bytes_read << " bytes, " << chunk.units_written << " units}";
}
} // namespace rt

namespace {

// One unit per byte is enough room: sequences of one to three bytes give one unit, four bytes give
// two, and a U+FFFD stands for at least one byte. With that much room a single call must read
// everything, and the resize then drops the units that were not written.
std::u16string convert_whole(std::string_view utf8)
{
    std::u16string out(utf8.size(), u'\0'); // never more units than bytes
    const rt::utf16_chunk chunk = rt::utf8_to_utf16(utf8, std::span<char16_t>{out});
    EXPECT_EQ(chunk.bytes_read, utf8.size());
    out.resize(chunk.units_written);
    return out;
}

struct conversion_case
{
    std::string_view name;
    std::string_view utf8;
    std::u16string_view expected;
};

// Serves twice: it prints a failing case, and PrintToStringParamName builds the test's name from
// the same output, so names must be unique and made of letters, digits and underscores.
std::ostream& operator<<(std::ostream& out, const conversion_case& c)
{
    return out << c.name;
}

class conversion_test : public testing::TestWithParam<conversion_case>
{
};

TEST_P(conversion_test, gives_the_expected_code_units)
{
    const conversion_case& c = GetParam();
    EXPECT_EQ(convert_whole(c.utf8), c.expected);
}

constexpr std::string_view greek_line = "\xCE\xAD\xCE\xBD\xCE\xB1\t\xCE\xB4\xCF\x8D\xCE\xBF\t"
                                        "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1\n";

INSTANTIATE_TEST_SUITE_P(
    cases, conversion_test,
    testing::Values(
        conversion_case{"empty", "", u""},
        conversion_case{"ascii_with_controls", "a\tb\r\n\x7F", u"a\tb\r\n\x7F"},
        conversion_case{"nul_is_a_character", std::string_view{"a\0b", 3},
                        std::u16string_view{u"a\0b", 3}},
        conversion_case{"greek_words", greek_line,
                        u"\u03AD\u03BD\u03B1\t\u03B4\u03CD\u03BF\t\u03C4\u03C1\u03AF\u03B1\n"},
        conversion_case{"two_byte_extremes", "\xC2\x80\xDF\xBF", u"\u0080\u07FF"},
        conversion_case{"three_byte", "\xE2\x82\xAC\xE0\xA0\x80\xEF\xBF\xBF",
                        u"\u20AC\u0800\uFFFF"},
        conversion_case{"three_byte_next_to_the_surrogates", "\xED\x9F\xBF\xEE\x80\x80",
                        u"\uD7FF\uE000"},
        conversion_case{"four_byte_to_surrogate_pairs",
                        "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
                        u"\xD800\xDC00\xD83D\xDE00\xDBFF\xDFFF"},
        conversion_case{"lone_continuation_bytes",
                        "a\x80\xBF"
                        "b",
                        u"a\xFFFD\xFFFD"
                        u"b"},
        conversion_case{"bytes_that_never_start_a_character", "\xC0\xC1\xF5\xFF",
                        u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        conversion_case{"overlong_two_byte", "\xC0\xAF", u"\xFFFD\xFFFD"},
        conversion_case{"overlong_three_byte", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
        conversion_case{"overlong_four_byte", "\xF0\x80\x80\xAF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        conversion_case{"encoded_surrogates", "\xED\xA0\x80\xED\xBF\xBF",
                        u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD"},
        conversion_case{"past_the_last_code_point", "\xF4\x90\x80\x80\xF5\x80\x80\x80",
                        u"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD"},
        conversion_case{"truncated_at_the_end", "a\xF0\x9F\x98", u"a\xFFFD"},
        conversion_case{"truncated_before_a_character",
                        "\xE2\x82"
                        "a\xF0\x9F\xE2\x82\xAC",
                        u"\xFFFD"
                        u"a\xFFFD\u20AC"},
        // One U+FFFD per maximal subpart, as in the Unicode Standard's own
        // example (section 3.9, "U+FFFD Substitution of Maximal Subparts").
        conversion_case{"maximal_subparts", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                        u"a\xFFFD\xFFFD\xFFFD"
                        u"b\xFFFD"
                        u"c\xFFFD\xFFFD"
                        u"d"}),
    testing::PrintToStringParamName());

struct chunked
{
    // One entry per call, including a last one that made no progress; converted gets no text from
    // that one.
    std::vector<rt::utf16_chunk> chunks;
    std::u16string converted;
};

// Converts the way the console writer does: again with what the last call did
// not read, until all is read or a call makes no progress.
chunked convert_in_chunks(std::string_view utf8, std::size_t capacity)
{
    chunked result;
    std::u16string buffer(capacity, u'\0');
    while (!utf8.empty()) {
        const rt::utf16_chunk chunk = rt::utf8_to_utf16(utf8, std::span<char16_t>{buffer});
        result.chunks.push_back(chunk);
        // The input would not get shorter, so going on would loop forever. The chunk is recorded
        // first so that the tests can see the {0, 0}.
        if (chunk.bytes_read == 0) {
            break;
        }
        // Only the units just written count; the rest of the buffer may still hold those of an
        // earlier call.
        result.converted.append(buffer, 0, chunk.units_written);
        utf8.remove_prefix(chunk.bytes_read);
    }
    return result;
}

struct chunking_case
{
    std::string_view name;
    std::string_view utf8;
    // Counted in UTF-16 units, not bytes.
    std::size_t capacity;
    std::vector<rt::utf16_chunk> expected;
};

std::ostream& operator<<(std::ostream& out, const chunking_case& c)
{
    return out << c.name;
}

class chunking_test : public testing::TestWithParam<chunking_case>
{
};

TEST_P(chunking_test, cuts_only_between_characters)
{
    const chunking_case& c = GetParam();
    // Compares the cuts alone; the converted text is compared in
    // matches_whole_conversion_for_every_buffer_size.
    EXPECT_EQ(convert_in_chunks(c.utf8, c.capacity).chunks, c.expected);
}

// Expected chunks are pairs of bytes read and units written. With room for 2, "a" followed by a
// four-byte character stops after {1, 1}, as the one unit left cannot hold a pair, and the next
// call gives {4, 2}. With room for 1 that character can never be written, so the result is {0, 0}
// rather than half a pair.
INSTANTIATE_TEST_SUITE_P(
    cases, chunking_test,
    testing::Values(
        chunking_case{"fills_the_buffer_exactly", "abcd", 2, {{2, 2}, {2, 2}}},
        chunking_case{
            "two_byte_sequences_stay_whole", "\xCE\xAD\xCE\xBD\xCE\xB1", 2, {{4, 2}, {2, 1}}},
        chunking_case{"three_byte_sequence_stays_whole", "ab\xE2\x82\xAC", 2, {{2, 2}, {3, 1}}},
        chunking_case{"surrogate_pair_is_not_split", "a\xF0\x9F\x98\x80", 2, {{1, 1}, {4, 2}}},
        chunking_case{"pairs_fill_the_buffer", "\xF0\x9F\x98\x80\xF0\x9F\x98\x81", 4, {{8, 4}}},
        chunking_case{"truncated_sequence_is_one_replacement", "a\xE2\x82", 1, {{1, 1}, {2, 1}}},
        chunking_case{"no_room_for_a_pair_makes_no_progress", "\xF0\x9F\x98\x80", 1, {{0, 0}}},
        chunking_case{"no_room_at_all", "a", 0, {{0, 0}}}),
    testing::PrintToStringParamName());

// Wherever the buffer ends, converting in chunks gives the same as at once.
TEST(chunked_conversion, matches_whole_conversion_for_every_buffer_size)
{
    // Mixes sequences of one to four bytes with a cut-off sequence and an encoded surrogate, 15
    // units in all, so the buffer's end falls on different kinds of boundary as the capacity
    // changes.
    constexpr std::string_view mixed = "\xCE\xAD\xCE\xBD\xCE\xB1 \xE2\x82\xAC\xF0\x9F\x98\x80"
                                       "a\xE2\x82\xF0\x9F\x98\x81\xED\xA0\x80z";
    const std::u16string whole = convert_whole(mixed);
    // Starts at 2 because a smaller buffer would stop at the first surrogate pair. The last
    // capacity is one more than the whole text needs.
    for (std::size_t capacity = 2; capacity <= whole.size() + 1; ++capacity) {
        const chunked result = convert_in_chunks(mixed, capacity);
        EXPECT_EQ(result.converted, whole) << "capacity " << capacity;
        for (const rt::utf16_chunk& chunk : result.chunks) {
            EXPECT_GT(chunk.bytes_read, 0u) << "capacity " << capacity;
            EXPECT_LE(chunk.units_written, capacity);
        }
    }
}

// The console writer converts into a fixed array; a constant expression
// proves that the conversion has no undefined behaviour on these inputs.
constexpr bool converts_at_compile_time()
{
    // Three units hold the Greek letter and the surrogate pair exactly, so the z stays unread: 2 +
    // 4 bytes make the 6 expected below.
    std::array<char16_t, 3> buffer{};
    const rt::utf16_chunk chunk = rt::utf8_to_utf16(std::string_view{"\xCE\xB1\xF0\x9F\x98\x80z"},
                                                    std::span<char16_t>{buffer});
    return chunk.bytes_read == 6 && chunk.units_written == 3 && buffer[0] == u'\u03B1' &&
           buffer[1] == 0xD83D && buffer[2] == 0xDE00;
}
static_assert(converts_at_compile_time());

} // namespace
