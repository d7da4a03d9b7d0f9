#include "TypedNumbers.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace vek::ui {

namespace {
std::chrono::milliseconds g_pause{700};
}

std::chrono::milliseconds TypingPause() { return g_pause; }
void SetTypingPause(std::chrono::milliseconds pause) { g_pause = pause; }

void SettleTypedNumbers(QSpinBox* spin) {
    // The box itself takes the text at Enter and when the focus leaves.
    spin->setKeyboardTracking(false);
    auto* pause = new QTimer(spin);
    pause->setObjectName("TypingPause");
    pause->setSingleShot(true);
    QObject::connect(pause, &QTimer::timeout, spin, [spin] { spin->interpretText(); });
    // The box's own editor: each key typed starts the pause again.
    if (auto* edit = spin->findChild<QLineEdit*>())
        QObject::connect(edit, &QLineEdit::textEdited, pause, [pause] { pause->start(TypingPause()); });
    // A value taken by any way ends the pause.
    QObject::connect(spin, &QSpinBox::valueChanged, pause, &QTimer::stop);
}

QTimer* TypingPauseTimer(const QSpinBox* spin) { return spin->findChild<QTimer*>("TypingPause"); }

}  // namespace vek::ui
