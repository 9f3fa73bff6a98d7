/*
 * Runs a program in a process group of its own with chosen descriptors, arguments and environment,
 * and collects its output until it ends or a deadline passes. A test fills a spawn, mostly through
 * program(), and passes it to run_and_check() or trace(), which both rely on run(). run() forks,
 * become_child() sets up the child and executes the program, and a close-on-exec pipe carries back
 * the errno of a failed exec. trace() puts strace in front of the command and parse_strace_log()
 * turns its log into io_call values. Descriptors are held by unique_fd, so closing follows scope,
 * and the tables at the end supply the standard outputs and inputs to try.
 */
#include "process_support.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace process {

namespace {

// Takes the cause from errno, so call it before anything else can overwrite that; run() sets errno
// by hand for a failure that happened in the child.
[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// A variable that is set but empty gives the empty string, not the fallback.
std::string environment_or(const char* name, std::string fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string{value} : fallback;
}

std::vector<std::string> own_environment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged. The null pointer
// at the end is what exec takes as the end of the array.
std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls are allowed, so this
// takes everything ready-made. A failed exec reports its errno on
// `exec_error`, which closes by itself when the exec succeeds.
[[noreturn]] void become_child(const std::array<unique_fd, 3>& fds, const char* executable,
                               char** argv, char** envp, int exec_error)
{
    // A group of its own lets run() kill the program together with whatever it started.
    setpgid(0, 0);
    // The program's own handling of a reader that has gone is under test, so
    // it must not inherit an ignored SIGPIPE, nor a blocked one.
    signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // Moved out of the way first, so that a descriptor that already is 0, 1
    // or 2 is not closed by the dup2 of another.
    int moved[3];
    for (std::size_t i = 0; i < 3; ++i) {
        // Takes the lowest free number from 10 up. If fds[0] held 5 and fds[1] held 0, a direct
        // dup2(5, 0) would destroy what is meant for 1. An empty entry becomes -1 and its number
        // is closed below.
        moved[i] = fds[i] ? fcntl(fds[i].get(), F_DUPFD_CLOEXEC, 10) : -1;
    }
    for (int i = 0; i < 3; ++i) {
        if (moved[i] < 0) {
            close(i);
        } else {
            // dup2 leaves close-on-exec off on the new descriptor, so 0 to 2 survive the exec
            // while the moved copies do not.
            dup2(moved[i], i);
        }
    }
    // Nothing else of the test's reaches the program, whatever opened it.
    close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);

    // A name without a slash, such as "strace", is looked up in this process's PATH, not in the
    // one in `envp`, so a test may pass an empty environment.
    execvpe(executable, argv, envp);
    // Saved at once, because the write may change errno.
    const int error = errno;
    [[maybe_unused]] const ssize_t reported = write(exec_error, &error, sizeof error);
    // Not exit(), which would run the test's exit handlers and flush its copied stdio buffers a
    // second time.
    _exit(127);
}

exit_status decode(int status)
{
    exit_status result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Reads what is there; false at end of file or at an error (EIO from a
// terminal's master whose slave has gone).
bool read_some(collected& output)
{
    char buffer[65536];
    const ssize_t got = read(output.from.get(), buffer, sizeof buffer);
    if (got > 0) {
        output.bytes.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    // An interrupted read counts as still open, so the caller tries again. EAGAIN gives false,
    // which ends the draining loop in run().
    return got < 0 && errno == EINTR;
}

// Decodes one of strace's quoted strings, starting after its opening quote;
// returns the position after the closing one.
std::size_t decode_quoted(std::string_view text, std::size_t at, std::string& bytes)
{
    while (at < text.size() && text[at] != '"') {
        if (text[at] != '\\' || at + 1 >= text.size()) {
            bytes += text[at++];
            continue;
        }
        const char escape = text[at + 1];
        at += 2;
        if (escape == 'x') {
            // Two hex digits follow the x: "\xce" adds the single byte 0xCE.
            bytes += static_cast<char>(std::stoi(std::string{text.substr(at, 2)}, nullptr, 16));
            at += 2;
        } else if (escape >= '0' && escape <= '7') {
            int value = escape - '0';
            // Takes up to three octal digits and stops at the first other character: "\12" gives 1
            // * 8 + 2 = 10, a line feed.
            for (int digits = 1;
                 digits < 3 && at < text.size() && text[at] >= '0' && text[at] <= '7'; ++digits) {
                value = value * 8 + (text[at++] - '0');
            }
            bytes += static_cast<char>(value);
        } else {
            // Letter and byte alternate, so a letter sits at an even index with its byte behind
            // it: 'n' is at 0 and the line feed at 1. Any other character, such as a quote or a
            // backslash, stands for itself.
            static constexpr std::string_view named = "n\nt\tr\rv\vf\f";
            const std::size_t found = named.find(escape);
            bytes += found != std::string_view::npos && found % 2 == 0 ? named[found + 1] : escape;
        }
    }
    return at + 1;
}

// One whole call: name(fd, arguments...) = result
std::optional<io_call> parse_call(std::string_view text)
{
    const std::size_t open = text.find('(');
    // Searched from the end, since the arguments could contain " = " as well.
    const std::size_t equals = text.rfind(" = ");
    if (open == std::string_view::npos || open == 0 || equals == std::string_view::npos ||
        equals < open) {
        return std::nullopt;
    }
    io_call call;
    call.name = text.substr(0, open);
    // Turns away lines that have a parenthesis and an equals sign but do not start with a call's
    // name.
    if (!std::all_of(call.name.begin(), call.name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        })) {
        return std::nullopt;
    }
    const std::string_view arguments = text.substr(open + 1, equals - open - 1);
    // atoi stops at the comma, so "1, ..." gives 1; a first argument that is not a number gives 0.
    call.fd = std::atoi(std::string{arguments}.c_str());
    for (std::size_t at = 0; at < arguments.size();) {
        if (arguments[at] == '"') {
            // The strings of a call are joined in order, so a write from several buffers shows as
            // one run of bytes.
            at = decode_quoted(arguments, at + 1, call.bytes);
            // strace puts "..." behind the closing quote of a string it shortened; comparing such
            // bytes would mislead, so parsing stops.
            if (arguments.substr(at, 3) == "...") {
                throw std::runtime_error("strace cut a string short: " + std::string{text});
            }
        } else {
            ++at;
        }
    }
    const std::string result{text.substr(equals + 3)};
    char* end = nullptr;
    const long value = std::strtol(result.c_str(), &end, 10);
    // "-1 EPIPE (Broken pipe)" gives -1, while "?" has no digits and leaves the result unset.
    if (end != result.c_str()) {
        call.result = value;
    }
    return call;
}

} // namespace

unique_fd& unique_fd::operator=(unique_fd&& other) noexcept
{
    // Without this test, assigning an object to itself would close its descriptor and leave it
    // empty.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

unique_fd::~unique_fd()
{
    reset();
}

// The caller takes over closing the descriptor; the -1 left behind keeps the destructor from
// closing it as well.
int unique_fd::release()
{
    return std::exchange(fd_, -1);
}

void unique_fd::reset()
{
    // 0 is a valid descriptor, so only negative values mean empty. The -1 set afterwards stops a
    // second reset from closing a number that has been reused.
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

unique_fd open_file(const std::string& path, int flags)
{
    // No mode is passed, so `flags` must not include O_CREAT.
    unique_fd fd{open(path.c_str(), flags | O_CLOEXEC)};
    if (!fd) {
        fail("open " + path);
    }
    return fd;
}

pipe_ends make_pipe()
{
    int ends[2];
    // Close-on-exec is what makes the exec_error pipe in run() report success: the exec closes the
    // child's write end and the parent reads end of file.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    return {unique_fd{ends[0]}, unique_fd{ends[1]}};
}

terminal open_terminal(bool raw)
{
    terminal tty;
    tty.master = unique_fd{posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)};
    // The slave can be opened only after it has been granted and unlocked, so these calls come
    // before open_file() below.
    if (!tty.master || grantpt(tty.master.get()) != 0 || unlockpt(tty.master.get()) != 0) {
        fail("posix_openpt");
    }
    char name[128];
    if (ptsname_r(tty.master.get(), name, sizeof name) != 0) {
        fail("ptsname_r");
    }
    tty.slave = open_file(name, O_RDWR | O_NOCTTY);
    if (raw) {
        termios mode{};
        if (tcgetattr(tty.slave.get(), &mode) != 0) {
            fail("tcgetattr");
        }
        // A terminal by default turns "\n" into "\r\n" on output; raw mode switches that off, so
        // that the master delivers the bytes as written.
        cfmakeraw(&mode);
        if (tcsetattr(tty.slave.get(), TCSANOW, &mode) != 0) {
            fail("tcsetattr");
        }
    }
    return tty;
}

temporary_file::temporary_file()
{
    std::string pattern = environment_or("TMPDIR", "/tmp") + "/str-process-test-XXXXXX";
    // mkostemp replaces the X's in place, so `pattern` holds the real name afterwards. The
    // descriptor closes at the end of the constructor, and the empty file is used through its path
    // from then on.
    const unique_fd fd{mkostemp(pattern.data(), O_CLOEXEC)};
    if (!fd) {
        fail("mkostemp " + pattern);
    }
    path_ = pattern;
}

temporary_file::~temporary_file()
{
    unlink(path_.c_str());
}

std::string temporary_file::contents() const
{
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    // An empty file sets failbit on `all`, but str() still returns the empty string that is
    // wanted.
    all << in.rdbuf();
    return all.str();
}

std::vector<std::string> environment_with(const std::vector<std::string>& entries)
{
    // The name ends at the first '=', and an entry without one is all name. Given "LANG=C", an
    // inherited "LANG=el_GR.UTF-8" is dropped and the new entry appended, so the name does not
    // occur twice with different values.
    const auto name_of = [](std::string_view entry) {
        return entry.substr(0, entry.find('='));
    };
    std::vector<std::string> environment;
    for (std::string& entry : own_environment()) {
        const bool replaced =
            std::any_of(entries.begin(), entries.end(),
                        [&](const std::string& e) { return name_of(e) == name_of(entry); });
        if (!replaced) {
            environment.push_back(std::move(entry));
        }
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

spawn program(const std::vector<std::string>& arguments)
{
    const std::string path = environment_or("STR_PROGRAM", "");
    if (path.empty()) {
        throw std::runtime_error("STR_PROGRAM names no program to test");
    }
    spawn what;
    // The launcher becomes argv[0] and so the file that is executed; the program's path follows as
    // its first argument.
    if (launched()) {
        what.argv.push_back(environment_or("STR_LAUNCHER", ""));
    }
    what.argv.push_back(path);
    what.argv.insert(what.argv.end(), arguments.begin(), arguments.end());
    return what;
}

bool launched()
{
    return !environment_or("STR_LAUNCHER", "").empty();
}

std::ostream& operator<<(std::ostream& out, const exit_status& status)
{
    if (status.hung) {
        out << "hung, killed at the deadline; ";
    }
    if (status.exited) {
        return out << "exited with " << status.code;
    }
    if (status.signal != 0) {
        return out << "killed by signal " << status.signal << " (" << strsignal(status.signal)
                   << ')';
    }
    return out << "neither exited nor killed";
}

// Returns once the child is reaped and the outputs are at end of file, or at the deadline. Both
// are needed: a child can end with bytes still in a pipe, and a process it started can hold an
// output open after it.
exit_status run(spawn what, std::span<collected> outputs)
{
    // Copies and pointer arrays are made before the fork, because the child must not allocate.
    // They also give c_strings() strings it may point into without const.
    std::vector<std::string> argv = what.argv;
    std::vector<char*> argv_pointers = c_strings(argv);
    std::vector<std::string> environment = what.environment ? *what.environment : own_environment();
    std::vector<char*> environment_pointers = c_strings(environment);
    const std::string executable =
        what.executable.empty() && !argv.empty() ? argv.front() : what.executable;
    if (executable.empty()) {
        throw std::invalid_argument("nothing to execute");
    }
    pipe_ends exec_error = make_pipe();

    const auto deadline = std::chrono::steady_clock::now() + what.deadline;
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        become_child(what.fds, executable.c_str(), argv_pointers.data(),
                     environment_pointers.data(), exec_error.write.get());
    }
    // Both sides set the group, so that it exists whichever runs first.
    setpgid(child, child);
    // As long as the parent held a pipe's write end, reading that pipe would not reach end of file
    // and the run would last until the deadline.
    for (unique_fd& fd : what.fds) {
        fd.reset();
    }
    exec_error.write.reset();
    int error = 0;
    // Waits until the exec has happened. Success closes the pipe and gives 0 bytes; failure gives
    // a whole int holding the child's errno.
    if (read(exec_error.read.get(), &error, sizeof error) == sizeof error) {
        waitpid(child, nullptr, 0);
        // Set after waitpid, which may change errno, and just before fail() reads it.
        errno = error;
        fail("execute " + executable);
    }

    // Without a pidfd (an old kernel) the child's end is noticed by looking.
    const unique_fd child_ended{pidfd_open(child, 0)};
    std::vector<bool> open_outputs(outputs.size(), true);
    bool reaped = false;
    bool killed = false;
    int status = 0;
    for (;;) {
        if (!reaped) {
            // Gives 0 while the child is running. It is not asked again once reaped, since waitpid
            // would then fail with ECHILD and be taken for an error.
            const pid_t done = waitpid(child, &status, WNOHANG);
            if (done < 0 && errno != EINTR) {
                fail("waitpid");
            }
            reaped = done == child;
        }
        if (reaped &&
            std::find(open_outputs.begin(), open_outputs.end(), true) == open_outputs.end()) {
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            // The negative number addresses the whole group, which also reaches processes the
            // child left behind when it has itself been reaped already.
            kill(-child, SIGKILL);
            killed = true;
            if (!reaped) {
                waitpid(child, &status, 0);
            }
            break;
        }

        std::vector<pollfd> watched;
        // Maps a place in `watched` back to its output, as closed outputs are left out. The pidfd
        // is added last and has no entry here, so the reading loop does not touch it.
        std::vector<std::size_t> watched_output;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            if (open_outputs[i]) {
                watched.push_back({outputs[i].from.get(), POLLIN, 0});
                watched_output.push_back(i);
            }
        }
        if (!reaped && child_ended) {
            watched.push_back({child_ended.get(), POLLIN, 0});
        }
        // The cast rounds down, so 0.4 ms left would become 0 and the loop would spin; adding 1
        // makes poll wait 1 ms.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        // With no pidfd to wake poll, it returns after 5 ms at the latest, so that waitpid is
        // tried again.
        const int timeout = static_cast<int>(child_ended || reaped ? left : std::min(left, 5L));
        if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR) {
            fail("poll");
        }
        for (std::size_t i = 0; i < watched_output.size(); ++i) {
            // Hang-ups and errors are reported unasked and count too: the read then finds end of
            // file and closes the output. Ignored, they would wake poll again at once.
            if (watched[i].revents != 0) {
                open_outputs[watched_output[i]] = read_some(outputs[watched_output[i]]);
            }
        }
    }
    if (killed) {
        // What the group wrote before it was killed helps to tell why it hung;
        // whoever else holds an output open is not waited for.
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            if (open_outputs[i]) {
                // With this flag an empty pipe gives EAGAIN instead of blocking, so the loop ends
                // even if someone still holds the write end.
                fcntl(outputs[i].from.get(), F_SETFL, O_NONBLOCK);
                while (read_some(outputs[i])) {
                }
            }
        }
    }
    exit_status result = decode(status);
    result.hung = killed;
    return result;
}

std::ostream& operator<<(std::ostream& out, const io_call& call)
{
    out << call.name << '(' << call.fd << ", \"";
    for (const char c : call.bytes) {
        // Writes a byte as two hex digits whatever it is, so that unprintable differences show:
        // 0xCE is 12 and 14, hence "\xce".
        static constexpr char digits[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(c);
        out << "\\x" << digits[byte >> 4] << digits[byte & 0xF];
    }
    out << "\") = ";
    if (call.result) {
        return out << *call.result;
    }
    return out << '?';
}

// Removes terminal control sequences and keeps the remaining bytes: "\x1B[31mred" gives "red". An
// escape followed by neither '[' nor ']' is dropped with the one byte after it, and a sequence cut
// off by the end of the input is dropped as far as it goes.
std::string strip_terminal_escapes(std::string_view bytes)
{
    static constexpr char escape = '\x1B';
    static constexpr char bell = '\x07';
    std::string shown;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] != escape) {
            shown += bytes[at++];
            continue;
        }
        ++at;
        if (at >= bytes.size()) {
            break;
        }
        const char kind = bytes[at++];
        if (kind == '[') {
            // Parameters and intermediates, up to a final byte in 0x40-0x7E.
            while (at < bytes.size() && (bytes[at] < 0x40 || bytes[at] > 0x7E)) {
                ++at;
            }
            ++at;
        } else if (kind == ']') {
            // Up to a BEL or a string terminator, ESC backslash.
            while (at < bytes.size() && bytes[at] != bell &&
                   !(bytes[at] == escape && at + 1 < bytes.size() && bytes[at + 1] == '\\')) {
                ++at;
            }
            // The string terminator is two bytes, a BEL one. If neither came, `at` moves past the
            // end and the outer loop stops.
            at += at < bytes.size() && bytes[at] == escape ? 2u : 1u;
        }
    }
    return shown;
}

