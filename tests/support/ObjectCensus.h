#pragma once

// Every QObject the screen thread makes and has not freed, counted by class
// through QtCore's object hooks (the ones debugging tools use), so that a
// leak shows as a class whose count grows.

#include <QCoreApplication>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QThread>

#include <mutex>

extern "C" Q_DECL_IMPORT quintptr qtHookData[];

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
