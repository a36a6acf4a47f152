#pragma once
// Where the tests find the repository's files and the generated demo data.
// Functions, not compile definitions: the build tree's absolute paths then
// live in one generated file, and every other test object stays the same
// from one checkout to another (the compiler cache shares them).

#include <QString>

// The repository's root folder.
QString SourceDir();
// The demo data generated at build time (XLINE.DAT, the position databases).
QString DemoBuildDir();
// tests/fixtures.
QString FixturesDir();
// The program binary.
QString ProgramBinary();
