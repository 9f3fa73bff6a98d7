// The built program as a user meets it: what reaches each kind of standard
// output, in which writes, and that failing output or odd surroundings change
// neither that nor how it ends.

#include "process_support.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace process;

class str_process : public program_test
{
};

TEST_F(str_process, stdout_a_regular_file_holds_exactly_the_text)
{
    temporary_file file;
    spawn what = program();
    what.fds[1] = open_file(file.path(), O_WRONLY | O_TRUNC);
    run_and_check(std::move(what), standard_output::as_given);
    EXPECT_EQ(file.contents(), expected_output);
}

TEST_F(str_process, stdout_a_pipe_gets_exactly_the_text)
{
    EXPECT_EQ(run_and_check(program()).out, expected_output);
}

TEST_F(str_process, stdout_a_raw_terminal_gets_exactly_the_text)
{
    terminal tty = open_terminal(true);
    spawn what = program();
    what.fds[1] = std::move(tty.slave);
    EXPECT_EQ(run_and_check(std::move(what), standard_output::as_given, std::move(tty.master)).out,
              expected_output);
}

// Watched by strace: the writes the program makes, on any descriptor, and any
// read of standard input. The reads of other descriptors, such as a dynamic
// loader's of its libraries, are no concern.
class str_traced : public str_process
{
protected:
    void SetUp() override
    {
        if (!strace_available()) {
            if (in_continuous_integration()) {
                FAIL() << "strace is needed and cannot trace here";
            }
            GTEST_SKIP() << "strace cannot trace here";
        }
    }

    // Standard input is the null device, where a read shows at once.
    static std::vector<io_call> traced_calls(spawn what)
    {
        what.fds[0] = open_file("/dev/null", O_RDONLY);
        std::vector<collected> err(1);
        pipe_ends err_pipe = make_pipe();
        what.fds[2] = std::move(err_pipe.write);
        err[0].from = std::move(err_pipe.read);

        const traced_run traced = trace(std::move(what), io_system_calls, err);
        expect_clean_exit(traced.status);
        EXPECT_EQ(err[0].bytes, "") << "on standard error";

        std::vector<io_call> relevant;
        for (const io_call& call : traced.calls) {
            const bool reads = call.name.starts_with("read") || call.name.starts_with("pread") ||
                               call.name.starts_with("recv");
            if (!reads || call.fd == 0) {
                relevant.push_back(call);
            }
        }
        return relevant;
    }
};

TEST_F(str_traced, makes_exactly_two_writes_on_stdout_and_reads_nothing)
{
    pipe_ends out = make_pipe();
    spawn what = program();
    what.fds[1] = std::move(out.write);
    const std::vector<io_call> expected = {{"write", 1, first_write, 23},
                                           {"write", 1, second_write, 22}};
    EXPECT_EQ(traced_calls(std::move(what)), expected);
}

class str_failing_stdout : public str_process, public testing::WithParamInterface<failing_stdout>
{
};

TEST_P(str_failing_stdout, ends_with_status_zero_and_says_nothing)
{
    kept_alive kept;
    spawn what = program();
    what.fds[1] = GetParam().open(kept);
    run_and_check(std::move(what), standard_output::as_given);
}

// A failed first write must not stop the second: both are made, both fail.
class str_failing_stdout_traced : public str_traced,
                                  public testing::WithParamInterface<failing_stdout>
{
};

TEST_P(str_failing_stdout_traced, still_makes_both_writes)
{
    kept_alive kept;
    spawn what = program();
    what.fds[1] = GetParam().open(kept);
    const std::vector<io_call> expected = {{"write", 1, first_write, -1},
                                           {"write", 1, second_write, -1}};
    EXPECT_EQ(traced_calls(std::move(what)), expected);
}

INSTANTIATE_TEST_SUITE_P(stdouts, str_failing_stdout, testing::ValuesIn(failing_stdouts),
                         case_name);
