#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A sound server of the test's own with one silent sink, so that sounds and
// sound tracks play for real on a machine without a sound card. Without
// pulseaudio the test runs without a sound device. Start it before anything
// asks for the sound devices.
class SilentSoundServer final
{
public:
    SilentSoundServer() = default;
    SilentSoundServer(const SilentSoundServer&) = delete;
    SilentSoundServer& operator=(const SilentSoundServer&) = delete;

    ~SilentSoundServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        m_server.waitForFinished();
    }

    // False when pulseaudio is at hand and did not start.
    bool start()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (server.isEmpty() || !m_folder.isValid())
            return true;
        const QString socket = m_folder.filePath(QStringLiteral("native"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
        env.insert(QStringLiteral("HOME"), m_folder.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(server, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                QStringLiteral("--exit-idle-time=-1"),
                                QStringLiteral("--use-pid-file=no"),
                                QStringLiteral("--log-level=error"), QStringLiteral("-L"),
                                QStringLiteral("module-null-sink sink_name=silent"),
                                QStringLiteral("-L"),
                                QStringLiteral("module-native-protocol-unix auth-anonymous=1 "
                                               "socket=") +
                                    socket});
        if (!m_server.waitForStarted())
            return false;
        if (!QTest::qWaitFor([&socket] { return QFile::exists(socket); }, 10000))
            return false;
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
        return true;
    }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
};
