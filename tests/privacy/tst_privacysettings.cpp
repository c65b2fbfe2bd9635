/*
 * Tests PrivacySettings::read on CONF.INI files written to a temporary folder, one file for each
 * row. Section and key names match in any case, values are trimmed, and Windows-1252 bytes are
 * decoded. Absent keys leave responsable and the address empty, the kiosk falls back to the
 * machine's host name, and retention to 730 days. A retention that is not a positive number in
 * range falls back to 730 as well, is kept as text in badConservacion and is logged as a warning.
 */
#include "privacy/PrivacySettings.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

// The privacy keys of CONF.INI, read from real files.
class TestPrivacySettings final : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void TestPrivacySettings::read_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("responsable");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("kiosk"); // null: the host name
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("bad");
    // \xF1 is ñ in Windows-1252; the literal is split so that the "ada" after it is not read as
    // more hex digits.
    QTest::newRow("every key, any case, Windows-1252")
        << QByteArray("[general]\r\nresponsable = Laboratorios Ca\xF1"
                      "ada, S.A. \r\n"
                      "PRIVACIDADEMAIL=dpo@aldana.example\r\nKiosco=Estand 4\r\n"
                      "[Privacidad]\r\nConservacion=365\r\n")
        << QStringLiteral("Laboratorios Cañada, S.A.") << "dpo@aldana.example"
        << "Estand 4" << 365 << QString();
    QTest::newRow("no file keys") << QByteArray("[MAIL]\nHOST=h\n") << QString() << QString()
                                  << QString() << 730 << QString();
    QTest::newRow("kiosk written empty") << QByteArray("[GENERAL]\nKiosco=\n") << QString()
                                         << QString() << QString() << 730 << QString();
    // Words, zero, a negative and a value beyond int each get a row, and each must leave the 730
    // default.
    const QList<QByteArray> bad = {"dos años", "0", "-30", "99999999999"};
    for (const QByteArray& days : bad)
        QTest::addRow("days %s", days.constData())
            << QByteArray("[PRIVACIDAD]\nConservacion=" + days + "\n") << QString() << QString()
            << QString() << 730 << QString::fromUtf8(days);
}

void TestPrivacySettings::read()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, responsable);
    QFETCH(QString, address);
    QFETCH(QString, kiosk);
    QFETCH(int, days);
    QFETCH(QString, bad);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    // ignoreMessage hides the warning that names Conservacion and also fails the test if that
    // warning is never logged.
    if (!bad.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Conservacion")));
    const PrivacySettings settings = PrivacySettings::read(file.fileName());
    QCOMPARE(settings.responsable, responsable);
    QCOMPARE(settings.privacidadEMail, address);
    QCOMPARE(settings.kiosco, kiosk.isNull() ? QSysInfo::machineHostName() : kiosk);
    QVERIFY(!settings.kiosco.isEmpty());
    QCOMPARE(settings.conservacionDias, days);
    QCOMPARE(settings.badConservacion, bad);
}

QTEST_GUILESS_MAIN(TestPrivacySettings)
#include "tst_privacysettings.moc"
