// Corvana against its floor, a bare web engine (reference_view), in the same
// run: the two alternate, round after round, on the same pages of one copy
// of the sample (transitions at 0 ms, the intro as its HTML movie). Not a
// test: it prints each round, the medians and the ratios to the reference.
//  - start: process start to the intro's first paint;
//  - change: a warm GoTo of a movie screen (the intro moving on to the main
//    menu) to the menu movie's first paint, against the reference's change
//    of page to the same file;
//  - PSS: the program, or the reference, and its web engine processes at rest
//    on the menu (run it under a 1920x1080 display for the figure to compare).
// The program tells its moments through CORVANA_PERF_MARKS; both decide a
// first paint alike (see reference_view.cpp).
// Usage: compare_reference [--rounds N] [--settle MS] [--dwell MS]
#include "PerfTools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include <signal.h>

namespace {

using perf::median;
using perf::nowNs;

struct Figures
{
    double startMs = -1;
    double changeMs = -1;
    double pssMiB = -1;
    double privateMiB = -1;
    int processes = 0;
};

bool replaceInFile(const QString& path, const QRegularExpression& what, const QString& with)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    const QString before = text;
    text.replace(what, with);
    if (text == before)
        return false;
    file.resize(0);
    return file.write(text.toUtf8()) >= 0;
}

// The laid-out program and sample copied: transitions at 0 ms, the intro as
// its HTML movie, moving on to the menu after dwell ms.
bool prepare(const QString& folder, int dwellMs)
{
    QProcess copy;
    copy.start(QStringLiteral("cp"),
               {QStringLiteral("-a"), QStringLiteral(CORVANA_DIST_DIR "/."), folder});
    if (!copy.waitForFinished(60000) || copy.exitCode() != 0)
        return false;
    const QString settings = folder + QStringLiteral("/DAT/SETTINGS.XML");
    return replaceInFile(settings, QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                         QStringLiteral("TransicionTiempo=\"0\"")) &&
           replaceInFile(settings,
                         QRegularExpression(QStringLiteral("<media tipo=\"video\"[^>]*/>")),
                         QStringLiteral("<media tipo=\"flash\" x=\"0\" y=\"0\" ancho=\"1024\" "
                                        "alto=\"768\" archivo=\"intro.html\" audio=\"\"/>")) &&
           replaceInFile(folder + QStringLiteral("/DAT/interfaz/entrada/intro.html"),
                         QRegularExpression(QStringLiteral("\\}, \\d+\\);")),
                         QStringLiteral("}, %1);").arg(dwellMs));
}

QProcessEnvironment environment(const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A folder of its own for the single-instance lock: another copy of the
    // program on this machine must not be asked to come to the front instead.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return env;
}

void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The program refuses to close but for its exit question.
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(10000);
}

