/*
 * Runs the built corvana-datos program with its "codigo" command on a temporary CONF.INI, feeds
 * the operator code on standard input, and checks the exit code, the printed message and the file
 * afterwards. init gives every data row a fresh program folder holding kConf, so rows never see
 * each other's writes. codigo then reads the file back through confBytes and OperatorCode. It
 * checks that a refused input leaves the file byte for byte as it was, and that an accepted one
 * appends a hash that verifies the typed code and nothing else.
 */
#include "operator/OperatorCode.h"

#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ends in CRLF so that an accepted run can be checked to append after these exact bytes rather
// than rewrite them.
const QByteArray kConf = "; el quiosco\r\n[GENERAL]\r\nDelegadoNombre=Laura Méndez\r\n";

} // namespace

// "corvana-datos codigo" as an operator runs it, the code given on its
// standard input (not a terminal: no echo to turn off).
class TestDatosCodigo final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void codigo_data();
    void codigo();

private:
    QString conf() const { return m_program->filePath(QStringLiteral("DAT/CONF.INI")); }
    QByteArray confBytes() const;

    std::unique_ptr<QTemporaryDir> m_program;
};

void TestDatosCodigo::init()
{
    // A new folder for each row, so a code stored by one row is never present in the next.
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_program->path()).mkpath(QStringLiteral("DAT")));
    QFile file(conf());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kConf);
}

QByteArray TestDatosCodigo::confBytes() const
{
    QFile file(conf());
    // An unreadable file gives empty bytes, which then fails the comparison with kConf instead of
    // stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestDatosCodigo::codigo_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("code"); // empty: nothing written
    QTest::addColumn<QString>("message");
    QTest::newRow("typed twice alike")
        << QByteArray("estand-2026\nestand-2026\n") << 0 << "estand-2026"
        << "Código del operador guardado en [GENERAL] "
           "CodigoOperador.";
    QTest::newRow("line ends of Windows")
        << QByteArray("contraseña 7\r\ncontraseña 7\r\n") << 0 << "contraseña 7"
        << "Código del operador guardado en [GENERAL] CodigoOperador.";
    QTest::newRow("two different codes")
        << QByteArray("estand-2026\nestand-2027\n") << 1 << QString()
        << "Los dos códigos no coinciden: no se ha cambiado nada.";
    QTest::newRow("typed once") << QByteArray("estand-2026\n") << 1 << QString()
                                << "Los dos códigos no coinciden: no se ha cambiado nada.";
    // Five characters, one below the minimum the expected message names.
    QTest::newRow("too short") << QByteArray("12345\n12345\n") << 1 << QString()
                               << "El código debe tener al menos 6 caracteres.";
}

void TestDatosCodigo::codigo()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, code);
    QFETCH(QString, message);

    QProcess process;
    process.start(testpaths::distDir() + QStringLiteral("/corvana-datos"),
                  {QStringLiteral("--conf"), conf(), QStringLiteral("codigo")});
    QVERIFY(process.waitForStarted());
    process.write(input);
    // Closing standard input ends the input, so in "typed once" the second read finds nothing and
    // the run counts it as a mismatch.
    process.closeWriteChannel();
    // Up to 60 seconds, leaving time for the hashing.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), exitCode);
    const QString output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QVERIFY2(output.contains(message), qPrintable(output));
    // The code itself is never written, nor echoed.
    QVERIFY(!output.contains(QStringLiteral("estand-2026")));

    const QByteArray after = confBytes();
    if (code.isEmpty()) {
        QCOMPARE(after, kConf);
        return;
    }
    // The plain code must not appear anywhere in the file.
    QVERIFY(!after.contains(code.toUtf8()));
    // The rest of the file as it was; the hash verifies the code and no other.
    QVERIFY(after.startsWith(kConf + "CodigoOperador=$argon2id$"));
    // read takes the file path and returns the stored hash text, which verify then checks against
    // candidate codes.
    const QString stored = OperatorCode::read(conf());
    QVERIFY(OperatorCode::verify(stored, code));
    // One extra character must fail, so a stored hash does not accept any input.
    QVERIFY(!OperatorCode::verify(stored, code + QLatin1Char('x')));
}

QTEST_GUILESS_MAIN(TestDatosCodigo)
#include "tst_datoscodigo.moc"
