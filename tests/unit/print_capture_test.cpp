// The prints as they reach standard output, which this test points for the
// while at a socket that keeps each write a message of its own: one write
// each, short outputs and long ones alike.

#include "rt/rt.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

class captured_stdout : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, socket_), 0);
        saved_ = dup(STDOUT_FILENO);
        ASSERT_GE(saved_, 0);
        ASSERT_EQ(dup2(socket_[1], STDOUT_FILENO), STDOUT_FILENO);
    }

    void TearDown() override
    {
        restore();
        close(socket_[0]);
    }

    // Whatever the prints wrote, one write a message.
    std::vector<std::string> writes()
    {
        restore();
        std::vector<std::string> seen;
        char buffer[65536];
        for (ssize_t got; (got = read(socket_[0], buffer, sizeof buffer)) > 0;) {
            seen.emplace_back(buffer, static_cast<std::size_t>(got));
        }
        return seen;
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
            saved_ = -1;
            close(socket_[1]);
        }
    }

    int socket_[2] = {-1, -1};
    int saved_ = -1;
};

// Around the size up to which a print composes on the stack, for a line and
// for "%s%%", whose sizes count the line feed and the format; all of them
// together fit in the socket, which is read only at the end.
constexpr std::size_t edge = rt::detail::stack_output_size;
const std::size_t lengths[] = {0, 1, edge - 5, edge - 4, edge - 3, edge - 1, edge, edge + 1, 4096};

TEST_F(captured_stdout, print_line_is_one_write_at_every_length)
{
    std::vector<std::string> expected;
    for (std::size_t length : lengths) {
        const std::string text(length, 'x');
        rt::println(text);
        expected.push_back(text + "\n");
    }
    rt::println("a", "b");
    expected.emplace_back("a b\n");
    EXPECT_EQ(writes(), expected);
}

TEST_F(captured_stdout, printf_is_one_write_at_every_length)
{
    std::vector<std::string> expected;
    for (std::size_t length : lengths) {
        const std::string text(length, 'y');
        rt::printf("%s%%", text);
        expected.push_back(text + "%");
    }
    EXPECT_EQ(writes(), expected);
}

} // namespace
