/*
 * Runs one background thread, started by the first arm, that waits on m_wake. arm sets the socket
 * and deadline, and disarm clears the socket. When the deadline passes with a socket still set,
 * the thread shuts the socket down and records that it fired. All fields are read and written
 * under m_mutex.
 */
#include "data/ConnectionWatchdog.h"

#include "system/SocketControl.h"

ConnectionWatchdog::~ConnectionWatchdog()
{
    {
        // m_quit is set under the lock before notifying, so the thread cannot miss it between its
        // check and its wait.
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ConnectionWatchdog::arm(int socket, std::chrono::milliseconds limit)
{
    {
        const std::lock_guard lock(m_mutex);
        m_socket = socket;
        // Re-arming clears m_fired, so fired() reports only the latest armed operation.
        m_deadline = std::chrono::steady_clock::now() + limit;
        m_fired = false;
        if (!m_thread.joinable())
            m_thread = std::thread(&ConnectionWatchdog::watch, this);
    }
    // Wakes the thread so it waits for the new deadline instead of an older one.
    m_wake.notify_all();
}

void ConnectionWatchdog::disarm()
{
    const std::lock_guard lock(m_mutex);
    // Once this lock is taken, the thread is not inside shutdownBoth, and when it next runs it
    // finds -1.
    m_socket = -1;
}

bool ConnectionWatchdog::fired() const
{
    const std::lock_guard lock(m_mutex);
    return m_fired;
}

void ConnectionWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_socket < 0) {
            m_wake.wait(lock);
            continue;
        }
        // After waking, the socket and the clock are checked again, because arm or disarm may have
        // changed them and a notify ends the wait early with no_timeout.
        if (m_wake.wait_until(lock, m_deadline) == std::cv_status::timeout && m_socket >= 0 &&
            std::chrono::steady_clock::now() >= m_deadline) {
            // Wakes the blocked read; the owner closes the socket itself.
            SocketControl::shutdownBoth(m_socket);
            m_socket = -1;
            m_fired = true;
        }
    }
}
