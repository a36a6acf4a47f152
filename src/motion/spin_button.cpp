#include "motion/spin_button.h"

#include <QBoxLayout>
#include <QToolButton>

SpinButton::SpinButton(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    const bool vertical = orientation == Qt::Vertical;
    auto* layout =
        new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::RightToLeft, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    UpButton = new QToolButton(this);
    DownButton = new QToolButton(this);
    UpButton->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    DownButton->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    for (QToolButton* button : {UpButton, DownButton}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    connect(UpButton, &QToolButton::clicked, this, &SpinButton::upClicked);
    connect(DownButton, &QToolButton::clicked, this, &SpinButton::downClicked);
}

void SpinButton::stopRepeat() {
    // a disabled button drops its pressed state and with it the repeat
    for (QToolButton* button : {UpButton, DownButton}) {
        const bool enabled = button->isEnabled();
        button->setEnabled(false);
        button->setEnabled(enabled);
    }
}
