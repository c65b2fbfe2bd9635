#pragma once

// What the forwarding tests watch: the log, the forwarder's statuses, and
// the test server's database as a kiosk's [SERVIDOR] names it.

#include "data/ConnectionString.h"
#include "forward/ForwardStatus.h"
#include "forward/ServerSettings.h"

#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QStringList>

#include <functional>

// Every line logged while it lives, from any thread.
class LogCapture final
{
public:
    LogCapture()
    {
        const QMutexLocker lock(&s_mutex);
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::store);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    qsizetype count(const QString& text) const
    {
        const QMutexLocker lock(&s_mutex);
        return s_lines.filter(text).size();
    }
    QStringList lines() const
    {
        const QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void store(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        const QMutexLocker lock(&s_mutex);
        s_lines.append(text);
    }
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

inline bool allForwarded(const ForwardStatus& status)
{
    return !status.failing && status.pendingUsers == 0 && status.pendingOrders == 0;
}

// Waits for a status that done accepts among those the spy records.
inline bool waitFor(QSignalSpy& spy, const std::function<bool(const ForwardStatus&)>& done,
                    int timeoutMs = 60000)
{
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype seen = 0;
    for (;;) {
        while (seen < spy.size()) {
            if (done(spy.at(seen++).at(0).value<ForwardStatus>()))
                return true;
        }
        if (deadline.hasExpired() || !spy.wait(static_cast<int>(deadline.remainingTime())))
            return false;
    }
}

// The test server's database, reached through a proxy (port 0: directly).
inline ServerSettings serverThrough(const TestDatabase& database, int port)
{
    const ConnectionString parts(database.connectionString());
    ServerSettings settings;
    settings.connectionString =
        QStringLiteral("Provider=PostgreSQL;Data Source=127.0.0.1:%1;Initial Catalog=%2;User "
                       "ID=corvana;")
            .arg(port > 0 ? port
                          : TestDatabase::postgresAddress().section(QLatin1Char(':'), 1).toInt())
            .arg(parts.value(QStringLiteral("Initial Catalog")));
    settings.intervalSeconds = 3600; // the tests say when
    return settings;
}
