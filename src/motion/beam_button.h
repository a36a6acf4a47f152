#pragma once
// The beam button of the move window and of the stage map: "Insert Faraday" /
// "Remove Faraday" (or "Blank Beam" / "UnBlank Beam" without a Faraday cup).
// One caption rule, one enable rule and one click serve both windows.

#include <QString>

class QPushButton;

// The captions: Alt+F or Alt+B presses the button.
inline const QString kInsertFaraday = QStringLiteral("Insert &Faraday");
inline const QString kRemoveFaraday = QStringLiteral("Remove &Faraday");
inline const QString kBlankBeam = QStringLiteral("Blank &Beam");
inline const QString kUnBlankBeam = QStringLiteral("UnBlank &Beam");

// The caption for the beam as it is (or the button disabled for good when
// the stage carries the Faraday cup).
void MoveUpdateFaraday(QPushButton* commandBeamOnOff);
// The button follows the move engine from now on, as long as it lives: its
// caption the beam, and it is disabled while a move or an acquisition runs.
void MoveFollowBeamButton(QPushButton* commandBeamOnOff);
// A click on a beam button: the beam off the sample, or, once the beam may
// go on (RealTimeConfirmFaraday), onto it. Every beam button follows.
void MoveBeamOnOff();
