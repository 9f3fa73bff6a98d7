#include "process_support.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace process {

namespace {

[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

std::string environment_or(const char* name, std::string fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string{value} : fallback;
}

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Between fork and exec only async-signal-safe calls are allowed.
[[noreturn]] void become_child(const standard_fds& fds, char** argv, char** envp)
{
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    // Move the descriptors out of the way first, so that one that is already
    // 0, 1 or 2 is not closed by the dup2 of another.
    int moved[3];
    for (int i = 0; i < 3; ++i) {
        moved[i] = fds[static_cast<std::size_t>(i)] < 0
                       ? -1
                       : fcntl(fds[static_cast<std::size_t>(i)], F_DUPFD_CLOEXEC, 10);
    }
    for (int i = 0; i < 3; ++i) {
        if (moved[i] < 0) {
            close(i);
        } else {
            dup2(moved[i], i);
        }
    }
    if (argv[0] != nullptr) {
        execvpe(argv[0], argv, envp);
    }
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

std::string unescape_hex(const std::string& escaped)
{
    std::string bytes;
    for (std::size_t i = 0; i + 4 <= escaped.size(); i += 4) {
        bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
    }
    return bytes;
}

} // namespace

std::string expected_output()
{
    return std::string{first_line}.append(second_line);
}

std::vector<std::string> command(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv;
    const std::string launcher = environment_or("STR_LAUNCHER", "");
    if (!launcher.empty()) {
        argv.push_back(launcher);
    }
    const std::string program = environment_or("STR_PROGRAM", "");
    if (program.empty()) {
        throw std::runtime_error("STR_PROGRAM names no program to test");
    }
    argv.push_back(program);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

exit_status run(const spawn& what)
{
    std::vector<std::string> argv = what.argv;
    std::vector<char*> argv_pointers = c_strings(argv);
    std::vector<std::string> environment;
    if (what.environment) {
        environment = *what.environment;
    } else {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
    }
    std::vector<char*> environment_pointers = c_strings(environment);

    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        become_child(what.fds, argv_pointers.data(), environment_pointers.data());
    }
    setpgid(child, child);

    const auto deadline = std::chrono::steady_clock::now() + what.deadline;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return decode(status);
        }
        if (done < 0 && errno != EINTR) {
            fail("waitpid");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            exit_status hung = decode(status);
            hung.hung = true;
            return hung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

pipe_ends make_pipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fail("pipe2");
    }
    return {ends[0], ends[1]};
}

std::string read_all(int fd)
{
    std::string out;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return out;
        }
    }
}

temporary_file::temporary_file()
{
    std::string pattern = environment_or("TMPDIR", "/tmp") + "/str-test-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        fail("mkostemp");
    }
    close(fd);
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
    all << in.rdbuf();
    return all.str();
}

terminal open_terminal(bool raw)
{
    terminal t;
    t.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0) {
        fail("posix_openpt");
    }
    t.slave = open(ptsname(t.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t.slave < 0) {
        fail("open the terminal's slave");
    }
    if (raw) {
        termios mode{};
        tcgetattr(t.slave, &mode);
        cfmakeraw(&mode);
        tcsetattr(t.slave, TCSANOW, &mode);
    }
    return t;
}

std::ostream& operator<<(std::ostream& out, const io_call& call)
{
    out << call.name << '(' << call.fd << ", " << testing::PrintToString(call.bytes)
        << ") = " << call.result;
    return out;
}

bool strace_available()
{
    spawn probe;
    probe.argv = {"strace", "-o", "/dev/null", "--", "true"};
    const exit_status status = run(probe);
    if (status.exited && status.code == 0) {
        return true;
    }
    if (environment_or("CI", "") == "true") {
        throw std::runtime_error("strace is needed here and does not run");
    }
    return false;
}

std::vector<io_call> trace_io(const spawn& what, exit_status& status)
{
    temporary_file log;
    spawn traced = what;
    // LeakSanitizer cannot work under a tracer; a sanitized build keeps
    // the rest of its checks.
    traced.argv = {"strace", "-f",
                   "-qq",    "-xx",
                   "-s",     "65536",
                   "-o",     log.path(),
                   "-E",     "ASAN_OPTIONS=detect_leaks=0",
                   "-e",     "trace=read,readv,pread64,preadv,write,writev,pwrite64,pwritev",
                   "-e",     "signal=none",
                   "--"};
    traced.argv.insert(traced.argv.end(), what.argv.begin(), what.argv.end());
    status = run(traced);

    // [pid] name(fd, "\xNN...", ...) = result
    static const std::regex line_pattern{
        R"re(^(?:\d+ +)?(\w+)\((\d+), (?:\[\{iov_base=)?"((?:\\x[0-9a-f]{2})*)".*\) += (-?\d+))re"};
    std::vector<io_call> calls;
    std::istringstream lines{log.contents()};
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, line_pattern)) {
            calls.push_back(
                {match[1], std::stoi(match[2]), unescape_hex(match[3]), std::stol(match[4])});
        } else if (line.find('(') != std::string::npos &&
                   line.find("resumed") == std::string::npos) {
            // A call whose buffer strace could not show, such as a failed read.
            static const std::regex bare{R"re(^(?:\d+ +)?(\w+)\((\d+),.*\) += (-?\d+))re"};
            if (std::regex_search(line, match, bare)) {
                calls.push_back({match[1], std::stoi(match[2]), "", std::stol(match[3])});
            }
        }
    }
    return calls;
}

void close_fd(int& fd)
{
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

} // namespace process