// Runs strace on a trivial command, because an installed strace may still be forbidden to trace.
// The static keeps the answer, so the probe runs once per test process; a strace that cannot be
// executed makes run() throw and counts as unavailable.
bool strace_available()
{
    static const bool available = [] {
        spawn probe;
        probe.argv = {"strace", "-qq", "-o", "/dev/null", "--", "true"};
        try {
            const exit_status status = run(std::move(probe));
            return status.exited && status.code == 0;
        } catch (const std::system_error&) {
            return false;
        }
    }();
    return available;
}

bool in_continuous_integration()
{
    return environment_or("CI", "") == "true";
}

std::vector<io_call> parse_strace_log(std::string_view log)
{
    std::vector<io_call> calls;
    // With -f, a call that another process interrupts is split in two:
    //   PID name(args <unfinished ...>
    //   PID <... name resumed>rest of the args) = result
    std::map<std::string, std::string> unfinished;
    static constexpr std::string_view unfinished_mark = " <unfinished ...>";
    static constexpr std::string_view resumed_mark = " resumed>";
    std::istringstream lines{std::string{log}};
    for (std::string line; std::getline(lines, line);) {
        std::string_view text = line;
        std::string pid;
        const std::size_t pid_end = text.find_first_not_of("0123456789");
        const std::size_t call_start = text.find_first_not_of(' ', pid_end);
        // The order matters: for a line of digits alone `pid_end` is npos, `call_start` is then
        // npos too, and text[pid_end] is not evaluated.
        if (pid_end != 0 && call_start != std::string_view::npos && text[pid_end] == ' ') {
            pid = text.substr(0, pid_end);
            text.remove_prefix(call_start);
        }
        if (text.ends_with(unfinished_mark)) {
            text.remove_suffix(unfinished_mark.size());
            // Kept by PID, as calls of several processes can be pending at the same time.
            unfinished[pid] = text;
            continue;
        }
        // Declared outside the branch below because `text` may become a view of it and is read
        // after that branch.
        std::string joined;
        if (text.starts_with("<... ")) {
            const std::size_t resumed = text.find(resumed_mark);
            if (resumed == std::string_view::npos) {
                continue;
            }
            // "write(1, "\xce"" and the later ") = 1" become one line that parse_call() can read.
            // The call is listed where it resumed, not where it began.
            joined = unfinished[pid];
            unfinished.erase(pid);
            joined += text.substr(resumed + resumed_mark.size());
            text = joined;
        }
        if (std::optional<io_call> call = parse_call(text)) {
            calls.push_back(std::move(*call));
        }
    }
    // Calls that a process's end cut off.
    for (const auto& [pid, text] : unfinished) {
        // The added ending gives the text the shape parse_call() expects, and its "?" leaves the
        // result unset. These calls come last, whenever they began.
        if (std::optional<io_call> call = parse_call(text + ") = ?")) {
            calls.push_back(std::move(*call));
        }
    }
    return calls;
}

