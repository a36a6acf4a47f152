#pragma once
// Settings read from the configuration file and the paths set at start.
// One instance; tests reset it by assigning a fresh ConfigSettings.
// Header-only so that the shell can read the few settings it needs
// (viewer, folders, window options) without linking the configuration code.

#include <QString>
#include <cstdint>

struct ConfigSettings {
    // folders and files (set at start; ApplicationDirectory ends with "/")
    QString ApplicationDirectory;
    QString ProgramDisplayName = "Vellograph";
    QString ExecutableName = "VELLOGRAPH";
    QString IniFileName;
    QString UserDataDirectory;
    QString HelpFileName;
    QString FileViewer = "xdg-open";
    // data files of the program folder, each a full path
    QString XLineFile;
    QString XEdgeFile;
    QString XFlurFile;
    QString AbsorbFile;
    QString XrayDatabaseFile;
    QString EmpMacFile;
    QString EmpApfFile;
    QString EmpFacFile;
    QString EmpPhaFile;
    QString ElementsFile;
    QString CrystalsFile;
    QString MotorsFile;
    QString ScalersFile;
    QString ChargesFile;
    QString DetectorsFile;
    QString UserDatabaseFile;
    QString PositionDatabaseFile;
    QString SetupDatabaseFile;
    QString ProcessFlagsFile;
    QString AlphaFactorFile;
    QString CrystalCalibrationFiles[3];  // K, L and M line families

    // ---- configuration file ----
    // Each member holds the key of the same name unless its comment says
    // otherwise; the initialisers are the values a missing key gives, so that
    // code run without a configuration file sees the documented defaults.
    // The log window's font and buffer size live in the log's state (Log).

    // [General]
    float DefaultKiloVolts = 15.0f;       // KiloVolts
    float DefaultTakeoff = 40.0f;         // Takeoff
    float DefaultBeamCurrent = 30.0f;     // BeamCurrent, nA
    float DefaultBeamSize = 2.0f;         // BeamSize
    float DefaultMagnification = 400.0f;  // Magnification
    int16_t OxideOrElemental = 2;
    int16_t PeakCenterMethod = 1;
    QString UserName = "User Name";
    QString Title = "File Title";
    QString Description = "File Description";
    QString CustomLabel1 = "Department";
    QString CustomLabel2 = "Account #";
    QString CustomLabel3 = "Group";
    QString CustomText1;
    QString CustomText2;
    QString CustomText3;
    QString SMTPServerAddress;
    QString SMTPAddressFrom;
    QString SMTPAddressTo;
    QString UseWavFileAfterAutomationString;

    // [Software]
    int16_t AcquirePositionFontSize = 12;
    int16_t AcquireCountFontSize = 12;
    float LogWindowInterval = 0.5f;  // seconds between log flushes
    float RealTimeInterval = 0.2f;   // seconds per real-time tick
    float AutomateConfirmDelay = 10.0f;
    bool EnterPositionsRelative = false;
    bool UpdatePeakWaveScanPositions = false;
    int16_t MaxMenuFileArray = 5;  // the key's value plus one
    int16_t MACTypeFlag = 1;
    int16_t PositionImportExportFileType = 1;
    int16_t DeadtimeCorrectionType = 1;
    int16_t AutoFocusStyle = 1;
    int16_t AutoFocusInterval = 5;
    float BiasChangeDelay = 2.0f;
    bool UseEmpiricalPHADefaults = false;
    float KilovoltChangeDelay = 5.0f;
    float BeamCurrentChangeDelay = 5.0f;
    float BeamSizeChangeDelay = 5.0f;
    int16_t CommandPacingInterval = 0;
    bool PeakOnAssignedStandards = false;
    bool PrintAnalyzedAndSpecifiedOnSameLine = false;
    bool NoMotorPositionLimitsChecking = false;
    bool ExtendedMenu = false;
    bool AutoAnalyze = false;
    bool StatusAlwaysOnTop = false;
    bool FaradayAlwaysOnTop = false;
    float ColumnConditionChangeDelay = 10.0f;
    int16_t SurferOutputVersionNumber = 6;
    bool SelPrintStartDoc = true;
    bool UseMultiplePeakCalibrationOffset = false;

