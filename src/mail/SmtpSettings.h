#pragma once

#include <QString>

// How the connection to the mail server is secured.
enum class SmtpTls
{
    Never,    // plain SMTP, STARTTLS is never tried
    Try,      // STARTTLS when the server offers it
    Required, // STARTTLS, and fail when the server does not offer it
    Implicit  // TLS from the first byte (SMTPS, usually port 465)
};

struct SmtpSettings
{
    QString host;
    int port = 25;
    SmtpTls tls = SmtpTls::Try;
    // AUTH LOGIN is used when a user name is given and the server offers AUTH.
    QString userName;
    QString password;
    QString mailAgent;
    int connectTimeoutMs = 10000;
    // Longest wait for one reply of the server; whole seconds on the wire.
    int responseTimeoutMs = 60000;
    // Certificates to trust in place of the system's store; empty for the store.
    QString caFile;
};