std::optional<Figures> runCorvana(const QString& folder, const QString& runtime, int settleMs)
{
    QProcess program;
    QProcessEnvironment env = environment(runtime);
    env.insert(QStringLiteral("CORVANA_PERF_MARKS"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    program.setReadChannel(QProcess::StandardError);
    const qint64 t0 = nowNs();
    program.start(folder + QStringLiteral("/corvana"), {});
    if (!program.waitForStarted(10000))
        return std::nullopt;

    Figures figures;
    qint64 goToMenu = 0;
    qint64 showMenu = 0;
    QByteArray pending;
    QElapsedTimer wait;
    wait.start();
    while (figures.changeMs < 0 && wait.elapsed() < 60000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        pending += program.readAllStandardError();
        for (qsizetype at; (at = pending.indexOf('\n')) >= 0; pending.remove(0, at + 1)) {
            const QList<QByteArray> mark = pending.left(at).split(' ');
            if (mark.size() != 4 || mark[0] != "corvana-mark")
                continue;
            const qint64 ns = mark[3].toLongLong();
            if (mark[1] == "first-paint" && mark[2] == "intro.html" && figures.startMs < 0)
                figures.startMs = (ns - t0) / 1e6;
            else if (mark[1] == "goto" && mark[2] == "MENU")
                goToMenu = ns;
            else if (mark[1] == "show" && mark[2] == "MENU" && goToMenu)
                showMenu = ns;
            else if (mark[1] == "first-paint" && mark[2] == "menu.html" && showMenu)
                figures.changeMs = (ns - showMenu) / 1e6;
        }
    }
    if (figures.startMs < 0 || figures.changeMs < 0) {
        std::fprintf(stderr, "corvana: no marks (%s)\n", pending.right(2000).constData());
        end(program);
        return std::nullopt;
    }
    // At rest on the menu, as the reference measures itself.
    QElapsedTimer rest;
    rest.start();
    while (rest.elapsed() < settleMs && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        program.readAllStandardError();
    }
    const perf::TreeMemory memory = perf::treeMemory(program.processId());
    figures.pssMiB = memory.pssKiB / 1024.0;
    figures.privateMiB = memory.privateDirtyKiB / 1024.0;
    figures.processes = memory.processes;
    end(program);
    return figures;
}

std::optional<Figures> runReference(const QString& folder, const QString& runtime, int settleMs,
                                    int dwellMs)
{
    const QString movies = folder + QStringLiteral("/DAT/interfaz/");
    QProcess reference;
    QProcessEnvironment env = environment(runtime);
    const qint64 t0 = nowNs();
    env.insert(QStringLiteral("CORVANA_PERF_T0"), QString::number(t0));
    reference.setProcessEnvironment(env);
    reference.start(QStringLiteral(REFERENCE_VIEW),
                    {QStringLiteral("--dwell"), QString::number(dwellMs),
                     QStringLiteral("--settle"), QString::number(settleMs),
                     movies + QStringLiteral("entrada/intro.html"),
                     movies + QStringLiteral("menu/menu.html"),
                     movies + QStringLiteral("opcion1/seccion.html")});
    if (!reference.waitForFinished(120000)) {
        end(reference);
        return std::nullopt;
    }
    const QByteArray out = reference.readAllStandardOutput().trimmed();
    const QJsonObject report = QJsonDocument::fromJson(out.mid(out.lastIndexOf('\n') + 1)).object();
    const QJsonArray changes = report.value(QStringLiteral("changes")).toArray();
    if (reference.exitCode() != 0 || changes.isEmpty()) {
        std::fprintf(stderr, "reference_view failed (%d): %s\n%s\n", reference.exitCode(),
                     out.constData(), reference.readAllStandardError().right(2000).constData());
        return std::nullopt;
    }
    Figures figures;
    figures.startMs = report.value(QStringLiteral("start_ms")).toDouble();
    figures.changeMs = changes.first().toObject().value(QStringLiteral("ms")).toDouble();
    figures.pssMiB = report.value(QStringLiteral("pss_kib")).toDouble() / 1024.0;
    figures.privateMiB = report.value(QStringLiteral("private_dirty_kib")).toDouble() / 1024.0;
    figures.processes = report.value(QStringLiteral("processes")).toInt();
    return figures;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    int settleMs = 5000;
    int dwellMs = 2000;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--settle"))
            settleMs = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--dwell"))
            dwellMs = std::max(0, args[i + 1].toInt());
    }

    QTemporaryDir folder;
    QTemporaryDir runtime; // made 0700
    if (!folder.isValid() || !runtime.isValid() || !prepare(folder.path(), dwellMs)) {
        std::fprintf(stderr, "cannot lay out the program and its sample from %s\n",
                     CORVANA_DIST_DIR);
        return 1;
    }

    std::vector<double> start[2], change[2], pss[2], privateDirty[2];
    int failures = 0;
    const char* const names[2] = {"corvana", "reference"};
    for (int round = 0; round < rounds; ++round) {
        // Alternately first, so that neither always finds the caches warm.
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2;
            const auto figures =
                which == 0 ? runCorvana(folder.path(), runtime.path(), settleMs)
                           : runReference(folder.path(), runtime.path(), settleMs, dwellMs);
            if (!figures) {
                ++failures;
                std::printf("round %d %-9s failed\n", round + 1, names[which]);
                continue;
            }
            start[which].push_back(figures->startMs);
            change[which].push_back(figures->changeMs);
            pss[which].push_back(figures->pssMiB);
            privateDirty[which].push_back(figures->privateMiB);
            std::printf("round %d %-9s start %7.1f ms  change %6.1f ms  PSS %6.1f MiB "
                        "(private dirty %6.1f, %d processes)\n",
                        round + 1, names[which], figures->startMs, figures->changeMs,
                        figures->pssMiB, figures->privateMiB, figures->processes);
            std::fflush(stdout);
        }
    }

    const auto ratio = [](const std::vector<double>& ours, const std::vector<double>& floor) {
        const double f = median(floor);
        return ours.empty() || floor.empty() || f <= 0 ? -1.0 : median(ours) / f;
    };
    struct Row
    {
        const char* name;
        std::vector<double>* values;
        double goal;
        const char* unit;
    };
    const Row rows[] = {{"start to the intro's first paint", start, 1.2, "ms"},
                        {"warm GoTo MENU to its first paint", change, 1.1, "ms"},
                        {"PSS at rest on the menu", pss, 1.3, "MiB"},
                        {"private dirty at rest on the menu", privateDirty, 1.3, "MiB"}};
    QJsonObject summary{{QStringLiteral("rounds"), rounds}, {QStringLiteral("failures"), failures}};
    std::printf("medians of %d rounds:\n", rounds);
    for (const Row& row : rows) {
        const double r = ratio(row.values[0], row.values[1]);
        std::printf("  %-36s corvana %7.1f %s  reference %7.1f %s  ratio %.2f (goal <= %.1f)\n",
                    row.name, median(row.values[0]), row.unit, median(row.values[1]), row.unit, r,
                    row.goal);
        summary.insert(QString::fromLatin1(row.name),
                       QJsonObject{{QStringLiteral("corvana"), median(row.values[0])},
                                   {QStringLiteral("reference"), median(row.values[1])},
                                   {QStringLiteral("ratio"), r},
                                   {QStringLiteral("goal"), row.goal}});
    }
    std::printf("%s\n", QJsonDocument(summary).toJson(QJsonDocument::Compact).constData());
    return failures == 0 ? 0 : 1;
}