traced_run trace(spawn what, std::string_view system_calls, std::span<collected> outputs)
{
    if (!what.executable.empty() && !what.argv.empty() && what.executable != what.argv.front()) {
        throw std::invalid_argument("strace runs argv[0]; it cannot give an odd one");
    }
    temporary_file log;
    spawn traced;
    // -f follows child processes, -xx prints strings in hex, -s raises the length at which they
    // are cut, and -o keeps the log out of the program's standard error. "--" ends strace's own
    // options, so a program argument like "-n" is not taken for one.
    traced.argv = {"strace", "-f",          "-qq", "-xx",
                   "-s",     "1048576",     "-o",  log.path(),
                   "-e",     "signal=none", "-e",  "trace=" + std::string{system_calls},
                   "--"};
    if (what.argv.empty()) {
        traced.argv.push_back(what.executable);
    }
    traced.argv.insert(traced.argv.end(), what.argv.begin(), what.argv.end());

    // LeakSanitizer stops the process's threads by tracing them, which a
    // traced process cannot allow; a sanitized program keeps its other checks.
    traced.environment = what.environment ? *what.environment : own_environment();
    // An existing entry is extended, not joined by a second one of the same name:
    // "ASAN_OPTIONS=a=1" becomes "ASAN_OPTIONS=a=1:detect_leaks=0".
    const auto asan_options =
        std::find_if(traced.environment->begin(), traced.environment->end(),
                     [](const std::string& entry) { return entry.starts_with("ASAN_OPTIONS="); });
    if (asan_options == traced.environment->end()) {
        traced.environment->push_back("ASAN_OPTIONS=detect_leaks=0");
    } else {
        *asan_options += ":detect_leaks=0";
    }
    traced.fds = std::move(what.fds);
    traced.deadline = what.deadline;

    traced_run result;
    // The status is strace's own, which repeats the traced program's exit code or signal. The log
    // is read only after run() returns, when strace has finished writing it.
    result.status = run(std::move(traced), outputs);
    result.calls = parse_strace_log(log.contents());
    return result;
}

