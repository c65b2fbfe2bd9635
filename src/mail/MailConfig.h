#pragma once

#include "mail/SmtpSettings.h"
#include "privacy/PrivacySettings.h"

#include <QString>

class IniFile;

// The mail settings of the configuration document "DAT\CONF.INI".
//
// [MAIL]    HOST, Username, Password, MailAgent, HostEMail, InfoNombre,
//           InfoEMail, CCNombre, CCEMail, Asunto (default "ref biblio"),
//           PORT: the server's port, 25 when missing; 465 means TLS from the
//                 first byte,
//           TLS:  "si" requires STARTTLS, "no" never tries it; when missing
//                 STARTTLS is used whenever the server offers it, always with
//                 the server's certificate verified.
// [GENERAL] DelegadoNombre, DelegadoEMail: the company's representative.
// Every address that is missing falls back on DefaultAddress. The privacy
// keys, for the documents mail's footer, are PrivacySettings'.
struct TMailConfig
{
    static const QString DefaultAddress;
    static const QString DefaultSubject;

    // Reads the file afresh; a missing file gives every default.
    static TMailConfig read(const QString& iniFileName);
    static TMailConfig read(const IniFile& ini);

    SmtpSettings smtp;
    QString hostEMail;
    QString infoNombre;
    QString infoEMail;
    QString ccNombre;
    QString ccEMail;
    QString asunto;
    QString delegadoNombre;
    // False when the key is missing, where some uses fall back on an address.
    bool hasDelegadoNombre = false;
    QString delegadoEMail;
    PrivacySettings privacy;
};
