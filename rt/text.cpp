/*
 * Prints text in one write and builds the replaced text. A print goes through write_composed():
 * one function computes a size, a matching one fills a buffer of that size without checking
 * bounds, and write_stdout() gets the part that was filled. The two passes must therefore agree,
 * and a change to what one emits needs the same change in the other. A text owns a malloc buffer,
 * null when the size is zero, and replace() works in the same two steps, counting matches before
 * it writes.
 */
#include "rt/rt.hpp"
#include "rt/stdout.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace rt {

namespace detail {

namespace {

// Running out of memory is not one of a print's failures to pass over: it
// ends the process, as the C++ run time would.
char* allocate(std::size_t size) noexcept
{
    // Callers ask for at least one byte, because malloc(0) may return null and would be taken here
    // for exhaustion.
    void* bytes = std::malloc(size);
    if (bytes == nullptr) {
        std::abort();
    }
    return static_cast<char*>(bytes);
}

struct free_bytes
{
    void operator()(char* bytes) const noexcept
    {
        std::free(bytes);
    }
};

template <class Compose>
void write_composed(std::size_t size, Compose compose)
{
    std::array<char, stack_output_size> on_stack;
    std::unique_ptr<char[], free_bytes> on_heap;
    char* out = on_stack.data();
    if (size > on_stack.size()) {
        on_heap.reset(allocate(size));
        out = on_heap.get();
    }
    // The end that `compose` returns, not `size`, fixes how much is written, since a format's size
    // is only an upper bound.
    const char* const end = compose(out);
    write_stdout({out, static_cast<std::size_t>(end - out)});
}

char* put(char* out, std::string_view bytes)
{
    return std::copy(bytes.begin(), bytes.end(), out);
}

} // namespace

std::size_t line_size(operand_list operands)
{
    // n operands need n - 1 blanks and a line feed, so n bytes; no operands still need the line
    // feed. Operands of 3 and 4 bytes give 2 + 7 = 9.
    std::size_t size = operands.size() == 0 ? 1 : operands.size(); // the blanks and the line feed
    for (std::string_view operand : operands) {
        size += operand.size();
    }
    return size;
}

char* compose_line(char* out, operand_list operands)
{
    for (const std::string_view& operand : operands) {
        // The first operand is known by its address, so the loop must run by reference; a copy
        // would get a blank in front of it too.
        if (&operand != operands.begin()) {
            *out++ = ' ';
        }
        out = put(out, operand);
    }
    *out++ = '\n';
    return out;
}

void print_line(operand_list operands)
{
    write_composed(line_size(operands), [&](char* out) { return compose_line(out, operands); });
}

std::size_t formatted_size(std::string_view checked_format, operand_list operands)
{
    // The directives are counted although they are not written: "%s" with a 22-byte operand gives
    // 24 for 22 bytes of output.
    std::size_t size = checked_format.size(); // at least what the output needs
    for (std::string_view operand : operands) {
        size += operand.size();
    }
    return size;
}

char* compose_formatted(char* out, std::string_view checked_format, operand_list operands)
{
    // Advanced without a bound, which holds because the checked format has exactly one "%s" for
    // each operand.
    const std::string_view* next = operands.begin();
    for (std::size_t i = 0; i < checked_format.size(); ++i) {
        char c = checked_format[i];
        if (c == '%') {
            c = checked_format[++i]; // the check saw to it that one follows
            if (c == 's') {
                out = put(out, *next++);
                continue;
            }
        }
        *out++ = c;
    }
    return out;
}

void print_formatted(std::string_view checked_format, operand_list operands)
{
    write_composed(formatted_size(checked_format, operands),
                   [&](char* out) { return compose_formatted(out, checked_format, operands); });
}

} // namespace detail

template <class Fill>
text::text(std::size_t size, Fill fill)
    : bytes_{size == 0 ? nullptr : detail::allocate(size)}, size_{size}
{
    // Runs for size zero too, with a null pointer, so `fill` must then write nothing.
    fill(bytes_);
}

text::text(std::string_view bytes) : text(bytes.size(), [&](char* out) { detail::put(out, bytes); })
{
}

text::text(text&& other) noexcept
    : bytes_{std::exchange(other.bytes_, nullptr)}, size_{std::exchange(other.size_, 0)}
{
}

text& text::operator=(text&& other) noexcept
{
    // The old buffer passes to `other`, whose destructor frees it. In `s = replace(s, ...)` the
    // argument's bytes thus stay valid while the result is built.
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
}

text::~text()
{
    std::free(bytes_);
}

text replace(std::string_view in, std::string_view old_text, std::string_view new_text, int count)
{
    if (old_text.empty()) {
        return text{in};
    }
    const std::size_t limit =
        count < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(count);

    // Count first, so that the result is allocated once at its final size.
    std::size_t matches = 0;
    // The search resumes behind the match, so "aa" occurs once in "aaa". A count of 0 gives limit
    // 0 and a plain copy.
    for (std::size_t at = in.find(old_text); matches < limit && at != std::string_view::npos;
         at = in.find(old_text, at + old_text.size())) {
        ++matches;
    }

    // A result too large to address would wrap the size around and be
    // written past its buffer: it ends the process, as running out of memory does.
    const std::size_t kept = in.size() - matches * old_text.size();
    const std::size_t room = std::numeric_limits<std::size_t>::max() - kept;
    // Dividing avoids the overflow that the multiplication could have; the test for an empty
    // `new_text` keeps the divisor from being zero.
    if (!new_text.empty() && matches > room / new_text.size()) {
        std::abort();
    }
    const std::size_t size = kept + matches * new_text.size();
    return text{size, [&](char* out) {
                    const char* rest = in.data();
                    // Repeats the counting loop's searches from the same positions, so each find
                    // succeeds and the bytes written add up to `size`.
                    for (std::size_t done = 0; done < matches; ++done) {
                        const auto from = static_cast<std::size_t>(rest - in.data());
                        const char* at = in.data() + in.find(old_text, from);
                        out = std::copy(rest, at, out);
                        out = detail::put(out, new_text);
                        rest = at + old_text.size();
                    }
                    detail::put(out, {rest, in.data() + in.size()});
                }};
}

} // namespace rt
