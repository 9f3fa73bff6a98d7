// The Windows program run under Wine, as a user meets it: what reaches a
// file, a pipe and a console, in which writes, and that failing output or odd
// arguments and input change neither that nor how it ends.

#include "process_support.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>

namespace {

using namespace process;
using namespace std::chrono_literals;

// The first program of a prefix starts Wine's server and services, which
// takes seconds on a busy machine.
constexpr std::chrono::milliseconds wine_deadline = 30s;

std::string from_environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Standard input is the null device unless a test says otherwise: with 0
// and 1 both closed, Wine's server reports a fault of its own, on the
// standard error of the run that started it.
spawn program_under_wine(const std::vector<std::string>& arguments = {})
{
    spawn what = program(arguments);
    what.fds[0] = open_file("/dev/null", O_RDONLY);
    what.deadline = wine_deadline;
    return what;
}

spawn with_nothing_of_the_tests(spawn what)
{
    for (unique_fd& fd : what.fds) {
        fd = open_file("/dev/null", O_RDWR);
    }
    return what;
}

// Wine's server and services start with the first program of a server's
// life, and the services take its standard error along, holding it until the
// server ends: a test reading it to its end would wait for that, and each run
// would start them anew. A command interpreter that waits on its input for as
// long as the tests run keeps one server, with services that hold nothing of
// the tests', there for every run.
class wine_session : public testing::Environment
{
public:
    void SetUp() override
    {
        if (!launched()) {
            return;
        }
        pipe_ends input = make_pipe();
        spawn keeper = with_nothing_of_the_tests(spawn{});
        keeper.argv = {from_environment("STR_LAUNCHER"), "cmd"};
        keeper.fds[0] = std::move(input.read);
        keeper.deadline = 1h;
        end_of_input_ = std::move(input.write);
        keeper_ = std::thread{[keeper = std::move(keeper)]() mutable {
            try {
                run(std::move(keeper));
            } catch (const std::exception&) {
                // The runs then only take longer.
            }
        }};
        // Whichever of the two starts them, the services are up after it.
        run(with_nothing_of_the_tests(program_under_wine()));
    }

    void TearDown() override
    {
        end_of_input_.reset();
        if (keeper_.joinable()) {
            keeper_.join();
        }
    }

private:
    unique_fd end_of_input_;
    std::thread keeper_;
};

testing::Environment* const wine = testing::AddGlobalTestEnvironment(new wine_session);

class windows_process : public program_test
{
};

TEST_F(windows_process, stdout_a_regular_file_holds_exactly_the_text)
{
    temporary_file file;
    spawn what = program_under_wine();
    what.fds[1] = open_file(file.path(), O_WRONLY | O_TRUNC);
    run_and_check(std::move(what), standard_output::as_given);
    EXPECT_EQ(file.contents(), expected_output);
}

TEST_F(windows_process, stdout_a_pipe_gets_exactly_the_text)
{
    EXPECT_EQ(run_and_check(program_under_wine()).out, expected_output);
}

// Each of the program's prints must be one WriteFile, which Wine makes one
// write of the host's. Wine itself writes a lot, to its server and on
// descriptors of its own, so the program's writes are known by what they carry.
// The session's server and services are not traced: strace would wait for
// their end.
class windows_traced : public windows_process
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
};

inline constexpr std::string_view write_system_calls =
    "write,writev,pwrite64,pwritev,pwritev2,sendto,sendmsg,sendmmsg";

// The text's words, as the blanks of the second print part them.
std::vector<std::string_view> words()
{
    std::vector<std::string_view> found;
    for (std::string_view rest = text_with_blanks; !rest.empty();) {
        found.push_back(rest.substr(0, rest.find(' ')));
        rest.remove_prefix(std::min(rest.size(), found.back().size() + 1));
    }
    return found;
}

// A piece of the output, or anything with one of its words in it.
bool carries_text(const io_call& call)
{
    return !call.bytes.empty() && (expected_output.find(call.bytes) != std::string::npos ||
                                   std::ranges::any_of(words(), [&](std::string_view word) {
                                       return call.bytes.find(word) != std::string::npos;
                                   }));
}

TEST_F(windows_traced, writes_each_print_in_one_write)
{
    spawn what = program_under_wine();
    std::vector<collected> outputs(2);
    pipe_ends out = make_pipe();
    what.fds[1] = std::move(out.write);
    outputs[0].from = std::move(out.read);
    pipe_ends err = make_pipe();
    what.fds[2] = std::move(err.write);
    outputs[1].from = std::move(err.read);

    const traced_run traced = trace(std::move(what), write_system_calls, outputs);
    expect_clean_exit(traced.status);
    EXPECT_EQ(outputs[0].bytes, expected_output);
    EXPECT_EQ(outputs[1].bytes, "") << "on standard error";

    std::vector<io_call> carrying;
    std::copy_if(traced.calls.begin(), traced.calls.end(), std::back_inserter(carrying),
                 carries_text);
    ASSERT_EQ(carrying.size(), 2u) << testing::PrintToString(carrying);
    EXPECT_EQ(carrying[0].bytes, first_write) << carrying[0];
    EXPECT_EQ(carrying[1].bytes, second_write) << carrying[1];
}

