#pragma once

// The loopback HTTP server with Range of the fleet's tests
// (support/range_http_server.py), started on a free port for one test and
// stopped with it. requests() lists what it was asked: "GET /path bytes=N-".

#include "support/TestPaths.h"

#include <QProcess>
#include <QStringList>

class RangeHttpServer final
{
public:
    explicit RangeHttpServer(const QString& root, const QStringList& options = {})
    {
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(
            QStringList{testpaths::sourceDir() +
                            QStringLiteral("/tests/support/range_http_server.py"),
                        root} +
            options);
        m_process.start();
        if (m_process.waitForStarted() && m_process.waitForReadyRead(20000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~RangeHttpServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool isRunning() const { return m_port > 0; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QStringList requests()
    {
        m_process.waitForReadyRead(100);
        m_log += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_log.split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QProcess m_process;
    QString m_log;
    int m_port = 0;
};
