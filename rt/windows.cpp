// Standard output on Windows. A console shows text given to it as UTF-16,
// whatever its code page, so the UTF-8 goes to WriteConsoleW converted; any
// other handle (file, pipe) gets the bytes unchanged in one WriteFile. This is
// the only file that sees windows.h.

#include "rt/stdout.hpp"
#include "rt/utf16.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include <windows.h>

namespace {

// `missing` comes first: until its initializer has run, stdout_at_start is
// zero, so a print from another file's static initializer is skipped rather
// than sent to a null handle.
enum class stdout_kind { missing, console, other };

struct standard_output
{
    HANDLE handle;
    stdout_kind kind;
};

// Judged once, before main runs, so that a print costs no more calls than its
// write: what standard output is does not change while the program runs.
const standard_output stdout_at_start = [] {
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return standard_output{handle, stdout_kind::missing};
    }
    DWORD mode = 0;
    const bool console = GetConsoleMode(handle, &mode) != 0;
    return standard_output{handle, console ? stdout_kind::console : stdout_kind::other};
}();

// Sizes the stack buffer: large enough that a line is one call, small enough
// for any thread's stack.
constexpr std::size_t console_chunk_units = 1024;
static_assert(console_chunk_units >= 2, "a surrogate pair must fit, or a chunk makes no progress");

void write_console(HANDLE console, std::string_view bytes) noexcept
{
    std::array<wchar_t, console_chunk_units> buffer;
    while (!bytes.empty()) {
        const rt::utf16_chunk chunk = rt::utf8_to_utf16(bytes, std::span<wchar_t>{buffer});
        bytes.remove_prefix(chunk.bytes_read);
        std::span<const wchar_t> pending{buffer.data(), chunk.units_written};
        // A console may take less than it was given; what it took is all that
        // matters, so the rest is offered again until it refuses.
        while (!pending.empty()) {
            DWORD written = 0;
            if (WriteConsoleW(console, pending.data(), static_cast<DWORD>(pending.size()), &written,
                              nullptr) == 0 ||
                written == 0) {
                return;
            }
            pending = pending.subspan(std::min<std::size_t>(written, pending.size()));
        }
    }
}

} // namespace

void rt::detail::write_stdout(std::string_view bytes) noexcept
{
    switch (stdout_at_start.kind) {
    case stdout_kind::missing:
        break;
    case stdout_kind::console:
        write_console(stdout_at_start.handle, bytes);
        break;
    case stdout_kind::other: {
        // Neither retried nor reported, as on any other platform. The count is
        // asked for only because older systems require somewhere to put it.
        DWORD written = 0;
        [[maybe_unused]] const BOOL ok = WriteFile(
            stdout_at_start.handle, bytes.data(),
            static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD)), &written, nullptr);
        break;
    }
    }
}