    // [Hardware]
    int16_t InterfaceType = 0;
    int16_t NumberOfFixedSpecs = 0;
    int16_t NumberOfTunableSpecs = 0;
    int16_t NumberOfStageMotors = 0;
    // motor numbers of the stage axes: NumberOfTunableSpecs + 1 .. + 4
    int16_t XMotor = 1;
    int16_t YMotor = 2;
    int16_t ZMotor = 3;
    int16_t WMotor = 4;
    bool JoyStickPresent = false;
    int16_t JoyStickType = 0;
    int16_t JoyStickXDeadBand = 2000;
    int16_t JoyStickYDeadBand = 2000;
    int16_t JoyStickZDeadBand = 2000;
    bool JoyStickXPolarity = false;
    bool JoyStickYPolarity = false;
    bool JoyStickZPolarity = false;
    int16_t JoyStickXBufferSize = 1000;
    int16_t JoyStickYBufferSize = 1000;
    int16_t JoyStickZBufferSize = 100;
    int16_t RotationMotorIndexNumber = 4;  // index positions of the W axis; 0 when not positive
    int16_t RotationMotorDirectionType = 0;
    bool SpecBacklashFlag = false;
    bool StageBacklashFlag = false;
    bool StageBacklashFlagX = false;  // the per-axis flags follow StageBacklashFlag
    bool StageBacklashFlagY = false;
    bool StageBacklashFlagZ = false;
    int16_t SpecBacklashType = 1;
    int16_t StageBacklashType = 1;
    bool FilamentStandbyPresent = false;
    int16_t FilamentStandbyType = 0;
    bool EDSInterfacePresent = false;
    int16_t EDSInterfaceType = 0;
    bool EDSThinWindowPresent = false;
    QString EDS_IPAddress;
    QString EDS_ServicePort;
    QString WDS_IPAddress;
    QString WDS_ServicePort;
    QString Rlogin_IPAddress;
    QString Rlogin_Login;
    QString Rlogin_Password;
    bool OperatingVoltagePresent = false;
    bool BeamCurrentPresent = false;
    bool BeamSizePresent = false;
    int16_t OperatingVoltageType = 0;
    int16_t BeamCurrentType = 0;
    int16_t BeamSizeType = 0;
    float OperatingVoltageTolerance = 0.002f;
    float BeamCurrentTolerance = 0.02f;
    bool MagnificationPresent = false;
    int16_t MagnificationType = 0;
    bool AutoFocusPresent = false;
    int16_t AutoFocusType = 0;
    bool ROMPeakingPresent = false;
    int16_t ROMPeakingType = 0;
    int16_t CounterTimerType = 0;
    QString CounterTimerDeviceName = "IOMapper0";
    static constexpr int MaxCounterTimerDevices = 5;
    QString CounterTimerDeviceNames[MaxCounterTimerDevices + 1] = {{}, "IOMapper0"};  // 1-based
    int16_t CounterTimerbeamChannel = 1;
    bool ReadOnlySpecPositions = false;
    bool ReadOnlyStagePositions = false;
    bool WriteOnlyPHAHardware = true;
    bool StageMotorsAlwaysOn = false;
    int16_t SX50InterfaceBoardType = 1;
    QString SX50SEMDeviceName = "IOMapper5";
    QString SX50WDSDeviceName = "IOMapper6";
    QString SX50PreAcquireString;
    QString SX50PostAcquireString;
    int16_t SX50nPacing = 2;
    bool SX50UseTripleRedundancyMotor = false;
    bool SX50UseTripleRedundancyCounter = false;
    bool SX50UseDriverLocking = false;
    bool ColumnConditionPresent = false;
    int16_t ColumnConditionType = 0;
    int16_t ColumnConditionMethod = 0;
    QString ColumnConditionString;
    bool ScanRotationPresent = false;
    float ScanRotation = 0.0f;  // degrees
    bool DetectorSlitSizePresent = false;
    bool DetectorSlitPositionPresent = false;
    bool DetectorModePresent = false;
    int16_t DetectorSlitSizeType = 0;
    int16_t DetectorSlitPositionType = 0;
    int16_t DetectorModeType = 0;
    bool EdaxStagePresent = false;
    int16_t EdaxStageType = 0;
    bool TiltRotationPresent = false;
    int16_t TiltRotationType = 0;
    bool MoveAllStageMotorsHardwarePresent = false;
    QString Jeol8900PreAcquireString;
    QString Jeol8900PostAcquireString;

    // [Image] (kept for the shared file; nothing here uses them)
    bool ImageInterfacePresent = false;
    int16_t ImageInterfaceType = 0;
    QString ImageInterfaceNameChan1 = "Not Assigned";
    QString ImageInterfaceNameChan2 = "Not Assigned";
    bool ImageInterfacePolarityChan1 = false;
    bool ImageInterfacePolarityChan2 = false;
    float ImageInterfaceImageIxIy = 1.0f;
    float ImageInterfaceCalKeV = 15.0f;
    float ImageInterfaceCalMag = 400.0f;
    float ImageInterfaceCalXMicrons = 300.0f;
    float ImageInterfaceCalYMicrons = 200.0f;
    QString ImageInterfaceADRange = "bipolar5";  // trimmed and lower case
    int16_t ImageInterfaceBaseAddress = 576;
    int16_t ImageInterfaceProgrammableGain1 = 1;
    int16_t ImageInterfaceProgrammableGain2 = 1;
    bool ImageInterfaceControlLogic = false;
    bool ImageInterfaceBeamXPolarity = false;
    bool ImageInterfaceBeamYPolarity = false;
    bool ImageInterfaceStageXPolarity = false;
    bool ImageInterfaceStageYPolarity = false;

