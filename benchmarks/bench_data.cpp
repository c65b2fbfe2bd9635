// Speed of the database module with a large physicians' table: 100,000
// physicians, each with a 20 KB signature, and 300,000 orders. On SQLite the
// database is built once in CORVANA_BENCH_DIR (default: a folder in the
// system's temporary folder) and reused by later runs. With a PostgreSQL test
// server (--postgres=STATE or CORVANA_PG_STATE naming the folder of
// tests/support/postgres-start.sh) the same rows run there too, in the
// database corvana_bench, built once per server.

#include "data/Database.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "data/SqlDataSet.h"
#include "data/UserPickerModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kPhysicians = 100000;
constexpr int kOrdersPerPhysician = 3;
// Building the data and the first open (indexes, identities given to every
// row) take far longer than a visit's operations may.
constexpr int kBuildTimeoutMs = 30 * 60 * 1000;

struct Engine
{
    QString name;
    QString connection;
};

QString benchFolder()
{
    const QString configured = qEnvironmentVariable("CORVANA_BENCH_DIR");
    return configured.isEmpty() ? QDir::tempPath() + QStringLiteral("/corvana-bench") : configured;
}

QString databaseFile()
{
    return benchFolder() + QStringLiteral("/ORDERS.DB");
}

// The PostgreSQL test server's address from its state folder, or empty.
QString postgresAddress(const QString& state)
{
    QFile file(state + QStringLiteral("/port"));
    if (state.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("127.0.0.1:") + QString::fromLatin1(file.readAll().trimmed());
}

// A signature-like JPEG of about 20 KB: strokes over noise, grown until the
// encoded picture reaches that size.
QByteArray signature()
{
    static const QByteArray bytes = [] {
        QByteArray jpeg;
        for (int height = 20; jpeg.size() < 20 * 1024; height += 5) {
            QImage picture(400, height, QImage::Format_RGB32);
            QRandomGenerator random(7);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y,
                                     random.bounded(4) ? qRgb(255, 255, 255)
                                                       : qRgb(20, 20, random.bounded(255)));
            jpeg = EncodeSignature(picture);
        }
        return jpeg;
    }();
    return bytes;
}

const char* const kSurnames[] = {
    "García", "Fernández", "González", "Rodríguez", "López",  "Martínez",  "Sánchez",
    "Pérez",  "Gómez",     "Martín",   "Jiménez",   "Ruiz",   "Hernández", "Díaz",
    "Moreno", "Muñoz",     "Álvarez",  "Romero",    "Alonso", "Gutiérrez", "Navarro",
    "Torres", "Domínguez", "Vázquez",  "Ramos",     "Gil",    "Ramírez",   "Serrano",
    "Blanco", "Molina",    "Morales",  "Suárez",    "Ortega", "Delgado",   "Castro"};
constexpr int kSurnameCount = sizeof(kSurnames) / sizeof(kSurnames[0]);

QString email(int n)
{
    return QStringLiteral("medico%1@hospital.es").arg(n);
}

int storedPhysicians(Database& db)
{
    QSqlQuery count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Usuarios"));
    db.exec(count);
    return count.next() ? count.value(0).toInt() : 0;
}

