#include "analytics/EventStore.h"
#include "data/Database.h"
#include "data/Signature.h"
#include "privacy/Tombstones.h"

#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

const QString kAna = QStringLiteral("Ana.Perez@Hospital.example");
const QString kLuis = QStringLiteral("luis.gil@clinica.example");
const QString kAnaOrder = QStringLiteral("Referencia que solo pidió Ana");
const QString kMonograph = QStringLiteral("**MonoGrafía de Verolax**");

// Exit code and output of one run of the program.
struct Run
{
    int exitCode = -1;
    QString out;
};

QImage signaturePicture()
{
    QImage picture(160, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(10, 40, 150, 12);
    return picture;
}

} // namespace

// corvana-datos as an operator runs it: a program folder with its CONF.INI
// and a real database (SQLite, or the PostgreSQL test server).
class TestDatos final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportar();
    void refusals_data();
    void refusals();
    void olvidar();
    void olvidarWhileTheKioskReads();
    void baja();
    void purgar_data();
    void purgar();
    void unreadableConfIniIsSaid();
    void purgarEventos_data();
    void purgarEventos();

private:
    void writeConf(const QByteArray& extra = {});
    Run run(const QStringList& arguments) const;
    void execute(const QString& sql);
    qint64 addPhysician(const QString& email, const QString& surname, bool signed_ = false);
    qint64 addOrder(qint64 physician, const QString& pedido, const QDateTime& sent = {});
    void addConsent(qint64 physician, bool promotions, const QVariant& baja = {});
    int count(const QString& sql, const QVariant& value = {});
    QStringList surnames();
    // The database's files as they lie on disk, lower-cased.
    QByteArray fileBytes() const;

    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Database> m_database;
};

void TestDatos::init()
{
    QVERIFY(QFile::exists((testpaths::distDir() + QStringLiteral("/corvana-datos"))));
    m_program = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_program->path()).mkpath(QStringLiteral("DAT")));
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), "no test database (is the PostgreSQL fixture running?)");
    m_database = std::make_unique<Database>();
    m_database->setConnectionString(m_db->connectionString());
    m_database->open();
    // The consent records' table as the registration screen makes it.
    const bool sqlite = !TestDatabase::isPostgres();
    if (!m_database->hasTable(QStringLiteral("Consentimientos")))
        execute(QStringLiteral("CREATE TABLE Consentimientos (IdConsentimiento %1, IdGlobal TEXT "
                               "UNIQUE, IdUsuario INTEGER, Version TEXT, Huella TEXT, Momento "
                               "TEXT, Kiosco TEXT, Comunicaciones INTEGER, Baja TEXT)")
                    .arg(sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                : QStringLiteral("SERIAL PRIMARY KEY")));
    writeConf();
}

void TestDatos::cleanup()
{
    m_database.reset();
    m_db.reset();
    m_program.reset();
}

