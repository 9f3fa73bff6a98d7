// Runs the program under test as a child process with its standard
// descriptors set up by the test, and watches what it does.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// What the program prints on a file or a pipe, and the two writes it makes.
inline constexpr std::string_view first_line =
    "\xCE\xAD\xCE\xBD\xCE\xB1\t\xCE\xB4\xCF\x8D\xCE\xBF\t"
    "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1\n";
inline constexpr std::string_view second_line = "\xCE\xAD\xCE\xBD\xCE\xB1 \xCE\xB4\xCF\x8D\xCE\xBF "
                                                "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1";
std::string expected_output();

// The program under test: STR_LAUNCHER (optional, such as an emulator) and
// STR_PROGRAM from the environment, followed by the arguments.
std::vector<std::string> command(const std::vector<std::string>& arguments = {});

// Descriptors of the parent's that become the child's 0, 1 and 2; -1 leaves
// that one closed.
using standard_fds = std::array<int, 3>;

struct exit_status
{
    bool exited = false;
    int code = -1;     // when exited
    int signal = 0;    // when killed by a signal
    bool hung = false; // killed by us at the deadline
};

struct spawn
{
    std::vector<std::string> argv;
    // The child's whole environment; unset means the test's own.
    std::optional<std::vector<std::string>> environment;
    standard_fds fds = {-1, -1, -1};
    std::chrono::milliseconds deadline{20'000};
};

// Starts the child in a process group of its own, with SIGPIPE at its default,
// and waits for it; at the deadline the whole group is killed.
exit_status run(const spawn& what);

// A pipe whose ends close on exec, so that only the descriptors handed to a
// child reach it.
struct pipe_ends
{
    int read = -1;
    int write = -1;
};
pipe_ends make_pipe();

// Reads everything until end of file (or EIO, as a terminal's master gives).
std::string read_all(int fd);

// A temporary regular file, removed when the test ends.
class temporary_file
{
public:
    temporary_file();
    ~temporary_file();
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;

    const std::string& path() const
    {
        return path_;
    }
    std::string contents() const;

private:
    std::string path_;
};

// A pseudo-terminal: the master for the test, the slave for the child.
struct terminal
{
    int master = -1;
    int slave = -1;
};
terminal open_terminal(bool raw);

// One input or output call that strace saw.
struct io_call
{
    std::string name;
    int fd = -1;
    std::string bytes; // as passed (writes) or as read (reads)
    long result = 0;
};

std::ostream& operator<<(std::ostream& out, const io_call& call);

// Whether strace can trace here; a missing strace fails under CI=true.
bool strace_available();

// Runs the command under strace and returns the input and output calls of all
// its processes, in order; `status` receives the traced command's exit status.
std::vector<io_call> trace_io(const spawn& what, exit_status& status);

void close_fd(int& fd);

} // namespace process
