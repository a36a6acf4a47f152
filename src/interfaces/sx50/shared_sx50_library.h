#pragma once
// The SX50 calls over a shared library that exports them through the C
// interface (sx50_c_api.h). Made only when every call is there; otherwise
// `missing` names the absent ones.

#include <QStringList>
#include <memory>

#include "interfaces/sx50/sx50_library.h"

class SharedLibrary;

std::unique_ptr<SX50Library> SharedSX50Library(std::shared_ptr<SharedLibrary> library,
                                               QStringList& missing);
