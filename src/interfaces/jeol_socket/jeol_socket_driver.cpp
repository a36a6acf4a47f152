#include "interfaces/jeol_socket/jeol_socket_driver.h"

#include "interfaces/jeol_socket/jeol_socket_interface.h"

InterfaceDriver JeolSocketInterfaceDriver() {
    InterfaceDriver d;
    // tunable spectrometers and an X, Y, Z stage only
    d.Name = "Jeol";
    d.OpenProcedure = "JeolInitInterface";
    d.FixedSpectrometers = false;
    d.RotationAxis = false;
    d.InitInterface = JeolInitInterface;
    d.CloseInterface = JeolCloseInterface;
    d.Readiness = JeolSocketReadiness;
    d.ReadinessTimeout = JeolSocketConnectSeconds + 10.0;
    // the Faraday cup is not driven over the socket: the beam-off before a
    // message does what JeolFaraday does, nothing
    d.BeamOff = [] { JeolFaraday(1); };
    d.StartCounts = JeolStartCounts;
    d.GetCounts = JeolGetCounts;
    d.StopAllCounters = JeolStopAllCounters;
    d.MoveMotor = JeolMoveMotor;
    d.GetMotorStatus = JeolGetMotorStatus;
    d.GetMotorPosition = JeolGetMotorPosition;
    d.StopAllMotors = JeolStopAllMotors;
    d.ChangeCrystal = JeolChangeCrystal;
    d.GetCrystalStatus = JeolGetCrystalStatus;
    d.GetCrystalPosition = JeolGetCrystalPosition;
    d.Faraday = JeolFaraday;
    d.SetPHAParameters = JeolSetPHAParameters;
    d.FilamentStandby = JeolFilamentStandby;
    return d;
}
