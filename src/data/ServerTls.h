#pragma once

#include <QString>

class ConnectionString;

// How a PostgreSQL connection string reaches its server: libpq's sslmode from
// its "SSL" part and the certificate authority's file from "CertificadoRaiz".
// A server that is not this computer is verified (verify-full) unless "SSL"
// says otherwise, and a weaker mode is refused, except "disable" written on
// purpose: the connection then goes in clear, by choice. This computer's
// server (loopback, a Unix socket) keeps libpq's default, prefer.
class ServerTls final
{
public:
    explicit ServerTls(const ConnectionString& parts);

    // Why the settings may not be used, in Spanish; empty when they may.
    const QString& refusal() const { return m_refusal; }
    // "SSL=disable" written for a server that is not this computer.
    bool clearByChoice() const { return m_clearByChoice; }
    // libpq's keywords as Qt's PostgreSQL driver takes them in its connect
    // options ("sslmode=verify-full;sslrootcert='/etc/…'"); empty when
    // refused.
    const QString& connectOptions() const { return m_options; }
    const QString& mode() const { return m_mode; }
    const QString& host() const { return m_host; }

    // The host of a "Data Source" (host or host:port), as the connection
    // uses it; empty means this computer.
    static QString hostOf(const QString& dataSource);
    // Whether a host is this computer: loopback addresses, "localhost", a
    // Unix socket's folder. Names are not looked up.
    static bool isLoopback(const QString& host);

    // The trusted authorities of the system, used when "CertificadoRaiz" is
    // not given.
    static const QString kSystemAuthorities;

private:
    QString m_host;
    QString m_mode;
    QString m_options;
    QString m_refusal;
    bool m_clearByChoice = false;
};