void fill(Database& db)
{
    const QByteArray firma = signature();
    QRandomGenerator random(42);
    db.write([&] {
        QSqlQuery user = db.prepare(QStringLiteral(
            "INSERT INTO Usuarios (IdUsuario, Nombre, Apellido1, Apellido2, Email, especialidad, "
            "Provincia, Firma) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        QSqlQuery order =
            db.prepare(QStringLiteral("INSERT INTO Orders (idUsuario, Pedido) VALUES (?, ?)"));
        for (int n = 1; n <= kPhysicians; ++n) {
            user.addBindValue(n);
            user.addBindValue(QStringLiteral("Nombre %1").arg(n));
            user.addBindValue(QString::fromUtf8(kSurnames[random.bounded(kSurnameCount)]));
            user.addBindValue(QString::fromUtf8(kSurnames[random.bounded(kSurnameCount)]));
            user.addBindValue(email(n));
            user.addBindValue(QStringLiteral("Especialidad %1").arg(random.bounded(40)));
            user.addBindValue(QStringLiteral("Provincia %1").arg(random.bounded(52)));
            user.addBindValue(firma);
            db.exec(user);
            for (int k = 1; k <= kOrdersPerPhysician; ++k) {
                order.addBindValue(n);
                order.addBindValue(k == 3 ? QStringLiteral("Documento **%1**").arg(k)
                                          : QStringLiteral("Referencia bibliográfica %1").arg(k));
                db.exec(order);
            }
        }
        if (db.engine() == DatabaseEngine::PostgreSQL) {
            // The keys were given: new rows get theirs after them.
            QSqlQuery next = db.prepare(
                QStringLiteral("SELECT setval(pg_get_serial_sequence('usuarios', 'idusuario'), %1)")
                    .arg(kPhysicians));
            db.exec(next);
        }
    });
}

std::unique_ptr<TdmDatos> openModule(const Engine& engine, int timeoutMs = 0)
{
    auto dm = std::make_unique<TdmDatos>();
    dm->DBconexion().setConnectionString(engine.connection);
    if (timeoutMs > 0)
        dm->DBconexion().setOperationTimeout(timeoutMs);
    dm->OpenDatabase();
    return dm;
}

std::optional<Engine> sqliteEngine()
{
    const Engine engine{QStringLiteral("sqlite"),
                        QStringLiteral("Provider=SQLite;Data Source=%1;").arg(databaseFile())};
    if (QFile::exists(databaseFile() + QStringLiteral(".complete")))
        return engine;
    QDir().mkpath(benchFolder());
    QFile::remove(databaseFile());
    std::fprintf(stderr, "bench_data: building %s ...\n", qPrintable(databaseFile()));
    Database db;
    db.setConnectionString(engine.connection);
    db.open();
    fill(db);
    QFile done(databaseFile() + QStringLiteral(".complete"));
    done.open(QIODevice::WriteOnly);
    return engine;
}

std::optional<Engine> postgresEngine(const QString& state)
{
    const QString address = postgresAddress(state);
    if (address.isEmpty())
        return std::nullopt;
    const QString name = QStringLiteral("corvana_bench");
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), "admin");
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(address.section(u':', 1).toInt());
        admin.setUserName(QStringLiteral("corvana"));
        admin.setDatabaseName(QStringLiteral("corvana"));
        if (!admin.open()) {
            std::fprintf(stderr, "bench_data: no PostgreSQL server at %s\n", qPrintable(address));
            return std::nullopt;
        }
        QSqlQuery exists(admin);
        exists.exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = '%1'").arg(name));
        if (!exists.next())
            QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE %1").arg(name));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("admin"));
    const Engine engine{QStringLiteral("postgres"),
                        QStringLiteral("Provider=PostgreSQL;Data Source=%1;Initial Catalog=%2;"
                                       "User ID=corvana;")
                            .arg(address, name)};
    Database db;
    db.setConnectionString(engine.connection);
    db.setOperationTimeout(kBuildTimeoutMs);
    db.open();
    if (storedPhysicians(db) < kPhysicians) {
        std::fprintf(stderr, "bench_data: building %s on %s ...\n", qPrintable(name),
                     qPrintable(address));
        QSqlQuery(db.handle()).exec(QStringLiteral("TRUNCATE Usuarios, Orders"));
        fill(db);
        // The first open rewrites every row (identities); then the table is
        // left as autovacuum leaves one that has settled.
        openModule(engine, kBuildTimeoutMs);
        QSqlQuery(db.handle()).exec(QStringLiteral("VACUUM ANALYZE"));
    }
    return engine;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void setMedian(benchmark::State& state, std::vector<double>& seconds)
{
    if (seconds.empty())
        return;
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000.0;
}

void BM_OpenDatabase(benchmark::State& state, const Engine& engine)
{
    double resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMegabytes();
        state.ResumeTiming();
        auto dm = openModule(engine);
        state.PauseTiming();
        resident = std::max(resident, residentMegabytes() - before);
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["users_rss_MB"] = resident;
}

void BM_SaveUser(benchmark::State& state, const Engine& engine, bool update)
{
    auto dm = openModule(engine);
    QRandomGenerator random(11);
    TRegistroKMX physician;
    physician.nombre = QStringLiteral("Nuevo");
    physician.apellido1 = QStringLiteral("Apellido");
    physician.apellido2 = QStringLiteral("Segundo");
    physician.especialidad = QStringLiteral("Cardiología");
    physician.provincia = QStringLiteral("Madrid");
    physician.firma = signature();
    static int inserted = 0;
    std::vector<double> seconds;
    for (auto _ : state) {
        physician.email = update ? email(random.bounded(kPhysicians) + 1).toUpper()
                                 : QStringLiteral("nuevo%1.%2@x.es")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(++inserted);
        const auto start = std::chrono::steady_clock::now();
        dm->SaveUser(0, physician);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    setMedian(state, seconds);
}

// What the picker does for a search: find the physicians, find the chosen
// one among them (kept: a physician chosen before, else none) and read the
// rows the grid shows around him.
void BM_PickerSearch(benchmark::State& state, const Engine& engine, const QString& term, bool kept)
{
    auto dm = openModule(engine);
    const int chosen = kept ? dm->FindUser(email(kPhysicians / 2)).value_or(-1) : -1;
    std::vector<double> seconds;
    int found = 0;
    for (auto _ : state) {
        // A new model each time: nothing read before helps.
        state.PauseTiming();
        UserPickerModel model(dm->DBconexion(), dm->Users().hasOrderIndex());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        model.setSearch(term);
        const int row = std::max(0, model.rowOf(chosen));
        for (int r = std::max(0, row - 5); r < std::min(model.rowCount(), row + 6); ++r)
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.index(r, column).data());
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        found = model.rowCount();
    }
    state.counters["rows"] = found;
    setMedian(state, seconds);
}

// Scrolling the whole list from a physician at a random place: the next
// page, not read before.
void BM_PickerScroll(benchmark::State& state, const Engine& engine)
{
    auto dm = openModule(engine);
    QRandomGenerator random(3);
    std::vector<double> seconds;
    for (auto _ : state) {
        UserPickerModel model(dm->DBconexion(), dm->Users().hasOrderIndex());
        model.setSearch(QString());
        const int row = model.rowOf(dm->FindUser(email(random.bounded(kPhysicians) + 1)).value());
        const auto start = std::chrono::steady_clock::now();
        if (model.canFetchMore({}) && row + 1 == model.rowCount())
            model.fetchMore({});
        for (int r = row + 1; r < std::min(model.rowCount(), row + 11); ++r)
            benchmark::DoNotOptimize(model.index(r, 0).data());
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    setMedian(state, seconds);
}

void BM_MoveAndReadSignature(benchmark::State& state, const Engine& engine, bool decode)
{
    auto dm = openModule(engine);
    SqlDataSet* users = dm->dbUsuarios();
    QRandomGenerator random(5);
    for (auto _ : state) {
        users->setRecNo(random.bounded(users->recordCount()) + 1);
        const QVariant firma = users->value(QStringLiteral("Firma"));
        if (decode)
            benchmark::DoNotOptimize(ReadSignature(firma));
        else
            benchmark::DoNotOptimize(firma.toByteArray().size());
    }
}

void BM_WalkWithOrders(benchmark::State& state, const Engine& engine)
{
    auto dm = openModule(engine);
    SqlDataSet* users = dm->dbUsuarios();
    SqlDataSet* orders = dm->dbPedidos();
    for (auto _ : state) {
        int count = 0;
        users->first();
        for (int i = 0; i < 1000 && !users->eof(); ++i, users->next())
            count += orders->recordCount();
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void registerBenchmarks(const Engine& engine)
{
    const auto name = [&engine](const char* benchmark) {
        return std::string(benchmark) + '/' + engine.name.toStdString();
    };
    benchmark::RegisterBenchmark(name("BM_OpenDatabase").c_str(), BM_OpenDatabase, engine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(name("BM_SaveUser/update_by_email").c_str(), BM_SaveUser, engine,
                                 true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("BM_SaveUser/insert").c_str(), BM_SaveUser, engine, false)
        ->Unit(benchmark::kMillisecond);
    // As typed: broad (one letter, the start of every e-mail, everybody),
    // narrow, and with the letters Spanish sorts its own way.
    const QList<QPair<const char*, QString>> searches = {
        {"all", QString()},
        {"one_letter", QStringLiteral("g")},
        {"surname", QStringLiteral("garc")},
        {"surname_unaccented", QStringLiteral("alvarez")},
        {"enye", QStringLiteral("muñ")},
        {"both_surnames", QStringLiteral("Muñoz Ló")},
        {"name", QStringLiteral("nombre 12")},
        {"email_short", QStringLiteral("me")},
        {"email", QStringLiteral("medico5")},
        {"nobody", QStringLiteral("xq")}};
    for (const auto& [label, term] : searches)
        benchmark::RegisterBenchmark((name("BM_PickerSearch") + '/' + label).c_str(),
                                     BM_PickerSearch, engine, term, true)
            ->Unit(benchmark::kMillisecond);
    // The broad ones with nobody chosen before.
    for (const auto& [label, term] : searches.mid(0, 2) + searches.mid(7, 2))
        benchmark::RegisterBenchmark((name("BM_PickerSearch") + '/' + label + "/none_kept").c_str(),
                                     BM_PickerSearch, engine, term, false)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("BM_PickerScroll").c_str(), BM_PickerScroll, engine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50);
    benchmark::RegisterBenchmark(name("BM_MoveAndReadSignature/bytes").c_str(),
                                 BM_MoveAndReadSignature, engine, false)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(name("BM_MoveAndReadSignature/decoded").c_str(),
                                 BM_MoveAndReadSignature, engine, true)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(name("BM_WalkWithOrders").c_str(), BM_WalkWithOrders, engine)
        ->Unit(benchmark::kMillisecond);
}

// The PostgreSQL state folder: --postgres=STATE, taken out of the arguments,
// or CORVANA_PG_STATE.
QString postgresState(int& argc, char** argv)
{
    QString state = qEnvironmentVariable("CORVANA_PG_STATE");
    const QByteArray option = "--postgres=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith(option))
            state = QString::fromLocal8Bit(argument.mid(option.size()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return state;
}

} // namespace

int main(int argc, char** argv)
{
    const QString state = postgresState(argc, argv);
    QGuiApplication app(argc, argv); // the JPEG codec is a GUI plug-in
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.data.info=false"));
    std::fprintf(stderr, "bench_data: signature of %lld bytes\n",
                 static_cast<long long>(signature().size()));
    std::vector<Engine> engines;
    if (const auto sqlite = sqliteEngine())
        engines.push_back(*sqlite);
    if (const auto postgres = postgresEngine(state))
        engines.push_back(*postgres);
    else
        std::fprintf(stderr, "bench_data: no PostgreSQL server; its rows are left out\n");
    for (const Engine& engine : engines) {
        // The first open of a database makes the indexes it lacks, once.
        const auto start = std::chrono::steady_clock::now();
        openModule(engine, kBuildTimeoutMs);
        std::fprintf(
            stderr, "bench_data: first open on %s: %.0f ms\n", qPrintable(engine.name),
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        registerBenchmarks(engine);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
