/*
 * Resets the interface registry, then installs each driver table under its interface type number,
 * 0 through 8.
 */
#include "interfaces/register_drivers.h"

#include "interfaces/dcx/dcx_driver.h"
#include "interfaces/demo/demo_driver.h"
#include "interfaces/elionix/elionix_driver.h"
#include "interfaces/jeol8900/jeol8900_driver.h"
#include "interfaces/jeol_socket/jeol_socket_driver.h"
#include "interfaces/sesame/sesame_driver.h"
#include "interfaces/sx100/sx100_driver.h"
#include "interfaces/sx50/sx50_driver.h"
#include "interfaces/tracor/tracor_driver.h"
#include "realtime/interface_registry.h"

void RegisterInterfaceDrivers() {
    ResetInterfaceDrivers();
    // The first argument is the interface type: SESAME, type 3 in its own header, goes in slot 3.
    InstallInterfaceDriver(0, DemoInterfaceDriver());
    InstallInterfaceDriver(1, DcxInterfaceDriver());
    InstallInterfaceDriver(2, JeolSocketInterfaceDriver());
    InstallInterfaceDriver(3, SESAMEInterfaceDriver());
    InstallInterfaceDriver(4, TracorInterfaceDriver());
    InstallInterfaceDriver(5, SX100InterfaceDriver());
    InstallInterfaceDriver(6, SX50InterfaceDriver());
    InstallInterfaceDriver(7, Jeol8900InterfaceDriver());
    InstallInterfaceDriver(8, ElionixInterfaceDriver());
}
