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
