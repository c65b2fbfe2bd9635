#pragma once

#include <QString>

#include <stdexcept>

// A step of the tour that did not happen: the screen or dialog never came.
class TourFailure final : public std::runtime_error
{
public:
    explicit TourFailure(const QString& what)
        : std::runtime_error(what.toStdString())
    {}
};
