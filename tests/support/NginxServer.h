#pragma once

// Debian's nginx serving one folder on a free loopback port for one test,
// in the foreground as this user, with a configuration of its own in a
// temporary folder; stopped with the test. limitRate slows its answers
// (time to kill a client part-way). requests() lists what it was asked:
// "GET /path HTTP/1.1 bytes=N-" (a dash when no Range).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

class NginxServer final
{
public:
    static QString program()
    {
        return QStandardPaths::findExecutable(
            QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }

    explicit NginxServer(const QString& root, const QString& limitRate = {})
    {
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost))
                return;
            m_port = probe.serverPort();
        }
        const QString dir = m_dir.path();
        QFile conf(m_dir.filePath(QStringLiteral("nginx.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return;
        conf.write(QStringLiteral("daemon off;\nmaster_process off;\npid %1/nginx.pid;\n"
                                  "error_log %1/error.log;\nevents {}\nhttp {\n"
                                  "  log_format ranges '$request $http_range';\n"
                                  "  access_log %1/access.log ranges;\n"
                                  "  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
                                  "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n"
                                  "  scgi_temp_path %1/scgi;\n"
                                  "  server {\n    listen 127.0.0.1:%2;\n    root %3;\n%4  }\n}\n")
                       .arg(dir)
                       .arg(m_port)
                       .arg(root, limitRate.isEmpty()
                                      ? QString()
                                      : QStringLiteral("    limit_rate %1;\n").arg(limitRate))
                       .toUtf8());
        conf.close();
        m_process.start(program(), {QStringLiteral("-p"), dir, QStringLiteral("-e"),
                                    m_dir.filePath(QStringLiteral("error.log")),
                                    QStringLiteral("-c"), conf.fileName()});
        if (!m_process.waitForStarted())
            return;
        // Up once it takes a connection (bounded, as the other fixtures).
        for (int attempt = 0; attempt < 100 && !m_running; ++attempt) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            m_running = socket.waitForConnected(200);
            if (!m_running && m_process.state() != QProcess::Running)
                return;
            if (!m_running)
                m_process.waitForFinished(100);
        }
    }
    ~NginxServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool isRunning() const { return m_running; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QStringList requests() const
    {
        QFile log(m_dir.filePath(QStringLiteral("access.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    bool m_running = false;
};
