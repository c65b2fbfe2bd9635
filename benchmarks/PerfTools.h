#pragma once

// Small helpers of the perf_ programs: a clock, a median, a slope and a folder copy.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace perf {

// Nanoseconds on the system clock, comparable between processes.
inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The least-squares slope of y over x, from the sample `from` on.
inline double slope(const std::vector<std::pair<double, double>>& samples, size_t from = 0)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = from; i < samples.size(); ++i) {
        const auto [x, y] = samples[i];
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double spread = n * sxx - sx * sx;
    return n < 2 || spread == 0 ? 0 : (n * sxy - sx * sy) / spread;
}

inline bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// A figure of /proc/<pid>/smaps_rollup ("Pss", "Private_Dirty"), in KiB (0
// once the process is gone), read as scripts/measure-memory reads it.
inline qint64 smapsKiB(qint64 pid, const QByteArray& field)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The memory of a process and of all its descendants (the web engine's
// helper processes). PSS also counts a share of the libraries that other
// programs of the machine map, and moves with them; the private dirty memory
// does not.
struct TreeMemory
{
    qint64 pssKiB = 0;
    qint64 privateDirtyKiB = 0;
    int processes = 0;
};

inline TreeMemory treeMemory(qint64 root)
{
    std::vector<std::pair<qint64, qint64>> parents; // pid, parent pid
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!ok || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The name may hold spaces: the fields after it start past its ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        parents.emplace_back(pid, fields.value(1).toLongLong());
    }
    std::vector<qint64> tree{root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parents)
            if (parent == tree[i])
                tree.push_back(pid);
    TreeMemory memory;
    memory.processes = int(tree.size());
    for (const qint64 pid : tree) {
        memory.pssKiB += smapsKiB(pid, "Pss");
        memory.privateDirtyKiB += smapsKiB(pid, "Private_Dirty");
    }
    return memory;
}

#ifdef CORVANA_DIST_DIR
// The laid-out sample presentation (DAT and its database) copied into
// folder, with its settings document passed through edit.
inline bool copySample(const QString& folder, const std::function<void(QString&)>& edit)
{
    const QString dist = QStringLiteral(CORVANA_DIST_DIR);
    if (!copyTree(dist + QStringLiteral("/DAT"), folder + QStringLiteral("/DAT")))
        return false;
    QDir().mkpath(folder + QStringLiteral("/KMX"));
    QFile::copy(dist + QStringLiteral("/KMX/ORDERS.DB"), folder + QStringLiteral("/KMX/ORDERS.DB"));
    QFile file(folder + QStringLiteral("/DAT/SETTINGS.XML"));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    edit(text);
    file.resize(0);
    return file.write(text.toUtf8()) >= 0;
}
#endif

} // namespace perf