void TestDatos::writeConf(const QByteArray& extra)
{
    QFile file(m_program->filePath(QStringLiteral("DAT/CONF.INI")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray connection;
    for (const QString& part : m_db->connectionString().split(u';', Qt::SkipEmptyParts))
        connection += part.toUtf8() + ";\r\n";
    file.write("[CONEXION]\r\n" + connection + extra);
}

Run TestDatos::run(const QStringList& arguments) const
{
    QProcess process;
    process.setProgram((testpaths::distDir() + QStringLiteral("/corvana-datos")));
    process.setArguments(
        QStringList{QStringLiteral("--conf"), m_program->filePath(QStringLiteral("DAT/CONF.INI"))} +
        arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    Run result;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAll());
    return result;
}

void TestDatos::execute(const QString& sql)
{
    QSqlQuery query(m_database->handle());
    QVERIFY2(query.exec(sql), qPrintable(m_database->describe(query.lastError())));
}

qint64 TestDatos::addPhysician(const QString& email, const QString& surname, bool signed_)
{
    QSqlQuery user =
        m_database->prepare(QStringLiteral("INSERT INTO Usuarios (Nombre, Apellido1, Email, Firma) "
                                           "VALUES ('Médico', ?, ?, ?) RETURNING IdUsuario"));
    user.addBindValue(surname);
    user.addBindValue(email);
    user.addBindValue(signed_ ? QVariant(EncodeSignature(signaturePicture()))
                              : QVariant(QMetaType::fromType<QByteArray>()));
    m_database->exec(user);
    return user.next() ? user.value(0).toLongLong() : -1;
}

qint64 TestDatos::addOrder(qint64 physician, const QString& pedido, const QDateTime& sent)
{
    QSqlQuery order = m_database->prepare(
        QStringLiteral("INSERT INTO Orders (idUsuario, Pedido, Enviado, Fecha) VALUES (?, ?, ?, ?) "
                       "RETURNING IdOrder"));
    order.addBindValue(physician);
    order.addBindValue(pedido);
    order.addBindValue(sent.isValid() ? QVariant(true) : QVariant(QMetaType::fromType<bool>()));
    order.addBindValue(sent.isValid() ? QVariant(sent)
                                      : QVariant(QMetaType::fromType<QDateTime>()));
    m_database->exec(order);
    return order.next() ? order.value(0).toLongLong() : -1;
}

void TestDatos::addConsent(qint64 physician, bool promotions, const QVariant& baja)
{
    static int records = 0;
    QSqlQuery consent = m_database->prepare(QStringLiteral(
        "INSERT INTO Consentimientos (IdGlobal, IdUsuario, Version, Huella, Momento, Kiosco, "
        "Comunicaciones, Baja) VALUES (?, ?, '2', 'ab12', '2026-03-01T09:30:00Z', 'Stand 4', ?, "
        "?)"));
    consent.addBindValue(QStringLiteral("c-%1").arg(++records));
    consent.addBindValue(physician);
    consent.addBindValue(promotions ? 1 : 0);
    consent.addBindValue(baja.isValid() ? baja : QVariant(QMetaType::fromType<QString>()));
    m_database->exec(consent);
}

int TestDatos::count(const QString& sql, const QVariant& value)
{
    QSqlQuery query = m_database->prepare(sql);
    if (value.isValid())
        query.addBindValue(value);
    m_database->exec(query);
    return query.next() ? query.value(0).toInt() : -1;
}

QStringList TestDatos::surnames()
{
    QSqlQuery query =
        m_database->prepare(QStringLiteral("SELECT Apellido1 FROM Usuarios ORDER BY Apellido1"));
    m_database->exec(query);
    QStringList names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

QByteArray TestDatos::fileBytes() const
{
    QByteArray bytes;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        QFile file(m_db->file() + suffix);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes.toLower();
}

void TestDatos::exportar()
{
    const qint64 ana = addPhysician(kAna, QStringLiteral("Pérez"), true);
    const QDateTime sent(QDate(2026, 5, 6), QTime(10, 30));
    addOrder(ana, kAnaOrder, sent);
    addOrder(ana, kMonograph);
    addConsent(ana, true);
    addConsent(ana, false);
    addOrder(addPhysician(kLuis, QStringLiteral("Gil")), QStringLiteral("Otra"));

    QTemporaryDir target;
    const QString folder = target.filePath(QStringLiteral("ana"));
    const Run result = run({QStringLiteral("exportar"), kAna.toUpper(), folder});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out));
    QVERIFY2(result.out.contains(
                 QStringLiteral("Exportado: 1 médico, 2 pedidos, 2 consentimientos y 1 firma.")),
             qPrintable(result.out));
    QVERIFY2(!result.out.contains(QLatin1String("@hospital"), Qt::CaseInsensitive),
             qPrintable(result.out));

    QFile json(folder + QStringLiteral("/datos.json"));
    QVERIFY(json.open(QIODevice::ReadOnly));
    // The export is its user's alone: the folder 0700, each file 0600.
    const QFile::Permissions file = QFile::ReadOwner | QFile::WriteOwner;
    QCOMPARE(json.permissions() & ~(QFile::ReadUser | QFile::WriteUser), file);
    QCOMPARE(QFile::permissions(folder + QStringLiteral("/firma.jpg")) &
                 ~(QFile::ReadUser | QFile::WriteUser),
             file);
    QCOMPARE(QFile::permissions(folder) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             file | QFile::ExeOwner);
    const QJsonArray physicians =
        QJsonDocument::fromJson(json.readAll()).object().value(QLatin1String("medicos")).toArray();
    QCOMPARE(physicians.size(), 1);
    const QJsonObject physician = physicians.first().toObject();
    // Column names as each engine gives them.
    const auto field = [](const QJsonObject& object, const QString& name) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return QJsonValue(it.value());
        }
        return QJsonValue(QJsonValue::Undefined);
    };
    QCOMPARE(field(physician, QStringLiteral("Email")).toString(), kAna);
    QCOMPARE(field(physician, QStringLiteral("Apellido1")).toString(), QStringLiteral("Pérez"));
    const QJsonArray orders = physician.value(QLatin1String("pedidos")).toArray();
    QCOMPARE(orders.size(), 2);
    QCOMPARE(field(orders[0].toObject(), QStringLiteral("Pedido")).toString(), kAnaOrder);
    QCOMPARE(field(orders[0].toObject(), QStringLiteral("Enviado")).toBool(), true);
    QVERIFY(field(orders[0].toObject(), QStringLiteral("Fecha"))
                .toString()
                .startsWith(QLatin1String("2026-05-06")));
    QCOMPARE(field(orders[1].toObject(), QStringLiteral("Pedido")).toString(), kMonograph);
    QVERIFY(field(orders[1].toObject(), QStringLiteral("Fecha")).isNull());
    const QJsonArray consents = physician.value(QLatin1String("consentimientos")).toArray();
    QCOMPARE(consents.size(), 2);
    QCOMPARE(field(consents[0].toObject(), QStringLiteral("Kiosco")).toString(),
             QStringLiteral("Stand 4"));
    QCOMPARE(field(consents[0].toObject(), QStringLiteral("Comunicaciones")).toInt(), 1);
    QCOMPARE(physician.value(QLatin1String("firma")).toString(), QStringLiteral("firma.jpg"));
    const QImage signature(folder + QStringLiteral("/firma.jpg"), "JPEG");
    QCOMPARE(signature.size(), signaturePicture().size());
    json.seek(0);
    QVERIFY(!json.readAll().contains(kLuis.toUtf8()));
}