    // [Faraday]
    bool FaradayCupPresent = false;
    int16_t FaradayCupType = 0;
    float FaradayCountTime = 1.0f;
    float FaradayWaitInTime = 0.5f;   // seconds after inserting the cup
    float FaradayWaitOutTime = 0.5f;  // seconds after retracting it
    bool DefaultBlankBeamFlag = true;
    bool AbsorbedCurrentPresent = false;
    int16_t AbsorbedCurrentType = 0;
    float MinimumFaradayCounts = 0.1f;
    float FaradayCountsToCurrentFactor = 1.0f;
    float FaradayBeamCurrentSafeThreshold = 500.0f;  // nA
    bool FaradayStagePresent = false;
    // the cup's stage position from FaradayStagePositionsX, Y, Z, W, T (tilt) and
    // R (rotation), in that order at 1..6
    float FaradayStagePositions[7] = {};

    // [Counting] default count times, seconds
    float OnPeakCountTime = 10.0f;
    float OffPeakCountTime = 5.0f;
    float PeakingCountTime = 8.0f;
    float WavescanCountTime = 6.0f;
    float QuickscanCountTime = 0.5f;

    // [PHA]
    bool PHAHardwarePresent = false;
    int16_t PHAHardwareType = 0;
    QString PHAHardwareDeviceName = "IOMapper1";
    int16_t PHAHardwareNumberofBoards = 0;
    int16_t PHAHardwareNumberofChannels = 0;
    bool PHAGainBiasPresent = false;
    int16_t PHAGainBiasType = 0;
    QString PHAGainBiasDeviceName = "IOMapper2";
    int16_t PHAGainBiasNumberofBoards = 0;
    int16_t PHAGainBiasNumberofChannels = 0;
    bool PHAInteDiffPresent = false;
    int16_t PHAInteDiffType = 0;
    QString PHAInteDiffDeviceName = "IOMapper3";
    int16_t PHAInteDiffNumberofBoards = 0;
    int16_t PHAInteDiffNumberofChannels = 0;
    bool PHADeadtimePresent = false;
    int16_t PHADeadtimeType = 0;
    QString PHADeadtimeDeviceName = "IOMapper4";
    int16_t PHADeadtimeNumberofBoards = 0;
    int16_t PHADeadtimeNumberofChannels = 0;
    float PHACountTime = 0.5f;
    int16_t PHAIntervals = 20;

    // [Plot]
    float MinimumKLMDisplay = 0.5f;
    int16_t GraphType = 1;

    // [Standards]
    int16_t IncrementXForAdditionalPoints = 0;
    int16_t IncrementYForReStandardizations = 0;
    int16_t StandardPointsToAcquire = 5;
    static constexpr int MaxStageBitMaps = 12;
    int16_t StageBitMapCount = 0;
    // one entry per stage map picture, 1-based; the file names are as found in the program folder
    QString StageBitMapFile[MaxStageBitMaps + 1];
    float StageBitMapXmin[MaxStageBitMaps + 1] = {};
    float StageBitMapXmax[MaxStageBitMaps + 1] = {};
    float StageBitMapYmin[MaxStageBitMaps + 1] = {};
    float StageBitMapYmax[MaxStageBitMaps + 1] = {};
    static constexpr int MaxStandardPositionKeys = 99;
    QString STDPOS[MaxStandardPositionKeys + 1];  // the keys 1STDPOS .. 99STDPOS, 1-based

    // [Serial]
    int16_t SerialPort = 1;  // COM port n is /dev/ttyS(n-1)
    int16_t SerialHandShaking = 1;
    int16_t SerialBaud = 9600;
    QString SerialParity = "N";
    int16_t SerialDataBits = 8;
    int16_t SerialStopBits = 1;
    QString SerialPortName;  // a device path that overrides SerialPort (USB adapters)

    // [Libraries] (a section of this program only): the vendor library behind
    // each closed library's calls, "simulated" or the path of a shared library
    // with the C interface of docs/vendor-libraries.md; empty = not configured
    QString CounterTimer;      // the counter-timer board (DCC20Z32)
    QString PHA;               // the PHA boards (PHA_32)
    QString MotionController;  // the DCX motion controllers (mcapi32)
    QString SX50;              // the Cameca SX50 (sx50_32)
    QString Elionix;           // the Elionix spectrometer (eliwds)
    QString EdaxStage;         // the EDAX stage (stgctl32)
};

inline ConfigSettings Settings;
