/*
 * Tests ServerTls, which reads a ConnectionString and decides the sslmode and sslrootcert options
 * handed to libpq. It checks them first against a table of data sources and SSL values, then
 * against a real PostgreSQL server. initTestCase uses openssl to make two authorities in a
 * temporary directory and a server certificate for "localhost" signed by one of them. It then
 * starts the server through a script and reads its port, and cleanupTestCase stops it. realServer
 * opens a Database with each row's settings and asks pg_stat_ssl whether the session is encrypted,
 * so every server test depends on initTestCase having succeeded.
 */
#include "core/CorvanaError.h"
#include "data/ConnectionString.h"
#include "data/Database.h"
#include "data/ServerTls.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// How a connection reaches its PostgreSQL server: the rule for "SSL" and
// "CertificadoRaiz", and real servers with certificates made here.
class TestServerTls final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rule_data();
    void rule();
    void rootCertificateStaysOneValue();
    void realServer_data();
    void realServer();

private:
    // Runs the openssl command with stdout and stderr merged, waiting at most 60 seconds; on
    // failure it prints the command and everything openssl said, then returns false so a QVERIFY
    // can stop the setup.
    bool openssl(const QStringList& arguments);
    // A certificate authority: NAME.crt and NAME.key.
    bool makeAuthority(const QString& name);
    // Every file the test makes lives in the temporary directory; a name may carry a subdirectory,
    // as "tls/server.key" does.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Holds both authorities, the server's key and certificate and the server's state directory;
    // QTemporaryDir removes it all when the test object is destroyed.
    QTemporaryDir m_dir;
    // Kept as text because it is only ever joined into a Data Source as host:port.
    QString m_port;
};

bool TestServerTls::openssl(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished is false both on timeout and when openssl cannot be started, so either
    // counts as a failure, as does any nonzero exit code.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning().noquote() << "openssl" << arguments.join(QLatin1Char(' '))
                             << QString::fromUtf8(process.readAll());
        return false;
    }
    return true;
}

bool TestServerTls::makeAuthority(const QString& name)
{
    // A self-signed P-256 certificate with an unencrypted key (-nodes), so it can act as a root;
    // the name in the subject keeps the two authorities distinct.
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), path(name + QStringLiteral(".key")),
                    QStringLiteral("-out"), path(name + QStringLiteral(".crt")),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=Autoridad de prueba ") + name});
}

void TestServerTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The company's authority signs the server's certificate (for the name
    // "localhost" only); another authority signs nothing of it.
    QVERIFY(makeAuthority(QStringLiteral("empresa")));
    // A second authority that signs nothing, used by the rows that must be refused as untrusted.
    QVERIFY(makeAuthority(QStringLiteral("otra")));
    // The tls directory receives only the server's key and certificate; it is the directory handed
    // to the start script.
    QDir(m_dir.path()).mkpath(QStringLiteral("tls"));
    QFile extensions(path(QStringLiteral("server.ext")));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=DNS:localhost\n");
    extensions.close();
    // A new key for the server goes into tls, while the signing request stays outside it, since
    // only the key and certificate are meant for the server.
    QVERIFY(openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                     QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                     QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                     path(QStringLiteral("tls/server.key")), QStringLiteral("-out"),
                     path(QStringLiteral("server.csr")), QStringLiteral("-subj"),
                     QStringLiteral("/CN=localhost")}));
    // The company's authority signs the request with the localhost extension; -CAcreateserial
    // writes the serial file that openssl needs for a first signature.
    QVERIFY(openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                     path(QStringLiteral("server.csr")), QStringLiteral("-CA"),
                     path(QStringLiteral("empresa.crt")), QStringLiteral("-CAkey"),
                     path(QStringLiteral("empresa.key")), QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                     extensions.fileName(), QStringLiteral("-out"),
                     path(QStringLiteral("tls/server.crt"))}));

    // Qt's driver hands libpq a text of keywords: a file name with a blank
    // and a quote must reach it whole.
    QVERIFY(QFile::copy(path(QStringLiteral("empresa.crt")),
                        path(QStringLiteral("empresa de 'prueba'.crt"))));

    QProcess start;
    start.setProcessChannelMode(QProcess::MergedChannels);
    // The script gets the state directory and the certificate directory; the port is read
    // afterwards from state/port.
    start.start(QStringLiteral("bash"),
                {testpaths::sourceDir() + QStringLiteral("/tests/support/postgres-start.sh"),
                 path(QStringLiteral("state")), path(QStringLiteral("tls"))});
    // Three minutes, since starting a fresh server can be slow; the script's output is shown if it
    // exits with an error.
    QVERIFY(start.waitForFinished(180000));
    QVERIFY2(start.exitCode() == 0, start.readAll().constData());
    QFile port(path(QStringLiteral("state/port")));
    QVERIFY(port.open(QIODevice::ReadOnly));
    // trimmed drops the trailing newline so the port can be joined straight into "host:port".
    m_port = QString::fromLatin1(port.readAll().trimmed());
}