void TestDatos::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const QString unknown = QStringLiteral("nadie@hospital.example");
    const QString none = QStringLiteral("No hay ningún médico con esa dirección.");
    QTest::newRow("exportar, unknown address")
        << QStringList{QStringLiteral("exportar"), unknown, QDir::tempPath()} << QByteArray() << 3
        << none;
    QTest::newRow("olvidar, unknown address")
        << QStringList{QStringLiteral("olvidar"), unknown} << QByteArray() << 3 << none;
    QTest::newRow("baja, unknown address")
        << QStringList{QStringLiteral("baja"), unknown} << QByteArray() << 3 << none;
    QTest::newRow("no command") << QStringList{} << QByteArray() << 1
                                << QStringLiteral("Orden no válida");
    QTest::newRow("olvidar without an address")
        << QStringList{QStringLiteral("olvidar")} << QByteArray() << 1
        << QStringLiteral("Orden no válida");
    for (const char* days : {"dos", "0", "-5"})
        QTest::addRow("purgar, Conservacion=%s", days)
            << QStringList{QStringLiteral("purgar")}
            << QByteArray("[PRIVACIDAD]\r\nConservacion=") + days << 1
            << QStringLiteral("no es un número de días válido; no se ha borrado nada");
}

// Nothing is changed by a command that cannot be carried out.
void TestDatos::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, conf);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    const qint64 ana = addPhysician(kAna, QStringLiteral("Pérez"));
    addOrder(ana, kAnaOrder, QDateTime(QDate(2001, 1, 1), QTime(9, 0)));
    addConsent(ana, true);
    writeConf(conf);

    const Run result = run(arguments);
    QVERIFY2(result.out.contains(said), qPrintable(result.out));
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Usuarios")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Pedido = ?"), kAnaOrder), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Consentimientos WHERE Baja IS NULL")), 1);
}

