#include "data/ServerTls.h"

#include "data/ConnectionString.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>

namespace {

const QString kSsl = QStringLiteral("SSL");
const QString kRootCertificate = QStringLiteral("CertificadoRaiz");
const QStringList kModes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                            QStringLiteral("prefer"),    QStringLiteral("require"),
                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
const QString kVerifyFull = QStringLiteral("verify-full");
const QString kDisable = QStringLiteral("disable");

// A value of libpq's connection info: quoted, so that a path cannot add
// keywords of its own.
QString quoted(QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

} // namespace

const QString ServerTls::kSystemAuthorities = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");

QString ServerTls::hostOf(const QString& dataSource)
{
    const QString source = dataSource.trimmed();
    const qsizetype colon = source.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !source.endsWith(QLatin1Char(']'))) {
        bool number = false;
        source.mid(colon + 1).toInt(&number);
        if (number)
            return source.left(colon);
    }
    return source;
}

bool ServerTls::isLoopback(const QString& host)
{
    QString name = host.trimmed();
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    const QHostAddress address(name);
    return !address.isNull() && address.isLoopback();
}

ServerTls::ServerTls(const ConnectionString& parts)
    : m_host(hostOf(parts.value(QStringLiteral("Data Source"))))
{
    const bool loopback = isLoopback(m_host);
    const QString written = parts.value(kSsl).trimmed().toLower();
    const QString shownHost = m_host.isEmpty() ? QStringLiteral("localhost") : m_host;
    if (!written.isEmpty() && !kModes.contains(written)) {
        m_refusal = QStringLiteral("«SSL=%1» no es un modo válido (¿falta el «;» final de "
                                   "una línea?): escriba verify-full (o, solo en una red de "
                                   "confianza, disable)")
                        .arg(parts.value(kSsl).trimmed());
        return;
    }
    // A certificate authority given asks for verification here too.
    const bool authorityGiven = !parts.value(kRootCertificate).trimmed().isEmpty();
    m_mode = !written.isEmpty()            ? written
             : loopback && !authorityGiven ? QStringLiteral("prefer")
                                           : kVerifyFull;
    if (!loopback && m_mode != kVerifyFull && m_mode != kDisable) {
        m_refusal = QStringLiteral("«SSL=%1» no comprueba el certificado del servidor «%2»: la "
                                   "contraseña podría llegar a otro equipo; escriba "
                                   "«SSL=verify-full;» con «CertificadoRaiz»")
                        .arg(m_mode, shownHost);
        return;
    }
    m_clearByChoice = !loopback && m_mode == kDisable;
    m_options = QStringLiteral("sslmode=") + m_mode;
    if (m_mode != QLatin1String("verify-ca") && m_mode != kVerifyFull)
        return;
    QString authorities = parts.value(kRootCertificate).trimmed();
    if (authorities.isEmpty() && QFileInfo::exists(kSystemAuthorities))
        authorities = kSystemAuthorities;
    if (authorities.isEmpty())
        return;
    const QFileInfo file(authorities);
    // Qt's driver turns every ';' of its options into a blank.
    if (!file.isAbsolute() || authorities.contains(QLatin1Char(';'))) {
        m_refusal = QStringLiteral("«CertificadoRaiz» debe ser la ruta completa del archivo de "
                                   "la autoridad de certificación («%1»)")
                        .arg(authorities);
        m_options.clear();
        return;
    }
    if (!file.isFile() || !file.isReadable()) {
        m_refusal = QStringLiteral("no se puede leer el certificado raíz «%1» («CertificadoRaiz»)")
                        .arg(authorities);
        m_options.clear();
        return;
    }
    m_options += QStringLiteral(";sslrootcert=") + quoted(authorities);
}
