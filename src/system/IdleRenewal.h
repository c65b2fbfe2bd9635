#pragma once

#include <QStringList>
#include <QtGlobal>

#include <optional>

// A kiosk that runs for days starts itself anew while no one is at the stand.
// The web engine keeps a little of every page it has made (about 2 kB, inside
// Chromium, on the program's heap), and of every origin (each movie is one:
// about 6 kB a screen change in all), and only a new process gives it back.
// The kiosk session asks for it and starts the program again at once.
class IdleRenewal final
{
public:
    // The program's exit status that asks the kiosk session for a new start.
    static constexpr int kExitRenew = 4;
    // About 700 screen changes: the kiosk stays within 2% of its memory.
    static constexpr qint64 kDefaultBoundMb = 4;

    explicit IdleRenewal(qint64 boundBytes);

    // "--renew-when-idle" or "--renew-when-idle=MB", the last one given: the
    // bound of growth in bytes; none without the option or with a bound that
    // is no number.
    static std::optional<qint64> boundFromArguments(const QStringList& arguments);

    // Each time a visit has ended by itself: the first end notes the heap as
    // it is between visits; a later one is due once the heap has grown more
    // than the bound since.
    bool dueAtIdle();

private:
    qint64 m_boundBytes;
    std::optional<qint64> m_firstIdle;
};
