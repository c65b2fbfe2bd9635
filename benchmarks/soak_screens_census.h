#pragma once

// What the soak counts besides memory: every QObject the screen thread makes
// and has not freed (through QtCore's object hooks, the ones debugging tools
// use), by class, and glibc's heap: bytes in use against bytes held.

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QThread>

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

extern "C" Q_DECL_IMPORT quintptr qtHookData[];

namespace soak {

class ObjectCensus final
{
public:
    // Before the application object exists: objects made earlier are not counted.
    static void install()
    {
        s_previousAdd = reinterpret_cast<Hook>(qtHookData[kAddQObject]);
        s_previousRemove = reinterpret_cast<Hook>(qtHookData[kRemoveQObject]);
        qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&added);
        qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }

    static qsizetype liveCount()
    {
        const std::lock_guard lock(s_mutex);
        return live().size();
    }

    // Live objects of the screen thread by class name.
    static QHash<QByteArray, int> byClass()
    {
        QHash<QByteArray, int> counts;
        const std::lock_guard lock(s_mutex);
        for (QObject* object : std::as_const(live()))
            if (object->thread() == QCoreApplication::instance()->thread())
                ++counts[object->metaObject()->className()];
        return counts;
    }

private:
    using Hook = void (*)(QObject*);
    // Indexes of QtCore's hook table (qhooks_p.h).
    static constexpr int kAddQObject = 3;
    static constexpr int kRemoveQObject = 4;

    // Never freed: objects go on being freed after static destructors run.
    static QSet<QObject*>& live()
    {
        static auto* objects = new QSet<QObject*>;
        return *objects;
    }

    static void added(QObject* object)
    {
        if (s_previousAdd)
            s_previousAdd(object);
        const auto* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return;
        const std::lock_guard lock(s_mutex);
        live().insert(object);
    }

    static void removed(QObject* object)
    {
        if (s_previousRemove)
            s_previousRemove(object);
        const std::lock_guard lock(s_mutex);
        live().remove(object);
    }

    static inline Hook s_previousAdd = nullptr;
    static inline Hook s_previousRemove = nullptr;
    static inline std::recursive_mutex s_mutex;
};

struct Heap
{
    qint64 inUseKb = 0;
    qint64 heldKb = 0;
};

inline Heap heap()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return {qint64(info.uordblks + info.hblkhd) / 1024, qint64(info.arena + info.hblkhd) / 1024};
#else
    return {};
#endif
}

} // namespace soak
