// Speed of the database module with a large physicians' table on SQLite:
// 100,000 physicians, each with a 20 KB signature, and 300,000 orders.
// The database is built once in CORVANA_BENCH_DIR (default: a folder in the
// system's temporary folder) and reused by later runs.

#include "data/Database.h"
#include "data/DmDatos.h"
#include "data/Signature.h"
#include "data/SqlDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr int kPhysicians = 100000;
constexpr int kOrdersPerPhysician = 3;

QString benchFolder()
{
    const QString configured = qEnvironmentVariable("CORVANA_BENCH_DIR");
    return configured.isEmpty() ? QDir::tempPath() + QStringLiteral("/corvana-bench") : configured;
}

QString databaseFile()
{
    return benchFolder() + QStringLiteral("/ORDERS.DB");
}

QString connectionString()
{
    return QStringLiteral("Provider=SQLite;Data Source=%1;").arg(databaseFile());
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

void buildDatabase()
{
    if (QFile::exists(databaseFile() + QStringLiteral(".complete")))
        return;
    QDir().mkpath(benchFolder());
    QFile::remove(databaseFile());
    std::fprintf(stderr, "bench_data: building %s ...\n", qPrintable(databaseFile()));
    Database db;
    db.setConnectionString(connectionString());
    db.open();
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
    });
    QFile done(databaseFile() + QStringLiteral(".complete"));
    done.open(QIODevice::WriteOnly);
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

std::unique_ptr<TdmDatos> openModule()
{
    auto dm = std::make_unique<TdmDatos>();
    dm->DBconexion().setConnectionString(connectionString());
    dm->OpenDatabase();
    return dm;
}

void setMedian(benchmark::State& state, std::vector<double>& seconds)
{
    if (seconds.empty())
        return;
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    state.counters["median_ms"] = seconds[seconds.size() / 2] * 1000.0;
}

void BM_OpenDatabase(benchmark::State& state)
{
    double resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMegabytes();
        state.ResumeTiming();
        auto dm = openModule();
        state.PauseTiming();
        resident = std::max(resident, residentMegabytes() - before);
        benchmark::DoNotOptimize(dm->dbUsuarios()->recordCount());
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["users_rss_MB"] = resident;
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveUser(benchmark::State& state, bool update)
{
    auto dm = openModule();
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
BENCHMARK_CAPTURE(BM_SaveUser, update_by_email, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveUser, insert, false)->Unit(benchmark::kMillisecond);

void BM_MoveAndReadSignature(benchmark::State& state, bool decode)
{
    auto dm = openModule();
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
BENCHMARK_CAPTURE(BM_MoveAndReadSignature, bytes, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MoveAndReadSignature, decoded, true)->Unit(benchmark::kMicrosecond);

void BM_WalkWithOrders(benchmark::State& state)
{
    auto dm = openModule();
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
BENCHMARK(BM_WalkWithOrders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv); // the JPEG codec is a GUI plug-in
    QLoggingCategory::setFilterRules(QStringLiteral("corvana.data.info=false"));
    std::fprintf(stderr, "bench_data: signature of %lld bytes\n",
                 static_cast<long long>(signature().size()));
    buildDatabase();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