outcome program_test::run_and_check(spawn what, standard_output out, unique_fd stdout_reader)
{
    // Standard error takes the first place and standard output the second, so that the second can
    // be dropped when there is nothing to read it from.
    std::vector<collected> outputs(2);
    pipe_ends err = make_pipe();
    what.fds[2] = std::move(err.write);
    outputs[0].from = std::move(err.read);
    if (out == standard_output::pipe) {
        pipe_ends captured = make_pipe();
        what.fds[1] = std::move(captured.write);
        stdout_reader = std::move(captured.read);
    }
    outputs[1].from = std::move(stdout_reader);
    // poll ignores a negative descriptor, so an empty reader left in the list would count as open
    // until the deadline.
    if (!outputs[1].from) {
        outputs.pop_back();
    }

    outcome result;
    result.status = run(std::move(what), outputs);
    result.err = outputs[0].bytes;
    if (outputs.size() > 1) {
        result.out = outputs[1].bytes;
    }
    expect_clean_exit(result.status);
    EXPECT_EQ(result.err, "") << "on standard error";
    return result;
}

void program_test::expect_clean_exit(const exit_status& status)
{
    // `hung` is tested apart from the code: a program can exit with 0 while a process it started
    // keeps an output open until the deadline.
    EXPECT_TRUE(status.exited && status.code == 0 && !status.hung) << status;
}

