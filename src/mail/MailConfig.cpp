/*
 * Builds a TMailConfig from the [MAIL] and [GENERAL] sections of an ini file, putting a default in
 * place wherever a key is missing or out of range. The overload taking a file name wraps it in an
 * IniFile and passes that to the IniFile overload, which does all the reading. The TLS mode
 * depends on the port first and only then on the TLS key. Privacy settings are read from the same
 * IniFile by PrivacySettings.
 */
#include "mail/MailConfig.h"

#include "core/GlimUtils.h"
#include "core/IniFile.h"

const QString TMailConfig::DefaultAddress =
    QStringLiteral("informacion.medica@laboratorio.example");
const QString TMailConfig::DefaultSubject = QStringLiteral("ref biblio");

namespace {

const QString Mail = QStringLiteral("MAIL");
const QString General = QStringLiteral("GENERAL");

SmtpTls tlsMode(const QString& value)
{
    // The value is trimmed before either test, so " no " counts as NO. Anything IsYes rejects and
    // that is not NO, FALSE or FALSO gives Try, and so does an empty value.
    const QString upper = UpperCaseAZ(value.trimmed());
    if (IsYes(value.trimmed()))
        return SmtpTls::Required;
    if (upper == QLatin1String("NO") || upper == QLatin1String("FALSE") ||
        upper == QLatin1String("FALSO"))
        return SmtpTls::Never;
    return SmtpTls::Try;
}

} // namespace

TMailConfig TMailConfig::read(const QString& iniFileName)
{
    return read(IniFile(iniFileName));
}

TMailConfig TMailConfig::read(const IniFile& ini)
{
    TMailConfig config;
    config.smtp.host = ini.readString(Mail, QStringLiteral("HOST")).trimmed();
    const std::optional<int> port = ParseInteger(ini.readString(Mail, QStringLiteral("PORT")));
    // A missing, non-numeric or out-of-range port falls back to 25. For example, "0", "70000" and
    // "abc" all give 25.
    config.smtp.port = port && *port > 0 && *port <= 65535 ? *port : 25;
    // Port 465 always gives implicit TLS, and the TLS key is then not read at all.
    config.smtp.tls = config.smtp.port == 465
                          ? SmtpTls::Implicit
                          : tlsMode(ini.readString(Mail, QStringLiteral("TLS")));
    config.smtp.userName = ini.readString(Mail, QStringLiteral("Username"));
    config.smtp.password = ini.readString(Mail, QStringLiteral("Password"));
    config.smtp.mailAgent = ini.readString(Mail, QStringLiteral("MailAgent"));
    config.hostEMail = ini.readString(Mail, QStringLiteral("HostEMail"), DefaultAddress);
    config.infoNombre = ini.readString(Mail, QStringLiteral("InfoNombre"));
    config.infoEMail = ini.readString(Mail, QStringLiteral("InfoEMail"), DefaultAddress);
    config.ccNombre = ini.readString(Mail, QStringLiteral("CCNombre"));
    config.ccEMail = ini.readString(Mail, QStringLiteral("CCEMail"), DefaultAddress);
    config.asunto = ini.readString(Mail, QStringLiteral("Asunto"), DefaultSubject);
    // This checks whether the key is present at all, so the flag can tell a missing key from one
    // whose value is empty.
    config.hasDelegadoNombre =
        ini.readSection(General).contains(QStringLiteral("DelegadoNombre"), Qt::CaseInsensitive);
    config.delegadoNombre = ini.readString(General, QStringLiteral("DelegadoNombre"));
    config.delegadoEMail = ini.readString(General, QStringLiteral("DelegadoEMail"), DefaultAddress);
    config.privacy = PrivacySettings::read(ini);
    return config;
}
