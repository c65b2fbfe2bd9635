#include "system/MailtoOpener.h"

#include "core/Logging.h"
#include "core/MailtoLink.h"
#include "core/PersonalData.h"

#include <QDesktopServices>
#include <QUrl>

MailtoOpener::MailtoOpener(bool kioskSession)
    : m_kiosk(kioskSession)
    , m_next(0)
{}

bool MailtoOpener::open(const QString& argument)
{
    if (m_kiosk) {
        if (!m_kioskLogged)
            qCWarning(lcSystem) << "MAILTO opens no mail program under the kiosk session";
        m_kioskLogged = true;
        return false;
    }
    const std::optional<QUrl> link = MailtoLink::fromArgument(argument);
    if (!link) {
        qCWarning(lcSystem).noquote()
            << "refused MAILTO:" << PersonalData::forLog(argument.left(300), lcSystem());
        return false;
    }
    if (!m_next.hasExpired()) {
        if (!m_floodLogged)
            qCWarning(lcSystem) << "refused MAILTO: one mail program in" << kIntervalMs / 1000
                                << "seconds";
        m_floodLogged = true;
        return false;
    }
    m_next.setRemainingTime(kIntervalMs);
    m_floodLogged = false;
    if (!QDesktopServices::openUrl(*link)) {
        qCWarning(lcSystem).noquote()
            << "no mail program opened for" << PersonalData::forLog(link->path(), lcSystem());
        return false;
    }
    return true;
}
