// Writes the sample's Flash intro: bars of the product's colours grow over
// four seconds, then the movie asks for the menu ("PANTALLA" "MENU"); the
// button at the top right skips at once.
// Usage: corvana_make_intro_swf <output.swf>
#include "swfwriter/SwfWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: corvana_make_intro_swf <output.swf>\n");
        return 2;
    }
    constexpr int fps = 12;
    SwfWriter swf(8, {1024, 768}, QColor(0x1a, 0x2b, 0x4c), fps);
    const auto toMenu = [&] {
        return swf.actions().getUrl(QStringLiteral("FSCommand:PANTALLA"), QStringLiteral("MENU"));
    };

    const QList<QColor> colours{QColor(0x00, 0x66, 0xcc), QColor(0x33, 0x99, 0xdd),
                                QColor(0x66, 0xbb, 0xee), QColor(0xf4, 0xf7, 0xfb)};
    QList<int> bars;
    for (const QColor& colour : colours)
        bars.append(swf.defineRectangle({160, 40}, colour));
    const int skip =
        swf.defineButton({140, 44}, QColor(0xf4, 0xf7, 0xfb), QColor(0xff, 0xff, 0xff), toMenu());
    swf.place(skip, 100, {854, 40});

    // Each bar grows from the left, a step per frame.
    int depth = 1;
    for (int frame = 0; frame < 4 * fps; ++frame) {
        const int bar = frame / fps;
        const int step = frame % fps;
        swf.place(bars.at(bar), depth++, {112 + step * 50, 240 + bar * 80});
        swf.showFrame();
    }
    swf.doAction(toMenu().stop());
    swf.showFrame();
    return swf.save(args.at(1)) ? 0 : 1;
}
