/*
 * Lists the movie files named in a presentation's settings. The intro media under interfaz/entrada
 * counts when its tipo is FLASH in any letter case, followed by each interfaz/menu child whose
 * name starts with flash_ in any case. PresentationHoldsFlashMovie passes that list to
 * MovieKindIsFlash.
 */
#include "check/PresentationMovies.h"

#include "check/MovieKind.h"
#include "core/XmlItem.h"

#include <algorithm>

namespace {

QString fileOf(const XmlItem& item)
{
    const QString file = item.attributes().value(QStringLiteral("archivo"));
    // An archivo written as two quote marks counts as no file; it is dropped with the other empty
    // names at the end.
    return file == QLatin1String("\"\"") ? QString() : file;
}

} // namespace

QStringList PresentationMovies(const XmlItem& settings)
{
    QStringList movies;
    const XmlItem interfaz = settings.childNamed(QStringLiteral("interfaz"));
    const XmlItem media =
        interfaz.childNamed(QStringLiteral("entrada")).childNamed(QStringLiteral("media"));
    if (!media.isNull() && media.attributes()
                                   .value(QStringLiteral("tipo"))
                                   .compare(QLatin1String("FLASH"), Qt::CaseInsensitive) == 0)
        movies.append(fileOf(media));

    // Only the first of elements whose names differ by letter case is read.
    const XmlItem menu = interfaz.childNamed(QStringLiteral("menu"));
    QStringList sections;
    for (int i = 0; i < menu.childCount(); ++i) {
        const XmlItem child = menu.child(i);
        const QString name = child.name();
        // sections keeps the names already taken, so a later Flash_Menu after flash_menu is
        // skipped.
        if (!name.startsWith(QLatin1String("flash_"), Qt::CaseInsensitive) ||
            sections.contains(name, Qt::CaseInsensitive))
            continue;
        sections.append(name);
        movies.append(fileOf(child));
    }
    movies.removeAll(QString());
    return movies;
}

bool PresentationHoldsFlashMovie(const XmlItem& settings)
{
    const QStringList movies = PresentationMovies(settings);
    return std::any_of(movies.cbegin(), movies.cend(), &MovieKindIsFlash);
}
