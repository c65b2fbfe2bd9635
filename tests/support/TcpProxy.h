#pragma once

// A loopback TCP proxy in front of a test server (tests/support/tcp_proxy.py,
// run with the system's python3) that a test stalls, resumes or cuts while
// the program under test talks through it. Commands are answered before the
// calls return, so the program meets the new state at its next byte.

#include "support/TestPaths.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>

class TcpProxy final
{
public:
    explicit TcpProxy(int targetPort)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {(testpaths::sourceDir() + QStringLiteral("/tests/support/tcp_proxy.py")),
                         QString::number(targetPort)});
        const QByteArray line = readLine();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).trimmed().toInt();
    }
    ~TcpProxy()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    // 0 when the proxy did not start.
    int port() const { return m_port; }
    bool stall() { return command("stall"); }
    bool resume() { return command("resume"); }
    bool cut() { return command("cut"); }
    // Cuts, and refuses new connections until up(): a server that is off.
    bool down() { return command("down"); }
    bool up() { return command("up"); }

private:
    bool command(const char* text)
    {
        m_process.write(QByteArray(text) + '\n');
        m_process.waitForBytesWritten(5000);
        return readLine().trimmed() == "ok";
    }

    QByteArray readLine()
    {
        const QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && !deadline.hasExpired()) {
            if (!m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                break;
        }
        return m_process.readLine();
    }

    QProcess m_process;
    int m_port = 0;
};
