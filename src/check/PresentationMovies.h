#pragma once

#include <QStringList>

class XmlItem;

// The movie files a presentation's settings name, as written: the intro's
// when it is a movie, and each menu's and section's (interfaz/menu/Flash_*).
QStringList PresentationMovies(const XmlItem& settings);

// Whether any of them is a Flash movie.
bool PresentationHoldsFlashMovie(const XmlItem& settings);
