// Standard output on POSIX: file descriptor 1, one write(2) a print.

#include "rt/stdout.hpp"

#include <signal.h>
#include <unistd.h>

namespace {

// A pipe whose reader has gone must make a write fail, not end the process,
// so SIGPIPE is ignored from start-up, before main runs.
[[maybe_unused]] const bool sigpipe_ignored = [] {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    return sigaction(SIGPIPE, &ignore, nullptr) == 0;
}();

} // namespace

void rt::detail::write_stdout(std::string_view bytes) noexcept
{
    // Neither retried nor reported: what a write hands over is all it hands.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
}