void TestDatos::olvidar()
{
    const qint64 ana = addPhysician(kAna, QStringLiteral("Pérez-Quintana"), true);
    addOrder(ana, kAnaOrder, QDateTime(QDate(2026, 5, 6), QTime(10, 30)));
    addOrder(ana, kMonograph);
    addConsent(ana, true);
    addConsent(ana, false);
    const qint64 luis = addPhysician(kLuis, QStringLiteral("Gil"), true);
    addOrder(luis, QStringLiteral("Pedido de Luis"));
    // Earlier versions of her row, as registering again leaves them.
    for (const char* second : {"Sanz", "Sanz Ortega", "Ortega"}) {
        QSqlQuery update = m_database->prepare(
            QStringLiteral("UPDATE Usuarios SET Apellido2 = ?, Firma = ? WHERE IdUsuario = ?"));
        update.addBindValue(QString::fromLatin1(second));
        update.addBindValue(EncodeSignature(signaturePicture().mirrored()));
        update.addBindValue(ana);
        m_database->exec(update);
    }
    // Her traces are in the files before.
    if (!TestDatabase::isPostgres())
        QVERIFY(fileBytes().contains(kAna.toLower().toUtf8()));
    // The kiosk is closed while the operator erases.
    m_database->close();

    Run result = run({QStringLiteral("olvidar"), QStringLiteral("ana.perez@HOSPITAL.example")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out));
    QVERIFY2(result.out.contains(QStringLiteral("Olvidado: 1 médico, 2 pedidos y 2 "
                                                "consentimientos borrados")),
             qPrintable(result.out));
    QVERIFY2(!result.out.contains(QLatin1String("@hospital"), Qt::CaseInsensitive),
             qPrintable(result.out));

    if (!TestDatabase::isPostgres()) {
        const QByteArray bytes = fileBytes();
        for (const QString& trace : {kAna.toLower(), QStringLiteral("pérez-quintana"),
                                     kAnaOrder.toLower(), QStringLiteral("sanz ortega")})
            QVERIFY2(!bytes.contains(trace.toUtf8()), qPrintable(trace));
        // What was not erased is still there to be found.
        QVERIFY(bytes.contains(kLuis.toUtf8()));
    }

    m_database->open();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Usuarios WHERE IdUsuario = ?"), ana), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE idUsuario = ?"), ana), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Consentimientos WHERE IdUsuario = ?"), ana),
             0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE idUsuario = ?"), luis), 1);
    QCOMPARE(surnames(), QStringList{QStringLiteral("Gil")});
    // Her tombstone: a salt and the hash of the salt and her address.
    QSqlQuery stone =
        m_database->prepare(QStringLiteral("SELECT Sal, Huella, Fecha FROM Olvidados"));
    m_database->exec(stone);
    QVERIFY(stone.next());
    QCOMPARE(stone.value(1).toString(), Tombstones::fingerprint(stone.value(0).toString(), kAna));
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                .match(stone.value(2).toString())
                .hasMatch());
    QVERIFY(!stone.next());
    stone.finish();
    m_database->close();

    // Asked again: nothing left but the tombstone, which is not shown.
    result = run({QStringLiteral("olvidar"), kAna});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out));
    result = run({QStringLiteral("exportar"), kAna, m_program->filePath(QStringLiteral("x"))});
    QCOMPARE(result.exitCode, 3);
}

// Another program in the middle of a read keeps the log from being emptied:
// the rows go, the failure is told, and running it again finishes the job.
void TestDatos::olvidarWhileTheKioskReads()
{
    if (TestDatabase::isPostgres())
        QSKIP("the log of an SQLite file");
    addOrder(addPhysician(kAna, QStringLiteral("Pérez-Quintana"), true), kAnaOrder);
    addPhysician(kLuis, QStringLiteral("Gil"));
    execute(QStringLiteral("BEGIN"));
    QSqlQuery reading = m_database->prepare(QStringLiteral("SELECT Apellido1 FROM Usuarios"));
    m_database->exec(reading);
    QVERIFY(reading.next());

    Run result = run({QStringLiteral("olvidar"), kAna});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.contains(QStringLiteral("Los datos se han borrado, pero otro programa "
                                                "tiene abierta la base de datos")),
             qPrintable(result.out));
    reading.finish();
    execute(QStringLiteral("COMMIT"));
    QCOMPARE(surnames(), QStringList{QStringLiteral("Gil")});
    m_database->close();

    result = run({QStringLiteral("olvidar"), kAna});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out));
    const QByteArray bytes = fileBytes();
    QVERIFY(!bytes.contains(kAna.toLower().toUtf8()));
    QVERIFY(!bytes.contains(kAnaOrder.toLower().toUtf8()));
}

