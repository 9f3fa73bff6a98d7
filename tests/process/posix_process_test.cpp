// The built program as a user meets it: what reaches each kind of standard
// output, in which writes, and that bad or odd surroundings change neither its
// output nor its exit status.

#include "process_support.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace process;

// Runs the program with stdout and stderr on pipes unless the test says
// otherwise, and checks what every run must show: exit status 0, no signal,
// no hang and nothing on standard error.
class str_process : public testing::Test
{
protected:
    struct outcome
    {
        exit_status status;
        std::string out;
        std::string err;
    };

    outcome run_with(spawn what, bool capture_out = true)
    {
        pipe_ends out = make_pipe();
        pipe_ends err = make_pipe();
        if (capture_out) {
            what.fds[1] = out.write;
        }
        what.fds[2] = err.write;
        outcome result;
        result.status = run(what);
        close_fd(out.write);
        close_fd(err.write);
        result.out = read_all(out.read);
        result.err = read_all(err.read);
        close_fd(out.read);
        close_fd(err.read);
        expect_clean_exit(result.status);
        EXPECT_EQ(result.err, "");
        return result;
    }

    static void expect_clean_exit(const exit_status& status)
    {
        EXPECT_FALSE(status.hung) << "still running at the deadline";
        EXPECT_EQ(status.signal, 0) << "killed by a signal";
        EXPECT_TRUE(status.exited);
        EXPECT_EQ(status.code, 0);
    }

    static spawn program(std::vector<std::string> arguments = {})
    {
        spawn what;
        what.argv = command(arguments);
        return what;
    }
};

