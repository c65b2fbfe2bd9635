// Composes one frame of every transition effect from two full-screen pictures,
// next to a plain full-frame copy measured in the same run, and prints each
// effect's time as a multiple of the copy.

#include "transitions/BlendTransition.h"
#include "transitions/BmpMaskTransition.h"
#include "transitions/CircleTransition.h"
#include "transitions/DiagonalTransition.h"
#include "transitions/FlickerFreeTransition.h"
#include "transitions/InterlacedTransition.h"
#include "transitions/RadialTransition.h"
#include "transitions/RollTransition.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double Progress = 0.5;
constexpr double Goal = 2.5;

QImage screen(QSize size, QColor a, QColor b)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, a);
    gradient.setColorAt(1, b);
    painter.fillRect(image.rect(), gradient);
    // Some detail, so the pictures are not flat.
    for (int i = 0; i < 12; ++i)
        painter.fillRect(QRect(i * size.width() / 12, (i % 3) * size.height() / 3,
                               size.width() / 20, size.height() / 4),
                         QColor::fromHsv(i * 30, 160, 220));
    return image;
}

// A smooth mask (a swirl) of another size than the screens, so it is scaled.
QImage swirlMask()
{
    QImage mask(640, 480, QImage::Format_Grayscale8);
    for (int y = 0; y < mask.height(); ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x) {
            const double dx = x - 320.0;
            const double dy = y - 240.0;
            const double value =
                std::fmod(std::atan2(dy, dx) / (2 * M_PI) + 0.5 + std::hypot(dx, dy) / 800.0, 1.0);
            row[x] = static_cast<uchar>(value * 255);
        }
    }
    return mask;
}

QImage noiseMask()
{
    QImage mask(640, 480, QImage::Format_Grayscale8);
    QRandomGenerator random(7);
    for (int y = 0; y < mask.height(); ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            row[x] = static_cast<uchar>(random.bounded(256));
    }
    return mask;
}

struct Effect
{
    std::string name;
    std::function<std::unique_ptr<Transition>()> make;
};

template <typename T> std::unique_ptr<Transition> shape(int style, int subStyle)
{
    auto t = std::make_unique<T>();
    t->setStyle(style);
    t->setSubStyle(subStyle);
    return t;
}

std::unique_ptr<Transition> mask(const QImage& picture)
{
    auto t = std::make_unique<BmpMaskTransition>();
    t->setMask(picture);
    return t;
}

std::vector<Effect> effects()
{
    return {
        {"FlickerFree",
         [] {
             return std::make_unique<FlickerFreeTransition>();
         }},
        {"Blend",
         [] {
             return std::make_unique<BlendTransition>();
         }},
        {"BmpMask",
         [] {
             return mask(swirlMask());
         }},
        {"BmpMask(noise)",
         [] {
             return mask(noiseMask());
         }},
        {"Circle",
         [] {
             return shape<CircleTransition>(0, 0);
         }},
        {"Diagonal",
         [] {
             return shape<DiagonalTransition>(0, 0);
         }},
        {"Radial",
         [] {
             return shape<RadialTransition>(0, 0);
         }},
        {"Interlaced",
         [] {
             return shape<InterlacedTransition>(0, 0);
         }},
        {"Interlaced(vertical)",
         [] {
             return shape<InterlacedTransition>(1, 0);
         }},
        {"Roll",
         [] {
             return std::make_unique<RollTransition>();
         }},
    };
}

// The "/WxH" ending of a benchmark's name.
std::string sizeSuffix(QSize size)
{
    // Formatted in one go: GCC 12 at -O3 warns wrongly about "/" + std::string.
    char name[32];
    std::snprintf(name, sizeof name, "/%dx%d", size.width(), size.height());
    return name;
}

constexpr int Repetitions = 3;
constexpr double MinTime = 0.2;
// The ratio to the copy is measured in alternating batches, so that both see the
// same load from the rest of the machine.
constexpr int PairedRounds = 30;
constexpr int PairedBatch = 4;

double threadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec * 1e-9;
#else
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

template <typename Work> double fastestBatch(std::vector<double>& times, Work work)
{
    const double start = threadSeconds();
    for (int i = 0; i < PairedBatch; ++i)
        work();
    times.push_back((threadSeconds() - start) / PairedBatch);
    return times.back();
}

// Time of one frame of the transition over the time of one plain copy of a frame.
double pairedRatio(const Transition& transition, const QImage& from, const QImage& to, QImage& out)
{
    QImage copy(from.size(), from.format());
    std::vector<double> copies;
    std::vector<double> frames;
    for (int round = 0; round < PairedRounds; ++round) {
        fastestBatch(copies, [&] {
            std::memcpy(copy.bits(), from.constBits(), from.sizeInBytes());
            benchmark::ClobberMemory();
        });
        fastestBatch(frames, [&] {
            transition.composeFrame(from, to, Progress, out);
            benchmark::ClobberMemory();
        });
    }
    return *std::min_element(frames.begin(), frames.end()) /
           *std::min_element(copies.begin(), copies.end());
}

double smallest(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Keeps each benchmark's fastest repetition (CPU time, the least disturbed by
// other work on the machine) for the ratios printed at the end.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "min")
                continue;
            const auto ratio = run.counters.find("x_copy");
            if (ratio != run.counters.end())
                ratios[run.run_name.function_name] = ratio->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ratios;
};

void configure(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Repetitions(Repetitions)
        ->MinTime(MinTime)
        ->ComputeStatistics("min", smallest)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<QSize> sizes{{1920, 1080}, {1280, 720}};
    const auto list = effects();
    for (const QSize size : sizes) {
        const std::string suffix = sizeSuffix(size);
        auto* copy = benchmark::RegisterBenchmark(
            ("Copy" + suffix).c_str(), [size](benchmark::State& state) {
                const QImage from = screen(size, Qt::darkBlue, Qt::darkCyan);
                QImage out(size, QImage::Format_RGB32);
                for (auto _ : state) {
                    std::memcpy(out.bits(), from.constBits(), from.sizeInBytes());
                    benchmark::ClobberMemory();
                }
            });
        configure(copy);
        for (const Effect& effect : list) {
            auto* bench = benchmark::RegisterBenchmark(
                (effect.name + suffix).c_str(),
                [size, make = effect.make](benchmark::State& state) {
                    const QImage from = screen(size, Qt::darkBlue, Qt::darkCyan);
                    const QImage to = screen(size, Qt::darkRed, Qt::yellow);
                    const auto transition = make();
                    QImage out;
                    transition->composeFrame(from, to, Progress, out); // builds its tables
                    for (auto _ : state) {
                        transition->composeFrame(from, to, Progress, out);
                        benchmark::ClobberMemory();
                    }
                    state.counters["x_copy"] = pairedRatio(*transition, from, to, out);
                });
            configure(bench);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nOne frame as a multiple of a plain full-frame copy, fastest CPU times of "
                "alternating batches (goal <= %.1fx):\n",
                Goal);
    for (const QSize size : sizes) {
        const std::string suffix = sizeSuffix(size);
        for (const Effect& effect : list) {
            const auto found = reporter.ratios.find(effect.name + suffix);
            if (found == reporter.ratios.end())
                continue;
            const double ratio = found->second;
            std::printf("%-34s %5.2fx%s\n", (effect.name + suffix).c_str(), ratio,
                        ratio <= Goal ? "" : "  over the goal");
        }
    }
    return 0;
}