void TestServerTls::cleanupTestCase()
{
    // execute blocks until the stop script finishes; its result is not checked because the test
    // run is already over.
    QProcess::execute(QStringLiteral("bash"),
                      {testpaths::sourceDir() + QStringLiteral("/tests/support/postgres-stop.sh"),
                       path(QStringLiteral("state"))});
}

void TestServerTls::rule_data()
{
    // The Data Source written, exactly as a user would write it.
    QTest::addColumn<QString>("dataSource");
    // The SSL value written; empty means the key is left out of the connection string entirely.
    QTest::addColumn<QString>("ssl");
    // The sslmode expected when the text is accepted.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("refused");
    // True only for a remote server whose encryption was turned off on purpose.
    QTest::addColumn<bool>("clearByChoice");

    // Empty serves both as "no SSL written" and as "no mode expected" in refused rows.
    const QString none;
    // Another computer: verified unless written otherwise.
    QTest::newRow("server, nothing written")
        << "servidor.laboratorio.example:5432" << none << "verify-full" << false << false;
    QTest::newRow("server address") << "10.0.0.5" << none << "verify-full" << false << false;
    QTest::newRow("server, verify-full") << "servidor.example"
                                         << "verify-full"
                                         << "verify-full" << false << false;
    QTest::newRow("server, letter case") << "servidor.example"
                                         << "Verify-Full"
                                         << "verify-full" << false << false;
    // The only row with clearByChoice true; the same disable on loopback is not counted as a
    // choice.
    QTest::newRow("server, disable on purpose") << "servidor.example:5432"
                                                << "disable"
                                                << "disable" << false << true;
    // Each weaker mode toward another computer is refused outright rather than quietly upgraded.
    for (const char* weak : {"allow", "prefer", "require", "verify-ca"})
        QTest::newRow(qPrintable(QStringLiteral("server, ") + QLatin1String(weak)))
            << "servidor.example" << weak << weak << true << false;
    QTest::newRow("server, not a mode") << "servidor.example"
                                        << "si" << none << true << false;
    // The loopback test must match the whole host, not a prefix of it.
    QTest::newRow("a name that only begins like loopback")
        << "127.0.0.1.example.org" << none << "verify-full" << false << false;
    // libpq tries each host of a list: the strict rule unless all are here.
    QTest::newRow("a list of hosts")
        << "127.0.0.1,servidor.example" << none << "verify-full" << false << false;
    QTest::newRow("localhost.example")
        << "localhost.example" << none << "verify-full" << false << false;
    // This computer: libpq's default, and what is written.
    QTest::newRow("loopback") << "127.0.0.1:5432" << none << "prefer" << false << false;
    // Any 127.x.x.x address counts as this computer, not only 127.0.0.1.
    QTest::newRow("loopback range") << "127.0.0.2" << none << "prefer" << false << false;
    QTest::newRow("localhost") << "LocalHost:5432" << none << "prefer" << false << false;
    QTest::newRow("IPv6 loopback") << "[::1]:5432" << none << "prefer" << false << false;
    // An empty host leaves libpq its own default and gets the loopback rule.
    QTest::newRow("no host") << "" << none << "prefer" << false << false;
    QTest::newRow("Unix socket") << "/var/run/postgresql" << none << "prefer" << false << false;
    QTest::newRow("loopback, disable") << "127.0.0.1"
                                       << "disable"
                                       << "disable" << false << false;
    QTest::newRow("loopback, require") << "localhost"
                                       << "require"
                                       << "require" << false << false;
}

void TestServerTls::rule()
{
    QFETCH(QString, dataSource);
    QFETCH(QString, ssl);
    QFETCH(QString, mode);
    QFETCH(bool, refused);
    QFETCH(bool, clearByChoice);

    // Builds the text as a user would; the SSL key appears only when the row writes one.
    QString text = QStringLiteral("Provider=PostgreSQL;Data Source=%1;").arg(dataSource);
    if (!ssl.isEmpty())
        text += QStringLiteral("SSL=%1;").arg(ssl);
    const ServerTls tls{ConnectionString(text)};
    // Refusal is empty exactly when the row expects acceptance; the message is shown if the two
    // disagree.
    QVERIFY2(tls.refusal().isEmpty() != refused, qPrintable(tls.refusal()));
    QCOMPARE(tls.clearByChoice(), clearByChoice);
    if (!refused) {
        QCOMPARE(tls.mode(), mode);
        // Only the beginning is checked, since options such as sslrootcert may follow the mode.
        QVERIFY2(tls.connectOptions().startsWith(QStringLiteral("sslmode=") + mode),
                 qPrintable(tls.connectOptions()));
    } else {
        // A refused connection gets no options at all, so nothing can be opened with it by
        // mistake.
        QVERIFY(tls.connectOptions().isEmpty());
    }
}

