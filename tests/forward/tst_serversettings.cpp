#include "forward/ServerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestServerSettings final : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void noSection();
    void refusals_data();
    void refusals();
};

void TestServerSettings::read_data()
{
    // Each row gives the raw section bytes, the expected connection string, the expected
    // intervalSeconds and the expected problems; a rejected interval is expected as 0 alongside
    // its problem text.
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("problems");
    // Lines end in CRLF and each carries its own ';'; the expected connection string is those
    // lines joined with the line ends dropped and every ';' kept.
    const QByteArray server = "Provider=PostgreSQL;\r\nData Source=srv.example:5432;\r\n"
                              "Initial Catalog=corvana;\r\nUser ID=corvana;\r\nPassword=x;\r\n";
    const QString connection =
        QStringLiteral("Provider=PostgreSQL;Data Source=srv.example:5432;"
                       "Initial Catalog=corvana;User ID=corvana;Password=x;");
    QTest::newRow("sound") << server + "Intervalo=10;\r\n" << connection << 10 << QStringList();
    // The key is matched without regard to case, spaces around '=' are accepted, and a line with
    // no ';' still counts: 45 is read. The interval line never enters the connection string.
    QTest::newRow("interval first, no ;")
        << "intervalo = 45\r\n" + server << connection << 45 << QStringList();
    // With no Intervalo line the interval is 30 and nothing is reported.
    QTest::newRow("default interval") << server << connection << 30 << QStringList();
    QTest::newRow("interval not a number")
        << server + "Intervalo=pronto;\r\n"
        << connection << 0
        << QStringList{"«Intervalo» debe ser un número de segundos mayor que cero; se usarán 30"};
    QTest::newRow("interval zero")
        << server + "Intervalo=0;\r\n"
        << connection << 0
        << QStringList{"«Intervalo» debe ser un número de segundos mayor que cero; se usarán 30"};
    // A non-PostgreSQL provider still has its lines copied into the connection string. Provider,
    // catalog and user are reported, but not Data Source, since that line is present.
    QTest::newRow("a file, not a server")
        << QByteArray("Provider=SQLite;\nData Source=/tmp/x.db;\n")
        << "Provider=SQLite;Data Source=/tmp/x.db;" << 30
        << QStringList{"«Provider» debe ser «PostgreSQL;» (¿falta el «;» final de una línea?)",
                       "falta «Initial Catalog» (el nombre de la base de datos)",
                       "falta «User ID» (el usuario del servidor)"};
    // An empty section gives an empty connection string, the default 30 and one problem for each
    // of the four required keys.
    QTest::newRow("empty section")
        << QByteArray() << QString() << 30
        << QStringList{"«Provider» debe ser «PostgreSQL;» (¿falta el «;» final de una línea?)",
                       "falta «Data Source» (el servidor: host o host:puerto)",
                       "falta «Initial Catalog» (el nombre de la base de datos)",
                       "falta «User ID» (el usuario del servidor)"};
}

void TestServerSettings::read()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, connection);
    QFETCH(int, interval);
    QFETCH(QStringList, problems);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The section sits after a [CONEXION] whose Provider line must not be taken and before a
    // [MAIL] that must end it; the lower-case [servidor] still matches.
    file.write("[CONEXION]\r\nProvider=SQLite;\r\n[servidor]\r\n" + section +
               "[MAIL]\r\nHOST=smtp.example\r\n");
    file.close();
    // Settings come back even when problems are reported; the problems travel in problems(), not
    // in a missing result.
    const std::optional<ServerSettings> settings = ServerSettings::read(file.fileName());
    QVERIFY(settings);
    QCOMPARE(settings->connectionString, connection);
    QCOMPARE(settings->intervalSeconds, interval);
    QCOMPARE(settings->problems(), problems);
}

void TestServerSettings::noSection()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Only a [CONEXION] section, so read finds nothing to return; the same holds for a file that
    // does not exist.
    file.write("[CONEXION]\nProvider=PostgreSQL;\nData Source=srv.example;\n");
    file.close();
    QVERIFY(!ServerSettings::read(file.fileName()));
    QVERIFY(!ServerSettings::read(dir.filePath(QStringLiteral("missing.ini"))));
}