void TestDatos::baja()
{
    const qint64 ana = addPhysician(kAna, QStringLiteral("Pérez"));
    addConsent(ana, true);
    addConsent(ana, false);
    addConsent(ana, true, QStringLiteral("2025-01-02T03:04:05Z"));
    const qint64 luis = addPhysician(kLuis, QStringLiteral("Gil"));
    addConsent(luis, true);

    Run result = run({QStringLiteral("baja"), kAna.toLower()});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out));
    QVERIFY2(result.out.contains(QStringLiteral("1 consentimiento retirado")),
             qPrintable(result.out));
    QSqlQuery records = m_database->prepare(QStringLiteral(
        "SELECT Comunicaciones, Baja FROM Consentimientos WHERE IdUsuario = ? ORDER BY "
        "IdConsentimiento"));
    records.addBindValue(ana);
    m_database->exec(records);
    QVERIFY(records.next());
    QCOMPARE(records.value(0).toInt(), 1); // what he ticked stays on record
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"))
                 .match(records.value(1).toString())
                 .hasMatch(),
             qPrintable(records.value(1).toString()));
    QVERIFY(records.next());
    QVERIFY(records.value(1).isNull());
    QVERIFY(records.next());
    QCOMPARE(records.value(1).toString(), QStringLiteral("2025-01-02T03:04:05Z"));
    records.finish();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Consentimientos WHERE IdUsuario = ? AND "
                                  "Baja IS NULL"),
                   luis),
             1);

    result = run({QStringLiteral("baja"), kAna});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out));
    QVERIFY2(result.out.contains(QStringLiteral("0 consentimientos retirado")),
             qPrintable(result.out));
}

void TestDatos::purgar_data()
{
    QTest::addColumn<bool>("registration");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("kept");
    // Viejo: his last order went long ago; Pendiente: the same, with one
    // pending; Reciente: sent within the period; Registro: old orders but a
    // recent registration; SinFecha: no orders, registered long ago when
    // that is known; Olvidado: a forgotten address stored again.
    QTest::newRow("by the newest order's date")
        << false << 730
        << QStringList{QStringLiteral("Pendiente"), QStringLiteral("Reciente"),
                       QStringLiteral("SinFecha")};
    QTest::newRow("by the registration, 30 days")
        << true << 30
        << QStringList{QStringLiteral("Pendiente"), QStringLiteral("Reciente"),
                       QStringLiteral("Registro")};
}

void TestDatos::purgar()
{
    QFETCH(bool, registration);
    QFETCH(int, days);
    QFETCH(QStringList, kept);
    if (registration &&
        !m_database->hasColumn(QStringLiteral("Usuarios"), QStringLiteral("FechaRegistro")))
        execute(QStringLiteral("ALTER TABLE Usuarios ADD COLUMN FechaRegistro TEXT"));
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime old = now.addDays(-days - 70);
    const QDateTime recent = now.addDays(-days + 5);

    addOrder(addPhysician(QStringLiteral("viejo@hospital.example"), QStringLiteral("Viejo")),
             QStringLiteral("Pedido viejo"), old);
    const qint64 pending =
        addPhysician(QStringLiteral("pendiente@hospital.example"), QStringLiteral("Pendiente"));
    const qint64 blanked = addOrder(pending, QStringLiteral("Enviado hace mucho"), old);
    addOrder(pending, kMonograph);
    addOrder(addPhysician(QStringLiteral("reciente@hospital.example"), QStringLiteral("Reciente")),
             QStringLiteral("Enviado hace poco"), recent);
    const qint64 returned =
        addPhysician(QStringLiteral("registro@hospital.example"), QStringLiteral("Registro"));
    addOrder(returned, QStringLiteral("Enviado antes de volver"), old);
    const qint64 undated =
        addPhysician(QStringLiteral("sinfecha@hospital.example"), QStringLiteral("SinFecha"));
    const qint64 forgotten =
        addPhysician(QStringLiteral("olvidado@hospital.example"), QStringLiteral("Olvidado"));
    addOrder(forgotten, QStringLiteral("Enviado hace poco"), recent);
    Tombstones tombstones(*m_database);
    tombstones.ensureTable();
    tombstones.add(QStringLiteral("OLVIDADO@hospital.example"), now.addDays(-1));
    if (registration) {
        for (const auto& [id, when] : {std::pair{returned, now.addDays(-1)},
                                       std::pair{undated, old}, std::pair{forgotten, old}}) {
            QSqlQuery set = m_database->prepare(
                QStringLiteral("UPDATE Usuarios SET FechaRegistro = ? WHERE IdUsuario = ?"));
            set.addBindValue(when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
            set.addBindValue(id);
            m_database->exec(set);
        }
    }
    writeConf(days == 730 ? QByteArray()
                          : "[PRIVACIDAD]\r\nConservacion=" + QByteArray::number(days) + "\r\n");
    m_database->close();

    const Run result = run({QStringLiteral("purgar")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.out));
    // Viejo, and Registro or SinFecha; and Olvidado.
    QVERIFY2(result.out.contains(QStringLiteral("- médicos borrados por antigüedad: 2")),
             qPrintable(result.out));
    QVERIFY2(result.out.contains(QStringLiteral("habían vuelto, borrados: 1")),
             qPrintable(result.out));
    QVERIFY2(!result.out.contains(QLatin1String("@hospital")), qPrintable(result.out));
    if (!TestDatabase::isPostgres())
        QVERIFY(!fileBytes().contains("viejo@hospital.example"));

    m_database->open();
    QCOMPARE(surnames(), kept);
    // Sent long ago: its text is gone, the row and its date stay; what is
    // pending or recent is untouched.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE IdOrder = ? AND Pedido = ''"),
                   blanked),
             1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Pedido = ?"), kMonograph), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Orders WHERE Pedido = ?"),
                   QStringLiteral("Enviado hace poco")),
             1);
}

