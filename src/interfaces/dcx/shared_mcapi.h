#pragma once
// The MCAPI calls over a shared library that exports them through the C
// interface (mcapi_c_api.h). Made only when every call is there; otherwise
// `missing` names the absent ones.

#include <QStringList>
#include <memory>

#include "interfaces/dcx/mcapi_library.h"

class SharedLibrary;

std::unique_ptr<McapiLibrary> SharedMcapiLibrary(std::shared_ptr<SharedLibrary> library,
                                                 QStringList& missing);