TEST_F(str_process, stdout_a_regular_file_holds_exactly_the_text)
{
    temporary_file file;
    spawn what = program();
    what.fds[1] = open(file.path().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(what.fds[1], 0);
    run_with(what, false);
    close_fd(what.fds[1]);
    EXPECT_EQ(file.contents(), expected_output());
}

TEST_F(str_process, stdout_a_pipe_gets_exactly_the_text)
{
    EXPECT_EQ(run_with(program()).out, expected_output());
}

TEST_F(str_process, stdout_a_raw_terminal_gets_exactly_the_text)
{
    terminal tty = open_terminal(true);
    spawn what = program();
    what.fds[1] = tty.slave;
    run_with(what, false);
    close_fd(tty.slave);
    EXPECT_EQ(read_all(tty.master), expected_output());
    close_fd(tty.master);
}

class str_traced : public str_process
{
protected:
    void SetUp() override
    {
        if (!strace_available()) {
            GTEST_SKIP() << "strace does not run here";
        }
    }

    // Every write, and every read of standard input. Standard input is the
    // null device, lest a dynamic loader's files land on a closed fd 0.
    static std::vector<io_call> traced(spawn what)
    {
        int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        pipe_ends err = make_pipe();
        what.fds[0] = null_input;
        what.fds[2] = err.write;
        exit_status status;
        std::vector<io_call> calls = trace_io(what, status);
        close_fd(null_input);
        close_fd(err.write);
        EXPECT_EQ(read_all(err.read), "");
        close_fd(err.read);
        expect_clean_exit(status);

        std::vector<io_call> relevant;
        for (const io_call& call : calls) {
            const bool is_write = call.name.find("write") != std::string::npos;
            if (is_write || call.fd == 0) {
                relevant.push_back(call);
            }
        }
        return relevant;
    }

    static void expect_the_two_writes(const std::vector<io_call>& calls, long first_result,
                                      long second_result)
    {
        ASSERT_EQ(calls.size(), 2U) << testing::PrintToString(calls);
        EXPECT_EQ(calls[0].name, "write");
        EXPECT_EQ(calls[0].fd, 1);
        EXPECT_EQ(calls[0].bytes, first_line);
        EXPECT_EQ(calls[0].result, first_result);
        EXPECT_EQ(calls[1].name, "write");
        EXPECT_EQ(calls[1].fd, 1);
        EXPECT_EQ(calls[1].bytes, second_line);
        EXPECT_EQ(calls[1].result, second_result);
    }
};

TEST_F(str_traced, a_pipe_sees_one_write_a_line_and_nothing_read)
{
    pipe_ends out = make_pipe();
    spawn what = program();
    what.fds[1] = out.write;
    const std::vector<io_call> calls = traced(what);
    close_fd(out.write);
    EXPECT_EQ(read_all(out.read), expected_output());
    close_fd(out.read);
    expect_the_two_writes(calls, 23, 22);
}

// Standard output on which every write fails. The program makes both writes
// all the same, and neither the failure nor a signal changes how it ends.
struct failing_stdout
{
    const char* name;
    int (*open)(); // returns the descriptor for fd 1, or -1 for closed
};

std::ostream& operator<<(std::ostream& out, const failing_stdout& c)
{
    return out << c.name;
}

const failing_stdout failing_stdouts[] = {
    {"closed",
     [] {
         return -1;
     }},
    {"pipe_without_reader",
     [] {
         pipe_ends ends = make_pipe();
         close_fd(ends.read);
         return ends.write;
     }},
    {"full_device",
     [] {
         return open("/dev/full", O_WRONLY | O_CLOEXEC);
     }},
    {"open_for_reading_only",
     [] {
         return open("/dev/null", O_RDONLY | O_CLOEXEC);
     }},
};

class str_failing_stdout : public str_traced, public testing::WithParamInterface<failing_stdout>
{
};

TEST_P(str_failing_stdout, ends_with_status_zero_and_says_nothing)
{
    spawn what = program();
    what.fds[1] = GetParam().open();
    run_with(what, false);
    close_fd(what.fds[1]);
}

TEST_P(str_failing_stdout, still_makes_the_second_write)
{
    spawn what = program();
    what.fds[1] = GetParam().open();
    const std::vector<io_call> calls = traced(what);
    close_fd(what.fds[1]);
    expect_the_two_writes(calls, -1, -1);
}

INSTANTIATE_TEST_SUITE_P(stdouts, str_failing_stdout, testing::ValuesIn(failing_stdouts),
                         [](const auto& param) { return std::string{param.param.name}; });

// Surroundings that must change nothing: the output stays the 45 bytes.
struct surroundings
{
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::vector<std::string>> environment;
};

std::ostream& operator<<(std::ostream& out, const surroundings& c)
{
    return out << c.name;
}

const std::string long_text(100'000, 'x');

const surroundings argument_and_environment_cases[] = {
    {"option_like_arguments", {"-n", "--help", "-", "--", "-e"}, {}},
    {"empty_argument", {""}, {}},
    {"many_arguments", std::vector<std::string>(1000, "\t"), {}},
    {"non_utf8_argument", {"\xFF\xFE\xCE"}, {}},
    {"long_argument", {long_text}, {}},
    {"format_like_argument", {"%s%n%d"}, {}},
    {"empty_environment", {}, std::vector<std::string>{}},
    {"c_locale", {}, std::vector<std::string>{"LANG=C", "LC_ALL=C"}},
    {"greek_locale", {}, std::vector<std::string>{"LANG=el_GR.UTF-8", "LC_ALL=el_GR.UTF-8"}},
    {"garbage_locale", {}, std::vector<std::string>{"LC_ALL=\xFF/../..", "LANG=%s"}},
    {"huge_variable", {}, std::vector<std::string>{"HUGE=" + long_text}},
    {"entries_without_equals", {}, std::vector<std::string>{"NOEQUALS", "=", ""}},
    {"odd_terminal_settings", {}, std::vector<std::string>{"TERM=dumb", "COLUMNS=1", "TZ=:/x"}},
};

class str_surroundings : public str_process, public testing::WithParamInterface<surroundings>
{
};

TEST_P(str_surroundings, change_nothing)
{
    spawn what = program(GetParam().arguments);
    what.environment = GetParam().environment;
    EXPECT_EQ(run_with(what).out, expected_output());
}

INSTANTIATE_TEST_SUITE_P(arguments_and_environment, str_surroundings,
                         testing::ValuesIn(argument_and_environment_cases),
                         [](const auto& param) { return std::string{param.param.name}; });

// Standard input of every kind: never read, never waited for.
struct standard_input
{
    const char* name;
    int (*open)(int& keep); // the descriptor for fd 0; `keep` is closed after the run
};

std::ostream& operator<<(std::ostream& out, const standard_input& c)
{
    return out << c.name;
}

const standard_input standard_inputs[] = {
    {"closed",
     [](int&) {
         return -1;
     }},
    {"null_device",
     [](int&) {
         return open("/dev/null", O_RDONLY | O_CLOEXEC);
     }},
    {"regular_file",
     [](int&) {
         return open("/etc/passwd", O_RDONLY | O_CLOEXEC);
     }},
    {"pipe_never_closed",
     [](int& keep) {
         pipe_ends ends = make_pipe();
         keep = ends.write;
         return ends.read;
     }},
    {"terminal",
     [](int& keep) {
         terminal tty = open_terminal(false);
         keep = tty.master;
         return tty.slave;
     }},
};

class str_standard_input : public str_process, public testing::WithParamInterface<standard_input>
{
};

TEST_P(str_standard_input, is_neither_read_nor_waited_for)
{
    int keep = -1;
    spawn what = program();
    what.fds[0] = GetParam().open(keep);
    what.deadline = std::chrono::seconds(10);
    EXPECT_EQ(run_with(what).out, expected_output());
    close_fd(what.fds[0]);
    close_fd(keep);
}

INSTANTIATE_TEST_SUITE_P(inputs, str_standard_input, testing::ValuesIn(standard_inputs),
                         [](const auto& param) { return std::string{param.param.name}; });

} // namespace