class windows_failing_stdout : public windows_process,
                               public testing::WithParamInterface<failing_stdout>
{
};

TEST_P(windows_failing_stdout, ends_with_status_zero_and_says_nothing)
{
    kept_alive kept;
    spawn what = program_under_wine();
    what.fds[1] = GetParam().open(kept);
    run_and_check(std::move(what), standard_output::as_given);
}

INSTANTIATE_TEST_SUITE_P(stdouts, windows_failing_stdout, testing::ValuesIn(failing_stdouts),
                         case_name);

// Arguments that a program which looked at its command line would act on.
struct arguments_case
{
    const char* name;
    std::vector<std::string> arguments;
};

std::ostream& operator<<(std::ostream& out, const arguments_case& c)
{
    return out << c.name;
}

const arguments_case arguments_cases[] = {
    {"dash_n", {"-n"}},
    {"help", {"--help"}},
    {"windows_help", {"/?"}},
    {"empty_argument", {""}},
    {"non_ascii", {std::string{text_with_tabs}}},
};

class windows_arguments : public windows_process, public testing::WithParamInterface<arguments_case>
{
};

TEST_P(windows_arguments, change_nothing)
{
    EXPECT_EQ(run_and_check(program_under_wine(GetParam().arguments)).out, expected_output);
}

INSTANTIATE_TEST_SUITE_P(arguments, windows_arguments, testing::ValuesIn(arguments_cases),
                         case_name);

class windows_standard_input : public windows_process,
                               public testing::WithParamInterface<standard_input>
{
};

TEST_P(windows_standard_input, is_neither_read_nor_waited_for)
{
    kept_alive kept;
    spawn what = program_under_wine();
    what.fds[0] = GetParam().open(kept);
    EXPECT_EQ(run_and_check(std::move(what)).out, expected_output);
}

INSTANTIATE_TEST_SUITE_P(inputs, windows_standard_input, testing::ValuesIn(standard_inputs),
                         case_name);

// Wine's drive Z: is the host's root.
std::string windows_path(const std::string& path)
{
    std::string windows = "Z:" + std::filesystem::absolute(path).string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

bool has_words_in_order(std::string_view line)
{
    std::size_t from = 0;
    for (const std::string_view word : words()) {
        const std::size_t at = line.find(word, from);
        if (at == std::string_view::npos) {
            return false;
        }
        from = at + word.size();
    }
    return true;
}

// UTF-8's Greek lead bytes 0xCE and 0xCF, shown in code page 437.
bool shows_box_drawing(std::string_view text)
{
    return text.find("\xE2\x95\xAC") != std::string_view::npos ||
           text.find("\xE2\x95\xA7") != std::string_view::npos;
}

// Given a terminal, Wine gives the program a console, which shows on the
// terminal what it holds. Code page 437 has no Greek: only text given to the
// console as UTF-16 shows, bytes in the code page come out as box drawing.
TEST_F(windows_process, console_shows_the_text_whatever_its_code_page)
{
    if (!launched()) {
        GTEST_SKIP() << "a console needs Wine as the launcher";
    }
    terminal tty = open_terminal(false);
    spawn what;
    // Wine quotes the arguments it passes, which cmd would not take apart
    // again; a path of any kind reaches it whole through the environment.
    what.argv = {from_environment("STR_LAUNCHER"), "cmd", "/c",
                 "chcp 437 >nul & %STR_CONSOLE_PROGRAM%"};
    // The console encodes for the terminal by the host's locale, and the
    // test's terminal decodes UTF-8.
    what.environment = environment_with(
        {"STR_CONSOLE_PROGRAM=\"" + windows_path(from_environment("STR_PROGRAM")) + "\"",
         "LC_ALL=C.UTF-8"});
    what.fds[0] = unique_fd{fcntl(tty.slave.get(), F_DUPFD_CLOEXEC, 0)};
    ASSERT_TRUE(what.fds[0]);
    what.fds[1] = std::move(tty.slave);
    // Wine's console holds the terminal a while after the program ends.
    what.deadline = wine_deadline;

    const std::string shown = strip_terminal_escapes(
        run_and_check(std::move(what), standard_output::as_given, std::move(tty.master)).out);
    SCOPED_TRACE("the terminal showed:\n" + shown);

    EXPECT_FALSE(shows_box_drawing(shown)) << "UTF-8 shown in code page 437";
    const std::size_t line_end = shown.find('\n');
    ASSERT_NE(line_end, std::string::npos) << "no line end";
    const std::string_view first_line = std::string_view{shown}.substr(0, line_end);
    // The blanks between are the console's own tab stops, whatever they are.
    EXPECT_TRUE(has_words_in_order(first_line)) << "the first line lacks the text's words";
    // A console makes its tab stops out of blanks; a tab reaching the terminal
    // means the program wrote to the terminal with no console between.
    EXPECT_EQ(first_line.find('\t'), std::string_view::npos) << "a tab reached the terminal";
    EXPECT_EQ(std::string_view{shown}.substr(line_end + 1), text_with_blanks);
}

} // namespace
