#pragma once

#include "swfwriter/SwfActions.h"

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

// Writes small uncompressed Flash movies (SWF) from a few tags: background,
// solid rectangles, buttons with a release action, frame scripts and frames.
// Sizes and places are in pixels.
class SwfWriter final
{
public:
    SwfWriter(int version, QSize stage, QColor background, int framesPerSecond = 24);

    int version() const { return m_version; }
    SwfActions actions() const { return SwfActions(m_version); }

    // Defines a rectangle of one colour; returns its character id.
    int defineRectangle(QSize size, QColor fill);
    // Defines a button: a rectangle that changes colour under the pointer and
    // runs onRelease when it is clicked; returns its character id.
    int defineButton(QSize size, QColor up, QColor over, const SwfActions& onRelease);
    // Puts a character on the stage at a depth, its top-left corner at a point.
    void place(int character, int depth, QPoint at);
    // A frame script of the current frame.
    void doAction(const SwfActions& actions);
    void showFrame();

    // The movie with its end tag and header.
    QByteArray finish() const;
    // Writes the movie; false when the file cannot be written.
    bool save(const QString& fileName) const;

private:
    QByteArray rectangleShape(int id, QSize size, QColor fill) const;
    void tag(int code, const QByteArray& body);

    int m_version;
    QSize m_stage;
    int m_fps;
    int m_frames = 0;
    int m_nextId = 1;
    QByteArray m_tags;
};
