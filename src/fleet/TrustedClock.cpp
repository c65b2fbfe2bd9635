#include "fleet/TrustedClock.h"

#include "fleet/FleetLogging.h"

#include <QFile>
#include <QSaveFile>

TrustedClock::TrustedClock(QString markFile, Clock clock)
    : m_file(std::move(markFile))
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    QFile file(m_file);
    if (file.open(QIODevice::ReadOnly)) {
        m_mark =
            QDateTime::fromString(QString::fromLatin1(file.read(64).trimmed()), Qt::ISODateWithMs);
        if (!m_mark.isValid())
            qCWarning(lcFleet) << "the time mark is unreadable; it is written anew:" << m_file;
    }
}

QDateTime TrustedClock::now() const
{
    const QDateTime clock = m_clock().toUTC();
    return m_mark.isValid() && m_mark > clock ? m_mark : clock;
}

bool TrustedClock::tick()
{
    return write(now());
}

bool TrustedClock::setServerTime(const QDateTime& serverTime)
{
    if (!serverTime.isValid())
        return false;
    return write(serverTime.toUTC());
}

bool TrustedClock::write(const QDateTime& mark)
{
    m_mark = mark;
    // Whole or not at all: a mark cut by a power failure would read as none.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(mark.toString(Qt::ISODateWithMs).toLatin1() + '\n') < 0 || !file.commit()) {
        qCWarning(lcFleet) << "the time mark cannot be written:" << m_file;
        return false;
    }
    return true;
}
