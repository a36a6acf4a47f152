/*
 * Builds two arrow buttons in a box layout and passes their clicks on as the widget's upClicked
 * and downClicked signals. The buttons refuse focus, so the widget holds it, and keyPressEvent
 * turns the arrow keys into clicks on an enabled button. paintEvent draws only the focus frame,
 * inside the margin the layout leaves.
 */
#include "motion/spin_button.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

SpinButton::SpinButton(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    const bool vertical = orientation == Qt::Vertical;
    // RightToLeft puts the first-added up button on the right in the horizontal case, where its
    // arrow points right.
    auto* layout =
        new QBoxLayout(vertical ? QBoxLayout::TopToBottom : QBoxLayout::RightToLeft, this);
    layout->setSpacing(0);
    UpButton = new QToolButton(this);
    DownButton = new QToolButton(this);
    UpButton->setArrowType(vertical ? Qt::UpArrow : Qt::RightArrow);
    DownButton->setArrowType(vertical ? Qt::DownArrow : Qt::LeftArrow);
    for (QToolButton* button : {UpButton, DownButton}) {
        button->setAutoRepeat(true);
        // With no focus of their own, the buttons leave the arrow keys to keyPressEvent.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
    setFocusPolicy(Qt::StrongFocus);
    layout->setContentsMargins(2, 2, 2, 2);  // room for the focus frame
    connect(UpButton, &QToolButton::clicked, this, &SpinButton::upClicked);
    connect(DownButton, &QToolButton::clicked, this, &SpinButton::downClicked);
}

void SpinButton::stopRepeat() {
    // a disabled button drops its pressed state and with it the repeat
    for (QToolButton* button : {UpButton, DownButton}) {
        const bool enabled = button->isEnabled();
        button->setEnabled(false);
        // Restores the earlier state, so a button that was already disabled stays disabled.
        button->setEnabled(enabled);
    }
}

void SpinButton::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right:
            if (UpButton->isEnabled()) UpButton->click();
            break;
        case Qt::Key_Down:
        case Qt::Key_Left:
            if (DownButton->isEnabled()) DownButton->click();
            break;
        default:
            // Other keys go to QWidget unaccepted; the arrow keys are accepted even when their
            // button is disabled.
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

void SpinButton::paintEvent(QPaintEvent*) {
    // Without focus nothing is drawn here, because the child buttons paint themselves.
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}
