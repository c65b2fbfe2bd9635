#pragma once

#include <QString>
#include <QtGlobal>

// The folders a test reads (the source tree, its test data, the sample and the
// laid-out program) come from the environment that CTest gives it, not from
// compile definitions: a clone in another folder then compiles to the same
// objects, and the compiler cache serves it.
namespace testpaths {

inline QString dir(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) {
        qFatal("%s is not set: run the test through ctest", name);
    }
    return value;
}

inline QString sourceDir() { return dir("CORVANA_SOURCE_DIR"); }
inline QString presentationDir() { return dir("CORVANA_PRESENTATION_DIR"); }
inline QString testDataDir() { return dir("CORVANA_TEST_DATA_DIR"); }
inline QString distDir() { return dir("CORVANA_DIST_DIR"); }

} // namespace testpaths
