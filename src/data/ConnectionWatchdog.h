#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Bounds the wait for a database server that stopped answering: while an
// operation is armed, a thread of its own shuts the connection's socket down
// once the time is up, so the blocked call returns with a connection error
// instead of waiting for ever. A silent network is found by TCP keepalives;
// this also covers a server that accepts bytes but never answers.
class ConnectionWatchdog final
{
public:
    ConnectionWatchdog() = default;
    ~ConnectionWatchdog();
    ConnectionWatchdog(const ConnectionWatchdog&) = delete;
    ConnectionWatchdog& operator=(const ConnectionWatchdog&) = delete;

    // Watches the socket until disarm(); a negative socket watches nothing.
    void arm(int socket, std::chrono::milliseconds limit);
    // After this returns the socket is no longer touched.
    void disarm();
    // Whether the last armed operation ran out of time.
    bool fired() const;

private:
    void watch();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    int m_socket = -1;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_fired = false;
    bool m_quit = false;
};
