#pragma once
// Installs the driver table of every interface type this program has into
// the instrument layer (realtime/interface_registry.h); called once at start.
void RegisterInterfaceDrivers();
