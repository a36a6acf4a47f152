/*
 * Builds the About dialog: a fixed list of text lines shown in one label above an OK button.
 * AboutLines assembles the program name with its version, the word size and running Qt version,
 * then fixed acknowledgement, support and disclaimer lines. The constructor joins those lines with
 * line breaks into the label, so the window shows exactly what AboutLines returns.
 */
#include "shell/form_about.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QSysInfo>
#include <QVBoxLayout>

#include "config/settings.h"
#include "shell/help.h"
#include "shell/misc_window.h"
#include "shell/number_format.h"

QStringList FormABOUT::AboutLines() {
    return {
        "Program " + Settings.ExecutableName + " v. " + NumberText(5.41f),
        QString::number(QSysInfo::WordSize) + " Bit for Linux (Qt " + qVersion() + ")",
        "",
        "Vellograph records x-ray intensities of electron microprobe spectrometers as",
        "strip charts and rate meters, and moves spectrometers, crystals and the stage.",
        "",
        "Thanks to the microprobe laboratories whose scientists tested it at the instrument.",
        "",
        "Support: ask the Vellograph team through your laboratory's instrument contact.",
        "",
        "This program is provided as is, without warranty of any kind, express or implied.",
        "Its authors are not liable for any damage arising from its use.",
    };
}

FormABOUT::FormABOUT(QWidget* parent) : QDialog(parent) {
    setObjectName("FormABOUT");
    setWindowTitle("About VELLOGRAPH");
    LabelText = new QLabel(AboutLines().join('\n'), this);
    LabelText->setObjectName("LabelText");
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok->setObjectName("CommandOK");
    ok->button(QDialogButtonBox::Ok)->setText("&OK");  // Alt+O closes it too
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelText);
    layout->addWidget(ok);
    // The fixed size constraint makes the dialog exactly as large as the label and button need,
    // and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The icon and the help context are set once the widgets exist.
    MiscLoadIcon(this);
    SetHelpContext(this);
}
