#include "operator/OperatorCode.h"
#include "operator/OperatorGate.h"

#include "core/CorvanaError.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kCode = QStringLiteral("clave-7391");
// CONF.INI as the package lays it out: its owner writes, its group reads.
constexpr QFileDevice::Permissions kMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser |
                                           QFileDevice::ReadGroup;

QStringList g_log;

void record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_log << message;
}

} // namespace

class TestOperatorGate final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void hashVerifies_data();
    void hashVerifies();
    void shortCodeRefused();
    void storedBesideTheRest();
    void pauseAfterRepeatedWrongCodes();
    void notAHashRefusesEveryCode();

private:
    QString conf() const { return m_dir.filePath(QStringLiteral("CONF.INI")); }
    void writeConf(const QByteArray& bytes) const;

    QTemporaryDir m_dir;
    qint64 m_now = 1000;
};

void TestOperatorGate::init()
{
    m_now = 1000;
    writeConf("[GENERAL]\r\nDelegadoNombre=Laura\r\n");
}

void TestOperatorGate::writeConf(const QByteArray& bytes) const
{
    QFile file(conf());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void TestOperatorGate::hashVerifies_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("verifies");
    QTest::newRow("the code") << kCode << true;
    QTest::newRow("another letter case") << kCode.toUpper() << false;
    QTest::newRow("a blank more") << kCode + QLatin1Char(' ') << false;
    QTest::newRow("empty") << QString() << false;
}

void TestOperatorGate::hashVerifies()
{
    QFETCH(QString, typed);
    QFETCH(bool, verifies);
    const QString stored = OperatorCode::hash(kCode);
    QVERIFY(OperatorCode::isHash(stored));
    QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!stored.contains(kCode));
    QCOMPARE(OperatorCode::verify(stored, typed), verifies);
    // Salted: the same code never gives the same hash twice.
    QVERIFY(OperatorCode::hash(kCode) != stored);
}

void TestOperatorGate::shortCodeRefused()
{
    QVERIFY_THROWS_EXCEPTION(CorvanaError, OperatorCode::hash(QStringLiteral("12345")));
    QVERIFY(OperatorCode::isHash(OperatorCode::hash(QStringLiteral("123456"))));
}

void TestOperatorGate::storedBesideTheRest()
{
    writeConf("; el quiosco\r\n[GENERAL]\r\nDelegadoNombre=Laura\r\n\r\n[MAIL]\r\nHOST=x\r\n");
    QVERIFY(QFile::setPermissions(conf(), kMode));
    // As the package lays it out: another group than the writer's, when
    // the test may give it one.
    uint group = QFileInfo(conf()).groupId();
#ifdef Q_OS_UNIX
    if (::geteuid() == 0 && ::chown(QFile::encodeName(conf()).constData(), 0, 4242) == 0)
        group = 4242;
#endif
    OperatorGate gate(conf());
    QVERIFY(!gate.codeSet());
    OperatorCode::write(conf(), OperatorCode::hash(kCode));
    QVERIFY(gate.codeSet());
    QFile file(conf());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Its mode, owner and group as they were: the kiosk's group still reads it.
    QCOMPARE(QFileInfo(conf()).permissions(), kMode);
    QCOMPARE(QFileInfo(conf()).groupId(), group);
    QVERIFY(bytes.startsWith("; el quiosco\r\n[GENERAL]\r\nDelegadoNombre=Laura\r\nCodigoOperador="
                             "$argon2id$"));
    QVERIFY(bytes.endsWith("\r\n\r\n[MAIL]\r\nHOST=x\r\n"));
    QCOMPARE(gate.check(kCode), CodeVerdict::Accepted);
}

void TestOperatorGate::pauseAfterRepeatedWrongCodes()
{
    OperatorCode::write(conf(), OperatorCode::hash(kCode));
    OperatorGate gate(conf());
    gate.setClock([this] { return m_now; });
    g_log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(record);

    // Two wrong codes: refused, no pause yet; the third starts one.
    QCOMPARE(gate.check(QStringLiteral("000000")), CodeVerdict::Refused);
    QCOMPARE(gate.check(QStringLiteral("111111")), CodeVerdict::Refused);
    QCOMPARE(gate.pauseLeft(), 0);
    QCOMPARE(gate.check(QStringLiteral("222222")), CodeVerdict::Refused);
    QCOMPARE(gate.pauseLeft(), OperatorGate::kFirstPauseSeconds);
    // During the pause even the right code is not checked.
    QCOMPARE(gate.check(kCode), CodeVerdict::Paused);
    m_now += 29'000;
    QCOMPARE(gate.check(kCode), CodeVerdict::Paused);
    m_now += 1'000;
    // Three more wrong codes: a pause twice as long.
    for (int i = 0; i < OperatorGate::kAttemptsBeforePause; ++i)
        QCOMPARE(gate.check(QStringLiteral("333333")), CodeVerdict::Refused);
    QCOMPARE(gate.pauseLeft(), 2 * OperatorGate::kFirstPauseSeconds);
    m_now += 60'000;
    QCOMPARE(gate.check(kCode), CodeVerdict::Accepted);
    QCOMPARE(gate.wrongInARow(), 0);
    // The count starts again from the right code.
    QCOMPARE(gate.check(QStringLiteral("444444")), CodeVerdict::Refused);
    QCOMPARE(gate.pauseLeft(), 0);

    qInstallMessageHandler(previous);
    // One line a wrong code, one a pause; never a code.
    QCOMPARE(g_log.filter(QStringLiteral("refused")).size(), 7);
    QCOMPARE(g_log.filter(QStringLiteral("no code is checked")).size(), 2);
    for (const QString& line : std::as_const(g_log))
        for (const QString& code : {kCode, QStringLiteral("000000"), QStringLiteral("333333")})
            QVERIFY2(!line.contains(code), qPrintable(line));
}

void TestOperatorGate::notAHashRefusesEveryCode()
{
    // A code written by hand in CONF.INI opens nothing, not even itself.
    writeConf("[GENERAL]\r\nCodigoOperador=123456\r\n");
    OperatorGate gate(conf());
    QVERIFY(gate.codeSet());
    QCOMPARE(gate.check(QStringLiteral("123456")), CodeVerdict::Refused);
    QCOMPARE(gate.check(QString()), CodeVerdict::Refused);
}

QTEST_GUILESS_MAIN(TestOperatorGate)
#include "tst_operatorgate.moc"
