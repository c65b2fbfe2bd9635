# Targets of this area; included from the parent CMakeLists.txt.