// The package's CONF.INI is root's and the group corvana's: a user outside
// the group is told why nothing works, and which group to join.
void TestDatos::unreadableConfIniIsSaid()
{
    // Root reads every file: as root, the program runs as "nobody".
    const bool root = geteuid() == 0;
    const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
    QVERIFY(QFile::setPermissions(m_program->path(), open));
    QVERIFY(QFile::setPermissions(m_program->filePath(QStringLiteral("DAT")), open));
    QVERIFY(QFile::setPermissions(m_program->filePath(QStringLiteral("DAT/CONF.INI")),
                                  root ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                       : QFile::Permissions()));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString program = testpaths::distDir() + QStringLiteral("/corvana-datos");
    const QStringList arguments{QStringLiteral("--conf"),
                                m_program->filePath(QStringLiteral("DAT/CONF.INI")),
                                QStringLiteral("baja"), QStringLiteral("nadie@hospital.example")};
    if (root) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("USER"), QStringLiteral("nobody"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                  QStringLiteral("--"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
    QVERIFY(process.waitForFinished(60000));
    const QString out = QString::fromUtf8(process.readAll());
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(out.contains(QStringLiteral("No se puede leer")) &&
                 out.contains(QStringLiteral("(sudo adduser ")),
             qPrintable(out));
}

void TestDatos::purgarEventos_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("kept");
    // Events of 10, 100 and 800 days ago.
    QTest::newRow("730 days when missing") << QByteArray() << 0 << 2;
    QTest::newRow("ConservacionEventos=30")
        << QByteArray("[PRIVACIDAD]\r\nConservacionEventos=30\r\n") << 0 << 1;
    QTest::newRow("a typing error erases nothing")
        << QByteArray("[PRIVACIDAD]\r\nConservacionEventos=3O\r\n") << 1 << 3;
}

void TestDatos::purgarEventos()
{
    QFETCH(QByteArray, conf);
    QFETCH(int, exitCode);
    QFETCH(int, kept);
    EventStore store(*m_database);
    store.ensureTable();
    QList<AnalyticsEvent> events;
    for (const int daysAgo : {10, 100, 800}) {
        AnalyticsEvent e;
        e.id = QStringLiteral("00000000-0000-0000-0000-%1").arg(daysAgo, 12, 10, QLatin1Char('0'));
        e.visitId = e.id;
        e.stand = QStringLiteral("A");
        e.when = QDateTime::currentDateTime().addDays(-daysAgo).toString(
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e.kind = QStringLiteral("inicio");
        events.append(e);
    }
    store.store(events);
    writeConf(conf);
    m_database->close();

    const Run result = run({QStringLiteral("purgar")});
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.out));
    m_database->open();
    QCOMPARE(EventStore(*m_database).all().size(), kept);
}

QTEST_GUILESS_MAIN(TestDatos)
#include "tst_datos.moc"