INSTANTIATE_TEST_SUITE_P(stdouts, str_failing_stdout_traced, testing::ValuesIn(failing_stdouts),
                         case_name);

// Arguments and environments that must change nothing.
struct surroundings
{
    const char* name;
    std::vector<std::string> arguments; // after argv[0]
    std::optional<std::vector<std::string>> environment;
    // The whole of argv, argv[0] included, instead of the usual.
    std::optional<std::vector<std::string>> whole_argv = std::nullopt;
};

std::ostream& operator<<(std::ostream& out, const surroundings& c)
{
    return out << c.name;
}

const std::string long_text(100'000, 'x');

std::vector<std::string> many_variables()
{
    std::vector<std::string> environment;
    for (int i = 0; i < 10'000; ++i) {
        environment.push_back("VARIABLE_" + std::to_string(i) + "=" + std::string(50, 'v'));
    }
    return environment;
}

const surroundings surroundings_cases[] = {
    // Each alone, where a program that looks at its arguments would see it.
    {"dash_n", {"-n"}, {}},
    {"help", {"--help"}, {}},
    {"version", {"--version"}, {}},
    {"lone_dash", {"-"}, {}},
    {"double_dash", {"--"}, {}},
    {"empty_argument", {""}, {}},
    {"many_arguments", std::vector<std::string>(10'000, "\t"), {}},
    {"non_utf8_argument", {"\xFF\xFE\xCE"}, {}},
    {"long_argument", {long_text}, {}},
    {"format_like_argument", {"%s%n%d"}, {}},
    {"empty_argv0", {}, {}, std::vector<std::string>{""}},
    {"odd_argv0", {}, {}, std::vector<std::string>{"\xFF/no such/-"}},
    // Linux makes it argc 1 with an empty argv[0], and says so in its log.
    {"no_argv_at_all", {}, {}, std::vector<std::string>{}},
    {"empty_environment", {}, std::vector<std::string>{}},
    {"c_locale", {}, std::vector<std::string>{"LANG=C", "LC_ALL=C"}},
    {"greek_locale", {}, std::vector<std::string>{"LANG=el_GR.UTF-8", "LC_ALL=el_GR.UTF-8"}},
    {"garbage_locale", {}, std::vector<std::string>{"LC_ALL=\xFF/../..", "LANG=%s", "LC_CTYPE="}},
    {"huge_variable", {}, std::vector<std::string>{"HUGE=" + long_text}},
    {"many_variables", {}, many_variables()},
    {"entries_without_equals", {}, std::vector<std::string>{"NOEQUALS", "=", "", "=value"}},
    {"odd_terminal_settings", {}, std::vector<std::string>{"TERM=dumb", "COLUMNS=0", "TZ=:/x"}},
};

class str_surroundings : public str_process, public testing::WithParamInterface<surroundings>
{
};

TEST_P(str_surroundings, change_nothing)
{
    spawn what = program(GetParam().arguments);
    what.environment = GetParam().environment;
    if (GetParam().whole_argv) {
        if (launched()) {
            GTEST_SKIP() << "argv[0] is the launcher's";
        }
        what.executable = what.argv.front();
        what.argv = *GetParam().whole_argv;
    }
    EXPECT_EQ(run_and_check(std::move(what)).out, expected_output);
}

INSTANTIATE_TEST_SUITE_P(arguments_and_environment, str_surroundings,
                         testing::ValuesIn(surroundings_cases), case_name);

class str_standard_input : public str_process, public testing::WithParamInterface<standard_input>
{
};

TEST_P(str_standard_input, is_neither_read_nor_waited_for)
{
    kept_alive kept;
    spawn what = program();
    what.fds[0] = GetParam().open(kept);
    EXPECT_EQ(run_and_check(std::move(what)).out, expected_output);
}

INSTANTIATE_TEST_SUITE_P(inputs, str_standard_input, testing::ValuesIn(standard_inputs), case_name);

} // namespace