std::ostream& operator<<(std::ostream& out, const failing_stdout& c)
{
    return out << c.name;
}

const std::array<failing_stdout, 4> failing_stdouts = {{
    {"closed",
     [](kept_alive&) {
         // An empty unique_fd makes become_child() close the number, so writes fail with EBADF.
         return unique_fd{};
     }},
    {"pipe_without_reader",
     [](kept_alive&) {
         // The program must not die of SIGPIPE, which it gets at its default.
         pipe_ends ends = make_pipe();
         // The read end closes when `ends` goes out of scope, which leaves the pipe without a
         // reader before the program starts.
         return std::move(ends.write);
     }},
    {"full_device",
     [](kept_alive&) {
         // Writes to this device fail with ENOSPC, as on a full disk.
         return open_file("/dev/full", O_WRONLY);
     }},
    {"file_open_for_reading_only",
     [](kept_alive& kept) {
         return open_file(kept.file.path(), O_RDONLY);
     }},
}};

std::ostream& operator<<(std::ostream& out, const standard_input& c)
{
    return out << c.name;
}

const std::array<standard_input, 5> standard_inputs = {{
    {"closed",
     [](kept_alive&) {
         return unique_fd{};
     }},
    {"null_device",
     [](kept_alive&) {
         return open_file("/dev/null", O_RDONLY);
     }},
    {"regular_file",
     [](kept_alive& kept) {
         const unique_fd writer = open_file(kept.file.path(), O_WRONLY);
         // Written through a descriptor of its own: the one opened next starts at offset 0, so all
         // six bytes are there to be read.
         EXPECT_EQ(write(writer.get(), "input\n", 6), 6);
         return open_file(kept.file.path(), O_RDONLY);
     }},
    {"pipe_never_written",
     [](kept_alive& kept) {
         pipe_ends ends = make_pipe();
         // While the write end is open, a read blocks instead of finding end of file, so a program
         // that reads its input is caught as hung. `kept` must therefore outlive the run.
         kept.other_end = std::move(ends.write);
         return std::move(ends.read);
     }},
    {"terminal",
     [](kept_alive& kept) {
         terminal tty = open_terminal(false);
         // Closing the master would hang up the terminal, and the program would meet a dead input
         // instead of a silent one.
         kept.other_end = std::move(tty.master);
         return std::move(tty.slave);
     }},
}};

} // namespace process
