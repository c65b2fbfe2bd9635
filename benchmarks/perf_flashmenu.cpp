// Measures Flash movies against HTML ones (not a test: run it under
// xvfb-run, it prints median figures):
//  a) GoTo of the main menu screen to its movie's first frame (the player's
//     ready signal), warm: the screen has been shown before and the program
//     had time to ready its next Flash page; a Flash main menu and an HTML
//     one, alternately, in one process;
//  b) resident memory of the program and its web engine processes with the
//     Flash menu shown and with the HTML one;
//  c) the start-up cost of readying Ruffle: program start to the intro on
//     screen and the CPU time of the web engine's processes after it, in
//     fresh processes with Ruffle and without it.
// Usage: perf_flashmenu [goto-runs] [start-runs]
#include "PerfTools.h"

#include "app/CorvanaApplication.h"
#include "app/HintStyle.h"
#include "app/Principal.h"
#include "core/Globals.h"
#include "engine/LumoraEngine.h"
#include "movie/MoviePlayer.h"
#include "movie/WebEngine.h"
#include "screens/FormContainer.h"
#include "screens/FormMenu.h"
#include "swfwriter/SwfWriter.h"
#include "system/RenderingMode.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

using perf::copyTree;
using perf::median;
using perf::nowNs;

// The laid-out sample with its transitions at 0 ms, an HTML intro that stays,
// and a Flash main menu beside the HTML one.
bool preparePresentation(const QString& folder)
{
    const QString dist = QStringLiteral(CORVANA_DIST_DIR);
    if (!copyTree(dist + QStringLiteral("/DAT"), folder + QStringLiteral("/DAT")))
        return false;
    QDir().mkpath(folder + QStringLiteral("/KMX"));
    QFile::copy(dist + QStringLiteral("/KMX/ORDERS.DB"), folder + QStringLiteral("/KMX/ORDERS.DB"));

    SwfWriter swf(8, {1024, 768}, QColor(0xf4, 0xf7, 0xfb));
    for (int i = 0; i < 3; ++i) {
        const int button = swf.defineButton(
            {240, 160}, QColor(0, 0x33, 0x66), QColor(0, 0x66, 0xcc),
            swf.actions().getUrl(QStringLiteral("FSCommand:IRA"), QString::number(i + 1)));
        swf.place(button, i + 1, {112 + 280 * i, 200});
    }
    swf.doAction(swf.actions().stop());
    swf.showFrame();
    if (!swf.save(folder + QStringLiteral("/DAT/interfaz/menu/menu.swf")))
        return false;

    QFile file(folder + QStringLiteral("/DAT/SETTINGS.XML"));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral("TransicionTiempo=\"\\d+\"")),
                 QStringLiteral("TransicionTiempo=\"0\""));
    text.replace(QRegularExpression(QStringLiteral("<media tipo=\"video\"[^>]*/>")),
                 QStringLiteral("<media tipo=\"flash\" x=\"0\" y=\"0\" ancho=\"1024\" alto=\"768\" "
                                "archivo=\"intro.html\"/>"));
    file.resize(0);
    file.write(text.toUtf8());
    return true;
}

// A figure of every process under root (root included or not), read from
// /proc/<pid>/<file> by figure(text), summed.
template <class Figure>
double sumOverTree(qint64 root, bool withRoot, const QString& file, Figure figure)
{
    QHash<qint64, qint64> parent;
    QHash<qint64, double> value;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile data(QStringLiteral("/proc/%1/").arg(pid) + file);
        if (!stat.open(QIODevice::ReadOnly) || !data.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        parent.insert(pid, text.mid(text.lastIndexOf(QLatin1Char(')')) + 2)
                               .section(QLatin1Char(' '), 1, 1)
                               .toLongLong());
        value.insert(pid, figure(QString::fromLatin1(data.readAll())));
    }
    double total = 0;
    for (auto it = parent.constBegin(); it != parent.constEnd(); ++it) {
        for (qint64 p = withRoot ? it.key() : it.value(); p > 1; p = parent.value(p)) {
            if (p == root) {
                total += value.value(it.key());
                break;
            }
        }
    }
    return total;
}

// Resident memory of a process and all its descendants, in MiB.
double residentTreeMiB(qint64 root)
{
    return sumOverTree(root, true, QStringLiteral("status"), [](const QString& status) {
        const auto rss = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(status);
        return rss.hasMatch() ? rss.captured(1).toDouble() / 1024.0 : 0.0;
    });
}