void TestServerSettings::refusals_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<QStringList>("refusals");
    // The local database is a file; the server is on localhost:5432, with no password or SSL line.
    const QByteArray local = "[CONEXION]\nProvider=SQLite;\nData Source=/srv/kiosco.db;\n";
    const QByteArray server = "[SERVIDOR]\nProvider=PostgreSQL;\nData Source=localhost:5432;\n"
                              "Initial Catalog=corvana;\nUser ID=corvana;\n";
    QTest::newRow("forwards") << local + server << QStringList();
    // A bad interval falls back to the default and does not refuse forwarding.
    QTest::newRow("a wrong interval falls back") << local + server + "Intervalo=nunca\n"
                                                 << QStringList();
    QTest::newRow("no user") << local + QByteArray(server).replace("User ID=corvana;\n", "")
                             << QStringList{
                                    QStringLiteral("falta «User ID» (el usuario del servidor)")};
    // A port that is not a number is refused with the kInvalidSource text.
    QTest::newRow("port not a number") << local + QByteArray(server).replace(":5432", ":cinco")
                                       << QStringList{ServerSettings::kInvalidSource};
    // Host and port written otherwise, another login: the same database.
    QTest::newRow("the kiosk's own database")
        << QByteArray("[CONEXION]\nProvider=PostgreSQL;\nData Source=127.0.0.1;\n"
                      "Initial Catalog=corvana;\nUser ID=quiosco;\n") +
               server
        << QStringList{ServerSettings::kSameDatabase};
    // Against the previous row only the user and the catalog are swapped, and the refusal
    // disappears: the same catalog on the same host counts as the same database, whatever the User
    // ID.
    QTest::newRow("another database of the same server")
        << QByteArray("[CONEXION]\nProvider=PostgreSQL;\nData Source=127.0.0.1;\n"
                      "Initial Catalog=quiosco;\nUser ID=corvana;\n") +
               server
        << QStringList();
    // A server on another computer is reached verified; a weaker mode
    // leaves the kiosk on its own, "SSL=disable" written on purpose does not.
    const QByteArray remote = QByteArray(server).replace("localhost", "servidor.example");
    QTest::newRow("another computer, verified by default") << local + remote << QStringList();
    QTest::newRow("another computer, in clear on purpose") << local + remote + "SSL=disable;\n"
                                                           << QStringList();
    QTest::newRow("another computer, unverified")
        << local + remote + "SSL=require;\n"
        << QStringList{QStringLiteral(
               "«SSL=require» no comprueba el certificado del servidor «servidor.example»: la "
               "contraseña podría llegar a otro equipo; escriba «SSL=verify-full;» con "
               "«CertificadoRaiz»")};
    // An unreadable certificate authority file is refused, and the message names its path and key.
    QTest::newRow("a certificate authority that cannot be read")
        << local + remote + "CertificadoRaiz=/nonexistent/ca.pem;\n"
        << QStringList{QStringLiteral("no se puede leer el certificado raíz "
                                      "«/nonexistent/ca.pem» («CertificadoRaiz»)")};
    // On localhost an unverified SSL=require is accepted; the certificate check applies only to
    // another computer.
    QTest::newRow("this computer, unverified") << local + server + "SSL=require;\n"
                                               << QStringList();
}

// The kiosk forwards only with settings that can serve it; the rest leave it
// on its own.
void TestServerSettings::refusals()
{
    QFETCH(QByteArray, conf);
    QFETCH(QStringList, refusals);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(conf);
    file.close();
    // The local connection string is the text before [SERVIDOR], with the header and newlines
    // removed; for the local block this gives "Provider=SQLite;Data Source=/srv/kiosco.db;".
    const QString local = QString::fromUtf8(conf.left(conf.indexOf("[SERVIDOR]")))
                              .remove(QStringLiteral("[CONEXION]"))
                              .remove(QLatin1Char('\n'));
    // Seeding the list with "stale" proves that readUsable replaces its contents rather than
    // appending to them.
    QStringList refused{QStringLiteral("stale")};
    const std::optional<ServerSettings> usable =
        ServerSettings::readUsable(file.fileName(), local, &refused);
    QCOMPARE(refused, refusals);
    // Usable settings come back exactly when the refusals list ends up empty.
    QCOMPARE(usable.has_value(), refusals.isEmpty());
}

QTEST_GUILESS_MAIN(TestServerSettings)
#include "tst_serversettings.moc"
