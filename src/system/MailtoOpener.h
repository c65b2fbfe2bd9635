#pragma once

#include <QDeadlineTimer>
#include <QString>

// The "MAILTO" command: the system's mail program opened with a new message
// to one address, nothing else, at most once in ten seconds, so that a movie
// cannot flood the desktop with mail programs. Under the kiosk session,
// where no outside program may open, it opens nothing and says so once.
class MailtoOpener final
{
public:
    static constexpr int kIntervalMs = 10000;

    explicit MailtoOpener(bool kioskSession = false);

    void setKioskSession(bool on) { m_kiosk = on; }
    bool kioskSession() const { return m_kiosk; }

    // True when the mail program was asked to open.
    bool open(const QString& argument);

private:
    bool m_kiosk;
    bool m_kioskLogged = false;
    bool m_floodLogged = false;
    QDeadlineTimer m_next; // no new message before it expires
};
