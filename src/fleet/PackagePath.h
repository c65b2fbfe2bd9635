#pragma once

#include <QString>

// A file's path inside a package, as a manifest names it: relative, '/'
// between parts, no empty part, no "." or "..", no backslash, drive or
// control character. Anything else could lead out of the package's folder.
class PackagePath final
{
public:
    static constexpr qsizetype kMaxLength = 1024;
    static bool isSafe(const QString& path);
};
