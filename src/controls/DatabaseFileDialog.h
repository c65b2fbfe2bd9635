#pragma once

#include <QString>

// Asks the user for the database file in a file-open dialog that starts in
// folder. Returns the file's full path, or an empty text when cancelled.
QString AskForDatabaseFile(const QString& title, const QString& folder);
