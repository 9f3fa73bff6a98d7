// Runs the program under test as a child process, with the standard
// descriptors, arguments and environment the test chooses, and watches what it
// does: what it writes, how it ends, and under strace which calls it makes.
#pragma once

#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// The program's text, as printed with its tabs and then with blanks.
inline constexpr std::string_view text_with_tabs =
    "\xCE\xAD\xCE\xBD\xCE\xB1\x09\xCE\xB4\xCF\x8D\xCE\xBF\x09\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1";
inline constexpr std::string_view text_with_blanks =
    "\xCE\xAD\xCE\xBD\xCE\xB1\x20\xCE\xB4\xCF\x8D\xCE\xBF\x20\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1";
static_assert(text_with_tabs.size() == 22 && text_with_blanks.size() == 22);

// What reaches a file or a pipe, in the two writes that bring it.
inline const std::string first_write = std::string{text_with_tabs} + "\x0A";
inline const std::string second_write{text_with_blanks};
inline const std::string expected_output = first_write + second_write;

// A descriptor that is closed when its owner goes; an empty one is -1.
class unique_fd
{
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_{fd} {}
    unique_fd(unique_fd&& other) noexcept : fd_{other.release()} {}
    unique_fd& operator=(unique_fd&& other) noexcept;
    ~unique_fd();

    int get() const
    {
        return fd_;
    }
    explicit operator bool() const
    {
        return fd_ >= 0;
    }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// Opens a file close-on-exec, as every descriptor of the tests' is, so that
// a child gets only those handed to it; throws if it cannot.
unique_fd open_file(const std::string& path, int flags);

struct pipe_ends
{
    unique_fd read;
    unique_fd write;
};
pipe_ends make_pipe();

// A pseudo-terminal: the master for the test, the slave for the child. A raw
// one passes bytes unchanged, with no carriage return added to a line end.
struct terminal
{
    unique_fd master;
    unique_fd slave;
};
terminal open_terminal(bool raw);

// A temporary regular file, removed with its owner.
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

struct spawn
{
    // The file to execute, searched in PATH; empty means argv[0]. Set apart
    // from argv so that a test can give the program an odd argv[0], or none.
    std::string executable;
    std::vector<std::string> argv;
    // The child's whole environment; unset means the test's own.
    std::optional<std::vector<std::string>> environment;
    // Become the child's 0, 1 and 2, and are closed in the parent once the
    // child has them, so that a reader sees the end of its output when the
    // child ends. An empty one leaves that descriptor closed in the child.
    std::array<unique_fd, 3> fds;
    // A program that outlives this is killed, and the run counts as hung.
    std::chrono::milliseconds deadline{5'000};
};

// The test's own environment, with `entries` (NAME=value) in place of the
// variables of the same names.
std::vector<std::string> environment_with(const std::vector<std::string>& entries);

// The program under test: STR_LAUNCHER (a program to run it through, such as
// an emulator; optional) and STR_PROGRAM from the environment, then the
// arguments.
spawn program(const std::vector<std::string>& arguments = {});
// Whether the program is run through a launcher, which then sees argv[0].
bool launched();

struct exit_status
{
    bool exited = false;
    int code = -1;     // when exited
    int signal = 0;    // when killed by a signal
    bool hung = false; // still running at the deadline, and killed
};
std::ostream& operator<<(std::ostream& out, const exit_status& status);

// A descriptor read while the child runs, until end of file (or EIO, which
// is how a terminal's master reports that its slave has gone).
struct collected
{
    unique_fd from;
    std::string bytes;
};

// Starts the child in a process group of its own, with SIGPIPE and the signal
// mask at their defaults, reads `outputs` while it runs and waits for it; at
// the deadline the whole group is killed.
exit_status run(spawn what, std::span<collected> outputs = {});

// One call that strace saw.
struct io_call
{
    std::string name;
    int fd = -1;
    std::string bytes;          // what the call passed or received, strace's escapes decoded
    std::optional<long> result; // none when the process ended inside the call

    bool operator==(const io_call&) const = default;
};
std::ostream& operator<<(std::ostream& out, const io_call& call);

// What a terminal shows as text: `bytes` without its control sequences
// (CSI, OSC, and the two-byte ones), which a terminal acts on but does not show.
std::string strip_terminal_escapes(std::string_view bytes);

// Whether strace can trace here (installed, and ptrace allowed).
bool strace_available();
// Whether the tests run in continuous integration, where a missing tool fails
// them instead of skipping them.
bool in_continuous_integration();

// The calls of the traced command and all its children, in order, read from
// strace's log (-f -xx), with calls that strace split in two joined again.
std::vector<io_call> parse_strace_log(std::string_view log);

struct traced_run
{
    exit_status status;
    std::vector<io_call> calls;
};

// Every call that passes bytes through a descriptor, read or written.
inline constexpr std::string_view io_system_calls =
    "read,readv,pread64,preadv,preadv2,recvfrom,recvmsg,recvmmsg,"
    "write,writev,pwrite64,pwritev,pwritev2,sendto,sendmsg,sendmmsg";

// Runs the command under strace, tracing `system_calls`.
traced_run trace(spawn what, std::string_view system_calls = io_system_calls,
                 std::span<collected> outputs = {});

// Things a test's case needs for as long as the program runs.
struct kept_alive
{
    temporary_file file;
    unique_fd other_end;
};

// Standard output on which every write fails.
struct failing_stdout
{
    const char* name;
    unique_fd (*open)(kept_alive&); // an empty one leaves fd 1 closed
};
std::ostream& operator<<(std::ostream& out, const failing_stdout& c);

// Closed, a pipe without a reader, the full device, a file open for reading.
extern const std::array<failing_stdout, 4> failing_stdouts;

// Standard input of every kind: closed, the null device, a regular file, a
// pipe never written, a terminal. A program must neither read nor wait for it.
struct standard_input
{
    const char* name;
    unique_fd (*open)(kept_alive&); // an empty one leaves fd 0 closed
};
std::ostream& operator<<(std::ostream& out, const standard_input& c);
extern const std::array<standard_input, 5> standard_inputs;

// Names a parameterised test's case after its table entry.
inline constexpr auto case_name = [](const auto& info) {
    return std::string{info.param.name};
};

struct outcome
{
    exit_status status;
    std::string out;
    std::string err;
};

enum class standard_output {
    pipe,     // captured by the test
    as_given, // whatever the test put in fds[1]
};

// What every run of the program must show: exit status 0, no signal, no hang,
// and nothing on standard error, which is always a pipe of the test's.
class program_test : public testing::Test
{
protected:
    // `stdout_reader`, when given, is read as the program runs, as a
    // terminal's master must be.
    static outcome run_and_check(spawn what, standard_output out = standard_output::pipe,
                                 unique_fd stdout_reader = {});
    static void expect_clean_exit(const exit_status& status);
};

} // namespace process