// CPU seconds of a process's descendants (the web engine's processes).
double descendantsCpuSeconds(qint64 root)
{
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return sumOverTree(root, false, QStringLiteral("stat"), [ticks](const QString& stat) {
        const QStringList fields =
            stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        return fields.size() > 13 ? (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks
                                  : 0.0;
    });
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int runGoTo(int argc, char* argv[], const QString& folder, int runs)
{
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setStyle(new HintStyle);
    T_principal principal(folder);
    if (!principal.started())
        return 1;
    principal.showFullScreen();
    settle(3000);

    QFile settings(folder + QStringLiteral("/DAT/SETTINGS.XML"));
    const auto useMenu = [&](const QString& file) {
        settings.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(settings.readAll());
        settings.close();
        text.replace(QRegularExpression(QStringLiteral("archivo=\"menu\\.(html|swf)\"")),
                     QStringLiteral("archivo=\"%1\"").arg(file));
        settings.open(QIODevice::WriteOnly | QIODevice::Truncate);
        settings.write(text.toUtf8());
        settings.close();
        Engine->setXmlSettings(folder + QStringLiteral("/DAT/SETTINGS.XML"));
    };

    std::vector<double> times[2];
    double memory[2] = {0, 0};
    const QString files[2] = {QStringLiteral("menu.swf"), QStringLiteral("menu.html")};
    for (int run = -1; run < runs; ++run) {
        for (int kind = 0; kind < 2; ++kind) {
            useMenu(files[kind]);
            const QList<TformMenu*> before = principal.contenedor()->findChildren<TformMenu*>();
            // The new menu's movie has drawn its first frame.
            const auto drawnMenu = [&] {
                for (TformMenu* menu : principal.contenedor()->findChildren<TformMenu*>()) {
                    if (!before.contains(menu) && menu->flashMenu()->isPlaying() &&
                        menu->flashMenu()->isReady())
                        return true;
                }
                return false;
            };
            CurrentMenu = QStringLiteral("MENU");
            const qint64 goTo = nowNs();
            Engine->GoTo(QStringLiteral("MENU"), 0);
            qint64 drawn = 0;
            QElapsedTimer wait;
            wait.start();
            while (!drawn && wait.elapsed() < 20000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                if (drawnMenu())
                    drawn = nowNs();
            }
            // The first showing of each kind is the engine's first: not counted.
            if (run >= 0 && drawn)
                times[kind].push_back((drawn - goTo) / 1e6);
            // Time to ready the next Flash page, as a visitor would take.
            settle(2000);
            if (run == runs - 1)
                memory[kind] = residentTreeMiB(QCoreApplication::applicationPid());
        }
    }
    std::printf("GoTo MENU to first frame, warm, median of %d: Flash %.1f ms, HTML %.1f ms, "
                "ratio %.2f\n",
                runs, median(times[0]), median(times[1]), median(times[0]) / median(times[1]));
    std::printf("resident memory, program and web engine: Flash menu %.0f MiB, HTML menu %.0f "
                "MiB\n",
                memory[0], memory[1]);
    return 0;
}

// One start: prints the milliseconds from the launcher's clock to the intro
// on screen, then the web engine's CPU seconds five seconds later.
int runStartOnce(int argc, char* argv[], const QString& folder, qint64 t0)
{
    WebEngine::prepareProcess();
    CorvanaApplication app(argc, argv);
    CorvanaApplication::setStyle(new HintStyle);
    T_principal principal(folder);
    if (!principal.started())
        return 1;
    qint64 shown = 0;
    QObject::connect(principal.contenedor(), &FormContainer::formShown, &app, [&] {
        if (!shown)
            shown = nowNs();
    });
    WebEngine::warmUp();
    principal.showFullScreen();
    QElapsedTimer wait;
    wait.start();
    while (!shown && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    settle(5000);
    std::printf("%.1f %.2f\n", (shown - t0) / 1e6,
                descendantsCpuSeconds(QCoreApplication::applicationPid()));
    return shown ? 0 : 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawn as the program draws on this display (the fresh processes inherit it).
    RenderingMode::apply(RenderingMode::detect());
    if (const QByteArray folder = qgetenv("PERF_FLASH_START"); !folder.isEmpty())
        return runStartOnce(argc, argv, QString::fromLocal8Bit(folder),
                            qgetenv("PERF_FLASH_T0").toLongLong());
    // The program under measure is this executable: Ruffle lies beside the
    // laid-out program, not beside it.
    if (qEnvironmentVariableIsEmpty("CORVANA_RUFFLE_DIR"))
        qputenv("CORVANA_RUFFLE_DIR", CORVANA_DIST_DIR "/ruffle");
    const int goToRuns = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int startRuns = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    if (!preparePresentation(dir.path()))
        return 1;

    // c) in fresh processes, with and without Ruffle beside the program.
    QTemporaryDir noRuffle;
    std::vector<double> startMs[2];
    std::vector<double> cpu[2];
    for (int run = 0; run < startRuns; ++run) {
        for (int withRuffle = 1; withRuffle >= 0; --withRuffle) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PERF_FLASH_START"), dir.path());
            env.insert(QStringLiteral("PERF_FLASH_T0"), QString::number(nowNs()));
            if (!withRuffle)
                env.insert(QStringLiteral("CORVANA_RUFFLE_DIR"), noRuffle.path());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QString::fromLocal8Bit(argv[0]), {});
            child.waitForFinished(60000);
            const QStringList figures =
                QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(' ');
            if (figures.size() == 2) {
                startMs[withRuffle].push_back(figures.at(0).toDouble());
                cpu[withRuffle].push_back(figures.at(1).toDouble());
            }
        }
    }
    std::printf("start to the intro on screen, median of %d: with Ruffle %.1f ms, without %.1f "
                "ms\n",
                startRuns, median(startMs[1]), median(startMs[0]));
    std::printf("web engine CPU in the first seconds: with Ruffle %.2f s, without %.2f s\n",
                median(cpu[1]), median(cpu[0]));
    std::fflush(stdout);

    return runGoTo(argc, argv, dir.path(), goToRuns);
}
