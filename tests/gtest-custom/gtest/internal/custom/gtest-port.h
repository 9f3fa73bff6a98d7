// GoogleTest's own customisation point, found before the empty one in its
// sources, for a libstdc++ built without threads (mingw-w64's win32 thread
// model before GCC 13). GoogleTest's Windows port has its own mutexes; only
// its Notification takes std::mutex and std::condition_variable, and nothing
// but GoogleTest's own tests make a thread wait for one.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification
{
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify()
    {
        notified_.store(true, std::memory_order_release);
    }

    void WaitForNotification()
    {
        while (!notified_.load(std::memory_order_acquire)) {
        }
    }

private:
    std::atomic<bool> notified_{false};
};

} // namespace testing::internal
