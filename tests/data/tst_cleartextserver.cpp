#include "core/CorvanaError.h"
#include "data/Database.h"

#include "support/TestPaths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A server on the venue's network that answers "no" to TLS and asks for the
// password in clear (support/pg_cleartext_server.py). The test runs in a
// network of its own (support/isolated-network.sh) where that server's
// address is not this computer's loopback, so the program applies the rule
// for another computer; nothing can leave the machine. The password must not
// reach it, whether the kiosk's database, corvana-dispatch or corvana-datos
// connects, unless "SSL=disable" says so.
class TestCleartextServer final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void passwordStaysHome_data();
    void passwordStaysHome();

private:
    // A connection of the test's own, after which the server prints the
    // line returned.
    QString sendMarker();
    // Runs one of the programs on a CONF.INI with connection; its exit code
    // and what it printed.
    int runProgram(const QString& program, const QString& connection, QString& output);

    QString m_address;
    int m_port = 0;
    std::unique_ptr<QProcess> m_server;
    QTemporaryDir m_dir;
    QString m_output;
};

namespace {

const QString kPassword = QStringLiteral("secreto-de-la-prueba");
QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && qstrcmp(context.category, "corvana.data") == 0)
        g_warnings << text;
}

} // namespace

void TestCleartextServer::initTestCase()
{
    m_address = qEnvironmentVariable("CORVANA_TEST_FOREIGN_ADDRESS");
    QVERIFY2(!m_address.isEmpty(), "run through ctest, in support/isolated-network.sh");
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<QProcess>();
    m_server->setProgram(QStringLiteral("python3"));
    m_server->setArguments(
        {testpaths::sourceDir() + QStringLiteral("/tests/support/pg_cleartext_server.py"),
         m_address});
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_server.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_output += QString::fromUtf8(m_server->readAllStandardOutput()); });
    m_server->start();
    QVERIFY(m_server->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains(QLatin1Char('\n')), 20000);
    const QString first = m_output.section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(first.startsWith(QLatin1String("port ")), qPrintable(first));
    m_port = first.mid(5).toInt();
    m_output.clear();
}

void TestCleartextServer::cleanup()
{
    m_output.clear();
}

QString TestCleartextServer::sendMarker()
{
    // The server serves one connection after another: once it has printed
    // this one's unknown request, everything before it has been printed.
    static qint32 code = 1000;
    ++code;
    QTcpSocket marker;
    marker.connectToHost(m_address, static_cast<quint16>(m_port));
    if (!marker.waitForConnected(10000))
        return QStringLiteral("no marker connection");
    QByteArray request;
    QDataStream(&request, QIODevice::WriteOnly) << qint32(8) << code;
    marker.write(request);
    marker.waitForBytesWritten(10000);
    marker.disconnectFromHost();
    return QStringLiteral("unknown %1").arg(code);
}

int TestCleartextServer::runProgram(const QString& program, const QString& connection,
                                    QString& output)
{
    QDir folder(m_dir.path());
    folder.mkpath(QStringLiteral("DAT"));
    QFile conf(folder.filePath(QStringLiteral("DAT/CONF.INI")));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    conf.write(("[CONEXION]\r\n" + connection + "[MAIL]\r\nHOST=127.0.0.1\r\n").toUtf8());
    conf.close();
    QProcess process;
    process.setProgram(testpaths::distDir() + QLatin1Char('/') + program);
    QStringList arguments{QStringLiteral("--conf"), conf.fileName()};
    if (program == QLatin1String("corvana-datos"))
        arguments << QStringLiteral("baja") << QStringLiteral("nadie@hospital.example");
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}

void TestCleartextServer::passwordStaysHome_data()
{
    QTest::addColumn<QString>("through");
    QTest::addColumn<QString>("ssl");
    QTest::addColumn<bool>("contacted");
    QTest::addColumn<bool>("passwordSent");
    QTest::addColumn<QString>("said");

    const QString noTls = QStringLiteral("el servidor no ofrece una conexión cifrada");
    const QString unverified = QStringLiteral("«SSL=require» no comprueba el certificado");
    for (const QString& through : {QStringLiteral("Database"), QStringLiteral("corvana-dispatch"),
                                   QStringLiteral("corvana-datos")}) {
        const QByteArray name = through.toUtf8();
        // Not written: verified TLS, which this server does not offer.
        QTest::newRow(name + " default") << through << QString() << true << false << noTls;
        QTest::newRow(name + " verify-full")
            << through << QStringLiteral("SSL=verify-full;") << true << false << noTls;
        // Weaker modes are refused before anything is sent.
        QTest::newRow(name + " require")
            << through << QStringLiteral("SSL=require;") << false << false << unverified;
        QTest::newRow(name + " prefer")
            << through << QStringLiteral("SSL=prefer;") << false << false
            << QStringLiteral("«SSL=prefer» no comprueba el certificado");
        QTest::newRow(name + " not a mode")
            << through << QStringLiteral("SSL=si;") << false << false
            << QStringLiteral("«SSL=si» no es un modo válido");
    }
    // Written on purpose: in clear, as the settings say (and the server sees
    // the password, which shows it would have been caught above).
    QTest::newRow("Database disable")
        << QStringLiteral("Database") << QStringLiteral("SSL=disable;") << true << true
        << QStringLiteral("password authentication");
}

void TestCleartextServer::passwordStaysHome()
{
    QFETCH(QString, through);
    QFETCH(QString, ssl);
    QFETCH(bool, contacted);
    QFETCH(bool, passwordSent);
    QFETCH(QString, said);

    const QString connection =
        QStringLiteral("Provider=PostgreSQL;\r\nData Source=%1:%2;\r\nInitial Catalog=corvana;"
                       "\r\nUser ID=corvana;\r\nPassword=%3;\r\n")
            .arg(m_address)
            .arg(m_port)
            .arg(kPassword) +
        (ssl.isEmpty() ? QString() : ssl + QStringLiteral("\r\n"));
    QString message;
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    if (through == QLatin1String("Database")) {
        Database database;
        database.setConnectionString(
            QString(connection).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
        database.setOperationTimeout(5000);
        try {
            database.open();
            QFAIL("the connection was made");
        } catch (const CorvanaError& error) {
            message = error.message();
        }
    } else {
        QCOMPARE(runProgram(through, connection, message), 1);
    }
    QVERIFY2(message.contains(said), qPrintable(message));
    QVERIFY2(!message.contains(kPassword), qPrintable(message));
    // In clear on purpose: the log says so, at this connection.
    if (through == QLatin1String("Database"))
        QCOMPARE(g_warnings.filter(QStringLiteral("connecting in clear")).size(),
                 ssl == QLatin1String("SSL=disable;") ? 1 : 0);

    const QString marker = sendMarker();
    QTRY_VERIFY_WITH_TIMEOUT(m_output.contains(marker), 20000);
    QStringList lines =
        m_output.left(m_output.indexOf(marker)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeAll(QStringLiteral("closed"));
    QCOMPARE(lines.contains(QLatin1String("startup")), passwordSent);
    QCOMPARE(!lines.isEmpty(), contacted);
    const QStringList passwords = lines.filter(QLatin1String("password"));
    QCOMPARE(passwords.size(), passwordSent ? 1 : 0);
    if (passwordSent)
        QCOMPARE(passwords.first(), QStringLiteral("password ") + kPassword);
}

QTEST_GUILESS_MAIN(TestCleartextServer)
#include "tst_cleartextserver.moc"