void TestServerTls::rootCertificateStaysOneValue()
{
    // A file name with a blank, a quote and a keyword in it stays the value
    // of sslrootcert: it adds no option of its own.
    const QString name = path(QStringLiteral("ca 'x' sslmode=disable.pem"));
    QVERIFY(QFile::copy(path(QStringLiteral("empresa.crt")), name));
    // The name goes in double quotes because it holds blanks, quotes and a semicolon-free keyword.
    const ServerTls tls{ConnectionString(
        QStringLiteral("Provider=PostgreSQL;Data Source=servidor.example;CertificadoRaiz=\"%1\";")
            .arg(name))};
    QVERIFY2(tls.refusal().isEmpty(), qPrintable(tls.refusal()));
    QString quoted = name;
    // Inside a single-quoted libpq value a quote is escaped with a backslash, so "ca 'x'" becomes
    // "ca \'x\'".
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    // The whole text is compared: a remote host with nothing written gets verify-full, and the
    // path stays one quoted value.
    QCOMPARE(tls.connectOptions(),
             QStringLiteral("sslmode=verify-full;sslrootcert='%1'").arg(quoted));

    // One that is not a readable file, or not a full path, is refused.
    for (const QString& bad :
         {path(QStringLiteral("missing.pem")), QStringLiteral("ca.pem"), m_dir.path()}) {
        // The three bad values are a missing file, a name without a directory and a directory;
        // each must be refused with a message naming the key.
        const ServerTls refused{ConnectionString(
            QStringLiteral("Provider=PostgreSQL;Data Source=servidor.example;CertificadoRaiz=%1;")
                .arg(bad))};
        QVERIFY2(refused.refusal().contains(QLatin1String("CertificadoRaiz")), qPrintable(bad));
        QVERIFY(refused.connectOptions().isEmpty());
    }
}

void TestServerTls::realServer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("said");

    // Every failing row must report this text, whatever part of the check failed.
    const QString untrusted =
        QStringLiteral("el certificado del servidor no es de una autoridad de confianza");
    QTest::newRow("the company's authority")
        << "localhost"
        << "SSL=verify-full;CertificadoRaiz=%1/empresa.crt;" << true << true << QString();
    QTest::newRow("an authority's file with a blank and quotes")
        << "localhost"
        << "SSL=verify-full;CertificadoRaiz=%1/empresa de 'prueba'.crt;" << true << true
        << QString();
    // No SSL is written here, yet naming an authority alone must bring verification and an
    // encrypted session.
    QTest::newRow("the authority alone asks for verification")
        << "localhost"
        << "CertificadoRaiz=%1/empresa.crt;" << true << true << QString();
    QTest::newRow("another authority")
        << "localhost"
        << "SSL=verify-full;CertificadoRaiz=%1/otra.crt;" << false << false << untrusted;
    // verify-ca skips the host name check but still rejects an authority that did not sign the
    // certificate.
    QTest::newRow("another authority, verify-ca")
        << "localhost"
        << "SSL=verify-ca;CertificadoRaiz=%1/otra.crt;" << false << false << untrusted;
    // The certificate names "localhost", not this address.
    QTest::newRow("another name") << "127.0.0.1"
                                  << "SSL=verify-full;CertificadoRaiz=%1/empresa.crt;" << false
                                  << false << untrusted;
    // On loopback with nothing written the mode is prefer, and because this server offers TLS the
    // session ends up encrypted.
    QTest::newRow("loopback, nothing written") << "127.0.0.1"
                                               << "" << true << true << QString();
    // disable connects without TLS, which pg_stat_ssl must confirm.
    QTest::newRow("loopback, disable") << "127.0.0.1"
                                       << "SSL=disable;" << true << false << QString();
}

void TestServerTls::realServer()
{
    QFETCH(QString, host);
    QFETCH(QString, settings);
    QFETCH(bool, connects);
    QFETCH(bool, encrypted);
    QFETCH(QString, said);

    Database database;
    // The row's settings are appended after the fixed keys, with %1 replaced by the temporary
    // directory; empty settings add nothing.
    database.setConnectionString(
        QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=corvana;"
                       "User ID=corvana;")
            .arg(host, m_port) +
        settings.arg(m_dir.path()));
    // A failed open arrives as a CorvanaError, which ends the row here.
    try {
        database.open();
    } catch (const CorvanaError& error) {
        QVERIFY2(!connects, qPrintable(error.message()));
        // Checks that the failure was for the reason the row names, not for some unrelated error.
        QVERIFY2(error.message().contains(said), qPrintable(error.message()));
        return;
    }
    QVERIFY(connects);
    // pg_stat_ssl has a row per backend; matching pg_backend_pid() picks this session, and its ssl
    // column tells whether it is encrypted.
    QSqlQuery query = database.prepare(
        QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    database.exec(query);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toBool(), encrypted);
}

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestServerTls)
#include "tst_servertls.moc"
